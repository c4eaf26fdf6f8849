#pragma once
// The JSON that --json prints (its shape is documented in the README): built
// from the core's results, never from the printed texts. Numbers are numbers
// (rounded as the table shows them), time stamps ISO 8601 with the offset,
// units texts.
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

namespace oxel {
class AppContext;
class Statistics;
struct Limits;
struct MeasurementRow;
struct MemoryReadResult;
struct MesOpenResult;
struct DeviceIdentity;
class MeasurementStore;
} // namespace oxel

namespace oxel::cli {

QJsonValue TimeJson(const QDateTime& time);
QJsonObject RowJson(const MeasurementRow& row, const DeviceIdentity& id);
QJsonArray RowsJson(const MeasurementStore& store, int table, const DeviceIdentity& id);
QJsonObject StatisticsJson(const Statistics& statistics, const Limits& limits);
// What a memory held that the decoder could not take over as it stood.
QJsonObject NotReadJson(const MemoryReadResult& read);
QJsonObject NotReadJson(const MesOpenResult& open);
// The table (or trace) on show with its statistics list.
QJsonObject ShownJson(AppContext& ctx, int table, int traceSamples);

QByteArray JsonText(const QJsonObject& object);

} // namespace oxel::cli
