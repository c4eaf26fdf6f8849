/*
 * Reads each value the instrument delivers and updates the link state and device identity from it,
 * reporting what changed in an AnswerEffect. HandleAnswer runs its checks in a fixed order. The
 * empty-value, listing, battery, time and data-mode steps never return, so one value can match
 * several of them. The write, close, remove, listing and file steps return at their first match.
 * Read-file data and the origin-specific handling (storage directory, live readings, information
 * records) come last. Positions from InStr are 1-based, with 0 for "not found", and Mid and
 * Between take 1-based positions.
 */
#include "link/AnswerHandler.h"

#include "link/LinkText.h"
#include "model/Units.h"

namespace oxel {

// The pairs are tested in a fixed order and the first match wins. A characteristic the state has
// left empty never matches, even when the incoming id is empty too.
AnswerOrigin OriginOf(const LinkState& s, const QString& serviceId, const QString& characteristicId)
{
    auto is = [&](const QString& service, const QString& characteristic) {
        return !characteristic.isEmpty() && characteristicId == characteristic && serviceId == service;
    };
    if (is(s.CommandService, s.CommandCharacteristic))
        return AnswerOrigin::Command;
    if (is(s.DataService, s.StorageInfoCharacteristic))
        return AnswerOrigin::StorageInfo;
    if (is(s.DataService, s.StorageDataCharacteristic))
        return AnswerOrigin::StorageData;
    if (is(s.DataService, s.MeasureCharacteristic))
        return AnswerOrigin::Measure;
    if (is(s.CommandService, s.TraceCharacteristic))
        return AnswerOrigin::Trace;
    return AnswerOrigin::Other;
}

namespace {

// Characters strictly between 1-based positions a and b; empty unless a < b.
QString Between(const QString& v, int a, int b)
{
    // For example, a=3 and b=7 give Mid(v, 4, 3), the characters at positions 4 to 6. Adjacent or
    // reversed positions give an empty text.
    if (b <= a + 1)
        return {};
    return Mid(v, a + 1, b - a - 1);
}

bool IsHexText(const QString& t)
{
    // An empty text passes, so a read-file answer with count "00" completes with empty data.
    for (QChar c : t) {
        const ushort u = c.unicode();
        const bool hex = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
        if (!hex)
            return false;
    }
    return true;
}

void StoreField(QChar key, const QString& value, bool deviceRecord, DeviceIdentity& id, bool* unitChanged)
{
    // The key is the character before a record's colon. For T, S and R, deviceRecord decides
    // between the device fields and the probe fields.
    switch (key.unicode()) {
    case 'T':
        // A device type longer than four characters keeps only its last two, so "AB12CD" becomes
        // "CD".
        if (deviceRecord)
            id.probeKind = value.size() > 4 ? value.right(2) : value;
        else
            id.probeTypeCode = value;
        break;
    case 'S':
        (deviceRecord ? id.deviceSerialNumber : id.probeSerialNumber) = value;
        break;
    case 'R':
        (deviceRecord ? id.deviceFirmwareVersion : id.probeVersion) = value;
        break;
    case 'V':
        id.infoFieldV = value;
        break;
    case 'B':
        id.infoFieldB = value;
        break;
    case 'H':
        id.infoFieldH = value;
        break;
    case 'M':
        id.deviceMacText = value;
        break;
    case 'U':
        id.currentUnit = NormaliseUnit(value, id);
        // This is set whenever a U field appears, even if the normalised unit equals the previous
        // one.
        if (unitChanged)
            *unitChanged = true;
        break;
    default:
        break; // "N", "A" and unknown keys carry nothing the program uses
    }
}

// Battery, time: the characters from position 6 up to (not including) the last one.
QString InnerAnswer(const QString& v) { return Between(v, 5, v.size()); }

void HandleReadFile(LinkState& s, const QString& v, AnswerEffect& fx)
{
    // Worked example: "$rd?0 5 03AABBCC!" gives q=4 and b1=6. The blank inside Mid(v,7,8) gives
    // b2=8, and the count "03" gives count 3. dataStart is 17-6=11, which is not below b2+3=11.
    // The data is "AABBCC" and WaitCode is 0.
    const int q = InStr(v, QStringLiteral("?"));
    const int b1 = InStr(v, QStringLiteral(" "));
    // The value is malformed if it has no "?" or if its first blank does not come after the "?".
    if (q == 0 || b1 <= q) {
        fx.malformed = true;
        return;
    }
    // The second blank is looked for only among the eight characters after the first.
    const int b2rel = InStr(Mid(v, b1 + 1, 8), QStringLiteral(" "));
    if (b2rel == 0) {
        fx.malformed = true;
        return;
    }
    const int b2 = b1 + b2rel;
    const QString countText = Mid(v, b2 + 1, 2);
    const int count = RoundToInt16(ValueOfText(countText));
    // The data are the last 2N characters before the closing character; they
    // must begin after the count.
    const int dataStart = v.size() - 2 * count; // 1-based
    // A short countText means the value ended inside the count. A dataStart below b2+3 would make
    // the data overlap the count or its blank.
    if (count < 0 || countText.size() < 2 || dataStart < b2 + 3) {
        fx.malformed = true;
        return;
    }
    const QString data = Mid(v, dataStart, 2 * count);
    if (!IsHexText(data)) {
        fx.malformed = true;
        return;
    }
    s.AnswerText = data;
    // WaitCode takes the number between the "?" and the first blank.
    s.WaitCode = RoundToInt16(ValueOfText(Between(v, q, b1)));
    fx.complete = true;
}

void HandleDirectory(LinkState& s, const QString& v, AnswerEffect& fx)
{
    // The first line holds the entry count, and each following line reads "name,valueCount".
    const QStringList lines = v.split(QLatin1Char('\n'));
    int count = RoundToInt16(ValueOfText(lines.value(0).trimmed()));
    if (count < 0) {
        count = 0;
        fx.malformed = true;
    }
    // Never more entries than lines delivered: no phantom memories.
    if (count > lines.size() - 1) {
        // For example, a declared count of 5 with only three lines delivered becomes 2.
        count = int(lines.size()) - 1;
        fx.malformed = true;
    }
    s.MemoryCount = qint16(count);
    s.MemoryNames = QStringList();
    s.MemoryNames.reserve(count + 1);
    // Index 0 holds an empty placeholder, so memory i sits at index i of both MemoryNames and
    // MemoryValueCounts.
    s.MemoryValueCounts = QVector<qint16>(count + 1, 0);
    s.MemoryNames.append(QString());
    for (int i = 1; i <= count; ++i) {
        const QString line = lines.at(i);
        const int comma = line.indexOf(QLatin1Char(','));
        // A line without a comma still supplies a name (the whole trimmed line), and its value
        // count stays 0.
        if (comma < 0) {
            s.MemoryNames.append(line.trimmed());
            fx.malformed = true;
            continue;
        }
        s.MemoryNames.append(line.left(comma).trimmed());
        s.MemoryValueCounts[i] = RoundToInt16(ValueOfText(line.mid(comma + 1).trimmed()));
    }
    s.WaitCode = Wait::Done;
    fx.directoryChanged = true;
    fx.complete = true;
}

} // namespace

int ParseInformationRecord(const QString& value, bool deviceRecord, LinkState& s, DeviceIdentity& id,
                           bool* unitChanged)
{
    // Device records skip the seven characters of "$oxel00" and probe records the four of "$gpi".
    // The remaining text is consumed from AnswerText, which is left shortened.
    s.AnswerText = Mid(value, deviceRecord ? 8 : 5);
    int fields = 0;
    while (!s.AnswerText.isEmpty()) {
        const QString& a = s.AnswerText;
        const int c = InStr(a, QStringLiteral(":"));
        if (c == 0)
            break;
        // Worked example: for "T:AB,S:12!" the first colon is at c=2 and the next at n=7. The
        // length is 7-2-3=2, which gives "AB". keep is 10-7+2=5, leaving "S:12!".
        int n = InStr(a, QStringLiteral(":"), c + 2);
        if (n == 0) {
            const int bang = InStr(a, QStringLiteral("!"));
            if (bang == 0) {
                // No closing "!": the last value runs to the end of the text.
                n = a.size() + 3;
            } else {
                // The "!" is treated like the key before a colon, so the value ends just before
                // it. For "S:12!", n=7 and the value is "12".
                n = bang + 2;
            }
        }
        // A colon in the first position has no key; the null QChar matches no case in StoreField.
        const QChar key = c >= 2 ? a.at(c - 2) : QChar();
        const int length = n - c - 3;
        const QString fieldValue = length > 0 ? Mid(a, c + 1, length) : QString();
        StoreField(key, fieldValue, deviceRecord, id, unitChanged);
        ++fields;
        // keep counts the characters from the next field's key character to the end, so the next
        // pass starts at that key.
        const int keep = a.size() - n + 2;
        // Every pass must shorten the text, so a damaged record cannot loop.
        if (keep >= a.size())
            break;
        s.AnswerText = RightText(a, keep);
    }
    return fields;
}

AnswerEffect HandleAnswer(LinkState& s, DeviceIdentity& id, AnswerOrigin origin, const QString& v,
                          const ChipWords& words)
{
    AnswerEffect fx;
    // 1. Empty value.
    if (v.isEmpty()) {
        s.EmptyValueSeen = true;
        s.ListingPending = false;
    }
    // 2. Listing continuation.
    if (s.ListingPending) {
        s.AnswerText += v;
        // The closing "!" ends the listing; no read for an empty value needed.
        if (v.contains(QLatin1Char('!')))
            s.ListingPending = false;
    }
    // 3-5. Battery, time, data mode.
    if (v.startsWith(QLatin1String("$gcv?"))) {
        // For "$gcv?3.9!", InnerAnswer gives Mid(v, 6, 3), which is "3.9". A non-numeric text
        // leaves BatteryValue as it was, but the exchange still completes.
        s.AnswerText = InnerAnswer(v);
        if (IsNumericText(s.AnswerText)) {
            s.BatteryValue = ValueOfText(s.AnswerText);
            fx.batteryChanged = true;
        } else {
            fx.malformed = true;
        }
        s.WaitCode = Wait::Done;
        fx.complete = true;
    }
    if (v.startsWith(QLatin1String("$glt?"))) {
        s.AnswerText = InnerAnswer(v);
        s.WaitCode = Wait::Done;
        fx.complete = true;
    }
    if (v.startsWith(QLatin1String("$sdp!"))) {
        s.WaitCode = Wait::Done;
        fx.complete = true;
    }
    // 6. Positions.
    const int q = InStr(v, QStringLiteral("?"));
    const int b = InStr(v, QStringLiteral(" "));
    const int e = InStr(v, QStringLiteral("!"));
    // 7. Write, close, remove answers without a number.
    if (v.startsWith(QLatin1String("$wr")) || v.startsWith(QLatin1String("$fc")) ||
        v.startsWith(QLatin1String("$rm"))) {
        // For example, "$wr?12 ..." passes because "12" is numeric. Without a blank after the "?"
        // or a numeric text between them, the exchange ends as NoNumber.
        if (b == 0 || b < q || !IsNumericText(Between(v, q, b))) {
            s.WaitCode = Wait::NoNumber;
            fx.complete = true;
            return fx;
        }
    }
    // 8. Listing.
    if (v.startsWith(QLatin1String("$ls"))) {
        if (s.AnswerText.isEmpty()) {
            s.AnswerText = v;
            s.WaitCode = Wait::Done;
            fx.complete = true;
            return fx;
        }
        // When AnswerText is already filled and the new value contains it, the listing counts as
        // repeated rather than done.
        s.WaitCode = v.contains(s.AnswerText) ? Wait::ListingRepeated : Wait::Done;
        fx.complete = true;
    }
    // 9. File answers.
    if (v.startsWith(QLatin1String("$fr"))) {
        // For "$fr?3 1024!", q=4, b=6 and e=11, which gives handle 3 and size 1024.
        if (q > 0 && b > q && e > b) {
            s.FileHandle = RoundToInt16(ValueOfText(Between(v, q, b)));
            s.FileSize = RoundToInt32(ValueOfText(Between(v, b, e)));
            s.FileOpenAnswered = true;
            fx.complete = true;
        } else {
            fx.malformed = true;
        }
        return fx;
    }
    // This must precede the "$fw" test, since "$fw" also matches every "$fwu" value. The wait code
    // is the sixth character.
    if (v.startsWith(QLatin1String("$fwu"))) {
        s.WaitCode = RoundToInt16(ValueOfText(Mid(v, 6, 1)));
        fx.complete = true;
        return fx;
    }
    if (v.startsWith(QLatin1String("$fw"))) {
        s.FileHandle = RoundToInt16(ValueOfText(Between(v, q, b)));
        s.WaitCode = RoundToInt16(ValueOfText(Between(v, b, e)));
        fx.complete = true;
        return fx;
    }
    // This is reached only when the "$fc" value passed the number check in step 7.
    if (v.startsWith(QLatin1String("$fc"))) {
        s.WaitCode = RoundToInt16(ValueOfText(Between(v, b, e)));
        fx.complete = true;
        return fx;
    }
    // "$wr" and "$rm" values get here only when they carry a number.
    if (v.startsWith(QLatin1String("$wr")) || v.startsWith(QLatin1String("$rm")) ||
        v.startsWith(QLatin1String("$fmod"))) {
        s.WaitCode = Wait::Done;
        fx.complete = true;
        return fx;
    }
    // 10. Read-file data.
    if (v.startsWith(QLatin1String("$rd")))
        HandleReadFile(s, v, fx);
    // 11-14. By origin.
    switch (origin) {
    // The read-file step above does not return, so a "$rd" value also reaches this switch with its
    // origin.
    case AnswerOrigin::StorageInfo:
        HandleDirectory(s, v, fx);
        break;
    case AnswerOrigin::StorageData:
        s.AnswerText = v;
        s.WaitCode = Wait::Done;
        fx.complete = true;
        break;
    case AnswerOrigin::Measure:
        // Empty notifications from the measurement characteristic are ignored.
        if (!v.isEmpty()) {
            s.LiveAnswer = v;
            fx.liveReading = true;
        }
        break;
    case AnswerOrigin::Command:
        if (v.startsWith(QLatin1String("$gfi"))) {
            const int m = InStr(v, QStringLiteral("M:"));
            if (m > 0) {
                // These are the four characters right after "M:". The chip word is chosen by
                // whether they contain "5440", so the text reads like "5440(" + newWord + ")".
                const QString code = Mid(v, m + 2, 4);
                id.memoryChipText =
                    code + QLatin1Char('(') + (code.contains(QLatin1String("5440")) ? words.newWord : words.oldWord) +
                    QLatin1Char(')');
                fx.memoryChipChanged = true;
            } else {
                fx.malformed = true;
            }
            s.WaitCode = Wait::Done;
            fx.complete = true;
        } else if (v.startsWith(QLatin1String("$oxel00")) || v.startsWith(QLatin1String("$gpi"))) {
            bool unit = false;
            // The "$oxel00" prefix marks a device record; a "$gpi" value is parsed as a probe
            // record.
            const int fields = ParseInformationRecord(v, v.startsWith(QLatin1String("$oxel00")), s, id, &unit);
            fx.unitChanged = unit;
            // An echo of the command itself carries no field: keep polling.
            if (fields > 0) {
                fx.identityChanged = true;
                s.WaitCode = Wait::Done;
                fx.complete = true;
            }
        }
        break;
    default:
        break;
    }
    return fx;
}

} // namespace oxel
