/*
 * Two tests drive an AppContext inside a TempEnv under a German default locale. The first checks
 * the project window's captions, then the load, save, clear and reload cycle of the project
 * fields. The second saves three readings to a .mes file and reopens them, then checks that the
 * statistics, the memory caption, the first table row, and the CSV and clipboard exports all name
 * that file. Each test ends by setting the C locale back, because QLocale::setDefault changes
 * process-wide state that later tests would otherwise inherit.
 */
#include "TempEnv.h"

#include "AppContext.h"
#include "Evaluation.h"
#include "files/ProjectWindow.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace oxel;

TEST(ProjectWindowTest, CaptionsLoadClearAndSave)
{
    TempEnv env;
    // The German default is set before the context is built, and every expected caption below is
    // German text.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    AppContext ctx;
    const ProjectWindowCaptions c = ProjectCaptions(ctx.texts);
    EXPECT_EQ(c.saveButton, QStringLiteral("Speichern"));
    EXPECT_EQ(c.clearButton, QStringLiteral("Löschen"));
    EXPECT_EQ(c.fieldsFrame, QStringLiteral("Projektdaten"));
    EXPECT_EQ(c.dateLabel, QStringLiteral("Datum/Uhrzeit"));
    EXPECT_EQ(c.frame1, QStringLiteral("Befehle"));
    EXPECT_EQ(c.window, QStringLiteral("Oxel Connect V1.31"));

    // First use: empty fields, today's date.
    const QDateTime now(QDate(2024, 7, 15), QTime(9, 5));
    // With nothing stored, loading returns an empty result and takes date and time from the given
    // moment. The time is written as two-digit hours and minutes, so 9:05 becomes "09:05".
    EXPECT_TRUE(LoadProjectForWindow(ctx.settings, now).isEmpty());
    EXPECT_EQ(ctx.settings.project.Date, now.date());
    EXPECT_EQ(ctx.settings.project.Time, QStringLiteral("09:05"));

    ctx.settings.project.Fields[1] = QStringLiteral("Kunde A");
    // An empty optional from SaveProject is the outcome expected here, with no error text
    // returned.
    EXPECT_FALSE(SaveProject(ctx.settings).has_value());
    // Clearing empties the fields in memory and sets the given date with a time of "00:00".
    ClearProjectFields(ctx.settings.project, QDate(2025, 1, 2));
    EXPECT_TRUE(ctx.settings.project.Fields[1].isEmpty());
    EXPECT_EQ(ctx.settings.project.Time, QStringLiteral("00:00"));
    // Nothing was saved: loading brings the stored text back.
    LoadProjectForWindow(ctx.settings, now);
    EXPECT_EQ(ctx.settings.project.Fields[1], QStringLiteral("Kunde A"));
    // Field text is capped at 30 characters: a 40-character input comes back with size 30.
    EXPECT_EQ(ProjectFieldText(QString(40, QLatin1Char('x'))).size(), 30);
    QLocale::setDefault(QLocale::c());
}

TEST(EvaluationTest, SaveOpenAndExportOverTheContext)
{
    TempEnv env;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    AppContext ctx;
    ctx.identity.model = DeviceModel::ThicknessB;
    ctx.identity.family = DeviceFamily::ThicknessGauge;
    ctx.identity.profile = QStringLiteral("4LE2+-2");
    ctx.identity.deviceSerialNumber = QStringLiteral("SN9");
    // Rows 1 to 3 hold the values 10, 12 and 14 µm, one second apart.
    for (int i = 1; i <= 3; ++i) {
        MeasurementRow& r = ctx.store.row(i);
        r.Number = i;
        r.Value = 8 + 2 * i;
        r.Unit = QStringLiteral("µm");
        r.TypeCode = QStringLiteral("FE");
        r.Timestamp = QDateTime(QDate(2024, 7, 15), QTime(12, 0, i));
        r.DateText = QStringLiteral("15.07.2024");
        r.TimeText = QStringLiteral("12:00:0%1").arg(i);
    }
    ctx.table.Reset_Statistic();
    ctx.table.FillMSFlexOne();
    // Taken before saving, so after the reopen it can show that only the head line changed.
    const QStringList before = ctx.statistics.Lines();

    const MesSaveResult saved = SaveMes(ctx, QStringLiteral("serie"));
    ASSERT_TRUE(saved.written) << saved.error.toStdString();
    // Emptying the store means that every row seen after OpenMes comes from the file.
    ctx.store.ClearTable();
    const MesOpenResult opened = OpenMes(ctx, saved.path);
    EXPECT_EQ(opened.rowsRead, 3);
    EXPECT_EQ(ctx.statistics.Lines().mid(1), before.mid(1)); // only the head names the file now
    EXPECT_EQ(ctx.statistics.Lines().first(), QStringLiteral("serie.mes"));
    EXPECT_EQ(ctx.captions.OptFECaption, QStringLiteral("serie.mes (3)"));

    QStringList firstRow;
    for (int c = 0; c < 4; ++c)
        firstRow << ctx.table.cellText(0, c);
    // The first four cells are joined by two blanks. Under the German locale the value 10 is shown
    // as "10,0".
    EXPECT_EQ(firstRow.join(QStringLiteral("  ")), QStringLiteral("15.07.2024 12:00:01        1         10,0  µm  FE"));

    CsvOptions o;
    o.valuesPerLine = 2;
    // The second MemorySource string appears in parentheses in the CSV head as "(T)". The
    // clipboard text below has nothing there, so it shows "()".
    const CsvSaveResult csv = SaveCsv(ctx, QStringLiteral("serie"), o, MemorySource{QString(), QStringLiteral("T")});
    ASSERT_TRUE(csv.written);
    QFile f(csv.path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("Speicher serie.mes (3) (T)\r\n"));
    EXPECT_TRUE(ClipboardTextFor(ctx).startsWith(QStringLiteral("Speicher serie.mes (3) ()\r\nAnzahl")));
    QLocale::setDefault(QLocale::c());
}
