#pragma once
// What the main window shows in consequence of what the application layer
// reports: the wait frame, the blocked commands, the reading box, the switch
// to Online, the wait bar, the battery glyph, the memory list's note, the
// start of the key target. Decisions only, no widgets: frmTransfer applies
// them, the tests ask them directly.
#include "Application.h"

#include <QString>
#include <optional>

namespace oxel {
class Texts;
struct DeviceIdentity;
struct KeySettings;
} // namespace oxel

namespace oxel::gui {

// What changes on the main window; an empty field leaves it as it is.
struct WindowChange {
    std::optional<bool> waitShown;     // the wait frame (frmwait)
    QString waitText;                  // its text when it shows
    bool waitCancellable = false;      // it offers to call the procedure off (cmdWaitCancel)
    std::optional<bool> blocked;       // the blocked commands (Block_Buttons / Unblock_Buttons)
    std::optional<QString> readingBox; // txtSpeicher
    bool switchToOnline = false;       // optOnline_Click
};

// The wait bar and its figure for a readout's progress.
struct WaitBarView {
    int value = 0;
    int maximum = 1;
    QString countText; // "done / total"
};

// The reading box after a readout ended with `result`: the memory was empty
// (file scheme and instruments with a clock: message 33; storage scheme
// without a clock: message 42, "ready"), a file-scheme memory was read (the
// box is emptied), else unchanged.
std::optional<QString> ReadingBoxAfterReadout(MemoryScheme scheme, bool hasClock, SessionResult result,
                                              const Texts& texts);

// The key target starts after identification when forwarding is on and
// a target is set.
bool StartsKeyTarget(const KeySettings& keys);

class TransferPresenter {
public:
    TransferPresenter(const Texts& texts, const DeviceIdentity& identity);

    WindowChange procedureStarted(SessionProcedure procedure) const;
    WindowChange procedureFinished(SessionProcedure procedure, SessionResult result) const;
    // The connect command shows the Online table before the memory list,
    // once the instrument's memory scheme is known.
    bool onlineAtConnect() const;
    // The bar keeps one step to spare: it fills when the frame closes.
    static WaitBarView waitBar(const ReadProgress& progress);
    QString batteryGlyph(double volts) const;

    // The memory list's note (cut-off list), in the current language: asked
    // again after a language switch.
    void setMemoryList(const MemoryList& list) { m_list = list; }
    QString memoryListNote() const;

private:
    const Texts& m_texts;
    const DeviceIdentity& m_id;
    MemoryList m_list;
};

} // namespace oxel::gui
