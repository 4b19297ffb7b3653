// The tour settings dialog: its pure rules (split ids and counts, the interval's text and
// range), the form filled from the settings, typing, "Begin Tour" valid and not (what it stores,
// emits and shows), "Cancel" and the close button dropping edits, and a modal run as the live
// view makes it.
#include <QApplication>
#include <QButtonGroup>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "Monitor/RealMonitor/TourSetting.h"
#include "PromptAnswerer.h"
#include "SettingsSandbox.h"
#include "System/QSystem.h"

namespace {

// Each test drives a TourSetting dialog through its widgets, or from a callback that
// PromptAnswerer runs during a modal run, and reads the outcome from the widgets, a signal spy and
// the QSystem singleton. That singleton is shared by the tests, so init() puts the tour fields
// back to 9 and 20 before each of them; the expected button 4 and text "20" come from there. The
// sandbox lasts for the whole run, while the prompt answerer is new for each test and cleanup()
// fails the test on a prompt that was not expected.
const QString kWrong = QStringLiteral("Setting value is wrong! The value must between 20 and 1500.");

// Select-all and Backspace empty the field, then the keys arrive one by one, so the validator sees
// each of them; setText() would bypass it. The key events go straight to the edit, so the dialog
// need not be shown.
void Type(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

}  // namespace

class TourSettingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { m_sandbox = std::make_unique<SettingsSandbox>(); }
    void cleanupTestCase() { m_sandbox.reset(); }
    // Runs before each data row as well as before each plain test, so a row that stores a new
    // split or interval does not reach the next one.
    void init()
    {
        QSystem::Instance()->TourSplitNum = 9;
        QSystem::Instance()->TourIntervalTime = 20;
        m_prompts = std::make_unique<PromptAnswerer>();
    }
    void cleanup()
    {
        QVERIFY(m_prompts->Unexpected().isEmpty());
        m_prompts.reset();
    }

    void splitsAndButtons()
    {
        // The index is the button id, so the table is checked in both directions: id 3 gives split
        // 7 and split 7 gives id 3.
        const int splits[8] = {1, 4, 6, 7, 9, 10, 13, 16};
        for (int id = 0; id < 8; ++id) {
            QCOMPARE(TourSetting::SplitOfButton(id), splits[id]);
            QCOMPARE(TourSetting::ButtonOfSplit(splits[id]), id);
            QCOMPARE(TourSetting::SplitOfChecked(id), splits[id]);
        }
        // -1 is also what QButtonGroup::checkedId() returns when no button is checked.
        for (int other : {0, 2, 8, 25, -4})
            QCOMPARE(TourSetting::ButtonOfSplit(other), -1);
        // The two lookups differ outside the table: an unknown id has no split and gives 0, while
        // "nothing checked" falls back to 16.
        QCOMPARE(TourSetting::SplitOfButton(8), 0);
        QCOMPARE(TourSetting::SplitOfChecked(-1), 16);  // none checked
    }

