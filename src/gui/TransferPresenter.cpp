/*
 * Turns session procedures, readout progress and the instrument's identity into window changes as
 * plain values, without touching widgets. Only Identification and MemoryRead produce changes; any
 * other procedure returns an empty WindowChange, which leaves the window as it is. The free
 * functions decide the reading box after a readout and whether the key target starts.
 */
#include "TransferPresenter.h"

#include "app/Texts.h"
#include "config/Settings.h"
#include "link/Identification.h"
#include "model/DeviceIdentity.h"

namespace oxel::gui {

std::optional<QString> ReadingBoxAfterReadout(MemoryScheme scheme, bool hasClock, SessionResult result,
                                              const Texts& texts)
{
    if (scheme == MemoryScheme::File) {
        if (result == SessionResult::Empty)
            return texts.message(33);
        if (result == SessionResult::Ok)
            return QString();
    } else if (scheme == MemoryScheme::Storage && result == SessionResult::Empty) {
        return texts.message(hasClock ? 33 : 42);
    }
    // nullopt, not an empty string, keeps the box unchanged; an empty QString would clear it.
    return std::nullopt;
}

bool StartsKeyTarget(const KeySettings& keys)
{
    // Both conditions are needed: forwarding that is enabled without a target app starts nothing.
    return !keys.KeyTargetApp.isEmpty() && keys.KeyForwardEnabled;
}

TransferPresenter::TransferPresenter(const Texts& texts, const DeviceIdentity& identity)
    : m_texts(texts)
    , m_id(identity)
{
}

WindowChange TransferPresenter::procedureStarted(SessionProcedure p) const
{
    WindowChange c;
    if (p == SessionProcedure::Identification) {
        c.waitShown = true;
        c.waitText = m_texts.message(13);
        // Nothing of the instrument before stays in the reading box.
        c.readingBox = QString();
    } else if (p == SessionProcedure::MemoryRead) {
        c.waitShown = true;
        c.waitText = m_texts.message(13);
        // A readout can be called off (the session ends it cleanly).
        c.waitCancellable = true;
        // Only a readout blocks the commands; identification leaves them as they are.
        c.blocked = true;
    }
    return c;
}

WindowChange TransferPresenter::procedureFinished(SessionProcedure p, SessionResult r) const
{
    WindowChange c;
    if (p == SessionProcedure::Identification) {
        c.waitShown = false;
    } else if (p == SessionProcedure::MemoryRead) {
        c.waitShown = false;
        c.blocked = false;
        c.readingBox = ReadingBoxAfterReadout(m_id.memoryScheme(), m_id.hasClock(), r, m_texts);
        // A storage-scheme entry that names no memory leaves the user on the
        // Online table.
        c.switchToOnline = r == SessionResult::NoMemory && m_id.memoryScheme() == MemoryScheme::Storage;
    }
    return c;
}

bool TransferPresenter::onlineAtConnect() const
{
    return m_id.memoryScheme() != MemoryScheme::Unknown;
}

WaitBarView TransferPresenter::waitBar(const ReadProgress& p)
{
    WaitBarView v;
    // Example: total 10 gives maximum 11, so at done 10 the bar stops one step short of full.
    // Total 0 still gives maximum 1, so the range is never empty, and value is clamped into
    // 0..maximum.
    v.maximum = qMax(1, p.total + 1);
    v.value = qBound(0, p.done, v.maximum);
    v.countText = QString::number(p.done) + QStringLiteral(" / ") + QString::number(p.total);
    return v;
}

QString TransferPresenter::batteryGlyph(double volts) const
{
    return BatteryGlyph(volts, m_id.protocolLevel());
}

QString TransferPresenter::memoryListNote() const
{
    return MemoryListNote(m_list, m_texts);
}

} // namespace oxel::gui
