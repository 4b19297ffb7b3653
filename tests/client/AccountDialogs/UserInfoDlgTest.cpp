// The account pop-up: the nickname as shown, presses on and beside the picture, the hover hint,
// the logout question, "System Config" relayed before the pop-up hides, the new-version dot on
// the card, the setters that change nothing shown, and the shadow margin of the pop-up and the
// picture dialog with and without a compositor, and the pop-up made on a title bar inside a
// shown main window as the program makes it.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "ClientAppReset.h"
#include "CompositingDouble.h"
#include "MainFrame/QGRTClientApp.h"
#include "PromptAnswerer.h"
#include "SettingsSandbox.h"
#include "userinfo/ModifyUserImageDlg.h"
#include "userinfo/UserInfoDlg.h"
#include "userinfo/UserInfoDraw.h"

namespace {

QLabel* NickLabel(QWidget* dlg)
{
    return dlg->findChild<QLabel*>(QStringLiteral("labNickName"));
}

QPushButton* Button(QWidget* dlg, const char* name)
{
    return dlg->findChild<QPushButton*>(QString::fromLatin1(name));
}

// The picture area's point in the pop-up's coordinates (the card sits 6 px inside).
QPoint InDialog(const QPoint& onCard)
{
    return onCard + QPoint(6, 6);
}

// Whether the card shows the red dot over the top-left corner of "System Config".
bool ShowsDot(UserInfoDlg& dlg)
{
    const QImage card = dlg.Background()->grab().toImage();
    // The dot's square starts 6 px left of and above the button's corner taken in the pop-up's
    // numbers, (26, 155), and is drawn with those numbers on the card: (20, 149) to (25, 154).
    const QColor pixel = card.pixelColor(QPoint(22, 151) * card.devicePixelRatio());
    return pixel.red() > 230 && pixel.green() > 70 && pixel.green() < 115 && pixel.blue() > 70 && pixel.blue() < 115;
}

}  // namespace

class UserInfoDlgTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_sandbox = std::make_unique<SettingsSandbox>();
        m_prompts = std::make_unique<PromptAnswerer>();
        ResetClientApp();
        m_parent = std::make_unique<QWidget>();
    }
    void cleanup()
    {
        QCOMPARE(m_prompts->Unexpected(), QStringList());
        m_parent.reset();
        ResetClientApp();
        m_prompts.reset();
        m_sandbox.reset();
    }

    void nicknameIsElidedWithTheWholeNameAsTooltip_data()
    {
        QTest::addColumn<QString>("nick");
        QTest::addColumn<bool>("elided");
        QTest::newRow("short") << "Ann" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("long") << "Bartholomew Maximilian Featherstonehaugh" << true;
        QTest::newRow("long CJK") << QString(30, QChar(0x5F20)) << true;
    }
    void nicknameIsElidedWithTheWholeNameAsTooltip()
    {
        QFETCH(QString, nick);
        QFETCH(bool, elided);
        theClientApp.m_strNickName = nick;
        UserInfoDlg dlg(m_parent.get(), false);
        QLabel* label = NickLabel(&dlg);
        QVERIFY(label);
        QCOMPARE(label->geometry(), QRect(91, 96, 140, 25));
        QCOMPARE(label->toolTip(), nick);
        QFont measure;
        measure.setPixelSize(19);
        QVERIFY(QFontMetrics(measure).horizontalAdvance(label->text()) <= 140);
        if (elided) {
            QVERIFY(label->text().endsWith(QChar(0x2026)));
            QVERIFY(label->text().size() < nick.size());
        } else {
            QCOMPARE(label->text(), nick);
        }
        // The setters from the title bar change nothing shown.
        dlg.SetNickName(QStringLiteral("Someone Else"));
        dlg.SetAccount(QStringLiteral("138****0000"));
        dlg.SetCountry(QStringLiteral("Elsewhere"));
        QCOMPARE(label->toolTip(), nick);
        QCOMPARE(label->text(), UserInfoDlg::ElidedNickName(nick));
    }

    void formHasItsFixedPlaces()
    {
        UserInfoDlg dlg(m_parent.get(), false);
        QCOMPARE(dlg.size(), QSize(262, 242));
        QCOMPARE(Button(&dlg, "btnSystemConfig")->geometry(), QRect(26, 155, 200, 20));
        QCOMPARE(Button(&dlg, "btnLogout")->geometry(), QRect(26, 191, 200, 20));
        QCOMPARE(Button(&dlg, "btnSystemConfig")->text(), QStringLiteral("System Config"));
        QCOMPARE(Button(&dlg, "btnLogout")->text(), QStringLiteral("Logout"));
        QVERIFY(dlg.windowFlags().testFlag(Qt::Popup));
        dlg.show();
        QCOMPARE(dlg.Background()->geometry(), QRect(6, 6, 250, 230));
    }

    void pressesOnAndBesideThePicture_data()
    {
        QTest::addColumn<QPoint>("onCard");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("opens");
        QTest::newRow("left, inside") << QPoint(40, 80) << int(Qt::LeftButton) << true;
        QTest::newRow("left, top-left pixel") << QPoint(12, 46) << int(Qt::LeftButton) << true;
        QTest::newRow("left, bottom-right pixel") << QPoint(79, 113) << int(Qt::LeftButton) << true;
        QTest::newRow("left, just right of it") << QPoint(80, 80) << int(Qt::LeftButton) << false;
        QTest::newRow("left, just above it") << QPoint(40, 45) << int(Qt::LeftButton) << false;
        QTest::newRow("right, inside") << QPoint(40, 80) << int(Qt::RightButton) << false;
    }
    void pressesOnAndBesideThePicture()
    {
        QFETCH(QPoint, onCard);
        QFETCH(int, button);
        QFETCH(bool, opens);
        UserInfoDlg dlg(m_parent.get(), false);
        QSignalSpy open(&dlg, &UserInfoDlg::SignalOpenModifyImage);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QTest::mousePress(&dlg, Qt::MouseButton(button), {}, InDialog(onCard));
        QCOMPARE(open.count(), opens ? 1 : 0);
        QCOMPARE(dlg.isVisible(), !opens);
        QCOMPARE(dlg.cursor().shape(), Qt::ArrowCursor);
    }

    void hoverFollowsThePicture()
    {
        UserInfoDlg dlg(m_parent.get(), false);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QTest::mouseMove(&dlg, InDialog(QPoint(40, 80)));
        QTRY_VERIFY(dlg.IsHover());
        QCOMPARE(dlg.cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseMove(&dlg, InDialog(QPoint(120, 80)));
        QTRY_VERIFY(!dlg.IsHover());
        QCOMPARE(dlg.cursor().shape(), Qt::ArrowCursor);
    }

    void logoutAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("OK") << int(ModalPrompts::kAccepted);
        QTest::newRow("Cancel") << int(ModalPrompts::kRefused);
    }
    void logoutAsksFirst()
    {
        QFETCH(int, answer);
        UserInfoDlg dlg(m_parent.get(), true);
        QSignalSpy logout(&dlg, &UserInfoDlg::SignalLogout);
        dlg.show();
        m_prompts->ExpectMsgBox(QStringLiteral("Are you sure to logout?"), answer);
        QTest::mouseClick(Button(&dlg, "btnLogout"), Qt::LeftButton);
        QCOMPARE(m_prompts->Pending(), 0);
        const bool ok = answer == ModalPrompts::kAccepted;
        QCOMPARE(logout.count(), ok ? 1 : 0);
        QCOMPARE(dlg.isVisible(), !ok);
        QVERIFY(dlg.NewVersionFlag());
    }

    void systemConfigIsRelayedBeforeThePopupHides()
    {
        UserInfoDlg dlg(m_parent.get(), false);
        dlg.show();
        bool visibleAtRelay = false;
        int relayed = 0;
        connect(&dlg, &UserInfoDlg::SignalUserToSystemConfig, this, [&] {
            ++relayed;
            visibleAtRelay = dlg.isVisible();
        });
        QTest::mouseClick(Button(&dlg, "btnSystemConfig"), Qt::LeftButton);
        QCOMPARE(relayed, 1);
        QVERIFY(visibleAtRelay);
        QVERIFY(dlg.isHidden());
    }

    void newVersionDotFollowsTheFlag()
    {
        UserInfoDlg flagged(m_parent.get(), true);
        flagged.show();
        QVERIFY(ShowsDot(flagged));
        flagged.SetNewVersionFlag(false);
        QVERIFY(!ShowsDot(flagged));
        UserInfoDlg plain(m_parent.get(), false);
        plain.show();
        QVERIFY(!ShowsDot(plain));
        plain.SetNewVersionFlag(true);
        QVERIFY(ShowsDot(plain));
    }

    void pictureFileIsDrawnInItsArea()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("avatar.png"));
        QImage green(68, 68, QImage::Format_RGB32);
        green.fill(QColor(0, 200, 0));
        QVERIFY(green.save(file));
        UserInfoDlg dlg(m_parent.get(), false);
        dlg.show();
        dlg.SetUserImage(file);
        QTRY_COMPARE(dlg.UserImage().size(), QSize(68, 68));
        // The middle of the picture area shows it (the mask only rounds the corners off).
        const QImage card = dlg.Background()->grab().toImage();
        const QColor middle = card.pixelColor(QPoint(46, 80) * card.devicePixelRatio());
        QCOMPARE(middle, QColor(0, 200, 0));
        dlg.SetUserImage(dir.filePath(QStringLiteral("missing.png")));
        QVERIFY(dlg.UserImage().isNull());
        const QImage without = dlg.Background()->grab().toImage();
        QVERIFY(without.pixelColor(QPoint(46, 80) * without.devicePixelRatio()) != QColor(0, 200, 0));
    }

    void escapeClosesThePopup()
    {
        UserInfoDlg dlg(m_parent.get(), false);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QVERIFY(dlg.isHidden());
    }

    void translucentOnlyWhereComposited_data()
    {
        QTest::addColumn<bool>("composited");
        QTest::newRow("composited desktop") << true;
        QTest::newRow("plain X11") << false;
    }
    void translucentOnlyWhereComposited()
    {
        // The pop-up and the picture dialog keep a shadow margin round their card: see-through
        // where the desktop composites, else painted (never left black).
        QFETCH(bool, composited);
        desktop::CompositingDouble compositing(composited);
        desktop::Compositing::Install(&compositing);
        UserInfoDlg popup(m_parent.get(), false);
        ModifyUserImageDlg picture(nullptr);
        desktop::Compositing::Install(nullptr);
        QVERIFY(compositing.Calls() >= 2);
        for (QWidget* dialog : {static_cast<QWidget*>(&popup), static_cast<QWidget*>(&picture)}) {
            QCOMPARE(dialog->testAttribute(Qt::WA_TranslucentBackground), composited);
            QCOMPARE(dialog->property("translucent").toBool(), composited);
            QCOMPARE(dialog->grab().toImage().pixelColor(1, 1).alpha(), composited ? 0 : 255);
        }
    }

    void popupOnTheTitleBarLeavesTheMainWindowWhole_data()
    {
        QTest::addColumn<bool>("composited");
        QTest::newRow("composited desktop") << true;
        QTest::newRow("plain X11") << false;
    }
    void popupOnTheTitleBarLeavesTheMainWindowWhole()
    {
        // Made as the title bar makes it (a child of the title bar until its pop-up flags come)
        // and shown below the avatar: the main window keeps its whole shape. Without a
        // compositor the pop-up is shaped to its card, which is square with a border of its own
        // (the kit's border colour) inside a white face; with one the card is round and
        // borderless, its shadow in the see-through room.
        QFETCH(bool, composited);
        QWidget mainWindow(nullptr, Qt::FramelessWindowHint);
        auto* titleBar = new QWidget(&mainWindow);
        titleBar->setGeometry(0, 0, 800, 90);
        mainWindow.resize(800, 600);
        mainWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
        desktop::CompositingDouble compositing(composited);
        desktop::Compositing::Install(&compositing);
        UserInfoDlg popup(titleBar, false);
        desktop::Compositing::Install(nullptr);
        QCOMPARE(mainWindow.mask(), QRegion());
        popup.move(titleBar->mapToGlobal(QPoint(500, 60)));
        popup.show();
        QVERIFY(QTest::qWaitForWindowExposed(&popup));
        QCOMPARE(mainWindow.mask(), QRegion());
        QCOMPARE(titleBar->mask(), QRegion());
        if (!composited)
            QCOMPARE(popup.mask(), QRegion(6, 6, 250, 230));
        const QImage card = popup.Background()->grab().toImage();
        const int low = card.height() - 20;  // below the buttons, above the round corners
        const QColor edge = card.pixelColor(0, low);
        QCOMPARE(card.pixelColor(5, low), QColor(Qt::white));
        if (composited)
            QCOMPARE(edge, QColor(Qt::white));
        else
            QCOMPARE(edge, QColor(0xdd, 0xdd, 0xdd));
        popup.hide();
    }

private:
    std::unique_ptr<SettingsSandbox> m_sandbox;
    std::unique_ptr<PromptAnswerer> m_prompts;
    std::unique_ptr<QWidget> m_parent;
};

QTEST_MAIN(UserInfoDlgTest)
#include "UserInfoDlgTest.moc"
