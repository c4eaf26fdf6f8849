#include "files/MesFile.h"
#include "files/InstrumentFolder.h"

#include "app/AppInfo.h"
#include "app/DateText.h"
#include "app/TextCodec.h"
#include "app/Texts.h"
#include "model/Format.h"
#include "table/MeasurementTableModel.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <cmath>

namespace oxel {

namespace {

const QString kThree = QStringLiteral("   ");

bool startsWithDigit(const QString& s) { return !s.isEmpty() && s.at(0).isDigit(); }

int skipBlanks(const QString& s, int pos)
{
    while (pos < s.size() && s.at(pos) == QLatin1Char(' '))
        ++pos;
    return pos;
}

int nextBlank(const QString& s, int pos)
{
    while (pos < s.size() && s.at(pos) != QLatin1Char(' '))
        ++pos;
    return pos;
}

// A number field as written: no group separators, "." or "," as the decimal
// separator (files move between locales).
std::optional<double> parseValue(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    double v = 0;
    if (t.contains(QLatin1Char(',')) && t.contains(QLatin1Char('.'))) {
        v = QLocale().toDouble(t, &ok);
    } else {
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        v = QLocale::c().toDouble(t, &ok);
    }
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<qint32> parseNumber(const QString& text)
{
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok);
    if (!ok || n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(n);
}

// Date and time as written by the current locale, or by the locales a file
// may come from.
QDateTime parseStampSlow(const QString& text)
{
    const QString t = text.trimmed();
    QDateTime dt = ParseDateTimeText(t);
    if (dt.isValid())
        return dt;
    for (const QLocale& loc : {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::English, QLocale::UnitedStates),
                               QLocale(QLocale::English, QLocale::UnitedKingdom)}) {
        dt = ParseDateTimeText(t, loc);
        if (dt.isValid())
            return dt;
    }
    dt = QDateTime::fromString(t, Qt::ISODate);
    if (!dt.isValid())
        dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return dt;
}

// "HH:mm:ss" (also "H:mm:ss"), read directly: the generic parser is slow for 5000 rows.
QTime parseClock(const QString& t)
{
    const qsizetype n = t.size();
    if (n != 8 && n != 7)
        return {};
    const int h0 = n == 8 ? 0 : -1;
    auto digit = [&](qsizetype i) { return (i >= 0 && t.at(i).isDigit()) ? t.at(i).digitValue() : -1; };
    const int hTens = h0 < 0 ? 0 : digit(h0);
    const int hOnes = digit(h0 + 1);
    if (hTens < 0 || hOnes < 0 || t.at(h0 + 2) != QLatin1Char(':') || t.at(h0 + 5) != QLatin1Char(':'))
        return {};
    const int m1 = digit(h0 + 3), m2 = digit(h0 + 4), s1 = digit(h0 + 6), s2 = digit(h0 + 7);
    if (m1 < 0 || m2 < 0 || s1 < 0 || s2 < 0)
        return {};
    return QTime(hTens * 10 + hOnes, m1 * 10 + m2, s1 * 10 + s2);
}

// The rows of one file share few dates: each distinct date text is parsed once.
struct StampParser {
    QHash<QString, QDate> dates;
    // Date texts as the table shows them, per distinct date.
    QHash<QDate, QString> dateTexts;
    QString dateText(const QDate& d)
    {
        auto it = dateTexts.constFind(d);
        if (it == dateTexts.constEnd())
            it = dateTexts.insert(d, ShortDateText(d));
        return *it;
    }
    QDateTime parse(const QString& text)
    {
        const QString t = text.trimmed();
        const qsizetype blank = t.lastIndexOf(QLatin1Char(' '));
        if (blank > 0) {
            const QTime time = parseClock(t.mid(blank + 1));
            if (time.isValid()) {
                const QString dateText = t.left(blank);
                auto it = dates.constFind(dateText);
                if (it == dates.constEnd()) {
                    const QDateTime full = parseStampSlow(dateText + QStringLiteral(" 00:00:00"));
                    it = dates.insert(dateText, full.isValid() ? full.date() : QDate());
                }
                if (it->isValid())
                    return QDateTime(*it, time);
            }
        }
        return parseStampSlow(t);
    }
};

// First field of a data line: text before the first run of three blanks.
// A time of day is 8 characters; anything longer is the time-stamp layout.
bool isStampLayout(const QString& line, int p) { return line.left(p).trimmed().size() > 8; }

struct LineFields {
    bool ok = false;
    MeasurementRow row;
};

LineFields parseDataLine(const QString& line, bool noTypeCodes, StampParser& stamps)
{
    LineFields f;
    const int p = static_cast<int>(line.indexOf(kThree));
    if (p < 0)
        return f;
    const bool stamp = isStampLayout(line, p);
    MeasurementRow& r = f.row;
    if (stamp) {
        const QDateTime dt = stamps.parse(line.left(p));
        if (dt.isValid()) {
            r.Timestamp = dt;
            r.TimeText = LongTimeText(dt.time());
            r.DateText = stamps.dateText(dt.date());
        }
    } else {
        const QString t = line.left(8).trimmed();
        r.TimeText = t.isEmpty() ? QStringLiteral(" ") : t;
    }

    // Number: the first field after the first run of three blanks.
    const int numStart = skipBlanks(line, p);
    const int numEnd = nextBlank(line, numStart);
    if (numStart >= line.size())
        return f;
    if (const auto n = parseNumber(line.mid(numStart, numEnd - numStart)))
        r.Number = *n;

    // Value: the first field after the next run of three blanks.
    const int p2 = static_cast<int>(line.indexOf(kThree, numEnd));
    if (p2 < 0)
        return f;
    const int valStart = skipBlanks(line, p2);
    if (valStart >= line.size())
        return f;
    const int valEnd = nextBlank(line, valStart);
    if (const auto v = parseValue(line.mid(valStart, valEnd - valStart)))
        r.Value = RoundTo(*v, 3);

    // Unit and type code, from the field the writer wrote: 5 characters in the
    // time-stamp layout, 4 in the other, then a blank and the type code.
    const QString seg = line.mid(valEnd + 1);
    if (noTypeCodes) {
        r.Unit = seg.trimmed();
        r.TypeCode.clear();
    } else {
        const int width = stamp ? 5 : 4;
        const QString trimmed = seg.trimmed();
        if (seg.size() > width && seg.at(width) == QLatin1Char(' ')) {
            r.Unit = seg.left(width).trimmed();
            r.TypeCode = seg.mid(width + 1).trimmed();
        } else if (!trimmed.contains(QLatin1Char(' '))) {
            r.Unit = trimmed;
            r.TypeCode.clear();
        } else {
            r.Unit = seg.left(4).trimmed();
            r.TypeCode = line.right(4).trimmed();
        }
    }
    if (r.Unit.isEmpty())
        r.Unit = QStringLiteral(" ");
    f.ok = true;
    return f;
}

} // namespace

QString MesFolder(const DeviceIdentity& id, QString* error)
{
    return InstrumentFolder(MessDataPath() + QStringLiteral("/mes"), id, error);
}

QString MesFilePath(const QString& chosenName, const QString& folder)
{
    return ChosenFilePath(chosenName, QStringLiteral(".mes"), folder);
}

MesSaveResult SaveMesFile(const QString& chosenName, ReportInputs& in)
{
    MesSaveResult res;
    if (chosenName.isEmpty() || chosenName == QLatin1String(" ")) {
        res.cancelled = true;
        return res;
    }
    const QString folder = MesFolder(in.id, &res.error);
    if (folder.isEmpty() && QFileInfo(chosenName).isRelative())
        return res;
    res.path = MesFilePath(chosenName, folder);
    const QString text = BuildReportText(QLatin1Char('A'), in) + QStringLiteral("\r\n");
    res.written = WriteTextFileAtomic(res.path, text, &res.error);
    if (res.written)
        res.error.clear();
    return res;
}

MesParseResult ParseMesText(const QString& text, const DeviceIdentity& id)
{
    MesParseResult res;
    const QStringList lines = SplitLines(text);
    const bool noTypeCodes = id.lacksTypeCodes();
    const bool profileStamp = id.liveCarriesDate();

    int i = 0;
    while (i < lines.size() && !startsWithDigit(lines.at(i)))
        ++i;
    if (i >= lines.size())
        return res;

    // A date line before the data (time-of-day layout): its date belongs to row 1.
    if (!profileStamp) {
        const QString& l = lines.at(i);
        const bool stampDataLine = l.contains(QLatin1Char(':')) && l.indexOf(kThree) > 0
            && isStampLayout(l, static_cast<int>(l.indexOf(kThree)));
        if (l.size() > 2 && l.at(2) == QLatin1Char('.') && !stampDataLine) {
            res.row1DateText = l.left(10);
            ++i;
        }
    }

    // Every line to the end of the file, the last one included.
    StampParser stamps;
    for (; i < lines.size(); ++i) {
        const QString& l = lines.at(i);
        if (l.isEmpty() || !l.contains(QLatin1Char(':')))
            continue;
        LineFields f = parseDataLine(l, noTypeCodes, stamps);
        if (!f.ok)
            continue;
        ++res.dataLines;
        if (res.rows.size() >= MeasurementStore::MaxRows) {
            ++res.linesDropped;
            res.truncated = true;
            continue;
        }
        res.rows.push_back(std::move(f.row));
    }
    if (!res.row1DateText.isEmpty() && !res.rows.isEmpty())
        res.rows[0].DateText = res.row1DateText;
    return res;
}

MesOpenResult OpenMesFile(const QString& path, MeasurementTableModel& model)
{
    MesOpenResult res;
    if (path.isEmpty() || path == QLatin1String(" ")) {
        res.cancelled = true;
        return res;
    }
    MesFolder(model.identity());
    // A measurement file holds at most 5000 short rows; a file far larger is
    // not one and is not read into memory.
    constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;
    const QFileInfo info(path);
    if (info.exists() && info.size() > kMaxFileBytes) {
        res.error = QStringLiteral("file too large: ") + path;
        return res;
    }
    QString text;
    if (!ReadTextFile(path, &text, &res.error))
        return res;

    MeasurementStore& store = model.store();
    const MesParseResult parsed = ParseMesText(text, model.identity());
    store.ClearTable();
    model.Reset_Statistic();
    store.RowCounter = 1;
    for (const MeasurementRow& r : parsed.rows) {
        store.row(store.RowCounter) = r;
        store.RowCounter += 1;
    }

    res.opened = true;
    res.fileTitle = QFileInfo(path).fileName();
    res.rowsRead = static_cast<int>(parsed.rows.size());
    res.truncated = parsed.truncated;
    res.linesDropped = parsed.linesDropped;
    if (parsed.truncated)
        res.message = model.texts().message(53) + QLatin1Char(' ') + QString::number(MeasurementStore::MaxRows);

    Statistics& stats = model.statistics();
    stats.MaterialAllowed = true;
    if (store.TableIndex == MeasurementStore::MemoryTable) {
        SourceCaptions& c = model.captions();
        c.MemorySourceName = res.fileTitle;
        c.OptFECaption = res.fileTitle + QStringLiteral(" (") + QString::number(res.rowsRead) + QLatin1Char(')');
    }
    model.FillMSFlexOne();
    return res;
}

} // namespace oxel
