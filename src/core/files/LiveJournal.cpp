#include "files/LiveJournal.h"

#include "app/AppInfo.h"
#include "model/DeviceIdentity.h"
#include "model/MeasurementStore.h"

#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QVector>
#include <cmath>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include <io.h>
#endif

namespace oxel {

namespace {

const QByteArray kHeader = QByteArrayLiteral("OxelConnect Online journal 1");
const QString kFileName = QStringLiteral("OnlineJournal.txt");
constexpr int kFields = 9;       // eight columns and the checksum
constexpr int kMaxTextChars = 64; // unit, type, mark, date and time texts

QByteArray Checksum(QByteArrayView body)
{
    return QByteArray::number(qChecksum(body), 16);
}

QByteArray Signed(const QByteArrayList& fields)
{
    const QByteArray body = fields.join('\t');
    return body + '\t' + Checksum(body) + "\r\n";
}

QByteArray Encoded(const QString& text)
{
    return text.toUtf8().toPercentEncoding();
}

QByteArray IdentityLine(const DeviceIdentity& id)
{
    return Signed({QByteArrayLiteral("I"), Encoded(modelName(id.model)), Encoded(familyName(id.family)),
                   Encoded(id.profile), id.unitsConvertedByDevice ? "1" : "0", Encoded(id.deviceSerialNumber),
                   Encoded(id.deviceName), Encoded(id.currentUnit)});
}

QByteArray RowLine(const MeasurementRow& r)
{
    return Signed({
        QByteArray::number(r.Number),
        QByteArray::number(r.Value, 'g', 17),
        Encoded(r.Unit),
        Encoded(r.TypeCode),
        Encoded(r.MismatchMark),
        r.Timestamp.isValid() ? QByteArray::number(r.Timestamp.toMSecsSinceEpoch()) : QByteArrayLiteral("-"),
        Encoded(r.DateText),
        Encoded(r.TimeText),
    });
}

bool Text(const QByteArray& field, QString* out)
{
    if (field.size() > kMaxTextChars * 9) // three bytes a character, three characters a byte
        return false;
    *out = QString::fromUtf8(QByteArray::fromPercentEncoding(field));
    return out->size() <= kMaxTextChars;
}

// The fields of a line (without its line end) whose checksum holds; none for
// a torn or damaged line.
QByteArrayList Fields(QByteArray line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.size() > LiveJournal::MaxLineBytes)
        return {};
    const qsizetype lastTab = line.lastIndexOf('\t');
    if (lastTab < 0 || Checksum(QByteArrayView(line).first(lastTab)) != line.mid(lastTab + 1))
        return {};
    return line.split('\t');
}

// Sets the journaled fields of `id`; leaves it as it is for a damaged line.
bool ParseIdentity(const QByteArray& line, DeviceIdentity* id)
{
    const QByteArrayList f = Fields(line);
    if (f.size() != 9 || f.at(0) != "I")
        return false;
    QString model, family, profile, serial, name, unit;
    if (!Text(f.at(1), &model) || !Text(f.at(2), &family) || !Text(f.at(3), &profile) || !Text(f.at(5), &serial)
        || !Text(f.at(6), &name) || !Text(f.at(7), &unit))
        return false;
    id->model = modelFromName(model);
    id->family = familyFromName(family);
    id->profile = profile;
    id->unitsConvertedByDevice = f.at(4) == "1";
    id->deviceSerialNumber = serial;
    id->deviceName = name;
    id->currentUnit = unit;
    return true;
}

// One journal line back into a row; false for a torn or damaged line.
bool ParseLine(const QByteArray& line, MeasurementRow* row)
{
    const QByteArrayList f = Fields(line);
    if (f.size() != kFields)
        return false;
    MeasurementRow r;
    bool ok = false;
    r.Number = f.at(0).toInt(&ok);
    if (!ok)
        return false;
    r.Value = f.at(1).toDouble(&ok);
    if (!ok || !std::isfinite(r.Value))
        return false;
    if (!Text(f.at(2), &r.Unit) || !Text(f.at(3), &r.TypeCode) || !Text(f.at(4), &r.MismatchMark)
        || !Text(f.at(6), &r.DateText) || !Text(f.at(7), &r.TimeText))
        return false;
    if (f.at(5) != "-") {
        const qint64 ms = f.at(5).toLongLong(&ok);
        // Years 1 to 9999 are all a table can show.
        if (!ok || ms < -62135596800000LL || ms > 253402300799999LL)
            return false;
        r.Timestamp = QDateTime::fromMSecsSinceEpoch(ms);
    }
    // A table row is never empty: such a row would hide the rows after it.
    if (r.isEmpty())
        return false;
    *row = std::move(r);
    return true;
}

// The rows of a journal file: none when it is missing, no regular file or no
// journal.
QVector<MeasurementRow> ReadJournal(const QString& path, DeviceIdentity* id = nullptr)
{
    const QFileInfo info(path);
    if (!info.isFile()) // also refuses a FIFO or a link to a device
        return {};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return LiveJournal::parse(f.read(LiveJournal::MaxFileBytes), id);
}

// Pushes what was written to the disk itself: a power loss keeps the line.
void SyncToDisk(QFile& f)
{
    f.flush();
#if defined(Q_OS_UNIX)
    ::fsync(f.handle());
#elif defined(Q_OS_WIN)
    ::_commit(f.handle());
#endif
}

} // namespace

