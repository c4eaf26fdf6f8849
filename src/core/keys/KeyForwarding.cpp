#include "keys/KeyForwarding.h"

#include "model/Format.h"

namespace oxel {

KeyReading KeyReading::fromRow(const MeasurementRow& row)
{
    KeyReading r;
    r.number = row.Number;
    r.dateText = row.DateText;
    r.value = row.Value;
    r.unit = row.Unit;
    r.typeCode = row.TypeCode;
    return r;
}

bool KeyFlag(const KeySettings& settings, int position)
{
    const QString& flags = settings.KeyIncludeFlags;
    return position >= 1 && position <= flags.size() && flags.at(position - 1) == QLatin1Char('1');
}

QString KeyValueText(double value, const QLocale& locale)
{
    QLocale plain = locale;
    plain.setNumberOptions(plain.numberOptions() | QLocale::OmitGroupSeparator);
    return plain.toString(value, 'g', QLocale::FloatingPointShortest);
}

QStringList KeyPieces(const KeySettings& settings, const KeyReading& reading, const QLocale& locale)
{
    const QString blank = QStringLiteral(" ");
    QStringList pieces;
    if (KeyFlag(settings, 1))
        pieces << Ausrichten(7, QString::number(reading.number));
    if (KeyFlag(settings, 2))
        pieces << blank + reading.dateText;
    pieces << blank + KeyValueText(reading.value, locale);
    if (KeyFlag(settings, 3))
        pieces << blank + reading.unit;
    if (KeyFlag(settings, 4))
        pieces << blank + reading.typeCode;
    return pieces;
}

bool KeyLineEndIsEnter(const KeySettings& settings)
{
    return settings.KeyLineEnd == QLatin1String("ENTER");
}

bool KeyCollectMode(const QString& targetApp)
{
    return targetApp.toLower().contains(QLatin1String("notepad"));
}

bool ShouldForwardKeys(const KeySettings& settings, int tableIndex)
{
    return settings.KeyForwardEnabled && tableIndex == MeasurementStore::OnlineTable;
}

QString KeyTerminationMessage(const QString& targetApp, int language)
{
    if (language == 0)
        return QStringLiteral("App ") + targetApp + QStringLiteral(" wurde beendet, bitte Pgm neu starten!");
    return QStringLiteral("App ") + targetApp + QStringLiteral(" was terminated, please restart program!");
}

QString KeyStartFailedMessage(const QString& targetApp, int language)
{
    if (language == 0)
        return QStringLiteral("Die Anwendung ") + targetApp
            + QStringLiteral(" konnte nicht gestartet werden. Bitte Anwendung in den Tastatur Events pr\u00fcfen.");
    return QStringLiteral("The application ") + targetApp
        + QStringLiteral(" could not be started. Please check the application in the key events.");
}

QString KeyX11RequiredMessage(const QString& reason, int language)
{
    QString text = language == 0
                       ? QStringLiteral("Tastatur Events brauchen eine X11-Sitzung; die Funktion wurde ausgeschaltet.")
                       : QStringLiteral("Key events need an X11 session; the function was switched off.");
    if (!reason.isEmpty())
        text += QStringLiteral("\n") + reason;
    return text;
}

KeyWindowValues KeyWindowFromSettings(const KeySettings& settings)
{
    KeyWindowValues v;
    v.chkTastatur = settings.KeyForwardEnabled;
    v.txtAnwendung = settings.KeyTargetApp;
    v.optEnter = settings.KeyLineEnd != QLatin1String("KEINS");
    KeySettings s = settings;
    if (s.KeyIncludeFlags.isEmpty())
        s.KeyIncludeFlags = QStringLiteral("0000");
    v.chkNr = KeyFlag(s, 1);
    v.chkDatum = KeyFlag(s, 2);
    v.chkEinheit = KeyFlag(s, 3);
    v.chkMaterial = KeyFlag(s, 4);
    return v;
}

bool ApplyKeyWindow(KeySettings& settings, KeyWindowValues& values)
{
    settings.KeyLineEnd = values.optEnter ? QStringLiteral("ENTER") : QStringLiteral("KEINS");
    settings.KeyForwardEnabled = values.chkTastatur;
    bool targetChanged = false;
    if (values.txtAnwendung != settings.KeyTargetApp) {
        // The path is kept even while forwarding is off, so switching it on
        // later does not lose what was chosen.
        settings.KeyTargetApp = values.txtAnwendung;
        targetChanged = settings.KeyForwardEnabled;
    }
    if (settings.KeyForwardEnabled && (values.txtAnwendung.isEmpty() || values.txtAnwendung == QLatin1String(" "))) {
        values.chkTastatur = false;
        settings.KeyForwardEnabled = false;
    }
    QString flags = settings.KeyIncludeFlags.leftJustified(4, QLatin1Char('0'), true);
    auto set = [&](int position, bool on) { flags[position - 1] = on ? QLatin1Char('1') : QLatin1Char('0'); };
    set(1, values.chkNr);
    set(3, values.chkEinheit);
    set(4, values.chkMaterial);
    set(2, values.chkDatum);
    settings.KeyIncludeFlags = flags;
    return targetChanged;
}

KeyForwarder::StartResult KeyForwarder::startTargetIfNeeded(const KeySettings& settings, int language)
{
    StartResult result;
    if (settings.KeyTargetApp.isEmpty() || !settings.KeyForwardEnabled || m_started)
        return result;
    const QString reason = m_sender.unavailableReason();
    if (!reason.isEmpty()) {
        result.forwardingOff = true;
        result.message = KeyX11RequiredMessage(reason, language);
        return result;
    }
    QString error;
    qint64 pid = 0;
    if (!m_sender.startProgram(settings.KeyTargetApp, &pid, &error)) {
        result.message = KeyStartFailedMessage(settings.KeyTargetApp, language);
        result.detail = error;
        return result;
    }
    m_pid = pid;
    m_started = true;
    result.started = true;
    return result;
}

KeyForwarder::Result KeyForwarder::forward(const KeySettings& settings, const KeyReading& reading, int tableIndex,
                                           int language, const QLocale& locale)
{
    Result result;
    if (!ShouldForwardKeys(settings, tableIndex))
        return result;
    const QString reason = m_sender.unavailableReason();
    if (!reason.isEmpty()) {
        result.status = Status::Unavailable;
        result.detail = reason;
        return result;
    }

    QString error;
    // A target that was never started counts as gone, like an invalid task id.
    const KeySender::Activation activation =
        m_pid > 0 ? m_sender.activate(m_pid, &error) : KeySender::Activation::TargetGone;
    if (activation == KeySender::Activation::TargetGone) {
        result.status = Status::TargetGone;
        result.message = KeyTerminationMessage(settings.KeyTargetApp, language);
        return result;
    }
    if (activation == KeySender::Activation::Failed) {
        result.status = Status::Failed;
        result.detail = error;
        return result;
    }

    const QStringList pieces = KeyPieces(settings, reading, locale);
    bool ok = true;
    if (KeyCollectMode(settings.KeyTargetApp)) {
        ok = m_sender.typeText(pieces.join(QString()), &error);
    } else {
        for (const QString& piece : pieces) {
            ok = m_sender.typeText(piece, &error);
            if (!ok)
                break;
        }
    }
    if (ok && KeyLineEndIsEnter(settings))
        ok = m_sender.pressReturn(&error);
    result.status = ok ? Status::Sent : Status::Failed;
    if (!ok)
        result.detail = error;
    return result;
}

} // namespace oxel
