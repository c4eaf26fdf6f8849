/*
 * Builds the JSON objects for --json from the store, the statistics, the limits and the read
 * results, then serialises them indented. Rows go through FormatValue, so each value is the
 * rounded figure, and figures that cannot be given become JSON null. ShownJson puts together the
 * trace or the table with the context's statistics.
 */
#include "cli/CliJson.h"

#include "AppContext.h"
#include "Application.h"
#include "files/MesFile.h"
#include "model/Format.h"

#include <QJsonDocument>

namespace oxel::cli {

namespace {
// Yields JSON null, not 0, when the figure is not known.
QJsonValue NumberOrNull(bool known, double value) { return known ? QJsonValue(value) : QJsonValue(); }
} // namespace

QJsonValue TimeJson(const QDateTime& time)
{
    if (!time.isValid())
        return {};
    // With its offset, so that a reader elsewhere gets the same instant.
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODate);
}

QJsonObject RowJson(const MeasurementRow& row, const DeviceIdentity& id)
{
    // A reading marked "X" does not fit the unit the instrument is set to:
    // the statistics leave it out.
    return QJsonObject{
        {QStringLiteral("number"), row.Number},
        {QStringLiteral("value"), FormatValue(row.Value, row.Unit, id).RoundedValue},
        {QStringLiteral("unit"), row.Unit.trimmed()},
        {QStringLiteral("type"), row.TypeCode.trimmed()},
        {QStringLiteral("time"), TimeJson(row.Timestamp)},
        {QStringLiteral("unitMismatch"), row.MismatchMark == QLatin1String("X")},
    };
}

QJsonArray RowsJson(const MeasurementStore& store, int table, const DeviceIdentity& id)
{
    QJsonArray rows;
    const int n = store.countRows(table);
    // Rows are fetched by number from 1 to countRows in order; an empty table gives an empty
    // array.
    for (int i = 1; i <= n; ++i)
        rows.append(RowJson(store.row(table, i), id));
    return rows;
}

QJsonObject StatisticsJson(const Statistics& s, const Limits& limits)
{
    // No readings, or readings in different units, leave minimum, maximum and mean null; the
    // standard deviation also needs at least two readings.
    const bool figures = s.StatCount > 0 && !s.UnitsDiffer;
    QJsonObject rule;
    // The 80/20 entry stays null when the rule is off or there are no readings.
    if (limits.Rule8020Enabled && s.StatCount > 0) {
        rule = QJsonObject{{QStringLiteral("percent"), s.Percent8020}, {QStringLiteral("passed"), s.Rule8020Passed()}};
    }
    return QJsonObject{
        {QStringLiteral("count"), s.StatCount},
        {QStringLiteral("unit"), s.StatUnit.trimmed()},
        {QStringLiteral("unitsDiffer"), s.UnitsDiffer},
        {QStringLiteral("minimum"), NumberOrNull(figures, s.MinShown)},
        {QStringLiteral("maximum"), NumberOrNull(figures, s.MaxShown)},
        {QStringLiteral("mean"), NumberOrNull(figures, s.MeanShown)},
        {QStringLiteral("standardDeviation"), NumberOrNull(figures && s.StatCount > 1, s.StdDevShown)},
        {QStringLiteral("limits"),
         QJsonObject{{QStringLiteral("minimum"), limits.MinLimit},
                     {QStringLiteral("maximum"), limits.MaxLimit},
                     {QStringLiteral("target"), limits.TargetValue}}},
        {QStringLiteral("rule8020"), rule.isEmpty() ? QJsonValue() : QJsonValue(rule)},
        {QStringLiteral("lines"), QJsonArray::fromStringList(s.Lines())},
    };
}

QJsonObject NotReadJson(const MemoryReadResult& d)
{
    return QJsonObject{
        {QStringLiteral("malformed"), d.malformed},
        {QStringLiteral("problem"), d.problem},
        {QStringLiteral("itemsDropped"), d.itemsDropped},
        {QStringLiteral("itemsInvalid"), d.itemsInvalid},
        {QStringLiteral("invalidValues"), d.invalidValues},
    };
}

QJsonObject NotReadJson(const MesOpenResult& r)
{
    return QJsonObject{
        {QStringLiteral("truncated"), r.truncated},
        {QStringLiteral("linesDropped"), r.linesDropped},
    };
}

QJsonObject ShownJson(AppContext& ctx, int table, int traceSamples)
{
    QJsonObject o;
    if (traceSamples > 0) {
        QJsonArray samples;
        // Samples come from indices 1 up to traceSamples, cut short by the length of TraceValues;
        // index 0 is not included.
        for (int i = 1; i <= traceSamples && i < ctx.store.TraceValues.size(); ++i)
            samples.append(ctx.store.TraceValues.at(i));
        o.insert(QStringLiteral("trace"), samples);
        o.insert(QStringLiteral("readings"), QJsonArray());
    } else {
        o.insert(QStringLiteral("trace"), QJsonValue());
        o.insert(QStringLiteral("readings"), RowsJson(ctx.store, table, ctx.identity));
    }
    o.insert(QStringLiteral("source"), ctx.statistics.ListHead.trimmed());
    o.insert(QStringLiteral("statistics"), StatisticsJson(ctx.statistics, ctx.settings.limits));
    return o;
}

QByteArray JsonText(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Indented); }

} // namespace oxel::cli
