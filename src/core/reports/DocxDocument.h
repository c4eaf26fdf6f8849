#pragma once
// The Word export: the report text as a new .docx document (Office Open XML
// in a zip), every line one paragraph in "Lucida Console" 10, not bold, so the
// fixed-width columns of the report line up. Opens in Word and LibreOffice.
#include "reports/ExportFile.h"

#include <QByteArray>
#include <QString>

namespace oxel {

// Source line followed by the report text in mode "A": the document text.
// The source line ends with a line end (CR LF is added when it has none).
QString DocumentText(const QString& sourceLine, const QString& reportText);

// word/document.xml for a text: one paragraph per line (CR LF, CR or LF end
// a line; a final line end adds no empty paragraph), blanks preserved, tabs
// as tab stops, characters XML cannot carry dropped.
QByteArray DocxDocumentXml(const QString& text);

// Writes the document to `path` (replacing it atomically). Empty on success,
// else the description of the fault.
QString WriteDocx(const QString& path, const QString& text);

// Writes `text` to `path`, or with an empty path to a new temporary file
// under MessDataPath() (the window then opens it with the desktop). On
// failure the result carries the description and the log line
// "Open Word:" + description.
ExportResult ExportDocument(const QString& text, const QString& path = QString());

} // namespace oxel
