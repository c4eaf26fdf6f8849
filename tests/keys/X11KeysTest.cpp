// Live readings typed into a program the forwarder started itself, on a real
// X server: the received text must be exactly the expected pieces (units with
// characters that key-code interpreters treat specially arrive literally), and
// once the program is gone the next reading gives the termination message.
#include "keys/KeyForwarding.h"
#include "keys/XdoKeySender.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <signal.h>

using namespace oxel;

namespace {

QString ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Waits (bounded) until the file holds `expected`; returns what it held last.
QString WaitForText(const QString& path, const QString& expected, int ms = 15000)
{
    QDeadlineTimer deadline(ms);
    QString text;
    while (!deadline.hasExpired()) {
        text = ReadFile(path);
        if (text == expected)
            break;
        QThread::msleep(100);
    }
    return text;
}

bool WaitGone(qint64 pid, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (::kill(pid_t(pid), 0) != 0)
            return true;
        QThread::msleep(50);
    }
    return false;
}

KeyReading Reading(int number, double value, const QString& unit, const QString& type, const char* date)
{
    KeyReading r;
    r.number = number;
    r.value = value;
    r.unit = unit;
    r.typeCode = type;
    r.dateText = QString::fromLatin1(date);
    return r;
}

} // namespace

TEST(X11Keys, ReadingsArriveInTheStartedProgram)
{
    XdoKeySender sender;
    ASSERT_EQ(sender.unavailableReason().toStdString(), std::string());
    const QLocale english(QLocale::English, QLocale::UnitedStates);

    struct Case { const char* program; const char* flags; const char* lineEnd; };
    const Case cases[] = {
        {KEYS_NOTEPAD, "1111", "ENTER"}, // collect mode: one typing call per reading
        {KEYS_TARGET, "1011", "ENTER"},  // piece by piece
        {KEYS_TARGET, "0010", "KEINS"},  // no line end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.flags + " " + c.lineEnd);
        QTemporaryDir dir;
        const QString out = dir.path() + QStringLiteral("/received.txt");
        KeySettings s;
        s.KeyForwardEnabled = true;
        s.KeyTargetApp = QString::fromLocal8Bit(c.program) + QLatin1Char(' ') + out;
        s.KeyIncludeFlags = QString::fromLatin1(c.flags);
        s.KeyLineEnd = QString::fromLatin1(c.lineEnd);

        KeyForwarder forwarder(sender);
        const KeyForwarder::StartResult started = forwarder.startTargetIfNeeded(s, 1);
        ASSERT_TRUE(started.started) << started.message.toStdString();

        const KeyReading readings[] = {
            Reading(7, 12.5, QStringLiteral("\u00b5m"), QStringLiteral("F"), "12.03.2024 10:15:01"),
            Reading(8, 3.25, QStringLiteral("+^%~{x}(y)"), QStringLiteral("NF"), "12.03.2024 10:15:02"),
        };
        QString expected;
        for (const KeyReading& r : readings) {
            const KeyForwarder::Result res = forwarder.forward(s, r, MeasurementStore::OnlineTable, 1, english);
            ASSERT_EQ(int(res.status), int(KeyForwarder::Status::Sent)) << res.detail.toStdString();
            expected += KeyPieces(s, r, english).join(QString());
            if (KeyLineEndIsEnter(s))
                expected += QLatin1Char('\n');
        }
        // The memory table sends nothing.
        EXPECT_EQ(int(forwarder.forward(s, readings[0], MeasurementStore::MemoryTable, 1, english).status),
                  int(KeyForwarder::Status::NotForwarded));
        EXPECT_EQ(WaitForText(out, expected).toStdString(), expected.toStdString());

        // The user closes the target: the next reading is not typed and
        // gives the termination message.
        ASSERT_EQ(::kill(pid_t(forwarder.targetPid()), SIGTERM), 0);
        ASSERT_TRUE(WaitGone(forwarder.targetPid()));
        const KeyForwarder::Result gone = forwarder.forward(s, readings[0], MeasurementStore::OnlineTable, 1, english);
        EXPECT_EQ(int(gone.status), int(KeyForwarder::Status::TargetGone));
        EXPECT_EQ(gone.message.toStdString(),
                  ("App " + s.KeyTargetApp + " was terminated, please restart program!").toStdString());
    }
}
