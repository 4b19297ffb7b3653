// The about dialog: its version line, the update button (shown only while an update is offered
// and there is a dialog to show), the links through the desktop's URL opener, the feedback
// answer's toast (delivered from the fake's own thread), and the hidden entry to the test
// configuration on the hand-moved clock.
#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextEdit>

#include "Common/QCommon.h"
#include "Common/TranslucentWindow.h"
#include "MainFrame/AppWindowFactory.h"
#include "SettingsDialogFixture.h"
#include "System/SystemSetting.h"
#include "System/TestVersionConfigs.h"

using namespace settings_test;

namespace {

// Settings of a domestic test build. linksOpenThroughTheDesktop swaps the text "Native=1" and
// appends more sections, so that text must occur just once here and the last line must keep its
// newline.
const QByteArray kTestBuild =
    "[Native]\nNative=1\n[Function]\nTestVersion=1\n"
    "[Website]\nWebsite=https://site.example/\nWebsite_en=https://global.example/\n";

// Hands out the test configuration dialog and counts how often it was asked.
class TestConfigFactory : public AppWindowFactory {
public:
    // Installing hands back the factory that was active before, and the destructor puts it back.
    // Factories therefore have to go out of scope in the reverse order of their creation, which a
    // local variable in each test ensures.
    TestConfigFactory() : m_previous(AppWindowFactory::Install(this)) {}
    ~TestConfigFactory() override { AppWindowFactory::Install(m_previous); }
    QDialog* CreateTestVersionConfigs() override
    {
        ++created;
        // Made without a parent, so no widget deletes it; the tests do that through
        // theClientApp.m_pTestVersionConfigs. As it is a plain QDialog, the object name is what
        // ties it to the "TestVersionConfigs" expectation.
        auto* dialog = new QDialog(nullptr);
        dialog->setObjectName(QStringLiteral("TestVersionConfigs"));
        return dialog;
    }
    int created = 0;

private:
    AppWindowFactory* m_previous;
};

// Sends a lone release with no press before it, at a fixed point inside the widget. sendEvent
// handles it before returning, which is why the event may live on the stack. Despite the name, the
// caller can choose another button.
void RightRelease(QWidget* widget, Qt::MouseButton button = Qt::RightButton)
{
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(40, 40), QPointF(widget->mapToGlobal(QPoint(40, 40))),
                        button, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

}  // namespace

// Each test makes its Fixture before the dialogs it examines. The constructor resets the
// application object, loads the settings and installs the doubles, so a dialog made earlier would
// see the wrong state; leaving the scope destroys stack dialogs first, while the doubles are still
// in place.
class SystemSettingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void versionLineAndForm()
    {
        Fixture f("3.4.5");
        SystemSetting dialog(nullptr);
        QCOMPARE(dialog.findChild<QLabel*>("labVersionInfo")->text(), QStringLiteral("Version Info      3.4.5"));
        // isHidden() reports an explicit hide. isVisible() would be false for any child here,
        // because the dialog itself was never shown.
        QVERIFY(dialog.findChild<QLabel*>("labVersion")->isHidden());
        QCOMPARE(dialog.size(), QSize(620, 440));
        QCOMPARE(dialog.findChild<QPushButton*>("btnUpdate")->text(), QStringLiteral("Update version"));
        QCOMPARE(dialog.findChild<QPushButton*>("btnTarvolinWebsite")->text(), QStringLiteral("Tarvolin Website"));
        QVERIFY(dialog.isModal());
    }

