/*
 * Builds a minimal Word document from report text and writes it as a zip package. DocxDocumentXml
 * turns each line into a paragraph whose run carries the fixed font from RunProperties; WriteZip
 * packs that body with the fixed content-type, relationship, style and font-table parts into an
 * archive through libzip. WriteDocx runs WriteZip on a scratch file through WriteFileAtomically,
 * and ExportDocument picks a temporary path when none is given and folds the outcome into an
 * ExportResult.
 */
#include "reports/DocxDocument.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <zip.h>

#include <vector>

namespace oxel {

namespace {

constexpr const char* kFont = "Lucida Console";
// Word sizes text in half-points, so RunProperties writes this value for both w:sz and w:szCs.
constexpr int kHalfPoints = 20; // 10 pt

// Every part WriteZip adds gets a type here: the .rels files through the Default rule for their
// extension, and the three word parts through an Override each.
const char kContentTypes[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
    R"(<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>)"
    R"(<Override PartName="/word/fontTable.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.fontTable+xml"/>)"
    R"(</Types>)";

// Marks word/document.xml as the main part of the package, so a word processor knows where the
// body starts.
const char kPackageRels[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
    R"(</Relationships>)";

// Links the body to styles.xml and fontTable.xml; the ids are used nowhere else in the package.
const char kDocumentRels[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/fontTable" Target="fontTable.xml"/>)"
    R"(</Relationships>)";

// Declares the font as a fixed-pitch one, so a word processor that lacks it
// substitutes another monospaced font and the columns still line up.
const char kFontTable[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<w:fonts xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
    R"(<w:font w:name="Lucida Console"><w:altName w:val="Courier New"/><w:panose1 w:val="020B0609040504020204"/><w:charset w:val="00"/>)"
    R"(<w:family w:val="modern"/><w:pitch w:val="fixed"/></w:font>)"
    R"(</w:fonts>)";

QByteArray RunProperties()
{
    // Names the font for all four script slots and switches bold off explicitly. Every run and the
    // style defaults carry this block, so no slot falls back to the opening program's own default
    // font.
    return QByteArray("<w:rPr><w:rFonts w:ascii=\"") + kFont + "\" w:hAnsi=\"" + kFont + "\" w:eastAsia=\"" + kFont
           + "\" w:cs=\"" + kFont + "\"/><w:b w:val=\"0\"/><w:bCs w:val=\"0\"/><w:sz w:val=\""
           + QByteArray::number(kHalfPoints) + "\"/><w:szCs w:val=\"" + QByteArray::number(kHalfPoints)
           + "\"/></w:rPr>";
}

QByteArray StylesXml()
{
    // Document defaults and the Normal style carry the font too, so text the
    // user types into the document keeps it. Single line spacing and no space
    // after a paragraph keep the report's lines together like on paper.
    const QByteArray rPr = RunProperties();
    // A w:line of 240 with the auto rule means single spacing, since auto line spacing counts in
    // 240ths of a line.
    return QByteArray(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)") + "\n"
           + R"(<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
           + "<w:docDefaults><w:rPrDefault>" + rPr + "</w:rPrDefault>"
           + R"(<w:pPrDefault><w:pPr><w:spacing w:after="0" w:line="240" w:lineRule="auto"/></w:pPr></w:pPrDefault>)"
           + "</w:docDefaults>"
           + R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:qFormat/>)"
           + R"(<w:pPr><w:spacing w:after="0" w:line="240" w:lineRule="auto"/></w:pPr>)" + rPr + "</w:style>"
           + "</w:styles>";
}

// Text as XML character data: markup characters escaped, characters that
// XML 1.0 cannot hold dropped.
QByteArray Escaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // Tab, CR and LF are below 0x20 and would be dropped here; Paragraph splits on tabs and
    // DocxDocumentXml on line ends before any text reaches this function.
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == u'&')
            out += QStringLiteral("&amp;");
        else if (c == u'<')
            out += QStringLiteral("&lt;");
        else if (c == u'>')
            out += QStringLiteral("&gt;");
        else if (c < 0x20 || c == 0xFFFE || c == 0xFFFF)
            continue;
        else
            out += ch;
    }
    return out.toUtf8();
}

// An empty line still gives "<w:p></w:p>", so blank report lines survive. For "a\t\tb" the parts
// are "a", "" and "b", giving a, tab, tab, b; empty parts add no w:t. The xml:space attribute
// keeps the leading and trailing blanks the columns depend on.
QByteArray Paragraph(const QString& line, const QByteArray& rPr)
{
    QByteArray p = "<w:p>";
    if (!line.isEmpty()) {
        p += "<w:r>" + rPr;
        const QStringList parts = line.split(QLatin1Char('\t'));
        for (int i = 0; i < parts.size(); ++i) {
            if (i > 0)
                p += "<w:tab/>";
            if (!parts[i].isEmpty())
                p += "<w:t xml:space=\"preserve\">" + Escaped(parts[i]) + "</w:t>";
        }
        p += "</w:r>";
    }
    p += "</w:p>";
    return p;
}

// Any early return from WriteZip discards the open archive, so no half-written zip is left behind.
// After a successful zip_close the handle is set to null, because close has already released it.
struct ZipDiscard {
    zip_t* archive;
    ~ZipDiscard()
    {
        if (archive)
            zip_discard(archive);
    }
};

QString WriteZip(const QString& path, const QString& text)
{
    int err = 0;
    ZipDiscard guard{zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err)};
    if (!guard.archive) {
        // zip_open gave no archive to query, so its error code is turned into text through a
        // separate zip_error_t.
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        const QString e = QString::fromUtf8(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        return e;
    }
    // The buffers must live until zip_close has written them.
    const std::vector<std::pair<const char*, QByteArray>> parts = {
        {"[Content_Types].xml", QByteArray(kContentTypes)},
        {"_rels/.rels", QByteArray(kPackageRels)},
        {"word/_rels/document.xml.rels", QByteArray(kDocumentRels)},
        {"word/document.xml", DocxDocumentXml(text)},
        {"word/styles.xml", StylesXml()},
        {"word/fontTable.xml", QByteArray(kFontTable)},
    };
    for (const auto& [name, bytes] : parts) {
        // The final 0 tells libzip not to free the buffer; the QByteArrays in `parts` own it.
        zip_source_t* source = zip_source_buffer(guard.archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        if (!source)
            return QString::fromUtf8(zip_strerror(guard.archive));
        if (zip_file_add(guard.archive, name, source, ZIP_FL_ENC_UTF_8) < 0) {
            // A source that failed to be added still belongs to us and must be freed; once added,
            // the archive owns it.
            zip_source_free(source);
            return QString::fromUtf8(zip_strerror(guard.archive));
        }
    }
    // zip_close writes every part. If it fails, the handle stays open and the guard discards it.
    if (zip_close(guard.archive) != 0)
        return QString::fromUtf8(zip_strerror(guard.archive));
    guard.archive = nullptr;
    return QString();
}

} // namespace

// "Online\r\n" is kept as it is, and "Online" becomes "Online\r\n" followed by the report. An
// empty source line yields the report text alone.
QString DocumentText(const QString& sourceLine, const QString& reportText)
{
    // The source line is a line of its own, whether or not the caller kept its
    // line end; without one the report's first line would run into it.
    if (sourceLine.isEmpty() || sourceLine.endsWith(QLatin1Char('\n')) || sourceLine.endsWith(QLatin1Char('\r')))
        return sourceLine + reportText;
    return sourceLine + QStringLiteral("\r\n") + reportText;
}

QByteArray DocxDocumentXml(const QString& text)
{
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineEnd);
    // "a\r\nb\r\n" splits into "a", "b" and "", and the trailing "" is dropped, giving two
    // paragraphs. "a\r\n\r\n" keeps one blank paragraph. An empty text stays [""] and gives one
    // empty paragraph.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    const QByteArray rPr = RunProperties();
    QByteArray body;
    for (const QString& line : lines)
        body += Paragraph(line, rPr);
    // Page size and margins are in twentieths of a point: 11906 by 16838 is A4, 1417 is about 2.5
    // cm and 1134 is about 2 cm.
    return QByteArray(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)") + "\n"
           + R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
           + "<w:body>" + body
           + R"(<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1417" w:right="1417" w:bottom="1134" w:left="1417" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr>)"
           + "</w:body></w:document>";
}

QString WriteDocx(const QString& path, const QString& text)
{
    // libzip writes by path, so it fills the scratch file; WriteFileAtomically then moves those
    // bytes onto `path`.
    return WriteFileAtomically(path, [&](const QString& scratch) { return WriteZip(scratch, text); });
}

ExportResult ExportDocument(const QString& text, const QString& path)
{
    ExportResult result;
    QString error;
    QString target = path;
    const bool temporary = target.isEmpty();
    // If no name can be reserved, `target` stays empty, WriteDocx is skipped and the reservation
    // error becomes the result.
    if (temporary)
        target = NewExportFilePath(QStringLiteral("Word"), QStringLiteral("docx"), &error);
    if (!target.isEmpty()) {
        error = WriteDocx(target, text);
        // Only a temporary file is removed on failure; a path the caller named is left to
        // WriteFileAtomically, which keeps an existing target as it was.
        if (!error.isEmpty() && temporary)
            QFile::remove(target);
    }
    result.path = target;
    result.ok = error.isEmpty();
    if (!result.ok) {
        result.error = error;
        result.logLine = QStringLiteral("Open Word:") + error;
    }
    return result;
}

} // namespace oxel