    // "valid" is about the kept text, not the typed one: "020" is kept as "20" and passes, "0" is
    // kept as "" and fails.
    void intervalRules_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<bool>("valid");
        QTest::newRow("leading zero") << "020" << "20" << true;
        QTest::newRow("zero") << "0" << "" << false;
        QTest::newRow("empty") << "" << "" << false;
        // A person typing 50 passes through 5, so the text rule must leave it alone; only the
        // range rule refuses it.
        QTest::newRow("intermediate") << "5" << "5" << false;
        QTest::newRow("below") << "19" << "19" << false;
        QTest::newRow("lowest") << "20" << "20" << true;
        QTest::newRow("highest") << "1500" << "1500" << true;
        QTest::newRow("above") << "1501" << "1501" << false;
        QTest::newRow("not a number") << "abc" << "" << false;
    }

    void intervalRules()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(bool, valid);
        QCOMPARE(TourSetting::NormalisedIntervalText(typed), kept);
        // toInt() gives 0 for an empty text, so the rows that keep nothing test 0 against the
        // range.
        QCOMPARE(TourSetting::IsValidInterval(kept.toInt()), valid);
    }

    void theFormShowsTheSettings()
    {
        TourSetting dlg;
        QCOMPARE(dlg.objectName(), QStringLiteral("TourSetting"));
        QCOMPARE(dlg.size(), QSize(420, 440));
        QVERIFY(dlg.ButtonGroup()->exclusive());
        // The stored split 9 sits at index 4 of the table.
        QCOMPARE(dlg.ButtonGroup()->checkedId(), 4);
        QVERIFY(dlg.SplitButton(4)->isChecked());
        QCOMPARE(dlg.IntervalEdit()->text(), QStringLiteral("20"));
        QVERIFY(dlg.BeginButton()->isEnabled());
        QCOMPARE(dlg.IntervalEdit()->maxLength(), 4);
        QCOMPARE(dlg.IntervalEdit()->placeholderText(), QStringLiteral("Value between 20 to 1500"));
        QCOMPARE(dlg.CloseButton()->text(), QString(QChar(0xE696)));
        // Listed by button id, not by code point. The values lie in Unicode's private use area, so
        // they need the icon font to appear as pictures.
        const ushort glyphs[8] = {0xE6D1, 0xE6CA, 0xE6CE, 0xE6CD, 0xE6CC, 0xE6D2, 0xE6D0, 0xE6CB};
        const int splits[8] = {1, 4, 6, 7, 9, 10, 13, 16};
        for (int id = 0; id < 8; ++id) {
            QCOMPARE(dlg.SplitButton(id)->text(), QString(QChar(glyphs[id])));
            QCOMPARE(dlg.SplitButton(id)->toolTip(), QStringLiteral("Split %1").arg(splits[id]));
            QVERIFY(dlg.SplitButton(id)->isCheckable());
        }
        // The validator keeps out letters and a fifth digit.
        Type(dlg.IntervalEdit(), QStringLiteral("1a2b345"));
        QCOMPARE(dlg.IntervalEdit()->text(), QStringLiteral("1234"));
    }

    // The two row labels start at the same x ("Split Type" is not centred in its column).
    void theRowLabelsLineUp()
    {
        TourSetting dlg;
        dlg.show();
        // The layout gives the labels their final places only when the dialog is shown, so the
        // positions are read after that.
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        auto* range = dlg.findChild<QLabel*>(QStringLiteral("labRange"));
        auto* split = dlg.findChild<QLabel*>(QStringLiteral("labSplitType"));
        QVERIFY(range && split);
        QCOMPARE(split->mapTo(&dlg, QPoint(0, 0)).x(), range->mapTo(&dlg, QPoint(0, 0)).x());
    }

    void aStoredSplitThatIsNotOneOfTheEight()
    {
        QSystem::Instance()->TourSplitNum = 5;
        TourSetting dlg;
        // ButtonOfSplit(5) is -1, so no button is checked, and the interval stays empty too
        // although 20 is stored.
        QCOMPARE(dlg.ButtonGroup()->checkedId(), -1);
        QCOMPARE(dlg.IntervalEdit()->text(), QString());
        QSignalSpy begin(&dlg, &TourSetting::SignalBeginTour);
        Type(dlg.IntervalEdit(), QStringLiteral("30"));
        dlg.BeginButton()->click();
        QCOMPARE(begin.count(), 1);
        // With no button checked the split comes from SplitOfChecked(-1), hence 16, and that value
        // is stored as well as emitted.
        QCOMPARE(begin.at(0), (QList<QVariant>{16, 30}));
        QCOMPARE(QSystem::Instance()->TourSplitNum, 16);
    }

    void typingKeepsTheFieldClean()
    {
        TourSetting dlg;
        Type(dlg.IntervalEdit(), QStringLiteral("020"));
        // The first 0 vanishes as soon as it is typed, then 2 and 0 follow, which leaves "20".
        QCOMPARE(dlg.IntervalEdit()->text(), QStringLiteral("20"));
        QVERIFY(dlg.BeginButton()->isEnabled());
        Type(dlg.IntervalEdit(), QStringLiteral("0"));
        QCOMPARE(dlg.IntervalEdit()->text(), QString());
        QVERIFY(!dlg.BeginButton()->isEnabled());
        Type(dlg.IntervalEdit(), QStringLiteral("7"));
        // Any text turns the button on, even 7, which is out of range; the range is judged only
        // when the tour is begun.
        QVERIFY(dlg.BeginButton()->isEnabled());
        dlg.IntervalEdit()->clear();
        // clear() is not typing, so the button has to follow every change of the text and not just
        // key input.
        QVERIFY(!dlg.BeginButton()->isEnabled());
    }

    // "button" is an id and not a split: 0 stands for split 1, 7 for split 16 and 2 for split 6.
    void beginTour_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("interval");
        QTest::addColumn<bool>("starts");
        QTest::newRow("split 1, lowest") << 0 << "20" << true;
        QTest::newRow("split 16, highest") << 7 << "1500" << true;
        QTest::newRow("split 6, 300") << 2 << "300" << true;
        QTest::newRow("too short") << 3 << "19" << false;
        QTest::newRow("intermediate") << 5 << "5" << false;
        QTest::newRow("empty") << 1 << "" << false;
    }

    void beginTour()
    {
        QFETCH(int, button);
        QFETCH(QString, interval);
        QFETCH(bool, starts);
        TourSetting dlg;
        dlg.show();
        QSignalSpy begin(&dlg, &TourSetting::SignalBeginTour);
        dlg.SplitButton(button)->click();
        dlg.IntervalEdit()->setText(interval);
        // Moves the focus off the interval field, so that the focus check at the end proves that
        // the refusal brought it back.
        dlg.CloseButton()->setFocus();
        dlg.OnBtnOK();  // what "Begin Tour" runs (the button itself is off for an empty field)
        if (starts) {
            QCOMPARE(begin.count(), 1);
            QCOMPARE(begin.at(0), (QList<QVariant>{TourSetting::SplitOfButton(button), interval.toInt()}));
            QCOMPARE(QSystem::Instance()->TourSplitNum, TourSetting::SplitOfButton(button));
            QCOMPARE(QSystem::Instance()->TourIntervalTime, interval.toInt());
            QVERIFY(!dlg.isVisible());
            QVERIFY(m_prompts->Toasts().isEmpty());
        } else {
            QCOMPARE(begin.count(), 0);
            // The chosen split is fine by itself, yet it must not be stored when the interval is
            // refused: both values change or neither does.
            QCOMPARE(QSystem::Instance()->TourSplitNum, 9);
            QCOMPARE(QSystem::Instance()->TourIntervalTime, 20);
            QVERIFY(dlg.isVisible());
            QCOMPARE(m_prompts->Toasts().size(), 1);
            const ToastParam_t toast = m_prompts->Toasts().first();
            QCOMPARE(toast.text, kWrong);
            QCOMPARE(toast.parent, static_cast<QWidget*>(&dlg));
            QVERIFY(!toast.success);
            QCOMPARE(toast.startY, -1);
            QCOMPARE(toast.endY, -1);
            QCOMPARE(dlg.focusWidget(), static_cast<QWidget*>(dlg.IntervalEdit()));
        }
    }

    void cancelAndCloseDropTheEdits_data()
    {
        QTest::addColumn<bool>("byClose");
        QTest::newRow("Cancel") << false;
        QTest::newRow("close button") << true;
    }

    void cancelAndCloseDropTheEdits()
    {
        QFETCH(bool, byClose);
        TourSetting dlg;
        QSignalSpy begin(&dlg, &TourSetting::SignalBeginTour);
        // Registered before ExecOnScreen(), because the callback has to act while that call is
        // still running the dialog.
        m_prompts->ExpectExec(QStringLiteral("TourSetting"), 0, [&](QDialog*) {
            dlg.SplitButton(7)->click();
            Type(dlg.IntervalEdit(), QStringLiteral("600"));
            (byClose ? dlg.CloseButton() : dlg.CancelButton())->click();
        });
        dlg.ExecOnScreen(-1);
        // Shows that the callback's run was used up; otherwise the checks below could pass on a
        // dialog nobody had edited.
        QCOMPARE(m_prompts->Pending(), 0);
        QCOMPARE(begin.count(), 0);
        QVERIFY(!dlg.isVisible());
        // The next run shows the stored values again.
        QCOMPARE(dlg.ButtonGroup()->checkedId(), 4);
        QCOMPARE(dlg.IntervalEdit()->text(), QStringLiteral("20"));
        // The edits were split 16 and 600 seconds of text in the form only, so the stored pair is
        // still the one from init().
        QCOMPARE(QSystem::Instance()->TourSplitNum, 9);
        QCOMPARE(QSystem::Instance()->TourIntervalTime, 20);
    }

    void aConfirmedRunIsWhatTheNextRunShows()
    {
        TourSetting dlg;
        QSignalSpy begin(&dlg, &TourSetting::SignalBeginTour);
        m_prompts->ExpectExec(QStringLiteral("TourSetting"), 0, [&](QDialog*) {
            dlg.SplitButton(1)->click();
            Type(dlg.IntervalEdit(), QStringLiteral("45"));
            dlg.BeginButton()->click();
        });
        dlg.ExecOnScreen(-1);
        QCOMPARE(begin.count(), 1);
        QCOMPARE(begin.at(0), (QList<QVariant>{4, 45}));
        // Reads the settings back into the form: split 4 is button 1, and 45 becomes the text.
        dlg.LoadSetting();
        QCOMPARE(dlg.ButtonGroup()->checkedId(), 1);
        QCOMPARE(dlg.IntervalEdit()->text(), QStringLiteral("45"));

        // VESK_SHOTS=<folder>: a picture of the dialog with the program's font and style sheet.
        const QString shots = qEnvironmentVariable("VESK_SHOTS");
        // Comes after the checks, so the style sheet cannot influence them. It applies to the
        // whole application and is therefore taken off again at the end.
        if (!shots.isEmpty()) {
            const QString bin = QCoreApplication::applicationDirPath();
            QFontDatabase::addApplicationFont(bin + QStringLiteral("/iconfont.ttf"));
            QFile sheet(bin + QStringLiteral("/Skin/theme1/veskPro.qss"));
            if (sheet.open(QIODevice::ReadOnly))
                qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
            dlg.show();
            dlg.grab().save(shots + QStringLiteral("/tour-setting.png"));
            dlg.SplitButton(0)->setFocus();
            // An empty field also turns "Begin Tour" off, so the second picture shows the disabled
            // button.
            dlg.IntervalEdit()->clear();
            dlg.grab().save(shots + QStringLiteral("/tour-setting-empty.png"));
            qApp->setStyleSheet(QString());
        }
    }

private:
    std::unique_ptr<SettingsSandbox> m_sandbox;
    std::unique_ptr<PromptAnswerer> m_prompts;
};

QTEST_MAIN(TourSettingTest)
#include "TourSettingTest.moc"