    // The four rows cover every pairing of the two conditions; the button may appear only where
    // both hold.
    void updateButtonByFlagAndDialog_data()
    {
        QTest::addColumn<bool>("offered");
        QTest::addColumn<bool>("dialogKept");
        QTest::addColumn<bool>("shown");
        QTest::newRow("nothing offered, dialog") << false << true << false;
        QTest::newRow("offered, dialog") << true << true << true;
        QTest::newRow("offered, dialog deleted") << true << false << false;
        QTest::newRow("nothing offered, no dialog") << false << false << false;
    }
    void updateButtonByFlagAndDialog()
    {
        QFETCH(bool, offered);
        QFETCH(bool, dialogKept);
        QFETCH(bool, shown);
        Fixture f;
        auto* owned = new VersionUpdateDlg(nullptr);
        // Becomes null once the dialog is deleted. The source lambda then returns null in the rows
        // without a dialog, and the delete at the end does nothing there.
        QPointer<VersionUpdateDlg> update(owned);
        // The query has to come before the reply: LastSeq reads the number of the recorded call
        // and would return -100 if there were none.
        owned->QueryUpgradeInfo(true);
        // The fixture's client version is 1.2.0, so "1.3" is an offer, while "1.2" has to count as
        // the same version and offer nothing. The answer is delivered while the dialog still
        // exists, even in the rows that delete it next.
        f.ReplyVersion(f.LastSeq("GetLatestVersion"), 0, offered ? "1.3" : "1.2", "false", "https://127.0.0.1/p");
        if (!dialogKept)
            delete owned;
        SystemSetting dialog(nullptr);
        // Set before show(), because the button's visibility is decided when the dialog is shown.
        dialog.SetUpdateDlgSource([update] { return update.data(); });
        dialog.show();
        auto* button = dialog.findChild<QPushButton*>("btnUpdate");
        QCOMPARE(button->isVisible(), shown);
        if (shown) {
            button->click();
            QVERIFY(update->isVisible());
        }
        delete update.data();
    }

    void theButtonFollowsTheFlagAtTheNextShowing()
    {
        Fixture f;
        VersionUpdateDlg update(nullptr);
        SystemSetting dialog(nullptr);
        dialog.SetUpdateDlgSource([&update] { return &update; });
        dialog.show();
        auto* button = dialog.findChild<QPushButton*>("btnUpdate");
        QVERIFY(!button->isVisible());
        update.QueryUpgradeInfo(false);
        f.ReplyVersion(f.LastSeq("GetLatestVersion"), 0, "2.0", "false", "https://127.0.0.1/p");
        // The offer of 2.0 has already been handled at this point, since ReplyVersion returns only
        // after the GUI thread processed it. The open dialog still keeps its button hidden.
        QVERIFY(!button->isVisible());
        // Calling show() on a visible widget does nothing, so the dialog has to be hidden first to
        // get a new showing that looks at the flag again.
        dialog.hide();
        dialog.show();
        QVERIFY(button->isVisible());
    }

