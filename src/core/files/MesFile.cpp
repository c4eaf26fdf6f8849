/*
 * Writes tables as .mes report files and reads them back into the measurement store. Parsing
 * starts at the first line that begins with a digit, takes an optional date line for row 1, then
 * splits each line containing ':' into a time or time stamp, a number, a value, a unit and a type
 * code at runs of three blanks. StampParser caches parsed dates and date texts, since the rows of
 * one file share few dates, and it follows a day-month order found in the file. OpenMesFile reads
 * the text, and only after that read succeeds does it clear and refill the current table, collect
 * notes for the user and set the memory captions.
 */
#include "files/MesFile.h"
#include "files/InstrumentFolder.h"

#include "app/AppInfo.h"
#include "app/DateText.h"
#include "app/LocalFile.h"
#include "app/TextCodec.h"
#include "app/Texts.h"
#include "model/Format.h"
#include "table/MeasurementTableModel.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <cmath>

namespace oxel {

namespace {

// Fields in a data line are separated by runs of at least three blanks.
const QString kThree = QStringLiteral("   ");

bool startsWithDigit(const QString& s) { return !s.isEmpty() && s.at(0).isDigit(); }

// UTF-16 text read as bytes: every other character is NUL.
bool LooksLikeUtf16(const QString& text)
{
    const qsizetype n = std::min<qsizetype>(text.size(), 4096);
    qsizetype nuls = 0;
    for (qsizetype i = 0; i < n; ++i)
        nuls += text.at(i).unicode() == 0;
    // Samples at most the first 4096 characters and needs at least 4 of them: "A\0B\0" has 2 NULs
    // in 4 characters, and 6 ≥ 4 makes it UTF-16.
    return n >= 4 && nuls * 3 >= n;
}

bool HasBinaryText(const QString& text)
{
    const qsizetype n = std::min<qsizetype>(text.size(), 4096);
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        // Any control character other than tab, CR or LF within the first 4096 characters counts
        // as binary.
        if (c < 0x20 && c != '\t' && c != '\r' && c != '\n')
            return true;
    }
    return false;
}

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
    // With both separators present, the locale decides which one groups digits; otherwise ','
    // becomes '.' and the C locale reads it, so "12,5" and "12.5" both give 12.5.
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
    // Read as 64-bit and then range-checked, so "3000000000" gives nothing instead of wrapping
    // around.
    const qlonglong n = text.trimmed().toLongLong(&ok);
    if (!ok || n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(n);
}

// "HH:mm:ss" (also "H:mm:ss"), read directly: the generic parser is slow for 5000 rows.
QTime parseClock(const QString& t)
{
    const qsizetype n = t.size();
    if (n != 8 && n != 7)
        return {};
    // For the 7-character form h0 is -1, the hour tens count as 0, and the other positions shift
    // left by one: "9:05:07" reads 9, 05, 07.
    const int h0 = n == 8 ? 0 : -1;
    auto digit = [&](qsizetype i) { return (i >= 0 && t.at(i).isDigit()) ? t.at(i).digitValue() : -1; };
    const int hTens = h0 < 0 ? 0 : digit(h0);
    const int hOnes = digit(h0 + 1);
    if (hTens < 0 || hOnes < 0 || t.at(h0 + 2) != QLatin1Char(':') || t.at(h0 + 5) != QLatin1Char(':'))
        return {};
    const int m1 = digit(h0 + 3), m2 = digit(h0 + 4), s1 = digit(h0 + 6), s2 = digit(h0 + 7);
    if (m1 < 0 || m2 < 0 || s1 < 0 || s2 < 0)
        return {};
    // An out-of-range hour, minute or second, such as "25:00:00", yields an invalid QTime.
    return QTime(hTens * 10 + hOnes, m1 * 10 + m2, s1 * 10 + s2);
}

// The rows of one file share few dates: each distinct date text is parsed once.
// A file written under another locale may use another day-month order; where
// one of its dates shows the order ("7/15/2024"), its ambiguous dates follow it.
struct StampParser {
    QLocale locale;
    DateOrder order = DateOrder::Unknown;
    QHash<QString, QDate> dates;
    // Date texts as the table shows them, per distinct date.
    QHash<QDate, QString> dateTexts;
    QString dateText(const QDate& d)
    {
        auto it = dateTexts.constFind(d);
        if (it == dateTexts.constEnd())
            it = dateTexts.insert(d, ShortDateText(d, locale));
        return *it;
    }
    // Tries a trailing clock time after the last blank first, then SplitTime, and finally the
    // whole text as ISO 8601 or a date alone.
    QDateTime parse(const QString& text)
    {
        const QString t = text.trimmed();
        const qsizetype blank = t.lastIndexOf(QLatin1Char(' '));
        QString datePart;
        QTime time;
        // "15.07.2024 09:05:07" splits into the date part "15.07.2024" and the time 09:05:07.
        if (blank > 0 && (time = parseClock(t.mid(blank + 1))).isValid()) {
            datePart = t.left(blank);
        } else {
            const TimeSplit split = SplitTime(t, locale);
            if (!split.time.isValid())
                return ParseDateTimeText(t, locale, order); // ISO 8601 or a date alone
            datePart = split.rest;
            time = split.time;
        }
        auto it = dates.constFind(datePart);
        if (it == dates.constEnd())
            it = dates.insert(datePart, ParseShortDate(datePart, locale, order));
        if (it->isValid())
            return QDateTime(*it, time);
        return ParseDateTimeText(t, locale, order);
    }
};

// First field of a data line: text before the first run of three blanks.
// A time of day is 8 characters; anything longer is the time-stamp layout.
bool isStampLayout(const QString& line, int p) { return line.left(p).trimmed().size() > 8; }

struct LineFields {
    bool ok = false;
    // Set when a time stamp could not be read, so its text is kept as written and counted as not
    // understood.
    bool dateUnread = false;
    MeasurementRow row;
};

LineFields parseDataLine(const QString& line, bool noTypeCodes, StampParser& stamps)
{
    LineFields f;
    const int p = static_cast<int>(line.indexOf(kThree));
    // A line without a run of three blanks has no fields and is rejected.
    if (p < 0)
        return f;
    const bool stamp = isStampLayout(line, p);
    MeasurementRow& r = f.row;
    if (stamp) {
        const QString stampText = line.left(p).trimmed();
        const QDateTime dt = stamps.parse(stampText);
        if (dt.isValid()) {
            r.Timestamp = dt;
            r.TimeText = LongTimeText(dt.time());
            r.DateText = stamps.dateText(dt.date());
        } else {
            // Kept as written, so that saving again writes it back.
            r.DateText = stampText;
            r.TimeText = QStringLiteral(" ");
            f.dateUnread = true;
        }
    } else {
        // In the time-of-day layout the first 8 characters are the time; a blank time is stored as
        // a single blank.
        const QString t = line.left(8).trimmed();
        r.TimeText = t.isEmpty() ? QStringLiteral(" ") : t;
    }

    // Number: the first field after the first run of three blanks.
    const int numStart = skipBlanks(line, p);
    const int numEnd = nextBlank(line, numStart);
    // A missing number field rejects the line, while an unparseable number only leaves Number at
    // the row's default.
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
    // The value is rounded to 3 decimals; an unparseable value leaves Value at the row's default,
    // and the line is still accepted.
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
        // Fixed-width case: in the time-stamp layout, seg "mm    AB" gives the unit "mm" from the
        // first 5 characters and the type code "AB" after the blank at index 5.
        if (seg.size() > width && seg.at(width) == QLatin1Char(' ')) {
            r.Unit = seg.left(width).trimmed();
            r.TypeCode = seg.mid(width + 1).trimmed();
        } else if (!trimmed.contains(QLatin1Char(' '))) {
            r.Unit = trimmed;
            r.TypeCode.clear();
        } else {
            // Otherwise the unit is the first 4 characters and the type code is the last 4
            // characters of the whole line.
            r.Unit = seg.left(4).trimmed();
            r.TypeCode = line.right(4).trimmed();
        }
    }
    // An empty unit is stored as a single blank, in the same way as an empty time text.
    if (r.Unit.isEmpty())
        r.Unit = QStringLiteral(" ");
    f.ok = true;
    return f;
}

} // namespace

