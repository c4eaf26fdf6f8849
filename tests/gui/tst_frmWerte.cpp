// Limits dialog: checks on leaving a field, the consistency messages, the
// 80/20 info box, delete and save.
#include "TempEnv.h"

#include "frmWerte.h"

#include "AppContext.h"

#include <QtTest>
#include <memory>

using namespace oxel;

class tst_frmWerte : public QObject {
    Q_OBJECT

    std::unique_ptr<TempEnv> env;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<frmWerte> dlg;
    QStringList messages;

    // A new dialog is built on each call, so the language must be set first for the captions to
    // follow it. Opening with 0 gives German texts and 1 gives English. Message boxes are swapped
    // for a collector, and clearing it after construction leaves each test with only the messages
    // from its own actions.
    void open(int language = 0)
    {
        ctx->texts.setLanguage(language);
        dlg = std::make_unique<frmWerte>(*ctx);
        dlg->messageBox = [this](QWidget*, const QString& text) { messages << text; };
        messages.clear();
    }

    // Focus moves only inside the active window; a bare X server has no
    // window manager to make it active.
    void activate()
    {
        // Waits until the window is mapped, then forces it active. QTRY_VERIFY keeps polling
        // because activation arrives later through the event loop.
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
        dlg->activateWindow();
        QApplication::setActiveWindow(dlg.get());
        QTRY_VERIFY(dlg->isActiveWindow());
    }

private slots:
    void init()
    {
        // A German locale makes numbers appear with a decimal comma, so 12.5 shows as "12,5" and
        // "3,25" is read as 3.25. cleanup puts the C locale back afterwards.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        env = std::make_unique<TempEnv>();
        ctx = std::make_unique<AppContext>();
        // ruleHiddenForInstrumentsWithoutIt swaps in a profile that differs by one character and
        // expects the 80/20 controls to be hidden. With this default profile they stay available.
        ctx->identity.profile = QStringLiteral("5LE2+-2");
    }
    void cleanup()
    {
        // The dialog was built from *ctx, so it is destroyed before the context. The environment
        // goes last so its temporary folders outlive both.
        dlg.reset();
        ctx.reset();
        env.reset();
        QLocale::setDefault(QLocale::c());
    }

    void opensWithCurrentValuesAndCaptions()
    {
        ctx->settings.limits.MinLimit = 12.5;
        ctx->settings.limits.MaxLimit = 40;
        ctx->settings.limits.TargetValue = 20;
        ctx->settings.limits.Rule8020Enabled = true;
        open(0);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Grenzwerte"));
        QCOMPARE(dlg->lblSoll->text(), QStringLiteral("Sollwert"));
        QCOMPARE(dlg->txtMinLimit->text(), QStringLiteral("12,5"));
        QCOMPARE(dlg->txtMaxLimit->text(), QStringLiteral("40"));
        QCOMPARE(dlg->txtSoll->text(), QStringLiteral("20"));
        QVERIFY(dlg->chk8020->isChecked());
        QVERIFY(messages.isEmpty());
        open(1);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Limits"));
        QCOMPARE(dlg->lblSoll->text(), QStringLiteral("Target value"));
    }

