#pragma once
// The answer handler: every value the instrument delivers (read result or
// notification) passes through HandleAnswer, which changes the link state and
// the identity fields and does nothing else: no I/O, no clients, no windows.
#include "link/LinkState.h"
#include "model/DeviceIdentity.h"

#include <QString>

namespace oxel {

// The two words of the memory-chip text: message 92 ("neu"/"new") and 91
// ("alt"/"old") in the current language.
struct ChipWords {
    QString newWord;
    QString oldWord;
};

struct AnswerEffect {
    // The value completed the exchange under way (its answer arrived); the
    // answer polling stops reading.
    bool complete = false;
    // A live reading of the measurement characteristic: LiveAnswer holds it;
    // the session enters it into the store.
    bool liveReading = false;
    bool unitChanged = false;        // CurrentUnit was set ("U" field)
    bool identityChanged = false;    // an information record was parsed
    bool memoryChipChanged = false;  // "$gfi" answer
    bool batteryChanged = false;     // numeric battery answer
    bool directoryChanged = false;   // storage directory read
    // Something in the value did not fit its format (kept for logging; the
    // state stays consistent).
    bool malformed = false;
};

AnswerEffect HandleAnswer(LinkState& state, DeviceIdentity& id, AnswerOrigin origin, const QString& value,
                          const ChipWords& words);

// The information record parse alone ("$oxel00" device or "$gpi" probe);
// returns the number of fields taken.
int ParseInformationRecord(const QString& value, bool deviceRecord, LinkState& state, DeviceIdentity& id,
                           bool* unitChanged = nullptr);

} // namespace oxel
