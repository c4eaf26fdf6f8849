#include "reports/ReportText.h"

#include "app/AppInfo.h"
#include "app/DateText.h"
#include "app/TextCodec.h"
#include "app/TextTail.h"
#include "app/Texts.h"
#include "model/Format.h"
#include "table/SourceCaptions.h"
#include "table/Statistics.h"

#include <QTime>
#include <utility>

namespace oxel {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

bool blankText(const QString& s) { return s.isEmpty() || s == QLatin1String(" "); }

qsizetype leadingBlanks(QStringView s)
{
    qsizetype n = 0;
    while (n < s.size() && s[n] == u' ')
        ++n;
    return n;
}

// Text right-aligned in `width` columns (Ausrichten), with extra blanks when
// it would otherwise follow fewer than three blanks (long numbers or values
// must not run into their left neighbour). At most 3 + width + text.size().
void putGapped(Cursor& c, QStringView text, int width, qsizetype blanksBefore)
{
    const qsizetype pad = text.size() < width ? width - text.size() : 0;
    const qsizetype lead = leadingBlanks(text);
    const qsizetype have = blanksBefore + pad + lead;
    if (have < 3 && lead < text.size())
        c.blanks(3 - have);
    c.blanks(pad);
    c.text(text);
}

// The digits of n as QString::number writes them, ending at `end`.
QStringView numberText(char16_t* end, int n)
{
    unsigned long long m = n < 0 ? 0ULL - static_cast<unsigned long long>(static_cast<long long>(n))
                                 : static_cast<unsigned long long>(n);
    char16_t* p = PutDigitsBack(end, m);
    if (n < 0)
        *--p = u'-';
    return QStringView(p, end);
}

void appendStatLines(QString& out, const QStringList& lines)
{
    // Entries from index 2 up to the count; the read past the end gives an empty line.
    const int n = static_cast<int>(lines.size());
    for (int i = 2; i <= n; ++i)
        out += (i < n ? lines.at(i) : QString()) + kCrLf;
}

QString limitText(const QString& text, double value)
{
    return text.trimmed().isEmpty() ? LimitNumberText(value) : text.trimmed();
}

} // namespace

namespace {

// Appends the row's line and its CRLF to `out` (the report's table is
// thousands of these: written in place, no string per piece).
void appendValueRow(TextTail& out, const MeasurementRow& r, bool dateLayout, const QLocale& dateLocale,
                    ValueFormatter& values)
{
    const QStringView value = values.text(r.Value, r.Unit);
    const QStringView date = TrimmedText(r.DateText);
    const QStringView time = TrimmedText(r.TimeText);
    QString stamp;
    if (dateLayout && date.isEmpty() && time.isEmpty() && r.Timestamp.isValid())
        stamp = DateTimeText(r.Timestamp, dateLocale);

    // Room for every piece at its widest: date, time and stamp with their
    // blanks (up to 25), number (up to 3 + 5 + 11), value (up to 3 + 11),
    // unit (5), the blanks between and CRLF.
    char16_t* const begin = out.room(r.DateText.size() + r.TimeText.size() + stamp.size() + value.size()
                                     + r.TypeCode.size() + 96);
    Cursor c{begin};

    if (dateLayout) {
        // The row's own date and time texts: they are the time stamp in the
        // short-date / long-time form, and value memories carry only the texts.
        if (!date.isEmpty()) {
            c.text(date);
            if (!time.isEmpty())
                c.put(u' ');
        }
        c.text(time);
        c.text(stamp);
    } else {
        c.text(r.TimeText);
    }
    // Blanks written before the number, counted over those the texts end in too.
    qsizetype trailing = 0;
    while (c.p - trailing > begin && c.p[-1 - trailing] == u' ')
        ++trailing;
    // Date layout: blanks up to 25 counted over " " + date + " " + time as they stand.
    const qsizetype blanks = dateLayout ? std::max<qsizetype>(0, 25 - (2 + r.DateText.size() + r.TimeText.size())) : 6;
    c.blanks(blanks);
    trailing += blanks;
    char16_t digits[24];
    putGapped(c, numberText(digits + 24, r.Number), 5, trailing);
    c.put(u' ');
    // The value comes right-aligned in its 11 columns; it has its three
    // blanks unless it fills ten of them or more.
    const qsizetype pad = value.size() < 11 ? 11 - value.size() : 0;
    const qsizetype lead = pad + leadingBlanks(value);
    if (1 + lead < 3 && lead < pad + value.size())
        c.blanks(3 - (1 + lead));
    c.blanks(pad);
    c.text(value);
    c.put(u' ');
    const int unitWidth = dateLayout ? 5 : 4;
    const QStringView unit = TrimmedText(r.Unit);
    c.text(unit.left(unitWidth));
    c.blanks(unitWidth - unit.size());
    c.put(u' ');
    c.text(r.TypeCode);
    c.put(u'\r');
    c.put(u'\n');
    out.wrote(c.p);
}

} // namespace

