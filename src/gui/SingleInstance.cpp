#include "SingleInstance.h"

#include "app/AppInfo.h"
#include "app/LocalFile.h"
#include "app/TextCodec.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>

#include <unistd.h>

namespace oxel::gui {

namespace {

// A request is a few lines: "show", one "open PATH" per file, "end".
constexpr qint64 kMaxRequestBytes = 64 * 1024;
// A peer that connects and then says nothing is dropped after this.
constexpr int kServeTimeoutMs = 5000;
constexpr int kConnectTimeoutMs = 1000;
// Two starts at the same moment agree on who runs; a dead holder frees the lock at once.
constexpr int kStartLockWaitMs = 3000;

struct Request : QObject {
    using QObject::QObject;
    QByteArray buffer;
    QStringList files;
};

} // namespace

SingleInstance::SingleInstance(QObject* parent)
    : SingleInstance(serverNameFor(AppDataPath()), parent)
{
}

SingleInstance::SingleInstance(const QString& serverName, QObject* parent)
    : QObject(parent)
    , m_name(serverName)
{
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

QString SingleInstance::serverNameFor(const QString& settingsFolder)
{
    // The user's runtime folder is private to the user; the temporary folder is the fallback.
    QString folder = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    if (folder.isEmpty() || !QFileInfo(folder).isDir() || !QFileInfo(folder).isWritable())
        folder = QDir::tempPath();
    const QByteArray key = QFile::encodeName(QDir::cleanPath(settingsFolder)) + '\0' + QByteArray::number(getuid());
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16);
    // Short on purpose: a socket path is limited to about 100 bytes.
    return QDir::cleanPath(folder) + QStringLiteral("/oxel-connect-") + QString::fromLatin1(hash);
}

SingleInstance::Outcome SingleInstance::start(const QStringList& files, int answerMs)
{
    QStringList absolute;
    for (const QString& f : files)
        absolute << QFileInfo(f).absoluteFilePath();

    QLockFile startLock(m_name + QStringLiteral(".lock"));
    // A lock whose holder died is stale at once; a live holder is only starting up.
    startLock.setStaleLockTime(kStartLockWaitMs);
    startLock.tryLock(kStartLockWaitMs); // taken or not, go on: a start is never refused for it

    const Outcome sent = handOver(absolute, answerMs);
    if (sent != Outcome::Running)
        return sent;

    // Nobody listens: a socket file left by a killed run is removed and taken over.
    QLocalServer::removeServer(m_name);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = m_server->nextPendingConnection())
            serve(s);
    });
    // Without a socket the program still runs; later starts then run beside it.
    if (!m_server->listen(m_name))
        qWarning("oxel-connect: cannot listen on %s: %s", qPrintable(m_name), qPrintable(m_server->errorString()));
    return Outcome::Running;
}

SingleInstance::Outcome SingleInstance::handOver(const QStringList& files, int answerMs)
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return Outcome::Running;
    QByteArray request = "show\n";
    for (const QString& f : files)
        request += "open " + f.toUtf8() + '\n';
    request += "end\n";
    socket.write(request);
    QElapsedTimer timer;
    timer.start();
    QByteArray answer;
    while (!answer.contains('\n') && timer.elapsed() < answerMs) {
        if (socket.bytesToWrite() > 0)
            socket.waitForBytesWritten(int(qMax<qint64>(1, answerMs - timer.elapsed())));
        else if (!socket.waitForReadyRead(int(qMax<qint64>(1, answerMs - timer.elapsed()))))
            break;
        answer += socket.readAll();
    }
    return answer.startsWith("ok\n") ? Outcome::HandedOver : Outcome::NoAnswer;
}

void SingleInstance::serve(QLocalSocket* socket)
{
    socket->setParent(this);
    // What one peer said so far; goes with its socket.
    auto* request = new Request(socket);
    QTimer::singleShot(kServeTimeoutMs, socket, [socket] { socket->abort(); });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, request] {
        request->buffer += socket->readAll();
        if (request->buffer.size() > kMaxRequestBytes) {
            socket->abort();
            return;
        }
        int end;
        while ((end = request->buffer.indexOf('\n')) >= 0) {
            const QByteArray line = request->buffer.left(end);
            request->buffer.remove(0, end + 1);
            if (line.startsWith("open ")) {
                // Only absolute paths: the sender resolved them in its own folder.
                const QString path = QString::fromUtf8(line.mid(5));
                if (QDir::isAbsolutePath(path))
                    request->files.append(QDir::cleanPath(path));
            } else if (line == "end") {
                const QStringList files = request->files;
                socket->write("ok\n");
                socket->flush();
                socket->disconnectFromServer();
                emit activated(files);
                return;
            }
            // "show" and anything unknown: nothing to collect.
        }
    });
}

QString SingleInstance::alreadyRunningText()
{
    QString text;
    bool english = false;
    if (ReadTextFile(AppDataPath() + QStringLiteral("/Language.ini"), &text, nullptr, FileLimits::SettingsBytes))
        english = SplitLines(text).value(0).trimmed().toInt() >= 1;
    return english ? WindowTitle() + QStringLiteral(" is already running.")
                   : WindowTitle() + QStringLiteral(" läuft bereits.");
}

} // namespace oxel::gui