QString MesFolder(const DeviceIdentity& id, QString* error)
{
    // .mes files go in a "mes" subfolder, with the instrument's folder below it.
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
    // As in the CSV save, a folder failure stops only relative names.
    if (folder.isEmpty() && QFileInfo(chosenName).isRelative())
        return res;
    res.path = MesFilePath(chosenName, folder);
    QByteArray bytes = ReportFileBytes(QLatin1Char('A'), in);
    // The report bytes get one more line end at the end of the file.
    bytes += "\r\n";
    res.written = WriteFileAtomic(res.path, bytes, &res.error);
    if (res.written)
        res.error.clear();
    return res;
}

MesParseResult ParseMesText(const QString& text, const DeviceIdentity& id, const QLocale& dateLocale)
{
    MesParseResult res;
    const QStringList lines = SplitLines(text);
    const bool noTypeCodes = id.lacksTypeCodes();
    const bool profileStamp = id.liveCarriesDate();

    int i = 0;
    // Skips any heading lines; a file with no line starting with a digit gives an empty result.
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
    stamps.locale = dateLocale;
    // The first line that shows a day-month order fixes it for every date in the file; the scan
    // stops there.
    for (int k = i; k < lines.size() && stamps.order == DateOrder::Unknown; ++k)
        stamps.order = NumericDateOrder(lines.at(k));
    for (; i < lines.size(); ++i) {
        const QString& l = lines.at(i);
        // Data lines always carry a time, so lines without ':' are skipped.
        if (l.isEmpty() || !l.contains(QLatin1Char(':')))
            continue;
        LineFields f = parseDataLine(l, noTypeCodes, stamps);
        if (!f.ok)
            continue;
        ++res.dataLines;
        // Unread dates are counted only for rows that are kept.
        if (f.dateUnread && res.rows.size() < MeasurementStore::MaxRows)
            ++res.datesNotRead;
        // Rows past MaxRows are counted as dropped and mark the result truncated, but the scan
        // still counts every data line.
        if (res.rows.size() >= MeasurementStore::MaxRows) {
            ++res.linesDropped;
            res.truncated = true;
            continue;
        }
        res.rows.push_back(std::move(f.row));
    }
    // The separate date line overrides the first row's date text.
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
    // Called only for its side effect of creating the instrument's .mes folder; the returned path
    // is not used.
    MesFolder(model.identity());
    const bool english = model.texts().language() == 1;
    QString text;
    if (!ReadTextFile(path, &text, &res.error, FileLimits::MesBytes, english ? 1 : 0)) {
        // The read error is prefixed with the path; the table is not touched on this path.
        res.error = path + QStringLiteral(": ") + res.error;
        return res;
    }

    MeasurementStore& store = model.store();
    const MesParseResult parsed = ParseMesText(text, model.identity(), model.texts().dateLocale());
    store.ClearTable();
    model.Reset_Statistic();
    // Rows are placed from 1, and RowCounter ends one past the last row: 3 rows leave it at 4.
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
    QStringList notes;
    if (parsed.truncated)
        notes << model.texts().message(53) + QLatin1Char(' ') + QString::number(MeasurementStore::MaxRows);
    res.datesNotRead = parsed.datesNotRead;
    if (parsed.datesNotRead > 0)
        notes << (english ? QStringLiteral("%1 of %2 dates were not understood; they are kept as written.")
                          : QStringLiteral("%1 von %2 Datumsangaben wurden nicht verstanden; sie bleiben, wie sie sind."))
                     .arg(parsed.datesNotRead)
                     .arg(res.rowsRead);
    // The UTF-16 note is checked first; the second note needs a non-blank text with no data line
    // and control characters, so an empty file gets no note.
    if (parsed.rows.isEmpty() && LooksLikeUtf16(text))
        notes << (english ? QStringLiteral("The file has no readable rows: it is written in UTF-16, which this program does not read.")
                          : QStringLiteral("Die Datei enthält keine lesbaren Zeilen: sie ist in UTF-16 geschrieben, das dieses Programm nicht liest."));
    else if (parsed.rows.isEmpty() && !text.trimmed().isEmpty() && parsed.dataLines == 0 && HasBinaryText(text))
        notes << (english ? QStringLiteral("The file has no readable rows.")
                          : QStringLiteral("Die Datei enthält keine lesbaren Zeilen."));
    res.message = notes.join(QLatin1Char('\n'));

    Statistics& stats = model.statistics();
    stats.MaterialAllowed = true;
    if (store.TableIndex == MeasurementStore::MemoryTable) {
        SourceCaptions& c = model.captions();
        c.MemorySourceName = res.fileTitle;
        // Only while the memory table is shown, for example "run.mes (12)" for 12 rows read.
        c.OptFECaption = res.fileTitle + QStringLiteral(" (") + QString::number(res.rowsRead) + QLatin1Char(')');
    }
    model.FillMSFlexOne();
    return res;
}

} // namespace oxel
