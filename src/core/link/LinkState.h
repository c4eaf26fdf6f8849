#pragma once
// The shared state of the instrument link: the command channel's words, the
// file and memory-directory fields, the channel identifiers and the link
// flags. One instance per run, owned by Link; the answer handler changes it.
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

namespace oxel {

// GATT UUIDs of the instrument profile (upper case, with hyphens).
namespace Uuid {
inline const QString CommandService = QStringLiteral("722383EA-0662-466F-B41F-0FD548267C10");
inline const QString ProbeService = QStringLiteral("AAF1D96D-594C-4C53-B1C6-144A1DFDE6D8");
inline const QString CommandCharacteristic = QStringLiteral("000028CA-0000-1000-8000-00805F9B34FB");
inline const QString TraceCharacteristic = QStringLiteral("CA28ED7B-0662-466F-B41F-0FD548267C10");
inline const QString DataService = QStringLiteral("3DCF8700-54E8-4FBC-A822-25EC413CA19B");
inline const QString MeasureCharacteristic = QStringLiteral("3DCF8703-54E8-4FBC-A822-25EC413CA19B");
inline const QString StorageInfoCharacteristic = QStringLiteral("3DCF8701-54E8-4FBC-A822-25EC413CA19B");
inline const QString StorageDataCharacteristic = QStringLiteral("3DCF8702-54E8-4FBC-A822-25EC413CA19B");
} // namespace Uuid

// WaitCode values with a meaning of their own.
namespace Wait {
constexpr qint16 Outstanding = 55;
constexpr qint16 Done = 0;
constexpr qint16 NoNumber = 99;
constexpr qint16 ListingRepeated = 20;
} // namespace Wait

struct LinkState {
    // Command channel.
    QString PendingCommand;
    QString AnswerText;
    qint16 WaitCode = 0;
    bool ListingPending = false;
    bool EmptyValueSeen = false;
    qint16 FileHandle = 0;
    qint32 FileSize = 0;
    // Set by a well-formed open-file answer: a file of size 0 is an answer too.
    bool FileOpenAnswered = false;
    QString DataBuffer;
    qint16 MemoryCount = 0;
    QStringList MemoryNames;            // 0..MemoryCount, index 0 empty
    QVector<qint16> MemoryValueCounts;  // 0..MemoryCount, index 0 is 0
    double BatteryValue = 0.0;
    QString LiveAnswer;

    // Channel identifiers as the client reported them; empty until found.
    QString CommandService;
    QString ProbeService;
    QString CommandCharacteristic;
    QString TraceCharacteristic;
    QString DataService;
    QString MeasureCharacteristic;
    QString StorageInfoCharacteristic;
    QString StorageDataCharacteristic;

    // Channel flags (whether the link is up is Link's ConnectionState).
    bool CommandChannelReady = false;
    bool DataChannelReady = false;
    bool MeasureSubscribed = false;
    QString DeviceAddress;
    QString DeviceName;

    // Answer and discovery timer (Timer1).
    qint32 TimeoutTicks = 0;
    qint32 TimeoutLimit = 5;

    void clearChannels()
    {
        CommandService.clear();
        ProbeService.clear();
        CommandCharacteristic.clear();
        TraceCharacteristic.clear();
        DataService.clear();
        MeasureCharacteristic.clear();
        StorageInfoCharacteristic.clear();
        StorageDataCharacteristic.clear();
        CommandChannelReady = false;
        DataChannelReady = false;
    }
};

// Where a value came from, told by the channel identifiers of the state.
enum class AnswerOrigin { Command, StorageInfo, StorageData, Measure, Trace, Other };

AnswerOrigin OriginOf(const LinkState& state, const QString& serviceId, const QString& characteristicId);

} // namespace oxel
