// The program's start-up over the real logic library against devcloud, offscreen: the demo
// account signs in through the sign-in dialog and the factory's main window comes up with the
// demo organisation current and stored and its tiles on the workbench; the monitor tile opens
// the monitor tab, whose live view's tree lists the organisation's departments; a switch
// to the second organisation, confirmed, closes the tabs, shows that organisation's tiles and
// reloads the trees, and the push registrations of the old organisation are cleaned before the
// organisation-wide one of the new organisation is set (the MQTT broker is up, so the program's
// push client is connected and its registrations reach devcloud's journal); an avatar uploaded
// through the title bar shows at once; the close signs out at devcloud and leaves the event loop
// with 0; at the next sign-in the cloud names the uploaded avatar and a title bar shows it.
//
// The steps run in order on one session: the library object cannot come back after
// UnInstance, so the slots share the cloud, the settings and the window.
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <memory>


#include "Common/DeviceListPanel/DeviceListPanel.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeCtrl.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeDefine.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeView.h"
#include "DevCloudFixture.h"
#include "MainFrame/CorpListDlg.h"
#include "MainFrame/LoginDlg.h"
#include "MainFrame/OperatePlatform/AppListView.h"
#include "MainFrame/OperatePlatform/ModuleItem.h"
#include "MainFrame/OperatePlatform/OperatePlatform.h"
#include "MainFrame/TitleBarWidget.h"
#include "MainWindowFixture.h"
#include "CloudWithBroker.h"
#include "Monitor/Monitor.h"
#include "Monitor/RealMonitor/RealLeftBar.h"
#include "Monitor/RealMonitor/RealMonitor.h"
#include "ProgramOnPushedCloud.h"

using namespace login_test;

namespace {

constexpr int kWaitMs = 120000;  // bounds a broken build; a loaded machine takes its time

QList<ModuleItem*> Tiles(OperatePlatform* page)
{
    QList<ModuleItem*> tiles;
    for (QGraphicsItem* item : page->AppList()->ItemList())
        tiles.append(dynamic_cast<ModuleItem*>(item));
    return tiles;
}

QStringList TileNames(OperatePlatform* page)
{
    QStringList names;
    for (ModuleItem* tile : Tiles(page))
        names << (tile ? tile->AppInfo().strAppName : QStringLiteral("(not a tile)"));
    return names;
}

// Every department name of the tree, depth first.
void DepartmentNames(const QAbstractItemModel& model, const QModelIndex& parent, QStringList* out)
{
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex at = model.index(row, 0, parent);
        if (at.data(RoleNodeType).toInt() == NodeGroup)
            *out << at.data(RoleName).toString();
        DepartmentNames(model, at, out);
    }
}

QStringList DepartmentNames(const QAbstractItemModel* model)
{
    QStringList names;
    if (model)
        DepartmentNames(*model, QModelIndex(), &names);
    names.sort();
    return names;
}

QStringList Operations(devcloudtest::DevCloudFixture& cloud)
{
    QStringList out;
    for (const devcloudtest::DevCloudCall& call : cloud.Journal())
        out << QString::fromStdString(call.operation);
    return out;
}

// The push registrations in the journal, in order: "Set <pushParam>" and "Clean <pushParam>".
QStringList PushRegistrations(devcloudtest::DevCloudFixture& cloud)
{
    QStringList out;
    for (const devcloudtest::DevCloudCall& call : cloud.Journal()) {
        const QString param = QString::fromStdString(call.body["pushParam"].asString());
        if (call.operation == "SetPushConfig")
            out << QStringLiteral("Set ") + param;
        else if (call.operation == "CleanPushConfig")
            out << QStringLiteral("Clean ") + param;
    }
    return out;
}

}  // namespace

class MainWindowDevCloudTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        // The program's push client connects to devcloud's broker, so its registrations reach
        // devcloud's journal.
        m_world = std::make_unique<ProgramOnPushedCloud>(&m_pages, QByteArray(),
                                                         devcloudtest::DevCloudFixture::SignInArgs());
        m_program = m_world->program.get();
        m_pushed = m_world->pushed.get();
        QVERIFY2(m_pushed->Started(), m_pushed->Error());
        m_cloud = &m_pushed->Cloud();
        m_sandbox = &m_world->sandbox;
        // The title bar's avatar mask, as the program's pictures have it: opaque corners around a
        // clear round middle.
        QImage mask(30, 30, QImage::Format_ARGB32);
        mask.fill(Qt::white);
        {
            QPainter painter(&mask);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setCompositionMode(QPainter::CompositionMode_Clear);
            painter.setBrush(Qt::black);
            painter.drawEllipse(mask.rect());
        }
        const QString skin = m_sandbox->ProgramDir() + QStringLiteral("/Skin/theme1/common");
        QVERIFY(QDir().mkpath(skin));
        QVERIFY(mask.save(skin + QStringLiteral("/mask.png"), "PNG"));
        ResetClientApp();
    }

    void cleanupTestCase()
    {
        if (m_world)
            QCOMPARE(m_world->Finish(), QStringList());
        m_world.reset();
    }

    // The demo account signs in through the sign-in dialog; the main window shows the demo
    // organisation, stores it in the file and the loaded settings, and lists its tiles.
    void signInShowsTheMainWindow()
    {
        bool accepted = false;
        QVERIFY(m_program->SignInAsDemo(*m_cloud, &accepted));
        QVERIFY(accepted);
        QCOMPARE(m_program->Prompts().Pending(), 0);
        QVERIFY(theClientApp.m_bLogin);
        QCOMPARE(theClientApp.m_strAccount, QString::fromStdString(m_cloud->DemoAccount()));

        m_window = m_program->Window();
        QVERIFY(m_window);
        QVERIFY(m_window->isVisible());
        QCOMPARE(m_window->objectName(), QStringLiteral("MainFrame"));
        QCOMPARE(m_window->GetTabCount(), 1);
        QCOMPARE(m_window->CurrentPage(), static_cast<QWidget*>(m_window->Workbench()));

        QCOMPARE(theClientApp.m_strCurCorpId, QStringLiteral("corp-demo"));
        QCOMPARE(m_window->m_pTitleBarWidget->CurCorpId(), QStringLiteral("corp-demo"));
        QCOMPARE(Child<QLabel>(m_window, "labCorpName")->toolTip(), QStringLiteral("Demo Security Ltd"));
        QCOMPARE(QSystem::Instance()->CurCopId, QStringLiteral("corp-demo"));
        // The file follows with the settings' deferred write-back.
        QTRY_VERIFY_WITH_TIMEOUT(m_sandbox->ReadPublicFile("Settings.ini").contains("CurCopId=corp-demo"), kWaitMs);

        OperatePlatform* workbench = m_window->Workbench();
        QTRY_COMPARE_WITH_TIMEOUT(TileNames(workbench), (QStringList{"Monitor", "Alarms", "Visitors"}), kWaitMs);
        QStringList working;
        for (ModuleItem* tile : Tiles(workbench)) {
            if (tile->AppInfo().strAppStatus == QLatin1String("0"))
                working << tile->AppInfo().strAppName;
        }
        QCOMPARE(working, QStringList{"Alarms"});
    }

    // The monitor tile opens the monitor tab; its live view's tree lists the departments.
    void monitorTileOpensTheTab()
    {
        QVERIFY(m_window);
        const QList<ModuleItem*> tiles = Tiles(m_window->Workbench());
        QVERIFY(!tiles.isEmpty() && tiles.first());
        ModuleItem* monitor = tiles.first();
        QCOMPARE(monitor->AppInfo().strAppId, QStringLiteral("1"));
        monitor->ClickAt(monitor->boundingRect().center());
        QTRY_COMPARE_WITH_TIMEOUT(m_window->GetTabCount(), 2, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(m_window->CurrentPage(), static_cast<QWidget*>(m_window->MonitorPage()), kWaitMs);
        QCOMPARE(m_window->TabBar()->currentIndex(), 1);
        QVERIFY(m_window->MonitorPage()->isVisible());

        auto* live = dynamic_cast<RealMonitor*>(m_window->MonitorPage()->GetRealMonitor());
        QVERIFY(live);
        QVERIFY(live->LeftBar()->Panel()->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(m_window->MonitorPage()->RefreshState(), int(Monitor::kStateLoaded), kWaitMs);
        GroupTreeView* tree = live->LeftBar()->Panel()->MainTree()->View();
        QTRY_COMPARE_WITH_TIMEOUT(DepartmentNames(tree->model()),
                                  (QStringList{"Head office", "Loading dock", "Lobby", "Warehouse"}), kWaitMs);

        // Once the push client is connected, the organisation-wide registration and the
        // monitor's own are at devcloud (whichever came first, the connection or the tab).
        // The journal is read over HTTP: each wait takes the read that met it.
        QStringList registrations;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         registrations = PushRegistrations(*m_cloud);
                         return registrations.contains(QStringLiteral("Set demo-push-param")) &&
                                registrations.contains(QStringLiteral("Set 1:demo-push-param"));
                     },
                     kWaitMs),
                 qPrintable(registrations.join(", ")));
    }

    // Switching to the second organisation with the tab open asks first; confirmed, the tabs
    // close and the workbench shows that organisation's tiles; the choice is stored.
    void switchingOrganisationClosesTheTabs()
    {
        QVERIFY(m_window);
        QCOMPARE(m_window->GetTabCount(), 2);
        CorpListDlg* list = m_window->m_pTitleBarWidget->GetCorpListDlg();
        QVERIFY(list);
        const QList<QListWidgetItem*> found = list->List()->findItems(QStringLiteral("Corner Shops"), Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        QVERIFY(m_cloud->ClearJournal());
        m_program->Prompts().ExpectMsgBox(QStringLiteral("Whether switch toCorner Shops?"),
                                          ModalPrompts::kAccepted);
        list->OnItemDoubleClicked(found.first());
        QCOMPARE(m_program->Prompts().Pending(), 0);

        QTRY_COMPARE_WITH_TIMEOUT(m_window->GetTabCount(), 1, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(m_window->CurrentPage(), static_cast<QWidget*>(m_window->Workbench()), kWaitMs);
        QVERIFY(m_window->Workbench()->isVisible());
        QVERIFY(m_window->MonitorPage()->isHidden());
        QTRY_COMPARE_WITH_TIMEOUT(TileNames(m_window->Workbench()), (QStringList{"Monitor", "Footfall"}), kWaitMs);
        QCOMPARE(theClientApp.m_strCurCorpId, QStringLiteral("corp-shops"));
        QCOMPARE(Child<QLabel>(m_window, "labCorpName")->toolTip(), QStringLiteral("Corner Shops"));
        QCOMPARE(QSystem::Instance()->CurCopId, QStringLiteral("corp-shops"));
        QTRY_VERIFY_WITH_TIMEOUT(m_sandbox->ReadPublicFile("Settings.ini").contains("CurCopId=corp-shops"), kWaitMs);
        // The monitor page reloaded its trees for the new organisation.
        auto* live = dynamic_cast<RealMonitor*>(m_window->MonitorPage()->GetRealMonitor());
        QVERIFY(live);
        QTRY_COMPARE_WITH_TIMEOUT(m_window->MonitorPage()->RefreshState(), int(Monitor::kStateLoaded), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(DepartmentNames(live->LeftBar()->Panel()->MainTree()->View()->model()),
                                  QStringList{"Corner Shops"}, kWaitMs);
        // The old organisation's registrations went (the monitor's, then the organisation-wide
        // one) before the new organisation-wide one was set.
        const QStringList expected{"Clean 1:demo-push-param", "Clean demo-push-param", "Set shops-push-param"};
        QStringList registrations;
        QVERIFY2(QTest::qWaitFor([&] { return (registrations = PushRegistrations(*m_cloud)) == expected; }, kWaitMs),
                 qPrintable(registrations.join(", ")));
    }

    // A new avatar goes up through the title bar (the cropped file it is handed) and shows at once.
    void anAvatarIsUploaded()
    {
        QVERIFY(m_window);
        QImage picture(64, 64, QImage::Format_RGB32);
        picture.fill(kAvatarColour);
        const QString path = m_files.filePath(QStringLiteral("avatar.png"));
        QVERIFY(picture.save(path, "PNG"));
        const int toasts = m_program->Prompts().Toasts().size();
        m_window->m_pTitleBarWidget->OnModifyAvatar(path);
        QTRY_COMPARE_WITH_TIMEOUT(m_program->Prompts().Toasts().size(), toasts + 1, kWaitMs);
        QCOMPARE(m_program->Prompts().Toasts().last().text,
                 QStringLiteral("Success to modify the usericon of user!"));
        QCOMPARE(m_window->m_pTitleBarWidget->UserImagePath(), path);
        const QStringList operations = Operations(*m_cloud);
        QVERIFY2(operations.contains(QStringLiteral("UploadFile")) && operations.contains(QStringLiteral("ModifyUserInfo")),
                 qPrintable(operations.join(' ')));
    }

    // The close signs out at devcloud and leaves the event loop with 0.
    void closeSignsOutAndExits()
    {
        QVERIFY(m_window);
        QSystem::Instance()->AskExitChoice = false;
        QSystem::Instance()->DefaultExitChoice = 1;  // close, without asking
        QVERIFY(m_cloud->ClearJournal());
        QVERIFY(!m_window->close());  // the title bar's flow runs instead
        QTRY_COMPARE_WITH_TIMEOUT(m_program->Exits(), QList<int>{0}, kWaitMs);
        QVERIFY(!m_window->isVisible());
        QVERIFY(Operations(*m_cloud).contains(QStringLiteral("Logout")));
    }

    // At the next sign-in the cloud names the uploaded picture as the account's avatar: a new
    // title bar fetches it and paints it, masked round, on its account button.
    void theUploadedAvatarShowsAtTheNextSignIn()
    {
        QVERIFY(m_window);
        QVERIFY(!m_window->isVisible());
        theClientApp.m_strIconUrl.clear();
        bool accepted = false;
        {
            LoginDlg dialog(nullptr);
            accepted = ProgramSession::SubmitSignIn(&dialog, QString::fromStdString(m_cloud->DemoAccount()),
                                                    QString::fromStdString(m_cloud->DemoPassword()));
        }
        QVERIFY(accepted);
        QVERIFY2(theClientApp.m_strIconUrl.contains(QLatin1String("/files/")), qPrintable(theClientApp.m_strIconUrl));

        QWidget background;
        background.resize(1200, 60);
        auto* bar = new TitleBarWidget(&background);
        bar->resize(1200, 60);
        background.show();
        QTRY_VERIFY_WITH_TIMEOUT(!bar->UserImagePath().isEmpty(), kWaitMs);
        QCOMPARE(QImage(bar->UserImagePath()).pixelColor(32, 32), kAvatarColour);
        auto* button = Child<QPushButton>(bar, "btnUser");
        QVERIFY(button);
        // The picture is decoded off the GUI thread: the button shows it once that is done. The
        // middle shows the picture; the mask covers the corner outside the round.
        QImage shown;
        QColor middle;
        const auto showsTheAvatar = [&] {
            shown = button->grab().toImage();
            if (shown.isNull())
                return false;
            middle = shown.pixelColor(shown.width() / 2, shown.height() / 2);
            return qAbs(middle.red() - kAvatarColour.red()) < 16 && qAbs(middle.green() - kAvatarColour.green()) < 16 &&
                   qAbs(middle.blue() - kAvatarColour.blue()) < 16;
        };
        QVERIFY2(QTest::qWaitFor(showsTheAvatar, kWaitMs), qPrintable(middle.name()));
        QCOMPARE(shown.pixelColor(0, 0), QColor(Qt::white));
    }

private:
    static inline const QColor kAvatarColour{200, 30, 60};

    CloudWithBroker* m_pushed = nullptr;
    devcloudtest::DevCloudFixture* m_cloud = nullptr;
    SettingsSandbox* m_sandbox = nullptr;
    QTemporaryDir m_files;
    main_window_test::ProgramPages m_pages;
    std::unique_ptr<ProgramOnPushedCloud> m_world;  // after the pages: it goes first
    ProgramSession* m_program = nullptr;
    MainFrame* m_window = nullptr;
};

QTEST_MAIN(MainWindowDevCloudTest)
#include "MainWindowDevCloudTest.moc"
