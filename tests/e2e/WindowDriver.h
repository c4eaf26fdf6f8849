#pragma once
// Helpers for driving the windows from Qt Test: message boxes and file
// dialogs answered by the test, controls found by objectName, bounded waits.
#include "Prompts.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <deque>
#include <functional>

struct ShownMessage {
    QMessageBox::Icon icon;
    QString title;
    QString text;
};

// Records every message box and answers with the queued buttons (Yes when
// nothing is queued); file dialogs return the queued paths (empty = cancel).
class PromptRecorder {
public:
    QList<ShownMessage> messages;
    std::deque<QMessageBox::StandardButton> answers;
    std::deque<QString> savePaths;
    std::deque<QString> openPaths;
    QStringList fileFilters;

    oxel::gui::Prompts prompts()
    {
        oxel::gui::Prompts p;
        p.message = [this](QWidget*, QMessageBox::Icon icon, const QString& title, const QString& text,
                           QMessageBox::StandardButtons buttons) {
            messages.append({icon, title, text});
            QMessageBox::StandardButton a = QMessageBox::Yes;
            if (!answers.empty()) {
                a = answers.front();
                answers.pop_front();
            }
            if (!(buttons & a))
                a = (buttons & QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::Yes;
            return a;
        };
        p.saveFile = [this](QWidget*, const QString&, const QString&, const QString& filter) {
            fileFilters.append(filter);
            if (savePaths.empty())
                return QString();
            QString s = savePaths.front();
            savePaths.pop_front();
            return s;
        };
        p.openFile = [this](QWidget*, const QString&, const QString&, const QString& filter) {
            fileFilters.append(filter);
            if (openPaths.empty())
                return QString();
            QString s = openPaths.front();
            openPaths.pop_front();
            return s;
        };
        return p;
    }

    QStringList texts() const
    {
        QStringList out;
        for (const auto& m : messages)
            out << m.text;
        return out;
    }
    bool saw(const QString& part) const
    {
        for (const auto& m : messages)
            if (m.text.contains(part))
                return true;
        return false;
    }
};

template <typename T>
T* control(QObject* root, const char* name)
{
    T* c = root->findChild<T*>(QLatin1String(name));
    if (!c)
        qWarning("control %s not found", name);
    return c;
}

// Processes events until the condition holds or the time is up.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(5);
    }
    return true;
}
