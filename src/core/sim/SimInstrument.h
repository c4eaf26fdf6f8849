#pragma once
// One simulated instrument's behaviour, free of any transport: it takes the
// texts written to its characteristics and produces the texts a real one
// would make readable or notify. SimBleClient puts the radio around it.
#include "sim/InstrumentDefinition.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>

namespace oxel::sim {

struct AnswerOptions {
    bool fileSizeZero = false;    // "$fr?" reports size 0
    bool endlessListing = false;  // "$ls!" never ends: chunks without "!" for ever
    int listingChunkSize = 0;     // > 0: the listing comes in chunks of this many characters
};

class SimInstrument {
public:
    explicit SimInstrument(InstrumentDefinition def);

    const InstrumentDefinition& definition() const { return def_; }
    InstrumentDefinition& definition() { return def_; }
    QString address() const { return def_.address; }

    // The answer to a text written to the command characteristic, as the
    // successive values that reads return. Empty: no answer (set-time, unknown
    // commands). CR, LF and blanks around the command are ignored.
    QList<QByteArray> handleCommand(const QByteArray& written, const AnswerOptions& options = {});

    // Storage scheme.
    QByteArray storageDirectory() const;
    // Writing a memory name selects it; "-" releases. Returns false for an
    // unknown name (the selection is then empty).
    bool selectStorage(const QByteArray& written);
    QString selectedStorage() const { return selected_; }
    // Next chunk of at most five lines of the selected memory; empty at the end.
    QByteArray nextStorageChunk();

    // Live readings in the layout in force.
    bool tokenLayout() const { return tokenLayout_; }
    void setTokenLayout(bool on) { tokenLayout_ = on; }
    QByteArray liveText(const SimReading& r) const;
    QByteArray dualLiveText(const SimReading& front, const SimReading& rear) const;
    QByteArray liveText(const LiveEntry& e) const;
    // The next entry of the definition's live list (wraps); nullptr when empty.
    const LiveEntry* nextLiveEntry();

    QDateTime clock() const;
    void setClock(const QDateTime& t);

    // Whether the instrument answers a connection attempt (switched on, in range).
    bool reachable = true;

    // Open files of the file scheme: file number -> (memory index, position).
    int openFileCount() const { return int(openFiles_.size()); }

private:
    struct OpenFile { int memoryIndex = -1; int position = 0; };

    QByteArray deviceRecord() const;
    QByteArray probeRecord() const;
    QList<QByteArray> listing(const AnswerOptions& options) const;
    QByteArray openFile(const QString& name, const AnswerOptions& options);
    QByteArray readFile(const QString& args);
    QByteArray closeFile(const QString& args);

    InstrumentDefinition def_;
    bool tokenLayout_ = false;
    QHash<int, OpenFile> openFiles_;
    int nextFileNumber_ = 1;
    QString selected_;
    int storagePosition_ = 0;
    int liveIndex_ = 0;
};

} // namespace oxel::sim
