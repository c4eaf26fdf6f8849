#include "reports/ReportText.h"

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

int leadingBlanks(const QString& s)
{
    int n = 0;
    while (n < s.size() && s.at(n) == QLatin1Char(' '))
        ++n;
    return n;
}

// Prefix + text, with extra blanks when the text would otherwise follow fewer
// than three blanks (long numbers or values must not run into their left neighbour).
void appendGapped(QString& line, const QString& text, int blanksBefore)
{
    const int have = blanksBefore + leadingBlanks(text);
    if (have < 3 && leadingBlanks(text) < text.size())
        line += QString(3 - have, QLatin1Char(' '));
    line += text;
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

QString ReportValueRow(const MeasurementRow& r, bool dateLayout, const DeviceIdentity& id)
{
    QString line;
    if (dateLayout) {
        // The row's own date and time texts: they are the time stamp in the
        // short-date / long-time form, and value memories carry only the texts.
        QString dt = (r.DateText.trimmed() + QLatin1Char(' ') + r.TimeText.trimmed()).trimmed();
        if (dt.isEmpty() && r.Timestamp.isValid())
            dt = DateTimeText(r.Timestamp);
        const int counted = static_cast<int>((QStringLiteral(" ") + r.DateText + QLatin1Char(' ') + r.TimeText).size());
        line = dt + QString(std::max(0, 25 - counted), QLatin1Char(' '));
    } else {
        line = r.TimeText + QString(6, QLatin1Char(' '));
    }
    int trailing = 0;
    while (trailing < line.size() && line.at(line.size() - 1 - trailing) == QLatin1Char(' '))
        ++trailing;
    appendGapped(line, Ausrichten(5, QString::number(r.Number)), trailing);
    line += QLatin1Char(' ');
    appendGapped(line, FormatValue(r.Value, r.Unit, id).FormattedValue, 1);
    line += QLatin1Char(' ');
    line += AusrichtenL(dateLayout ? 5 : 4, r.Unit);
    line += QLatin1Char(' ');
    line += r.TypeCode;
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

QStringList ReportProjectLines(const ProjectData& project)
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
    const QString dateText = project.Date.isValid() ? ShortDateText(project.Date) : QString();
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
    if (id.flag(6) == QLatin1String("-"))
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
        const QStringList project = ReportProjectLines(in.project);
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
            caption = in.id.flag(1).trimmed() == QLatin1String("5") ? QStringLiteral("NF") : QStringLiteral("NFE");
        RecountStatistics(in.stats, in.store);
        statisticsBlock();
    }

    out += kCrLf;
    const int t = in.store.TableIndex;
    out.reserve(out.size() + 64 * MeasurementStore::MaxRows);
    for (int i = 1; i <= MeasurementStore::MaxRows; ++i) {
        const MeasurementRow& r = in.store.row(t, i);
        if (r.Value == 0 && r.Number <= 0)
            break;
        out += ReportValueRow(r, dateLayout, in.id) + kCrLf;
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