QString ReportValueRow(const MeasurementRow& r, bool dateLayout, const DeviceIdentity& id, const QLocale& dateLocale)
{
    ValueFormatter values(id, DecimalSeparator());
    QString line;
    {
        TextTail tail(line);
        appendValueRow(tail, r, dateLayout, dateLocale, values);
    }
    line.chop(2);
    return line;
}

QStringList ReportLimitLines(const Limits& limits, const QString& statUnit, const Texts& texts)
{
    QStringList l;
    const QString five(5, QLatin1Char(' '));
    auto lineFor = [&](const QString& label, const QString& text, double value) {
        return label + five + Ausrichten(8, limitText(text, value)) + QLatin1Char(' ') + statUnit;
    };
    if (limits.MinLimit != 0 || limits.MaxLimit != 0) {
        l << lineFor(QStringLiteral("Min Limit   "), limits.MinLimitText, limits.MinLimit);
        l << lineFor(QStringLiteral("Max Limit   "), limits.MaxLimitText, limits.MaxLimit);
    }
    if (limits.TargetValue != 0)
        l << lineFor(texts.statistic(10), limits.TargetText, limits.TargetValue);
    return l;
}

QStringList ReportProjectLines(const ProjectData& project, const QLocale& dateLocale)
{
    QStringList l;
    bool any = false;
    for (int i = 1; i <= 6; ++i)
        any = any || !blankText(project.Fields[static_cast<size_t>(i)]);
    if (!any)
        return l;
    QTime t = QTime::fromString(project.Time.trimmed(), QStringLiteral("H:mm"));
    if (!t.isValid())
        t = QTime::fromString(project.Time.trimmed(), QStringLiteral("H:mm:ss"));
    const QString timeText = t.isValid() ? t.toString(QStringLiteral("HH:mm")) : project.Time.trimmed();
    const QString dateText = project.Date.isValid() ? ShortDateText(project.Date, dateLocale) : QString();
    l << QStringLiteral("#  ") + dateText + QLatin1Char(' ') + timeText;
    for (int i = 1; i <= 6; ++i) {
        const QString& f = project.Fields[static_cast<size_t>(i)];
        if (!blankText(f))
            l << QStringLiteral("#  ") + project.LabelCaptions[static_cast<size_t>(i)] + QLatin1Char(' ') + f;
    }
    return l;
}

bool ReportDateLayout(const DeviceIdentity& id, const MeasurementStore& store, int table)
{
    if (id.liveCarriesDate())
        return true;
    if (!id.profile.trimmed().isEmpty())
        return false;
    // No profile (no instrument identified, e.g. a file opened on its own):
    // rows that all carry a date keep it. The time-only layout would drop
    // every date from a file opened and saved again.
    bool any = false;
    for (int i = 1; i <= MeasurementStore::MaxRows; ++i) {
        const MeasurementRow& r = store.row(table, i);
        if (r.Value == 0 && r.Number <= 0)
            break;
        if (TrimmedText(r.DateText).isEmpty())
            return false;
        any = true;
    }
    return any;
}

