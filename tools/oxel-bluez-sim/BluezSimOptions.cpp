/*
 * Turns the argument list of oxel-bluez-sim into a BluezSimOptions, stopping at the first bad
 * argument with a message in *error. ParseBluezSimArguments walks the list once and takes the
 * following argument as the value for options that need one. It hands each --fault text to
 * ParseFault, which splits it on colons and fills either the simulator's Faults (silence, loss,
 * answer and the listing settings) or a StackFault for faults of the Bluetooth stack itself. If no
 * instrument was named, every simulated built-in model is added at the end.
 */
#include "BluezSimOptions.h"

namespace oxel::bluezsim {

namespace {

bool ParseOp(const QString& t, sim::Op* op)
{
    // The matched index is cast straight to sim::Op, so this list has to stay in the order of that
    // enum's values; matching ignores case, so "Write" finds index 5.
    static const QStringList names = {"scan", "connect", "disconnect", "discover", "read",
                                      "write", "post", "subscribe", "unsubscribe", "notify"};
    const qsizetype i = names.indexOf(t.toLower());
    if (i < 0)
        return false;
    *op = sim::Op(i);
    return true;
}

// Like ParseOp, this casts the list index to sim::Role, so the names must follow that enum's
// order.
bool ParseRole(const QString& t, sim::Role* role)
{
    static const QStringList names = {"any", "command", "trace", "measure", "storage-info", "storage-data"};
    // A missing or empty role field means Any, so "silence:read" hits reads on every
    // characteristic.
    if (t.isEmpty()) {
        *role = sim::Role::Any;
        return true;
    }
    const qsizetype i = names.indexOf(t.toLower());
    if (i < 0)
        return false;
    *role = sim::Role(i);
    return true;
}

// An empty field yields the caller's fallback; anything else must be an integer of at least 0, so
// "-1" and "x" fail, though *nth is still overwritten.
bool ParseNth(const QString& t, int fallback, int* nth)
{
    if (t.isEmpty()) {
        *nth = fallback;
        return true;
    }
    bool ok = false;
    *nth = t.toInt(&ok);
    return ok && *nth >= 0;
}

bool ParseFault(const QString& fault, BluezSimOptions* o, QString* error)
{
    // Splitting on every colon means an answer TEXT cannot hold one: "answer:ID:a:b" reads "b" as
    // NTH and fails as a bad count.
    const QStringList p = fault.split(QLatin1Char(':'));
    const QString kind = p.value(0).toLower();
    auto bad = [&](const char* why) {
        *error = QStringLiteral("--fault %1: %2").arg(fault, QLatin1String(why));
        return false;
    };
    if (kind == QLatin1String("silence") || kind == QLatin1String("loss")) {
        sim::FaultRule r;
        // For example, "loss:write:command" gives LinkLoss on write with role Command, an empty
        // command and nth 1, the LinkLoss default chosen below.
        r.action = kind == QLatin1String("loss") ? sim::FaultRule::Action::LinkLoss : sim::FaultRule::Action::Silence;
        if (!ParseOp(p.value(1), &r.op))
            return bad("unknown operation");
        if (!ParseRole(p.value(2), &r.role))
            return bad("unknown role");
        r.command = p.value(3);
        // Silence counts default to 0 and loss counts to 1; both accept 0 when it is given
        // explicitly.
        if (!ParseNth(p.value(4), r.action == sim::FaultRule::Action::LinkLoss ? 1 : 0, &r.nth))
            return bad("bad count");
        o->faults.rules.append(r);
        return true;
    }
    if (kind == QLatin1String("answer")) {
        int nth = 0;
        // Command and text are required, but NTH is optional and defaults to 0.
        if (p.size() < 3 || !ParseNth(p.value(3), 0, &nth))
            return bad("give answer:COMMAND:TEXT[:NTH]");
        o->faults.replaceAnswer(p.value(1), p.value(2).toLatin1(), nth);
        return true;
    }
    if (kind == QLatin1String("file-size-zero")) {
        o->faults.answers.fileSizeZero = true;
        return true;
    }
    if (kind == QLatin1String("endless-listing")) {
        o->faults.answers.endlessListing = true;
        return true;
    }
    if (kind == QLatin1String("listing-chunk")) {
        int n = 0;
        // The chunk size must be positive, so "listing-chunk:0" and a bare "listing-chunk" are
        // rejected.
        if (!ParseNth(p.value(1), 0, &n) || n <= 0)
            return bad("bad chunk size");
        o->faults.answers.listingChunkSize = n;
        return true;
    }
    StackFault f;
    // Index of the role field: remove carries an extra read|write field first, so for
    // "remove:write:trace:2" the role is p[2] and NTH is p[3], giving onWrite true, role Trace and
    // nth 2.
    int at = 1;
    if (kind == QLatin1String("read-error")) {
        f.kind = StackFault::Kind::ReadError;
    } else if (kind == QLatin1String("read-error-drop")) {
        f.kind = StackFault::Kind::ReadErrorDrop;
    } else if (kind == QLatin1String("remove")) {
        f.kind = StackFault::Kind::Remove;
        const QString op = p.value(1).toLower();
        if (op != QLatin1String("read") && op != QLatin1String("write"))
            return bad("remove:read|write:ROLE[:NTH]");
        f.onWrite = op == QLatin1String("write");
        at = 2;
    } else {
        return bad("unknown fault");
    }
    if (!ParseRole(p.value(at), &f.role))
        return bad("unknown role");
    // Stack faults count from 1, so an NTH of 0 is rejected here, unlike silence.
    if (!ParseNth(p.value(at + 1), 1, &f.nth) || f.nth < 1)
        return bad("bad count");
    o->stackFaults.append(f);
    return true;
}

} // namespace

// This help text lists the same option and fault spellings that ParseBluezSimArguments and
// ParseFault accept, so changes to one must be made in both.
QString BluezSimUsage()
{
    return QStringLiteral(
        "usage: oxel-bluez-sim [options]\n"
        "Owns org.bluez on the system bus (DBUS_SYSTEM_BUS_ADDRESS) or --bus ADDRESS and serves\n"
        "the simulated instruments through BlueZ's D-Bus API. Prints \"ready\" once it owns the name.\n"
        "  --version                 prints the BlueZ version it stands in for\n"
        "  --model CODE              serve this built-in model (repeatable; default: all)\n"
        "  --definition FILE.json    serve this instrument definition (repeatable)\n"
        "  --bus ADDRESS             D-Bus address to serve on\n"
        "  --latency MS              delay of every radio operation (default 0)\n"
        "  --live-interval MS        live readings at this interval while subscribed\n"
        "  --no-adapter              no Bluetooth adapter\n"
        "  --powered-off             the adapter is switched off\n"
        "  --known                   devices known before discovery starts\n"
        "  --no-value-on-read        a ReadValue emits no Value change\n"
        "  --command-notifies        the command characteristic also notifies\n"
        "  --connect-error NAME      Connect fails with org.bluez.Error.NAME\n"
        "                            (NotPermitted, NotAuthorized, Failed)\n"
        "  --fault KIND[:ARG]        (repeatable)\n"
        "      silence:OP[:ROLE[:COMMAND[:NTH]]]   the operation's answer never comes\n"
        "      loss:OP[:ROLE[:COMMAND[:NTH]]]      the link drops instead (NTH default 1)\n"
        "      answer:COMMAND:TEXT[:NTH]           the instrument answers TEXT\n"
        "      file-size-zero | endless-listing | listing-chunk:N\n"
        "      read-error:ROLE[:NTH]               ReadValue fails (org.bluez.Error.Failed)\n"
        "      read-error-drop:ROLE[:NTH]          ReadValue fails, then the link drops\n"
        "      remove:read|write:ROLE[:NTH]        the device disappears (InterfacesRemoved)\n"
        "    OP: scan connect disconnect discover read write post subscribe unsubscribe notify\n"
        "    ROLE: any command trace measure storage-info storage-data\n");
}

bool ParseBluezSimArguments(const QStringList& args, BluezSimOptions* o, QString* error)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args.at(i);
        // This advances the shared loop index past the value it consumes, so the outer loop does
        // not read the value as an option; if the flag is the last argument, it fails instead.
        auto value = [&](QString* v) {
            if (i + 1 >= args.size()) {
                *error = a + QStringLiteral(" needs a value");
                return false;
            }
            *v = args.at(++i);
            return true;
        };
        // Accepts only non-negative integers, so "--latency -5" and "--latency fast" both end
        // parsing with a message.
        auto number = [&](int* n) {
            QString v;
            if (!value(&v))
                return false;
            bool ok = false;
            *n = v.toInt(&ok);
            if (!ok || *n < 0) {
                *error = a + QStringLiteral(": not a number: ") + v;
                return false;
            }
            return true;
        };
        QString v;
        // Each --model or --definition appends an entry, so repeats and duplicates are kept in the
        // order given.
        if (a == QLatin1String("--model")) {
            if (!value(&v))
                return false;
            const auto def = sim::builtinInstrument(v);
            if (!def) {
                *error = QStringLiteral("unknown model ") + v;
                return false;
            }
            o->instruments.append(*def);
        } else if (a == QLatin1String("--definition")) {
            if (!value(&v))
                return false;
            sim::InstrumentDefinition def;
            QString why;
            if (!sim::loadInstrumentDefinition(v, &def, &why)) {
                *error = QStringLiteral("cannot load %1: %2").arg(v, why);
                return false;
            }
            o->instruments.append(def);
        } else if (a == QLatin1String("--bus")) {
            if (!value(&o->busAddress))
                return false;
        } else if (a == QLatin1String("--latency")) {
            if (!number(&o->latencyMs))
                return false;
        } else if (a == QLatin1String("--live-interval")) {
            if (!number(&o->liveIntervalMs))
                return false;
        } else if (a == QLatin1String("--no-adapter")) {
            o->adapter = false;
        } else if (a == QLatin1String("--powered-off")) {
            o->powered = false;
        } else if (a == QLatin1String("--known")) {
            o->known = true;
        } else if (a == QLatin1String("--no-value-on-read")) {
            o->valueOnRead = false;
        } else if (a == QLatin1String("--command-notifies")) {
            o->commandNotifies = true;
        } else if (a == QLatin1String("--connect-error")) {
            if (!value(&o->connectError))
                return false;
            // The comparison is case-sensitive, so "failed" is refused.
            static const QStringList names = {"NotPermitted", "NotAuthorized", "Failed"};
            if (!names.contains(o->connectError)) {
                *error = QStringLiteral("--connect-error: one of ") + names.join(QStringLiteral(", "));
                return false;
            }
        } else if (a == QLatin1String("--fault")) {
            // ParseFault writes its own message into *error, so nothing is added here.
            if (!value(&v) || !ParseFault(v, o, error))
                return false;
        } else {
            *error = QStringLiteral("unknown option ") + a;
            return false;
        }
    }
    // The default applies only when no --model or --definition was given; any explicit instrument
    // replaces the whole built-in set.
    if (o->instruments.isEmpty())
        for (DeviceModel m : sim::simulatedModels())
            o->instruments.append(sim::builtinInstrument(m));
    return true;
}

} // namespace oxel::bluezsim
