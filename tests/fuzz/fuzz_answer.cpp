// libFuzzer target for the answer handler: any bytes from any characteristic,
// in any link state, must leave a consistent state and never fault.
#include "link/AnswerHandler.h"
#include "link/LinkText.h"
#include "app/TextCodec.h"

#include <cstddef>
#include <cstdint>

using namespace oxel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t select = data[0];
    const uint8_t flags = data[1];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 2), static_cast<int>(size - 2));

    LinkState st;
    DeviceIdentity id;
    st.WaitCode = (flags & 1) ? Wait::Outstanding : 0;
    st.ListingPending = flags & 2;
    if (flags & 4)
        st.AnswerText = QStringLiteral("$ls?001 000100 m0");
    if (flags & 8)
        id.profile = QStringLiteral("5LE2+-2");
    const AnswerOrigin origins[] = {AnswerOrigin::Command, AnswerOrigin::StorageInfo, AnswerOrigin::StorageData,
                                    AnswerOrigin::Measure, AnswerOrigin::Trace, AnswerOrigin::Other};
    const AnswerOrigin origin = origins[select % 6];

    // The value as it arrives, and split in two as a listing continuation would.
    const QString value = DecodeDeviceBytes(bytes);
    const ChipWords words{QStringLiteral("new"), QStringLiteral("old")};
    HandleAnswer(st, id, origin, value, words);
    const int half = int(value.size() / 2);
    HandleAnswer(st, id, origin, value.left(half), words);
    HandleAnswer(st, id, origin, value.mid(half), words);

    // Known prefixes with the fuzzed rest, so the deeper parsers are reached.
    static const char* prefixes[] = {"$rd?", "$fr?", "$fc?", "$fw?", "$fwu?", "$wr?", "$oxel00", "$gpi",
                                      "$gfi", "$gcv?", "$glt?", "$ls?"};
    const QString prefixed = QString::fromLatin1(prefixes[(select >> 3) % 12]) + value;
    HandleAnswer(st, id, AnswerOrigin::Command, prefixed, words);
    ParseInformationRecord(prefixed, (select & 0x80) != 0, st, id);

    // Invariants the link relies on: a directory has MemoryCount + 1 entries.
    if (st.MemoryCount < 0)
        __builtin_trap();
    if (!st.MemoryNames.isEmpty() &&
        (st.MemoryNames.size() != st.MemoryCount + 1 || st.MemoryValueCounts.size() != st.MemoryNames.size()))
        __builtin_trap();

    ValueOfText(value);
    IsNumericText(value);
    RoundToInt16(ValueOfText(value));
    RoundToInt32(ValueOfText(value));
    return 0;
}