LiveJournal::LiveJournal(QString folder)
    : m_folder(std::move(folder))
{
}

// Only lines with their line end count: the last line may have been cut short.
QVector<MeasurementRow> LiveJournal::parse(const QByteArray& bytes, DeviceIdentity* id)
{
    QVector<MeasurementRow> rows;
    const QByteArray data = bytes.left(MaxFileBytes);
    const qsizetype headerEnd = data.indexOf('\n');
    if (headerEnd < 0 || data.left(headerEnd).trimmed() != kHeader)
        return rows;
    qsizetype start = headerEnd + 1;
    bool first = true;
    while (rows.size() < MeasurementStore::MaxRows) {
        const qsizetype end = data.indexOf('\n', start);
        if (end < 0)
            break;
        const QByteArray line = data.mid(start, end - start);
        start = end + 1;
        // The instrument line comes first; a damaged one costs only itself.
        if (first && line.startsWith("I\t")) {
            first = false;
            if (id)
                ParseIdentity(line, id);
            continue;
        }
        first = false;
        MeasurementRow row;
        if (ParseLine(line, &row))
            rows.append(std::move(row));
    }
    return rows;
}

QString LiveJournal::path() const
{
    return (m_folder.isEmpty() ? MessDataPath() : m_folder) + QLatin1Char('/') + kFileName;
}

bool LiveJournal::rewrite(const MeasurementStore& store, const DeviceIdentity& id, int lastRow)
{
    m_rows = 0;
    QDir().mkpath(QFileInfo(path()).absolutePath());
    QSaveFile f(path());
    if (!f.open(QIODevice::WriteOnly)) {
        m_error = f.errorString();
        return false;
    }
    QByteArray text = kHeader + "\r\n" + IdentityLine(id);
    for (int i = 1; i <= lastRow; ++i)
        text += RowLine(store.row(MeasurementStore::OnlineTable, i));
    f.write(text);
    if (!f.commit()) {
        m_error = f.errorString();
        return false;
    }
    m_rows = lastRow;
    m_error.clear();
    return true;
}

bool LiveJournal::append(const MeasurementStore& store, const DeviceIdentity& id, int lastRow)
{
    lastRow = qMin(lastRow, MeasurementStore::MaxRows);
    if (lastRow < 1)
        return true;
    m_unsaved = true;
    // A new journal, a table emptied or written anew, or a journal that went
    // away: the whole table is written.
    if (m_rows == 0 || lastRow <= m_rows || !QFileInfo(path()).isFile())
        return rewrite(store, id, lastRow);
    QFile f(path());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) {
        m_error = f.errorString();
        m_rows = 0;
        return false;
    }
    QByteArray lines;
    for (int i = m_rows + 1; i <= lastRow; ++i)
        lines += RowLine(store.row(MeasurementStore::OnlineTable, i));
    const bool written = f.write(lines) == lines.size();
    SyncToDisk(f);
    if (!written || f.error() != QFileDevice::NoError) {
        m_error = f.errorString();
        // A line may be cut short: the next reading writes the journal anew.
        m_rows = 0;
        return false;
    }
    m_rows = lastRow;
    return true;
}

void LiveJournal::close()
{
    m_rows = 0;
    m_unsaved = false;
    if (QFileInfo(path()).isFile())
        QFile::remove(path());
}

int LiveJournal::leftoverRows() const
{
    return int(ReadJournal(path()).size());
}

int LiveJournal::restore(MeasurementStore& store, DeviceIdentity& id)
{
    DeviceIdentity known = id;
    const QVector<MeasurementRow> rows = ReadJournal(path(), &known);
    if (rows.isEmpty())
        return 0;
    id = known;
    store.ClearTable(MeasurementStore::OnlineTable);
    int n = 0;
    for (const MeasurementRow& r : rows)
        store.row(MeasurementStore::OnlineTable, ++n) = r;
    store.OnlineCounter = n + 1;
    if (store.TableIndex == MeasurementStore::OnlineTable)
        store.RowCounter = store.OnlineCounter;
    m_unsaved = true;
    // Written anew: a torn or damaged line must not sit before the next one.
    rewrite(store, id, n);
    return n;
}

} // namespace oxel
