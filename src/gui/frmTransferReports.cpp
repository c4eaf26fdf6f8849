// The main window's report buttons. The clipboard text comes straight from
// the core; print, PDF, Word and Excel run the handler set for them.
#include "frmTransfer.h"

#include "app/AppContext.h"
#include "files/Evaluation.h"

#include <QClipboard>
#include <QGuiApplication>

namespace oxel::gui {

void frmTransfer::runReport(Report kind)
{
    if (const auto& handler = m_reportHandlers[int(kind)]) {
        handler(*this);
        return;
    }
    const bool english = m_ctx.texts.language() == 1;
    m_prompts.info(this, english ? QStringLiteral("This output is not available in this version.")
                                 : QStringLiteral("Diese Ausgabe ist in dieser Version nicht verfügbar."));
}

void frmTransfer::cmdprint_Click() { runReport(Report::Print); }
void frmTransfer::cmdPDF_Click() { runReport(Report::Pdf); }
void frmTransfer::cmdWord_Click() { runReport(Report::Word); }
void frmTransfer::cmdExcel_Click() { runReport(Report::Excel); }

void frmTransfer::cmdClipboard_Click()
{
    QGuiApplication::clipboard()->setText(ClipboardTextFor(m_ctx, memorySource()));
}

} // namespace oxel::gui
