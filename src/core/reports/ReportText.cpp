#include "reports/ReportText.h"

#include "app/AppInfo.h"
#include "app/DateText.h"
#include "app/Texts.h"
#include "model/Format.h"
#include "table/SourceCaptions.h"
#include "table/Statistics.h"

#include <QTime>

namespace oxel {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

bool blankText(const QString& s) { return s.isEmpty() || s == QLatin1String(" "); }

// Prefix + text right-aligned in `width` columns (Ausrichten), with extra
// blanks when it would otherwise follow fewer than three blanks (long numbers
// or values must not run into their left neighbour).
void appendGapped(LineBuffer& line, QStringView text, int width, qsizetype blanksBefore)
{
    const qsizetype pad = text.size() < width ? width - text.size() : 0;
    qsizetype lead = 0;
    while (lead < text.size() && text.at(lead) == QLatin1Char(' '))
        ++lead;
    const qsizetype have = blanksBefore + pad + lead;
    if (have < 3 && lead < text.size())
        AppendBlanks(line, 3 - have);
    AppendBlanks(line, pad);
    AppendText(line, text);
}

// The digits of n as QString::number writes them, ending at `end`.
QStringView numberText(char16_t* end, int n)
{
    char16_t* p = end;
    unsigned long long m = n < 0 ? 0ULL - static_cast<unsigned long long>(static_cast<long long>(n))
                                 : static_cast<unsigned long long>(n);
    do {
        *--p = char16_t(u'0' + m % 10);
        m /= 10;
    } while (m != 0);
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

// Appends the row's line to `line` (the report's table is thousands of
// these: gathered in a buffer and appended to the text in blocks).
// `point`: DecimalSeparator().
void appendValueRow(LineBuffer& line, const MeasurementRow& r, bool dateLayout, const DeviceIdentity& id,
                    const QLocale& dateLocale, QChar point)
{
    const qsizetype start = line.size();
    if (dateLayout) {
        // The row's own date and time texts: they are the time stamp in the
        // short-date / long-time form, and value memories carry only the texts.
        const QStringView date = QStringView(r.DateText).trimmed();
        const QStringView time = QStringView(r.TimeText).trimmed();
        if (!date.isEmpty()) {
            AppendText(line, date);
            if (!time.isEmpty())
                line.append(u' ');
        }
        AppendText(line, time);
        if (date.isEmpty() && time.isEmpty() && r.Timestamp.isValid())
            AppendText(line, DateTimeText(r.Timestamp, dateLocale));
        // Blanks up to 25 counted over " " + date + " " + time as they stand.
        AppendBlanks(line, 25 - (2 + r.DateText.size() + r.TimeText.size()));
    } else {
        AppendText(line, r.TimeText);
        AppendBlanks(line, 6);
    }
    qsizetype trailing = 0;
    while (start + trailing < line.size() && line[line.size() - 1 - trailing] == u' ')
        ++trailing;
    char16_t digits[24];
    appendGapped(line, numberText(digits + 24, r.Number), 5, trailing);
    line.append(u' ');
    // The value comes right-aligned in its 11 columns; it has its three
    // blanks unless it fills ten of them or more.
    const qsizetype at = line.size();
    AppendFormattedValue(line, r.Value, r.Unit, id, point);
    qsizetype lead = 0;
    while (at + lead < line.size() && line[at + lead] == u' ')
        ++lead;
    if (1 + lead < 3 && at + lead < line.size())
        line.insert(line.begin() + at, 3 - (1 + lead), u' ');
    line.append(u' ');
    const int unitWidth = dateLayout ? 5 : 4;
    const QStringView unit = QStringView(r.Unit).trimmed();
    AppendText(line, unit.left(unitWidth));
    AppendBlanks(line, unitWidth - unit.size());
    line.append(u' ');
    AppendText(line, r.TypeCode);
}

} // namespace

QString ReportValueRow(const MeasurementRow& r, bool dateLayout, const DeviceIdentity& id, const QLocale& dateLocale)
{
    LineBuffer line;
    appendValueRow(line, r, dateLayout, id, dateLocale, DecimalSeparator());
    return TextOf(line).toString();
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
        if (r.DateText.trimmed().isEmpty())
            return false;
        any = true;
    }
    return any;
}

QString BuildReportText(QChar mode, ReportInputs& in)
{
    QString out;
    const bool dateLayout = ReportDateLayout(in.id, in.store, in.store.TableIndex);

    if (in.memoryEntryText.left(2).contains(QLatin1Char('t'))) {
        out = QStringLiteral("Trigger") + in.memoryEntryText.trimmed() + QLatin1Char(' ') + in.memoryTitle + kCrLf;
        appendStatLines(out, in.stats.Lines());
        return out;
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
        return out;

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
    const int t = in.store.TableIndex;
    const QLocale dateLocale = in.texts.dateLocale();
    out.reserve(out.size() + 64 * MeasurementStore::MaxRows);
    const QChar point = DecimalSeparator();
    LineBuffer block;
    for (int i = 1; i <= MeasurementStore::MaxRows; ++i) {
        const MeasurementRow& r = in.store.row(t, i);
        if (r.Value == 0 && r.Number <= 0)
            break;
        appendValueRow(block, r, dateLayout, in.id, dateLocale, point);
        block.append(u'\r');
        block.append(u'\n');
        if (block.size() > 4096) {
            out.append(TextOf(block));
            block.clear();
        }
    }
    out.append(TextOf(block));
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
