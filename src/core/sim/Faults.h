#pragma once
// Faults a test can inject into the simulated radio: silence, link loss and
// replaced answers at chosen operations, and instrument misbehaviour such as
// a file size of 0 or a listing that never ends.
#include "sim/SimInstrument.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace oxel::sim {

// Operation kinds of the BLE client; also the keys of the latency table.
enum class Op { Scan, Connect, Disconnect, Discover, Read, Write, Post, Subscribe, Unsubscribe, Notify };

// Characteristic roles of the instrument's GATT profile.
enum class Role { Any, Command, Trace, Measure, StorageInfo, StorageData };

struct FaultRule {
    enum class Action {
        Silence,        // the operation's event is never delivered
        LinkLoss,       // instead of the event: disconnected(0, "Offline")
        ReplaceAnswer,  // the answer to a matching command becomes `text`
    };
    Action action = Action::Silence;
    Op op = Op::Read;
    Role role = Role::Any;
    // Prefix of the command text the operation belongs to (the written text
    // for writes and posts, the command being answered for reads of the
    // command characteristic). Empty matches every operation.
    QString command;
    int nth = 0;                // 1-based occurrence among matching operations; 0 = every one
    QByteArray text;            // ReplaceAnswer
    int seen = 0;               // matching operations so far
};

struct Faults {
    QList<FaultRule> rules;
    AnswerOptions answers;      // file size 0, endless listing, split listing
    bool noAdapter = false;     // startScan and connectTo fail at once with an error event

    // The instrument never answers the command: reads of the command
    // characteristic while it is the pending command get no value event.
    void silenceAnswer(const QString& commandPrefix, int nth = 0)
    {
        rules.append({FaultRule::Action::Silence, Op::Read, Role::Command, commandPrefix, nth, {}, 0});
    }
    void silence(Op op, Role role = Role::Any, const QString& commandPrefix = {}, int nth = 0)
    {
        rules.append({FaultRule::Action::Silence, op, role, commandPrefix, nth, {}, 0});
    }
    void loseLink(Op op, int nth = 1, Role role = Role::Any, const QString& commandPrefix = {})
    {
        rules.append({FaultRule::Action::LinkLoss, op, role, commandPrefix, nth, {}, 0});
    }
    // nth counts the commands written with that prefix.
    void replaceAnswer(const QString& commandPrefix, const QByteArray& text, int nth = 0)
    {
        rules.append({FaultRule::Action::ReplaceAnswer, Op::Write, Role::Command, commandPrefix, nth, text, 0});
    }
    void clear() { *this = Faults(); }
};

} // namespace oxel::sim
