#pragma once
// One program instance per user and settings folder. The running instance
// listens on a local socket; a later start hands its files over (or only
// asks the window to come to the front) and ends. A crashed or killed
// instance leaves at most a dead socket file, which the next start replaces,
// so nothing left behind can keep the program from starting.
#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

namespace oxel::gui {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Running,    // this process is the instance now
        HandedOver, // a running instance took the request: end this process
        NoAnswer,   // an instance is there but did not answer in time
    };

    // The instance of the settings folder AppDataPath().
    explicit SingleInstance(QObject* parent = nullptr);
    // The instance listening under `serverName` (a socket path).
    explicit SingleInstance(const QString& serverName, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Socket of the instance that owns a settings folder: one per user and folder.
    static QString serverNameFor(const QString& settingsFolder);
    QString serverName() const { return m_name; }

    // Hands `files` (none: "come to the front") to a running instance within
    // `answerMs`, or becomes the running instance. Relative paths are made
    // absolute here, where they were meant.
    Outcome start(const QStringList& files, int answerMs = 5000);

    // "already running" in the stored language.
    static QString alreadyRunningText();

signals:
    // A later start asked for the window, with the files it was given.
    void activated(const QStringList& files);

private:
    Outcome handOver(const QStringList& files, int answerMs);
    void serve(QLocalSocket* socket);

    QString m_name;
    QLocalServer* m_server = nullptr;
};

} // namespace oxel::gui