    void fieldValidation_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<double>("limit");
        QTest::addColumn<QString>("message");
        // An empty or blank entry is accepted as 0. A non-numeric entry is refused, keeps its text
        // and leaves the limit at the preset 7. A negative entry loses its sign, is stored, and
        // shows a message.
        QTest::newRow("empty") << "" << true << "0" << 0.0 << "";
        QTest::newRow("blank") << "  " << true << "0" << 0.0 << "";
        QTest::newRow("not numeric") << "abc" << false << "abc" << 7.0 << "Eingabe muss numerisch sein!";
        QTest::newRow("negative") << "-5" << true << "5" << 5.0 << "Nur positive Werte erlaubt";
        QTest::newRow("negative decimal") << "-2,5" << true << "2,5" << 2.5 << "Nur positive Werte erlaubt";
        QTest::newRow("valid") << "3,25" << true << "3,25" << 3.25 << "";
    }
    void fieldValidation()
    {
        QFETCH(QString, input);
        QFETCH(bool, accepted);
        QFETCH(QString, shown);
        QFETCH(double, limit);
        QFETCH(QString, message);
        // Presetting 7 lets the refused row prove the stored limit stays unchanged.
        ctx->settings.limits.MaxLimit = 7;
        open(0);
        // limitsEdited fires once for each accepted entry and never for a refused one.
        QSignalSpy edited(dlg.get(), &frmWerte::limitsEdited);
        dlg->txtMaxLimit->setText(input);
        QCOMPARE(dlg->validateField(dlg->txtMaxLimit), accepted);
        QCOMPARE(dlg->txtMaxLimit->text(), shown);
        QCOMPARE(ctx->settings.limits.MaxLimit, limit);
        // MaxLimitText follows the displayed text only when the entry was accepted.
        if (accepted)
            QCOMPARE(ctx->settings.limits.MaxLimitText, shown);
        QCOMPARE(edited.count(), accepted ? 1 : 0);
        QCOMPARE(messages, message.isEmpty() ? QStringList() : QStringList{message});
    }

    // Leaving a box with the keyboard runs the check; a non-numeric entry
    // keeps the focus in the box.
    void leavingTheFieldRunsTheCheck()
    {
        open(1);
        dlg->show();
        activate();
        // TabFocusReason imitates the keyboard, so moving focus to txtMinLimit counts as leaving
        // txtSoll.
        dlg->txtSoll->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(dlg->txtSoll->hasFocus());
        dlg->txtSoll->setText(QStringLiteral("xyz"));
        dlg->txtMinLimit->setFocus(Qt::TabFocusReason);
        QCOMPARE(messages, QStringList{QStringLiteral("Numeric field required!")});
        // Focus is handed back to the refused box through the event loop, which is why the test
        // polls.
        QTRY_VERIFY(dlg->txtSoll->hasFocus());
        dlg->txtSoll->setText(QStringLiteral("30"));
        dlg->txtMinLimit->setFocus(Qt::TabFocusReason);
        QCOMPARE(ctx->settings.limits.TargetValue, 30.0);
    }

    void checkLimitsMessages()
    {
        open(0);
        // 80/20 on without a target.
        dlg->chk8020->click();
        QVERIFY(ctx->settings.limits.Rule8020Enabled);
        QCOMPARE(messages, QStringList{QStringLiteral("Eingabe Sollwert bei 80/20 Regel erforderlich")});

        // A target makes the minimum 80 % of it.
        messages.clear();
        dlg->txtSoll->setText(QStringLiteral("100"));
        QVERIFY(dlg->validateField(dlg->txtSoll));
        // With a target of 100 the minimum becomes 80 % of it, 80, raised from 0. This is reported
        // and written into the minimum box.
        QCOMPARE(messages, QStringList{QStringLiteral("Min Limit  an 80/20 Regel angepasst von 0 nach 80")});
        QCOMPARE(ctx->settings.limits.MinLimit, 80.0);
        QCOMPARE(dlg->txtMinLimit->text(), QStringLiteral("80"));

        // Minimum above maximum.
        messages.clear();
        // The second click turns 80/20 off. Messages are cleared again after it, so only the
        // maximum check's messages are examined; contains allows others to appear alongside.
        dlg->chk8020->click();
        messages.clear();
        dlg->txtMaxLimit->setText(QStringLiteral("50"));
        QVERIFY(dlg->validateField(dlg->txtMaxLimit));
        QVERIFY(messages.contains(QStringLiteral("Minimum größer als Maximum!")));
    }

    void checkLimitsMessagesInEnglish()
    {
        ctx->settings.limits.MinLimit = 10;
        ctx->settings.limits.MaxLimit = 50;
        open(1);
        dlg->txtSoll->setText(QStringLiteral("60"));
        // A target of 60 outside 10..50 is still accepted but warned about.
        QVERIFY(dlg->validateField(dlg->txtSoll));
        QCOMPARE(messages, QStringList{QStringLiteral("Target value should be within Minimum and Maximum!")});
        messages.clear();
        dlg->chk8020->click();
        // Turning 80/20 on with target 60 gives 0.8 × 60 = 48, so the minimum moves from 10 to 48.
        QCOMPARE(messages, QStringList{QStringLiteral("Min limit changed due to 80/20 rule from 10 to 48")});
    }

    void infoBoxText_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::newRow("de") << 0 << "Die 80/20 Regel nach ISO 19840 :"
                            << "Kennzeichnung in Tabelle:  Wert ok = grün, Wert höher Max oder unter Min = red, "
                               "Wert zwischen 80 and 100% = orange";
        QTest::newRow("en") << 1 << "The 80/20 rule according to ISO 19840 :"
                            << "Appearance in table: value ok = green, value higher max or lower Min = red, value "
                               "between 80 and 100% = orange";
    }
    void infoBoxText()
    {
        QFETCH(int, language);
        QFETCH(QString, first);
        QFETCH(QString, last);
        open(language);
        dlg->cmdInfo->click();
        QCOMPARE(messages.size(), 1);
        // The text uses CRLF line ends. It has 7 lines: a heading, points 1) to 4), one empty line
        // and the colour legend.
        const QStringList lines = messages.first().split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 7);
        QCOMPARE(lines.first(), first);
        QVERIFY(lines.at(1).startsWith(QStringLiteral("1) ")));
        QVERIFY(lines.at(4).startsWith(QStringLiteral("4) ")));
        QCOMPARE(lines.at(5), QString());
        QCOMPARE(lines.last(), last);
        // No two bare line feeds in a row may appear, meaning no doubled blank line.
        QVERIFY(!messages.first().contains(QLatin1Char('\n') + QString(QLatin1Char('\n'))));
    }

    void deleteClearsAndSaveMarksChanged()
    {
        ctx->settings.limits.MinLimit = 5;
        ctx->settings.limits.MaxLimit = 9;
        ctx->settings.limits.TargetValue = 7;
        ctx->settings.limits.Rule8020Enabled = true;
        open(0);
        // Delete zeroes all three values and turns 80/20 off, without any message.
        dlg->cmdLoeschen->click();
        QCOMPARE(ctx->settings.limits.MinLimit, 0.0);
        QCOMPARE(ctx->settings.limits.MaxLimit, 0.0);
        QCOMPARE(ctx->settings.limits.TargetValue, 0.0);
        QVERIFY(!ctx->settings.limits.Rule8020Enabled);
        QCOMPARE(dlg->txtSoll->text(), QStringLiteral("0"));
        QVERIFY(!dlg->chk8020->isChecked());
        QVERIFY(messages.isEmpty());

        QSignalSpy saved(dlg.get(), &frmWerte::limitsSaved);
        // LimitsChanged starts false and only saving sets it. Saving also emits limitsSaved once
        // and accepts the dialog.
        QVERIFY(!dlg->LimitsChanged);
        dlg->cmdSpeichern->click();
        QVERIFY(dlg->LimitsChanged);
        QCOMPARE(saved.count(), 1);
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
    }

    // Clicking save while a box holds no number: one message, no closing.
    void saveWithARefusedEntryStaysOpen()
    {
        open(1);
        dlg->show();
        activate();
        dlg->txtMaxLimit->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(dlg->txtMaxLimit->hasFocus());
        dlg->txtMaxLimit->setText(QStringLiteral("12a"));
        // A mouse click on save takes focus from the box and runs its check. The refused entry
        // blocks the save and the dialog stays open.
        QTest::mouseClick(dlg->cmdSpeichern, Qt::LeftButton);
        QCOMPARE(messages, QStringList{QStringLiteral("Numeric field required!")});
        QVERIFY(!dlg->LimitsChanged);
        QVERIFY(dlg->isVisible());
        QTRY_VERIFY(dlg->txtMaxLimit->hasFocus());
        dlg->txtMaxLimit->setText(QStringLiteral("12"));
        // Once the entry is corrected, the same click stores 12 and marks the limits changed.
        QTest::mouseClick(dlg->cmdSpeichern, Qt::LeftButton);
        QVERIFY(dlg->LimitsChanged);
        QCOMPARE(ctx->settings.limits.MaxLimit, 12.0);
    }

    void ruleHiddenForInstrumentsWithoutIt()
    {
        ctx->identity.profile = QStringLiteral("5LE2--2");
        open(0);
        QVERIFY(!dlg->chk8020->isEnabled());
        QVERIFY(dlg->chk8020->isHidden());
        QVERIFY(dlg->cmdInfo->isHidden());
    }
};

QTEST_MAIN(tst_frmWerte)
#include "tst_frmWerte.moc"
