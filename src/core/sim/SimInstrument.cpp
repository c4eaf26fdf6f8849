/*
 * Simulates an instrument's command protocol without any radio. handleCommand decodes each written
 * text and answers the fixed queries (device, probe, chip, battery and clock) from the definition.
 * For the file scheme it routes list, open, read and close to helpers that share the open-file
 * table and a rolling file number. The storage scheme works separately: selectStorage resets the
 * position and names a memory, and repeated nextStorageChunk calls then hand out its lines. Live
 * texts follow the layout switched by "$sdp?". The clock is kept as an offset from the PC time.
 */
#include "sim/SimInstrument.h"

#include "app/TextCodec.h"

#include <QRegularExpression>

namespace oxel::sim {

namespace {

// Instruments send Windows-1252; every answer goes out through this.
QByteArray bytes(const QString& text) { return EncodeDeviceText(text); }

// A decimal text that is all digits (no sign, no blanks), within int range.
bool parseCount(const QString& text, int* out)
{
    // Nine digits at most keep the value below 1,000,000,000, so toInt cannot overflow; "+5",
    // "-1", " 5" and an empty text are rejected.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    if (!digits.match(text).hasMatch())
        return false;
    *out = text.toInt();
    return true;
}

} // namespace

// The first file number is clamped to 1..9999, e.g. 0 becomes 1 and 12000 becomes 9999.
SimInstrument::SimInstrument(InstrumentDefinition def)
    : def_(std::move(def)), nextFileNumber_(qBound(1, def_.firstFileNumber, 9999))
{
}

QDateTime SimInstrument::clock() const
{
    // The offset is added to the current PC time on every call, so the simulated clock runs on in
    // step with the PC.
    return QDateTime::currentDateTime().addSecs(def_.clockOffsetSeconds);
}

void SimInstrument::setClock(const QDateTime& t)
{
    // An invalid time leaves the offset unchanged; a valid one stores the signed seconds from now
    // to t, e.g. a time one hour ahead gives 3600.
    if (t.isValid())
        def_.clockOffsetSeconds = QDateTime::currentDateTime().secsTo(t);
}

QByteArray SimInstrument::deviceRecord() const
{
    QStringList fields;
    // Fields are joined by single blanks; V, B and H appear only when set, and M falls back to the
    // address when no MAC is defined.
    fields << QStringLiteral("T:") + def_.probeKind << QStringLiteral("S:") + def_.serial
           << QStringLiteral("R:") + def_.firmware;
    if (!def_.infoV.isEmpty()) fields << QStringLiteral("V:") + def_.infoV;
    if (!def_.infoB.isEmpty()) fields << QStringLiteral("B:") + def_.infoB;
    if (!def_.infoH.isEmpty()) fields << QStringLiteral("H:") + def_.infoH;
    fields << QStringLiteral("M:") + (def_.mac.isEmpty() ? def_.address : def_.mac);
    fields << QStringLiteral("U:") + def_.unit;
    return bytes(QStringLiteral("$oxel00") + fields.join(QLatin1Char(' ')) + QStringLiteral("!"));
}

QByteArray SimInstrument::probeRecord() const
{
    return bytes(QStringLiteral("$gpiT:%1 S:%2 R:%3 U:%4!")
                     .arg(def_.probeType, def_.probeSerial, def_.probeVersion, def_.unit));
}

// Returns the listing as successive read values. The counts are taken modulo 1000 and 1000000 so
// they keep widths 3 and 6, e.g. 1234 memories appear as 234.
QList<QByteArray> SimInstrument::listing(const AnswerOptions& options) const
{
    // "$ls" and an 11-character header (file count, free bytes) make the 14
    // characters that precede the names.
    QString text = QStringLiteral("$ls?%1 %2")
                       .arg(def_.memories.size() % 1000, 3, 10, QLatin1Char('0'))
                       .arg(def_.freeBytes % 1000000, 6, 10, QLatin1Char('0'));
    for (const SimMemory& m : def_.memories)
        text += QLatin1Char(' ') + m.name;
    if (options.endlessListing) {
        // Chunks without "!" for ever: the reader must give up on its own.
        return {bytes(text), bytes(QStringLiteral(" m999"))};
    }
    text += QLatin1Char('!');
    const QByteArray all = bytes(text);
    // A chunk size of zero or less, or one not smaller than the encoded text, gives a single
    // value; otherwise e.g. 30 bytes with chunk size 12 give 12, 12 and 6 bytes.
    if (options.listingChunkSize <= 0 || options.listingChunkSize >= all.size())
        return {all};
    QList<QByteArray> chunks;
    for (int at = 0; at < all.size(); at += options.listingChunkSize)
        chunks << all.mid(at, options.listingChunkSize);
    return chunks;
}

QByteArray SimInstrument::openFile(const QString& name, const AnswerOptions& options)
{
    for (int i = 0; i < def_.memories.size(); ++i) {
        if (def_.memories.at(i).name != name)
            continue;
        // Numbers are handed out in sequence; after 9999 the counter restarts at the clamped first
        // number.
        const int number = nextFileNumber_++;
        if (nextFileNumber_ > 9999)
            nextFileNumber_ = qBound(1, def_.firstFileNumber, 9999);
        // Each open starts reading at position 0, so opening one memory twice gives two
        // independent read positions.
        openFiles_.insert(number, {i, 0});
        // fileSizeZero only changes the reported size; the image can still be read.
        const qsizetype size = options.fileSizeZero ? 0 : def_.memories.at(i).image.size();
        return bytes(QStringLiteral("$fr?%1 %2!").arg(number).arg(size));
    }
    // Unknown file: number 0, size 0.
    return bytes(QStringLiteral("$fr?0 0!"));
}

QByteArray SimInstrument::readFile(const QString& args)
{
    // args: "n count"
    const QStringList parts = args.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    int number = -1, count = 0;
    // Malformed arguments echo the first part, or nothing, with offset 0 and count 00.
    if (parts.size() != 2 || !parseCount(parts.at(0), &number) || !parseCount(parts.at(1), &count))
        return bytes(QStringLiteral("$rd?%1 0 00!").arg(parts.value(0)));
    auto it = openFiles_.find(number);
    if (it == openFiles_.end())
        return bytes(QStringLiteral("$rd?%1 0 00!").arg(number));
    const QByteArray& image = def_.memories.at(it->memoryIndex).image;
    const int offset = it->position;
    // The instrument serves at most 32 bytes per read.
    const int n = qBound(0, qMin(count, 32), int(image.size()) - offset);
    const QByteArray data = image.mid(offset, n);
    it->position = offset + n;
    // Answer: number, starting offset, byte count as at least two digits, then the data as
    // uppercase hex, two characters per byte.
    return bytes(QStringLiteral("$rd?%1 %2 %3").arg(number).arg(offset).arg(n, 2, 10, QLatin1Char('0')))
           + data.toHex().toUpper() + "!";
}

QByteArray SimInstrument::closeFile(const QString& args)
{
    int number = -1;
    if (!parseCount(args.trimmed(), &number))
        return bytes(QStringLiteral("$fc?%1 2!").arg(args.trimmed()));
    // Status 0 answers a number that was open and is now closed; 2 answers an unknown or
    // unparsable one.
    const bool known = openFiles_.remove(number) > 0;
    return bytes(QStringLiteral("$fc?%1 %2!").arg(number).arg(known ? 0 : 2));
}

QList<QByteArray> SimInstrument::handleCommand(const QByteArray& written, const AnswerOptions& options)
{
    const QString cmd = DecodeDeviceBytes(written).trimmed();
    if (cmd == QLatin1String("$oxel00!"))
        return {deviceRecord()};
    if (cmd == QLatin1String("$gpi!"))
        return {probeRecord()};
    if (cmd == QLatin1String("$gfi!"))
        return {bytes(QStringLiteral("$gfiM:%1 C:4096!").arg(def_.chipCode))};
    if (cmd == QLatin1String("$gcv!"))
        return {bytes(QStringLiteral("$gcv?%1!").arg(def_.battery, 0, 'f', 2))};
    if (cmd == QLatin1String("$glt!"))
        return {bytes(QStringLiteral("$glt?") + clock().toString(QStringLiteral("yyyy-MM-dd/HH:mm:ss"))
                      + QStringLiteral("!"))};
    // Every remaining command needs the closing "!"; without it there is no answer.
    if (!cmd.endsWith(QLatin1Char('!')))
        return {};
    const QString inner = cmd.mid(5, cmd.size() - 6);  // between "$xxx?" and "!"
    if (cmd.startsWith(QLatin1String("$sdp?"))) {
        // Only "1" and "0" change the layout; any other value still gets the acknowledgement.
        if (inner == QLatin1String("1"))
            tokenLayout_ = true;
        else if (inner == QLatin1String("0"))
            tokenLayout_ = false;
        return {bytes(QStringLiteral("$sdp!"))};
    }
    if (cmd.startsWith(QLatin1String("$slt?"))) {
        const QDateTime t = QDateTime::fromString(inner, QStringLiteral("yyyy-MM-dd/HH:mm:ss"));
        setClock(t);  // an unreadable text is ignored, as the instrument does
        return {};
    }
    // List, open, read and close exist only in the file scheme; in another scheme they get no
    // answer.
    if (def_.scheme == MemoryScheme::File) {
        if (cmd == QLatin1String("$ls!"))
            return listing(options);
        if (cmd.startsWith(QLatin1String("$fr?")))
            return {openFile(cmd.mid(4, cmd.size() - 5), options)};
        if (cmd.startsWith(QLatin1String("$rd?")))
            return {readFile(cmd.mid(4, cmd.size() - 5))};
        if (cmd.startsWith(QLatin1String("$fc?")))
            return {closeFile(cmd.mid(4, cmd.size() - 5))};
    }
    return {};
}

QByteArray SimInstrument::storageDirectory() const
{
    // The memory count on the first line, then one "name,line count" line per memory, each ended
    // by a newline.
    QString text = QString::number(def_.memories.size()) + QLatin1Char('\n');
    for (const SimMemory& m : def_.memories)
        text += m.name + QLatin1Char(',') + QString::number(m.lines.size()) + QLatin1Char('\n');
    return bytes(text);
}

bool SimInstrument::selectStorage(const QByteArray& written)
{
    const QString name = DecodeDeviceBytes(written).trimmed();
    // Position and selection are cleared before matching, so a failed select leaves nothing
    // selected.
    storagePosition_ = 0;
    selected_.clear();
    if (name == QLatin1String("-"))
        return true;
    for (const SimMemory& m : def_.memories) {
        if (m.name == name) {
            selected_ = name;
            return true;
        }
    }
    return false;
}

QByteArray SimInstrument::nextStorageChunk()
{
    const SimMemory* m = selected_.isEmpty() ? nullptr : def_.memory(selected_);
    if (!m || storagePosition_ >= m->lines.size())
        return {};
    // The last chunk may be shorter, e.g. 12 lines give 5, 5, 2 and then an empty chunk.
    const QStringList chunk = m->lines.mid(storagePosition_, 5);
    storagePosition_ += int(chunk.size());
    return bytes(chunk.join(QLatin1Char('\n')));
}

QByteArray SimInstrument::liveText(const SimReading& r) const
{
    // The layout is taken at the moment of the call, so "$sdp?" affects the next text sent.
    const QString text = tokenLayout_ ? tokenReadingText(r, clock()) : columnReadingText(r, clock());
    return bytes(text + QStringLiteral("\r\n"));
}

QByteArray SimInstrument::dualLiveText(const SimReading& front, const SimReading& rear) const
{
    // One notification, one line per reading, as the instrument sends them:
    // the two lines keep their own lengths (in the token layout "1234.5" and
    // "1.2" make lines of different length).
    return liveText(front) + liveText(rear);
}

QByteArray SimInstrument::liveText(const LiveEntry& e) const
{
    // A raw entry is sent exactly as stored, even when a rear reading is also set.
    if (!e.raw.isEmpty())
        return e.raw;
    if (e.rear)
        return dualLiveText(e.reading, *e.rear);
    return liveText(e.reading);
}

const LiveEntry* SimInstrument::nextLiveEntry()
{
    if (def_.live.isEmpty())
        return nullptr;
    // Resetting before use restarts at the first entry after the last one, and also copes with a
    // list that has shrunk.
    if (liveIndex_ >= def_.live.size())
        liveIndex_ = 0;
    // The pointer refers into the definition's list, so it stays valid only while that list is not
    // changed through definition().
    return &def_.live.at(liveIndex_++);
}

} // namespace oxel::sim