namespace {

// The report up to its value rows; false when the text ends there.
bool reportHead(QChar mode, ReportInputs& in, QString& out)
{
    if (in.memoryEntryText.left(2).contains(QLatin1Char('t'))) {
        out = QStringLiteral("Trigger") + in.memoryEntryText.trimmed() + QLatin1Char(' ') + in.memoryTitle + kCrLf;
        appendStatLines(out, in.stats.Lines());
        return false;
    }

    if (mode == QLatin1Char('A') || mode == QLatin1Char('P')) {
        const QStringList project = ReportProjectLines(in.project, in.texts.dateLocale());
        if (!project.isEmpty()) {
            for (const QString& l : project)
                out += l + kCrLf;
            out += kCrLf;
        }
    }
    if (mode != QLatin1Char('A'))
        return false;

    auto statisticsBlock = [&] {
        appendStatLines(out, in.stats.Lines());
        for (const QString& l : ReportLimitLines(in.limits, in.stats.StatUnit, in.texts))
            out += l + kCrLf;
    };
    statisticsBlock();

    if (in.stats.MaterialButtonVisible) {
        QString& caption = in.stats.MaterialSelection;
        if (caption.contains(QLatin1String("NF")))
            caption = QStringLiteral("FE");
        else
            caption = in.id.memoryScheme() == MemoryScheme::File ? QStringLiteral("NF") : QStringLiteral("NFE");
        RecountStatistics(in.stats, in.store);
        statisticsBlock();
    }

    out += kCrLf;
    return true;
}

void appendValueRows(TextTail& out, ReportInputs& in, bool dateLayout)
{
    const int t = in.store.TableIndex;
    const QLocale dateLocale = in.texts.dateLocale();
    out.expect(64 * MeasurementStore::MaxRows);
    ValueFormatter values(in.id, DecimalSeparator());
    for (int i = 1; i <= MeasurementStore::MaxRows; ++i) {
        const MeasurementRow& r = std::as_const(in.store).row(t, i);
        if (r.Value == 0 && r.Number <= 0)
            break;
        appendValueRow(out, r, dateLayout, dateLocale, values);
        out.lineDone();
    }
}

} // namespace

QString BuildReportText(QChar mode, ReportInputs& in)
{
    const bool dateLayout = ReportDateLayout(in.id, in.store, in.store.TableIndex);
    QString out;
    if (reportHead(mode, in, out)) {
        TextTail tail(out);
        appendValueRows(tail, in, dateLayout);
    }
    return out;
}

QByteArray ReportFileBytes(QChar mode, ReportInputs& in)
{
    const bool dateLayout = ReportDateLayout(in.id, in.store, in.store.TableIndex);
    QString text;
    const bool rows = reportHead(mode, in, text);
    QByteArray out = EncodeWindows1252(text);
    if (rows) {
        text.truncate(0);
        TextTail tail(text, &out);
        appendValueRows(tail, in, dateLayout);
    }
    return out;
}

QString ReportSourceLine(bool memorySourceSelected, const SourceCaptions& captions, const QString& memoryTitle,
                         const Texts& texts)
{
    if (memorySourceSelected)
        return texts.message(32) + QLatin1Char(' ') + captions.OptFECaption + QStringLiteral(" (") + memoryTitle
            + QLatin1Char(')') + kCrLf;
    return captions.OptOnlineCaption + kCrLf;
}

QString ClipboardText(bool memorySourceSelected, const SourceCaptions& captions, ReportInputs& in)
{
    return ReportSourceLine(memorySourceSelected, captions, in.memoryTitle, in.texts) + BuildReportText(QLatin1Char('A'), in);
}

} // namespace oxel
