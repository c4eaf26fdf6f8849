/*
 * Checks the count of readings per CSV line and turns the current table into semicolon-separated
 * text. csvHead writes the source line and the column heads; appendCsvRows then walks the table
 * from row 1, putting up to N readings on each line after the first reading's date and time, and
 * optionally appending that line's minimum, maximum and mean. BuildCsvText and CsvFileBytes share
 * both helpers and differ only in whether the result is a QString or Windows-1252 bytes.
 * CSVSpeichern resolves the instrument folder and the path from the dialog name, then writes those
 * bytes atomically.
 */
#include "files/CsvExport.h"
#include "files/InstrumentFolder.h"

#include "app/AppInfo.h"
#include "app/TextCodec.h"
#include "app/TextTail.h"
#include "app/Texts.h"
#include "model/Format.h"
#include "table/Statistics.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

namespace oxel {

CsvCountCheck ValidateCsvCount(const QString& text, const Texts& texts)
{
    CsvCountCheck c;
    // Accepts values from 1 up to just below 20 and keeps only the integer part: "3.7" gives 3 and
    // "19.9" gives 19, while "0.5", "20" and non-numbers are rejected.
    const auto v = ParseUserNumber(text);
    // The integer part must be at least 1: "0.5" would make lines of no values.
    if (v && *v > 0 && *v < 20 && std::floor(*v) >= 1) {
        c.ok = true;
        c.count = static_cast<int>(std::floor(*v));
        return c;
    }
    c.message = texts.message(90) + QLatin1Char('\n');
    return c;
}

namespace {

// The source line and the column heads.
QString csvHead(const Texts& texts, const CsvOptions& options, const QString& sourceLine)
{
    const QString crlf = QStringLiteral("\r\n");
    const QChar semi = QLatin1Char(';');
    // Clamped to at least 1, as in appendCsvRows, so the heads and the value lines always have the
    // same number of value columns.
    const int n = std::max(1, options.valuesPerLine);
    QString out = sourceLine + crlf;
    out += texts.message(46) + semi;
    for (int i = 1; i <= n; ++i)
        out += texts.message(1) + QString::number(i) + semi;
    if (options.minimum)
        out += QStringLiteral("Mininum") + semi;
    if (options.maximum)
        out += QStringLiteral("Maximum") + semi;
    if (options.mean)
        out += texts.statistic(18) + semi;
    out += crlf;
    return out;
}

// The value lines, each ending in CR LF.
void appendCsvRows(TextTail& tail, const MeasurementStore& store, const DeviceIdentity& id, const CsvOptions& options)
{
    const int n = std::max(1, options.valuesPerLine);
    tail.expect(16 * MeasurementStore::MaxRows);
    const int t = store.TableIndex;
    ValueFormatter values(id, DecimalSeparator());
    // Writes a value right-aligned in 11 characters followed by ';'; for example, a 7-character
    // text gets 4 leading blanks.
    auto appendValue = [&](double value, const QString& unit) {
        const QStringView text = values.text(value, unit);
        Cursor c{tail.room(text.size() + 12)};
        c.blanks(11 - text.size());
        c.text(text);
        c.put(u';');
        tail.wrote(c.p);
    };
    int row = 1;
    // The table ends past MaxRows or at the first row whose Value is 0 and whose Number is 0 or
    // below; rows after such a row are not exported.
    auto ended = [&](int i) {
        if (i > MeasurementStore::MaxRows)
            return true;
        const MeasurementRow& r = store.row(t, i);
        return r.Value == 0 && r.Number <= 0;
    };
    while (!ended(row)) {
        double sum = 0, mn = 999999, mx = -999999;
        int count = 0;
        QString unit;
        // Takes up to n rows per line, and row keeps advancing across lines: 7 rows with n = 3
        // give lines of 3, 3 and 1 readings.
        for (int k = 0; k < n && !ended(row); ++k, ++row) {
            const MeasurementRow& r = store.row(t, row);
            // The line's first column is the date and time of its first reading, and that
            // reading's unit is used for the minimum, maximum and mean.
            if (k == 0) {
                Cursor c{tail.room(r.DateText.size() + r.TimeText.size() + 3)};
                c.put(u' ');
                c.text(r.DateText);
                c.put(u' ');
                c.text(r.TimeText);
                c.put(u';');
                tail.wrote(c.p);
                unit = r.Unit;
            }
            appendValue(r.Value, r.Unit);
            sum += r.Value;
            mn = std::min(mn, r.Value);
            mx = std::max(mx, r.Value);
            ++count;
        }
        // Adds one empty field per missing reading so the statistic columns stay aligned; the
        // 1-reading line in the example gets 2 extra semicolons.
        Cursor gap{tail.room(n - count)};
        for (int k = count; k < n; ++k)
            gap.put(u';');
        tail.wrote(gap.p);
        if (options.minimum)
            appendValue(mn, unit);
        if (options.maximum)
            appendValue(mx, unit);
        if (options.mean)
            appendValue(sum / count, unit);
        Cursor end{tail.room(2)};
        end.put(u'\r');
        end.put(u'\n');
        tail.wrote(end.p);
        tail.lineDone();
    }
}

} // namespace

QString BuildCsvText(const MeasurementStore& store, const DeviceIdentity& id, const Texts& texts,
                     const CsvOptions& options, const QString& sourceLine)
{
    QString out = csvHead(texts, options, sourceLine);
    {
        TextTail tail(out);
        appendCsvRows(tail, store, id, options);
    }
    out += QStringLiteral("\r\n");
    return out;
}

QByteArray CsvFileBytes(const MeasurementStore& store, const DeviceIdentity& id, const Texts& texts,
                        const CsvOptions& options, const QString& sourceLine)
{
    // The head is encoded first; the tail gets text as its working string and out as the byte
    // target for the value lines.
    QByteArray out = EncodeWindows1252(csvHead(texts, options, sourceLine));
    {
        QString text;
        TextTail tail(text, &out);
        appendCsvRows(tail, store, id, options);
    }
    out += "\r\n";
    return out;
}

QString CsvFolder(const DeviceIdentity& id, QString* error)
{
    return InstrumentFolder(MessDataPath(), id, error);
}

QString CsvFilePath(const QString& chosenName, const QString& folder)
{
    return ChosenFilePath(chosenName, QStringLiteral(".csv"), folder);
}

CsvSaveResult CSVSpeichern(const QString& chosenName, const MeasurementStore& store, const DeviceIdentity& id,
                           const Texts& texts, const CsvOptions& options, const QString& sourceLine)
{
    CsvSaveResult res;
    // An empty name or a single blank from the dialog counts as cancelled.
    if (chosenName.isEmpty() || chosenName == QLatin1String(" ")) {
        res.cancelled = true;
        return res;
    }
    const QString folder = CsvFolder(id, &res.error);
    // A folder failure stops the save only for a relative name; an absolute path is still written,
    // and res.error keeps the folder message unless that write succeeds.
    if (folder.isEmpty() && QFileInfo(chosenName).isRelative())
        return res;
    res.path = CsvFilePath(chosenName, folder);
    res.written = WriteFileAtomic(res.path, CsvFileBytes(store, id, texts, options, sourceLine), &res.error);
    // Drops any folder error left from CsvFolder once the file has been written.
    if (res.written)
        res.error.clear();
    return res;
}

} // namespace oxel
