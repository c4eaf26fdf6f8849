#include "ExternalOpen.h"

#include "frmTransfer.h"

#include "link/Session.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

namespace oxel::gui {

namespace {

// How often a file that arrived while the window was busy is tried again.
constexpr int kBusyRetryMs = 500;

void openWhenFree(QPointer<frmTransfer> window, const QStringList& files)
{
    if (!window || files.isEmpty())
        return;
    // A file opened in the middle of a readout or under a dialog would pull the table away from it.
    if (window->session().busy() || QApplication::activeModalWidget()) {
        QTimer::singleShot(kBusyRetryMs, window, [window, files] { openWhenFree(window, files); });
        return;
    }
    for (const QString& f : files)
        window->openMesFile(f);
}

} // namespace

void OpenFromOutside(frmTransfer& window, const QStringList& files, bool toFront)
{
    if (toFront) {
        if (window.isMinimized())
            window.showNormal();
        window.show();
        window.raise();
        window.activateWindow();
    }
    openWhenFree(QPointer<frmTransfer>(&window), files);
}

} // namespace oxel::gui