    void linksOpenThroughTheDesktop_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QByteArray>("native");
        QTest::addColumn<QString>("opened");
        QTest::newRow("website, domestic") << "btnTarvolinWebsite" << QByteArray("1") << "https://site.example/";
        QTest::newRow("website, international") << "btnTarvolinWebsite" << QByteArray("0") << "https://global.example/";
        QTest::newRow("service agreement") << "btnServiceArgeement" << QByteArray("1") << "";
        QTest::newRow("privacy agreement") << "btnPrivacyAgreement" << QByteArray("1") << "";
    }
    void linksOpenThroughTheDesktop()
    {
        QFETCH(QString, button);
        QFETCH(QByteArray, native);
        QFETCH(QString, opened);
        QByteArray ini = kTestBuild;
        // Turns the build into an international one when the row says 0, so that Website_en is
        // expected instead of Website.
        ini.replace("Native=1", "Native=" + native);
        ini += "[Domain]\nServerAddress=127.0.0.1\nApiPrefix=https://\nApiName=pages.example\n"
               "[Domain_en]\nServerAddress=127.0.0.1\nApiPrefix=https://\nApiName=pages.example\n";
        Fixture f("1.0", ini);
        SystemSetting dialog(nullptr);
        dialog.findChild<QPushButton*>(button)->click();
        // Rows without a fixed address take it from the settings, so it can be computed only after
        // the Fixture has loaded them. Page 1 belongs to btnServiceArgeement and page 2 to the
        // other agreement.
        if (opened.isEmpty())
            opened = QCommon::GetWebPageUrl(button == QLatin1String("btnServiceArgeement") ? 1 : 2);
        // Comparing the whole list also proves that one click opens one address and no more.
        QCOMPARE(f.opener.Opened(), (QList<QUrl>{QUrl(opened)}));
    }

    // The configured website has the file scheme. The click must stop before the URL opener, so
    // the double records nothing.
    void aWebsiteThatIsNoWebAddressIsNotOpened()
    {
        Fixture f("1.0", "[Native]\nNative=1\n[Website]\nWebsite=file:///etc/passwd\n");
        SystemSetting dialog(nullptr);
        dialog.findChild<QPushButton*>("btnTarvolinWebsite")->click();
        QVERIFY(f.opener.Opened().isEmpty());
    }

    // Only result 0 counts as sent; positive and negative codes lead to the same failure text.
    void feedbackAnswerToasts_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("text");
        QTest::newRow("sent") << 0 << true << "Submit successfully, thanks for your feedback";
        QTest::newRow("failed") << 12 << false << "Fail to submit, please try later";
        QTest::newRow("negative") << -3 << false << "Fail to submit, please try later";
    }
    void feedbackAnswerToasts()
    {
        QFETCH(int, result);
        QFETCH(bool, success);
        QFETCH(QString, text);
        Fixture f;
        SystemSetting dialog(nullptr);
        // Open, as when the person sent the feedback from it.
        dialog.show();
        auto event = std::make_unique<ZRLogic::UserManagerSuggestEvent>();
        event->iKind = 1;
        event->iSeq = 77;  // not asked by this dialog: it keeps no list
        event->iResult = result;
        f.Deliver(std::move(event));
        QCOMPARE(f.prompts.Toasts().size(), 1);
        QCOMPARE(f.prompts.Toasts().first().text, text);
        QCOMPARE(f.prompts.Toasts().first().success, success);
        QCOMPARE(f.prompts.Toasts().first().parent, &dialog);
        QCOMPARE(f.prompts.Toasts().first().startY, -1);

        // Closed before its answer came: the answer shows nothing.
        dialog.hide();
        auto late = std::make_unique<ZRLogic::UserManagerSuggestEvent>();
        late->iKind = 1;
        late->iSeq = 78;
        late->iResult = result;
        f.Deliver(std::move(late));
        // The list still holds the first toast, so an unchanged count of 1 means the late answer
        // added none.
        QCOMPARE(f.prompts.Toasts().size(), 1);
    }

    // The slots without a control, run by their names: the feedback goes to the user manager
    // only when its dialog was accepted; the bare update view asks nothing.
    void feedbackIsSentWhenAccepted_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("accepted") << int(QDialog::Accepted);
        QTest::newRow("cancelled") << int(QDialog::Rejected);
    }
    void feedbackIsSentWhenAccepted()
    {
        QFETCH(int, answer);
        Fixture f;
        SystemSetting dialog(nullptr);
        // Registered before the slot runs, because the feedback dialog is executed inside it. The
        // callback fills in the fields while that dialog is open, and the execution then ends with
        // `answer`.
        f.prompts.ExpectExec(QStringLiteral("FeedbackDlg"), answer, [](QDialog* feedback) {
            feedback->findChild<QTextEdit*>("edtFeedback")->setPlainText(QStringLiteral(" 很好 "));
            feedback->findChild<QLineEdit*>("edtEmail")->setText(QStringLiteral("a@b.cd"));
        });
        // The slot is called by name, so renaming it makes invokeMethod return false and fails the
        // test rather than the build. Dialog and caller share a thread, so the call is direct and
        // has finished on return.
        QVERIFY(QMetaObject::invokeMethod(&dialog, "OnBtnFeedback"));
        QCOMPARE(f.prompts.Pending(), 0);
        const std::vector<FakeCall> calls = f.logic.User().Core().Calls("Suggest");
        QCOMPARE(int(calls.size()), answer == QDialog::Accepted ? 1 : 0);
        // The fake records the arguments joined by "|". The blanks around the text must survive,
        // so the feedback is sent untrimmed, and the Chinese characters must come through as
        // UTF-8.
        if (!calls.empty())
            QCOMPARE(QString::fromStdString(calls.front().args), QStringLiteral(" 很好 |a@b.cd"));
    }

    void bareUpdateViewAsksNothing()
    {
        Fixture f;
        SystemSetting dialog(nullptr);
        // Starts as false so that the test fails if the callback never runs. The state is read
        // during the execution, while the view is sure to exist.
        bool notesHidden = false;
        f.prompts.ExpectExec(QStringLiteral("VersionUpdateDlg"), QDialog::Rejected, [&notesHidden](QDialog* view) {
            notesHidden = view->findChild<QTextEdit*>("textEdit")->isHidden();
        });
        QVERIFY(QMetaObject::invokeMethod(&dialog, "OnBtnVersionIntroduce"));
        QCOMPARE(f.prompts.Pending(), 0);
        QVERIFY(notesHidden);
        QCOMPARE(f.logic.User().Core().CallCount("GetLatestVersion"), 0);
    }

    // Result and permission must pass through unchanged, including the nonzero result 4 with
    // permission true. The dialog is never shown here, so unlike the feedback toast the relay does
    // not depend on it being open.
    void cloudDecodeAnswersAreRelayed()
    {
        Fixture f;
        SystemSetting dialog(nullptr);
        QSignalSpy get(&dialog, &SystemSetting::SignalGetEncryptPermisson);
        QSignalSpy set(&dialog, &SystemSetting::SignalSetEncryptPermisson);
        auto getEvent = std::make_unique<ZRLogic::UserManagerGetEncryptPermissionEvent>();
        getEvent->iKind = 1;
        getEvent->iResult = 0;
        getEvent->bPermission = false;
        f.Deliver(std::move(getEvent));
        auto setEvent = std::make_unique<ZRLogic::UserManagerSetEncryptPermissionEvent>();
        setEvent->iKind = 1;
        setEvent->iResult = 4;
        setEvent->bPermission = true;
        f.Deliver(std::move(setEvent));
        QCOMPARE(get.count(), 1);
        QCOMPARE(get.first(), (QList<QVariant>{0, false}));
        QCOMPARE(set.count(), 1);
        QCOMPARE(set.first(), (QList<QVariant>{4, true}));
        QVERIFY(f.prompts.Toasts().isEmpty());
    }

    // A row with n gaps makes n + 1 releases. Six opens the dialog if the sixth comes less than
    // 2000 ms after the first: 4 x 100 + 1500 = 1900 opens it, 4 x 100 + 1600 = 2000 does not.
    // Twelve releases in 550 ms open it twice, so counting starts afresh after each opening.
    void hiddenEntry_data()
    {
        QTest::addColumn<QList<int>>("gapsMs");  // before each release after the first
        QTest::addColumn<int>("opened");
        QTest::newRow("six within two seconds") << QList<int>{300, 300, 300, 300, 300} << 1;
        QTest::newRow("five within two seconds") << QList<int>{300, 300, 300, 300} << 0;
        QTest::newRow("six, the last at 1.9 s") << QList<int>{100, 100, 100, 100, 1500} << 1;
        QTest::newRow("six, the last at 2 s") << QList<int>{100, 100, 100, 100, 1600} << 0;
        QTest::newRow("spaced 2.1 s apart") << QList<int>{2100, 2100, 2100, 2100, 2100, 2100, 2100} << 0;
        QTest::newRow("twelve within two seconds") << QList<int>{50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50} << 2;
    }
    void hiddenEntry()
    {
        QFETCH(QList<int>, gapsMs);
        QFETCH(int, opened);
        Fixture f("1.0", kTestBuild);
        TestConfigFactory factory;
        // Each opening uses up one expectation, so Pending() being 0 below shows that none was
        // missed.
        for (int i = 0; i < opened; ++i)
            f.prompts.ExpectExec(QStringLiteral("TestVersionConfigs"), QDialog::Rejected);
        SystemSetting dialog(nullptr);
        RightRelease(&dialog);
        for (int gap : gapsMs) {
            // The clock moves before the release, so each gap is the time since the release before
            // it.
            f.clock.Advance(gap);
            RightRelease(&dialog);
        }
        QCOMPARE(f.prompts.ExecutedDialogs().size(), opened);
        QCOMPARE(f.prompts.Pending(), 0);
        // Even the row with two openings creates one dialog, because the application object keeps
        // the first and it is run again.
        QCOMPARE(factory.created, opened > 0 ? 1 : 0);
        // No parent owns the kept dialog, so the test deletes it. Clearing the pointer keeps the
        // fixture's reset and the next row from meeting a deleted object; in rows that opened
        // nothing the delete has no effect.
        delete theClientApp.m_pTestVersionConfigs;
        theClientApp.m_pTestVersionConfigs = nullptr;
    }

    void hiddenEntryReturnsTheSameInstance()
    {
        Fixture f("1.0", kTestBuild);
        TestConfigFactory factory;
        QList<QDialog*> shown;
        for (int i = 0; i < 2; ++i)
            f.prompts.ExpectExec(QStringLiteral("TestVersionConfigs"), QDialog::Rejected,
                                 [&shown](QDialog* d) { shown << d; });
        SystemSetting dialog(nullptr);
        // Each series puts its six releases at 0 to 500 ms. The extra 5000 ms then separate the
        // series, so the second one must reach six on its own.
        for (int series = 0; series < 2; ++series) {
            for (int i = 0; i < 6; ++i) {
                RightRelease(&dialog);
                f.clock.Advance(100);
            }
            f.clock.Advance(5000);
        }
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.at(0), shown.at(1));
        QCOMPARE(shown.at(0), theClientApp.m_pTestVersionConfigs);
        // Equal pointers alone could also come from a freed and reused address; the creation count
        // rules that out.
        QCOMPARE(factory.created, 1);
        delete theClientApp.m_pTestVersionConfigs;
        theClientApp.m_pTestVersionConfigs = nullptr;
    }

    // Nothing installed: the sixth right-button release runs the program's own test-version
    // dialog, made without a parent and kept in the application object.
    void hiddenEntryRunsTheProgramsOwnDialog()
    {
        Fixture f("1.0", kTestBuild);
        QDialog* shown = nullptr;
        f.prompts.ExpectExec(QStringLiteral("TestVersionConfigs"), QDialog::Rejected, [&shown](QDialog* d) { shown = d; });
        SystemSetting dialog(nullptr);
        for (int i = 0; i < 6; ++i) {
            RightRelease(&dialog);
            f.clock.Advance(100);
        }
        QCOMPARE(f.prompts.Pending(), 0);
        // The cast tells the program's real dialog from the plain QDialog that TestConfigFactory
        // would supply. The pointer is still valid after the execution because the application
        // object keeps the dialog.
        QVERIFY(qobject_cast<TestVersionConfigs*>(shown));
        QCOMPARE(shown, theClientApp.m_pTestVersionConfigs);
        QVERIFY(!shown->parent());
        delete theClientApp.m_pTestVersionConfigs;
        theClientApp.m_pTestVersionConfigs = nullptr;
    }

    // Both dialogs draw their panel (the shadow's margin, where there is one, stays clear); the pictures are kept
    // for a look when VESK_TEST_SHOTS names a folder.
    void dialogsDrawTheirPanels()
    {
        Fixture f("2.3.4");
        // For a look with the program's sheet and icon font (both optional).
        QFile sheet(qEnvironmentVariable("VESK_TEST_QSS"));
        if (sheet.open(QIODevice::ReadOnly))
            qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
        if (qEnvironmentVariableIsSet("VESK_TEST_FONT"))
            QFontDatabase::addApplicationFont(qEnvironmentVariable("VESK_TEST_FONT"));
        SystemSetting about(nullptr);
        VersionUpdateDlg update(nullptr);
        // The casts give both dialogs a common pointer type, which the braced list needs.
        for (QWidget* dialog : {static_cast<QWidget*>(&about), static_cast<QWidget*>(&update)}) {
            dialog->show();
            // Waits until the window is on screen, so that layout and sizes are settled before the
            // picture and the geometry check.
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            const QImage shot = dialog->grab().toImage();
            // The picture is measured in device pixels: at a ratio of 2, a 620 x 440 dialog gives
            // 1240 x 880.
            QCOMPARE(shot.size(), dialog->size() * shot.devicePixelRatio());
            const QString folder = qEnvironmentVariable("VESK_TEST_SHOTS");
            if (!folder.isEmpty())
                QVERIFY(shot.save(folder + "/" + dialog->objectName() + ".png"));
            QWidget* panel = dialog->findChild<QWidget*>(dialog == &about ? "wgtCompany" : "wgtBG");
            QVERIFY(panel);
            // The shadow's 10-pixel room only where something composites the window.
            const QRect expected = TranslucentWindow::Composited()
                                       ? QRect(QPoint(10, 10), dialog->size() - QSize(20, 20))
                                       : dialog->rect();
            QCOMPARE(panel->geometry(), expected);
        }
        // The style sheet belongs to the whole application and would otherwise carry over into the
        // tests that follow.
        qApp->setStyleSheet(QString());
    }

    void hiddenEntryNeedsATestBuildAndTheRightButton()
    {
        // Each pass leaves out one condition: first the right button without a test build, then a
        // test build with the left button.
        for (const bool testBuild : {false, true}) {
            Fixture f("1.0", testBuild ? kTestBuild : QByteArray("[Function]\nTestVersion=0\n"));
            TestConfigFactory factory;
            SystemSetting dialog(nullptr);
            // Twelve releases would be enough for two openings, and the clock stands still, so
            // timing cannot be what keeps the dialog closed.
            for (int i = 0; i < 12; ++i)
                RightRelease(&dialog, testBuild ? Qt::LeftButton : Qt::RightButton);
            QCOMPARE(f.prompts.ExecutedDialogs().size(), 0);
            QCOMPARE(factory.created, 0);
        }
    }
};

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(SystemSettingTest)
#include "SystemSettingTest.moc"
