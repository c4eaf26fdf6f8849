#pragma once
// Ctrl+C (SIGINT) and SIGTERM for the command line: the signal handler only
// writes the signal number into a socket pair; the event loop of whatever
// wait runs reads it and reports it, so the running procedure can end the
// way it ends on a timeout (file closed, live readings back on). A second
// signal of the same kind ends the program at once, as without a handler.
#include <QObject>

class QSocketNotifier;

namespace oxel::cli {

class InterruptWatch : public QObject {
    Q_OBJECT
public:
    explicit InterruptWatch(QObject* parent = nullptr);
    ~InterruptWatch() override;

    // The signal that arrived (0: none).
    int signalNumber() const { return m_signal; }
    // The exit code for it: 128 + the signal number, as shells report it.
    int exitCode() const { return 128 + m_signal; }

Q_SIGNALS:
    void interrupted(int signalNumber);

private:
    void onReadable();
    QSocketNotifier* m_notifier = nullptr;
    int m_signal = 0;
};

} // namespace oxel::cli
