#pragma once
// Captions of the two source option buttons (optFE memory, optOnline live
// readings) with their count suffix " (n)".
#include <QString>

namespace oxel {

class Texts;

struct SourceCaptions {
    // Memory name of the source (memory title, or the file title of an opened
    // .mes file); the base of the optFE caption.
    QString MemorySourceName;
    QString OptFECaption;
    QString OptOnlineCaption;
    // Suffix written by the next Button_setzen.
    QString PendingSuffix = QStringLiteral(" (0)");

    // Caption = base caption + " (0)". Memory: MemorySourceName; Online: message 8.
    void Button_setzen_Init(int tableIndex, const Texts& texts);
    // Replaces the count suffix of the current source's caption with
    // PendingSuffix, then resets PendingSuffix to " (0)".
    void Button_setzen(int tableIndex, const Texts& texts);
};

} // namespace oxel
