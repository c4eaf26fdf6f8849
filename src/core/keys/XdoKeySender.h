#pragma once
// Keystrokes on an X11 desktop through libxdo. Wayland sessions and machines
// without an X server cannot receive synthetic keystrokes from another
// program; there unavailableReason() says so and nothing is sent.
#include "keys/KeyForwarding.h"

#include <memory>

namespace oxel {

class XdoKeySender : public KeySender {
public:
    // `windowWaitMs`: how long activate() waits for a started program's
    // window to appear; `keyDelayUs`: pause between two keystrokes.
    explicit XdoKeySender(int windowWaitMs = 10000, int keyDelayUs = 12000);
    ~XdoKeySender() override;
    XdoKeySender(const XdoKeySender&) = delete;
    XdoKeySender& operator=(const XdoKeySender&) = delete;

    QString unavailableReason() const override;
    bool startProgram(const QString& commandLine, qint64* pid, QString* error) override;
    Activation activate(qint64 pid, QString* error) override;
    bool typeText(const QString& text, QString* error) override;
    bool pressReturn(QString* error) override;

    // Why keystrokes cannot be sent in this session judging by the
    // environment alone (empty when an X11 display is named and no Wayland
    // session is running).
    static QString sessionProblem();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Splits a target command line: an existing file path (blanks and all) is the
// program itself; anything else is split like a shell would.
QStringList SplitTargetCommand(const QString& commandLine);

} // namespace oxel
