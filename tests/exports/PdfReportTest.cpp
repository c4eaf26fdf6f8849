// The PDF and printed report read back with poppler: every report line is in
// the text layer with its columns, long reports continue on further pages,
// and the font is monospaced even when the named one is missing.
#include "reports/PdfReport.h"
#include "reports/ReportFont.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace oxel;

namespace {

QString RunTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << p.readAllStandardError().toStdString();
        return QString();
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString Simplified(const QString& text)
{
    QString out = text;
    static const QRegularExpression blanks(QStringLiteral(" +"));
    out.replace(blanks, QStringLiteral(" "));
    out.remove(QLatin1Char('\r'));
    static const QRegularExpression lineStart(QStringLiteral("(^|\n) "));
    out.replace(lineStart, QStringLiteral("\\1"));
    return out.trimmed();
}

int PageCount(const QString& pdf)
{
    const QString info = RunTool(QStringLiteral("/usr/bin/pdfinfo"), {pdf});
    for (const QString& line : info.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

QString SampleReport(int valueRows)
{
    QString text = QStringLiteral("#  12.03.2024 10:00\r\n#  Projekt Halle 3\r\n\r\n"
                                  "Anzahl              %1\r\nMinimum          10,5    \u00b5m\r\n"
                                  "Min Limit        10,50 \u00b5m\r\n\r\n")
                       .arg(valueRows);
    for (int i = 1; i <= valueRows; ++i)
        text += QStringLiteral("10:15:%1      %2        %3 \u00b5m   F\r\n")
                    .arg(i % 60, 2, 10, QLatin1Char('0'))
                    .arg(i, 5)
                    .arg(QStringLiteral("%1,0").arg(10 + i % 7), 7);
    return text;
}

} // namespace

// Measured on the font as drawn: some monospaced families (Noto Sans Mono)
// do not carry the fixed-pitch flag, and some font sets resolve a missing
// name to a proportional family.
bool AdvancesAlike(const QFont& font)
{
    const QFontMetricsF m(font);
    const qreal w = m.horizontalAdvance(QStringLiteral("i"));
    for (const char* s : {"W", "0", " ", "m", "|"})
        if (std::abs(m.horizontalAdvance(QString::fromLatin1(s)) - w) > 0.01)
            return false;
    return w > 0.0;
}

TEST(ReportFont, NamedMonospacedOrFixedFallback)
{
    for (const char* family : {"Courier New", "Lucida Console", "No Such Font Family 123"}) {
        const QFont f = ReportFont(QString::fromLatin1(family));
        EXPECT_TRUE(AdvancesAlike(f)) << family << " -> " << QFontInfo(f).family().toStdString();
        EXPECT_TRUE(IsMonospaced(f)) << family;
        EXPECT_EQ(f.pointSize(), 10) << family;
        EXPECT_FALSE(f.bold()) << family;
        EXPECT_FALSE(f.italic()) << family;
    }
    // A metric-compatible family stands in for a missing "Courier New", so
    // the page keeps its width.
    if (!QFontDatabase::hasFamily(QStringLiteral("Courier New")) && QFontDatabase::hasFamily(QStringLiteral("Liberation Mono")))
        EXPECT_EQ(QFontInfo(ReportFont(QStringLiteral("Courier New"))).family(), QStringLiteral("Liberation Mono"));
    EXPECT_FALSE(IsMonospaced(QFont(QStringLiteral("DejaVu Sans"))) && QFontInfo(QFont(QStringLiteral("DejaVu Sans"))).family() == QStringLiteral("DejaVu Sans"));
}

TEST(PdfReport, LinesSplitLikeTheReport)
{
    EXPECT_EQ(ReportLines(QStringLiteral("a\r\n\r\nb\r\n")), QStringList({"a", "", "b"}));
    EXPECT_EQ(ReportLines(QStringLiteral("a\nb")), QStringList({"a", "b"}));
    EXPECT_TRUE(ReportLines(QString()).isEmpty());
}

TEST(PdfReport, TextLayerHoldsEveryLineAndPagesFollow)
{
    QTemporaryDir dir;
    const QString pdf = dir.path() + QStringLiteral("/report.pdf");
    const QString report = SampleReport(150);
    ASSERT_EQ(WriteReportPdf(pdf, report), QString());
    // Debugging aid: OXEL_TEST_KEEP=<folder> keeps a copy to look at.
    if (!qEnvironmentVariableIsEmpty("OXEL_TEST_KEEP"))
        QFile::copy(pdf, qEnvironmentVariable("OXEL_TEST_KEEP") + QStringLiteral("/report.pdf"));

    // pdftotext approximates blank runs, so lines are compared with blanks
    // collapsed; the columns are checked on the word positions below.
    const QString text =
        Simplified(RunTool(QStringLiteral("/usr/bin/pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
    for (const QString& line : ReportLines(report)) {
        if (!line.isEmpty())
            EXPECT_TRUE(text.contains(Simplified(line))) << line.toStdString();
    }
    // Right-aligned values end at the same x on every row: the font is
    // monospaced and the blanks were kept.
    const QString boxes = RunTool(QStringLiteral("/usr/bin/pdftotext"),
                                  {QStringLiteral("-bbox"), QStringLiteral("-l"), QStringLiteral("1"), pdf,
                                   QStringLiteral("-")});
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">([^<]*)</word>"));
    std::set<QString> valueEnds;
    for (auto it = word.globalMatch(boxes); it.hasNext();) {
        const auto m = it.next();
        const QString w = m.captured(3);
        if (w.endsWith(QLatin1String(",0")) && w.size() <= 5)
            valueEnds.insert(m.captured(2));
    }
    EXPECT_EQ(valueEnds.size(), 1u) << boxes.left(2000).toStdString();
    EXPECT_GE(PageCount(pdf), 2);

    // The first page starts with the first report line.
    const QString first = RunTool(QStringLiteral("/usr/bin/pdftotext"),
                              {QStringLiteral("-layout"), QStringLiteral("-l"), QStringLiteral("1"), pdf,
                               QStringLiteral("-")});
    EXPECT_TRUE(Simplified(first).startsWith(QStringLiteral("# 12.03.2024 10:00")));

    // Monospaced font embedded.
    const QString fonts = RunTool(QStringLiteral("/usr/bin/pdffonts"), {pdf});
    EXPECT_TRUE(fonts.contains(QLatin1String("Mono")) || fonts.contains(QLatin1String("Courier")))
        << fonts.toStdString();
}

TEST(PdfReport, FailedWriteReportsTheFault)
{
    QTemporaryDir dir;
    EXPECT_FALSE(WriteReportPdf(dir.path() + QStringLiteral("/missing/r.pdf"), QStringLiteral("x")).isEmpty());
}

TEST(PdfReport, PrintsOnAnyPagedDevice)
{
    // The window hands over its QPrinter; any paged device behaves the same.
    QTemporaryDir dir;
    const QString pdf = dir.path() + QStringLiteral("/printed.pdf");
    {
        QPdfWriter printer(pdf);
        printer.setPageSize(QPageSize(QPageSize::A5));
        QString error;
        ASSERT_TRUE(PrintReportText(printer, SampleReport(60), &error)) << error.toStdString();
    }
    const QString text = RunTool(QStringLiteral("/usr/bin/pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Min Limit        10,50 \u00b5m")));
    EXPECT_GE(PageCount(pdf), 2);
}
