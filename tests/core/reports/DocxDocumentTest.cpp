// The Word export read back by an independent reader (python-docx): text line
// by line with its blanks, font, size and weight.
#include "reports/DocxDocument.h"

#include "TempEnv.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace oxel;

namespace {

// Runs the dump script under python3 on the document and parses the JSON it prints. A timeout
// after 60 s or a nonzero exit records a failure and returns an empty object, so later size checks
// fail instead of reading garbage.
QJsonObject ReadDocx(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(OXEL_TEST_EXPORTS "/dump_docx.py"),
             path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "python-docx could not read " << path.toStdString() << ": "
                      << p.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

} // namespace

TEST(DocxDocument, ReportLinesKeepTheirColumnsInLucidaConsole)
{
    TempEnv env;
    QTemporaryDir dir;
    // The source line holds <, > and &, which must be escaped in the XML; the report holds a tab
    // and the control character 0x01.
    const QString source = QStringLiteral("Speicher FE (Serie <1> & 2)\r\n");
    const QString report = QStringLiteral(
        "#  12.03.2024 10:00\r\n"
        "\r\n"
        "Anzahl              3\r\n"
        "Min Limit        10,50 \u00b5m\r\n"
        "\r\n"
        "10:15:01          1        10,0 \u00b5m   F\r\n"
        "tab\there\x01\r\n");
    const QString path = dir.path() + QStringLiteral("/report.docx");
    const ExportResult r = ExportDocument(DocumentText(source, report), path);
    ASSERT_TRUE(r.ok) << r.error.toStdString();

    const QJsonObject dump = ReadDocx(path);
    const QJsonArray paras = dump.value("paragraphs").toArray();
    // One paragraph per CRLF-ended line, with the source line first and blank lines as empty
    // paragraphs; the tab stays, the control character goes, and no empty paragraph follows the
    // final CRLF.
    const QStringList expected = {
        QStringLiteral("Speicher FE (Serie <1> & 2)"),
        QStringLiteral("#  12.03.2024 10:00"),
        QString(),
        QStringLiteral("Anzahl              3"),
        QStringLiteral("Min Limit        10,50 \u00b5m"),
        QString(),
        QStringLiteral("10:15:01          1        10,0 \u00b5m   F"),
        QStringLiteral("tab\there"),
    };
    ASSERT_EQ(paras.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const QJsonObject p = paras.at(i).toObject();
        EXPECT_EQ(p.value("text").toString(), expected[i]) << i;
        // Every run must carry the font, 10 pt and no bold; toBool(true) makes a missing bold key
        // count as bold and fail.
        for (const QJsonValue run : p.value("runs").toArray()) {
            EXPECT_EQ(run.toObject().value("font").toString(), QStringLiteral("Lucida Console")) << i;
            EXPECT_EQ(run.toObject().value("size").toDouble(), 10.0) << i;
            EXPECT_FALSE(run.toObject().value("bold").toBool(true)) << i;
        }
    }
    // The Normal style carries the same font and size as the runs.
    const QJsonObject normal = dump.value("normal").toObject();
    EXPECT_EQ(normal.value("font").toString(), QStringLiteral("Lucida Console"));
    EXPECT_EQ(normal.value("size").toDouble(), 10.0);
}

// The source line as the callers build it (without its line end) stays a
// paragraph of its own; one that has its line end gets no second one.
TEST(DocxDocument, SourceLineIsALineOfItsOwn)
{
    const QString report = QStringLiteral("Anzahl              3\r\n");
    const QString expected = QStringLiteral("Speicher m001 (20) (Serie 1)\r\nAnzahl              3\r\n");
    EXPECT_EQ(DocumentText(QStringLiteral("Speicher m001 (20) (Serie 1)"), report), expected);
    EXPECT_EQ(DocumentText(QStringLiteral("Speicher m001 (20) (Serie 1)\r\n"), report), expected);
    // An empty source adds nothing, so the report comes back unchanged.
    EXPECT_EQ(DocumentText(QString(), report), report);
}

TEST(DocxDocument, TemporaryFileAndFailure)
{
    TempEnv env;
    // Without a target path the export writes a new file in the data home folder, named with a
    // Word_ prefix and the .docx suffix.
    const ExportResult temp = ExportDocument(QStringLiteral("one line"));
    ASSERT_TRUE(temp.ok) << temp.error.toStdString();
    EXPECT_TRUE(temp.path.startsWith(env.dataHome() + QStringLiteral("/Oxel Connect/Word_")));
    EXPECT_TRUE(temp.path.endsWith(QStringLiteral(".docx")));
    const QJsonArray paras = ReadDocx(temp.path).value("paragraphs").toArray();
    ASSERT_EQ(paras.size(), 1);
    EXPECT_EQ(paras.at(0).toObject().value("text").toString(), QStringLiteral("one line"));

    // A target in a missing directory fails with an error text, and the log line is that text
    // after the "Open Word:" prefix.
    const ExportResult bad = ExportDocument(QStringLiteral("x"), env.path() + QStringLiteral("/no/such/dir/a.docx"));
    EXPECT_FALSE(bad.ok);
    EXPECT_FALSE(bad.error.isEmpty());
    EXPECT_EQ(bad.logLine, QStringLiteral("Open Word:") + bad.error);
}

// A kill during an export leaves scratch files beside the target; the next
// export to that folder removes those of its own pattern once they are old.
TEST(DocxDocument, StaleScratchFilesOfAKilledExportAreRemoved)
{
    QTemporaryDir dir;
    // Old files are dated an hour back, which the sweep treats as stale; fresh files keep the
    // current time.
    const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
    struct Case {
        const char* name;
        bool old;
        bool removed;
    };
    // Each removed name here starts with a dot, holds .xlsx or .docx and ends in one or two
    // six-character suffixes; the base name need not match the target's, and scratch files of both
    // formats go.
    const Case cases[] = {
        {".t.xlsx.a1B2c3", true, true},
        {".t.docx.a1B2c3.Z9y8X7", true, true},
        {".other.docx.abcdef", true, true},
        {".t.xlsx.a1B2c3.fresh", true, false}, // not our pattern
        {".t.docx.qwerty", false, false},       // an export still writing it
        {".bashrc.abcdef", true, false},        // someone else's
        {"t.xlsx", true, false},
    };
    for (const Case& c : cases) {
        QFile f(dir.filePath(QString::fromLatin1(c.name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.flush(); // a later flush would set the time anew
        if (c.old)
            ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    const QString target = dir.filePath(QStringLiteral("report.docx"));
    // An empty return means the write succeeded; the sweep of the folder runs as part of this
    // write.
    ASSERT_TRUE(WriteDocx(target, QStringLiteral("x")).isEmpty());
    for (const Case& c : cases)
        EXPECT_EQ(QFileInfo::exists(dir.filePath(QString::fromLatin1(c.name))), !c.removed) << c.name;
}
