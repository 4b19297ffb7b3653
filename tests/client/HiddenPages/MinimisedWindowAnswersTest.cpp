// Answers that come while the program's window is minimised beside another program's window, in
// the whole program over the real logic library against devcloud, under a window manager
// (openbox on a private X server, under-window-manager.sh): the program's windows are read
// through the X server, the other program's is a window of a connection of the test's own,
// which counts the button presses it receives. devcloud runs the demo fixture with "Lobby
// entrance" holding a dozen cloud records and alarms a day; the demo account signs in through
// the sign-in dialog. Each answer is held by devcloud (a delay ended when the test clears it)
// until the window is minimised:
//   - the main window's update check: no offer while minimised, the offer once restored;
//   - a cloud record deleted on the playback page: no veil while minimised (the list asked anew
//     still loading), its veil over the page once restored, then the list without the record;
//   - an alarm's record search: no player while minimised, the player playing once restored;
//   - a new user picture (accepted, refused): no toast while minimised; once restored the title
//     bar shows the picture, or the refusal is told;
// and every time the other program's window stays uncovered and its clicks reach it. Then a
// download that fails after the playback page was left: the person is told by a desktop
// notification, and the tile gives the cause and is no longer selected.
// Pictures of the screen stay in the build folder (minimised-shots/).
//
// The steps run in order on one session (the library object cannot come back after UnInstance).
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonObject>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "../MainWindow/MainWindowFixture.h"
#include "../PlaybackPage/PlaybackDevCloudSession.h"
#include "../WindowManager/OtherProgramWindow.h"
#include "../WindowManager/WindowManagerProbe.h"
#include "ChannelRows.h"
#include "Common/LoadingLayer.h"
#include "Common/SinglePlayerDlg.h"
#include "EditedDemoFixture.h"
#include "MainFrame/TitleBarWidget.h"
#include "Monitor/AlarmMessage/AlarmGraphicsView.h"
#include "Monitor/AlarmMessage/AlarmMessage.h"
#include "Monitor/AlarmMessage/AlarmMsgItem.h"
#include "Monitor/AlarmMessage/AlarmMsgView.h"
#include "Monitor/AlarmMessage/AlarmRecordPlayer.h"
#include "Monitor/Playback/PlayBackRecordView.h"
#include "Monitor/Playback/PlayBackView.h"
#include "Monitor/Playback/PlaybackDateEditWidget.h"
#include "Monitor/Playback/VideoItem.h"
#include "System/QSystem.h"
#include "System/VersionUpdateDlg.h"
#include "XServerView.h"
#include "vtl/FreeSpace.h"

using playback_devcloud::kWaitMs;

namespace {

const char* const kLobby = "c-0001";
constexpr int kRecordsPerDay = 12;  // one page of the file list
constexpr int kAlarmsPerDay = 12;   // one page of the alarm list
// Longer than every wait of the test: the cloud answers only when the test lets it.
constexpr int kSlowMs = 120000;
const QColor kOtherColour(255, 128, 0);

bool WriteFixture(const QString& path)
{
    return WriteEditedDemoFixture(path, [](QJsonObject& channel) {
        if (channel.value(QStringLiteral("id")).toString() == QLatin1String(kLobby)) {
            channel.insert(QStringLiteral("cloudRecordsPerDay"), kRecordsPerDay);
            channel.insert(QStringLiteral("alarmsPerDay"), kAlarmsPerDay);
        }
    });
}

devcloudtest::DevCloudFault Slow(const char* group, const char* operation)
{
    devcloudtest::DevCloudFault slow;
    slow.group = group;
    slow.operation = operation;
    slow.delayMs = kSlowMs;
    slow.times = 1;
    return slow;
}

// The X window of a top-level widget that has one (0: none made).
uint32_t XId(const QWidget* widget)
{
    return widget->windowHandle() ? static_cast<uint32_t>(widget->windowHandle()->winId()) : 0;
}

// The program's windows the X server shows now (mapped with their ancestors), described.
QStringList ProgramWindowsShown()
{
    QStringList shown;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        const uint32_t id = XId(widget);
        if (!id)
            continue;
        const xserver::WindowFacts facts = xserver::Facts(id);
        if (facts.viewable)
            shown << QStringLiteral("%1 \"%2\" at %3")
                         .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName(),
                              xserver::RectText(facts.geometry));
    }
    return shown;
}

QColor ScreenColour(const QPoint& point)
{
    const QImage pixel = xserver::ScreenPixels(QRect(point, QSize(1, 1)));
    return pixel.isNull() ? QColor() : QColor(pixel.pixel(0, 0));
}

int ToastsWith(const PromptAnswerer* prompts, const QString& text)
{
    int n = 0;
    for (const ToastParam_t& toast : prompts->Toasts())
        n += toast.text == text ? 1 : 0;
    return n;
}

// Runs `act` once, queued, when the main window is first exposed (mapped by the window manager).
class OnMainWindowExposed : public QObject {
public:
    explicit OnMainWindowExposed(std::function<void(QWindow*)> act) : m_act(std::move(act)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<QWindow*>(watched);
        if (m_act && event->type() == QEvent::Expose && window && window->isExposed() &&
            qobject_cast<MainFrame*>(QWidget::find(window->winId()))) {
            std::function<void(QWindow*)> act = std::move(m_act);
            m_act = nullptr;
            QPointer<QWindow> exposed(window);
            QMetaObject::invokeMethod(
                this, [act, exposed] { if (exposed) act(exposed); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(QWindow*)> m_act;
};

}  // namespace

class MinimisedWindowAnswersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QTRY_VERIFY2_WITH_TIMEOUT(wm_test::WindowManagerRuns(), "a window manager on the display", kWaitMs);
        QVERIFY(m_files.isValid());
        const QString fixture = m_files.filePath(QStringLiteral("minimised.json"));
        QVERIFY(WriteFixture(fixture));
        std::vector<std::string> args = devcloudtest::DevCloudFixture::SignInArgs();
        args.insert(args.end(), {"--fixture", fixture.toStdString()});
        m_cloud = std::make_unique<devcloudtest::DevCloudFixture>(args, devcloudtest::DevCloudFixture::Media::kOn);
        QVERIFY2(m_cloud->Started(), m_cloud->StartError().c_str());
        // No newer version for the sign-in window's check; the main window's, which it sends as
        // it opens, is held until the person has minimised the window (as soon as it shows),
        // and then answered with a newer version.
        QCOMPARE(m_cloud->Control("POST", "/_control/update", R"({"version": "0"})"), 200);
        devcloudtest::DevCloudFault check = Slow("smbClient", "LatestVersion");
        check.after = 1;
        QVERIFY(m_cloud->InjectFault(check));
        OnMainWindowExposed minimiser([this](QWindow* window) {
            const QString id = QString::number(window->winId());
            auto* main = qobject_cast<MainFrame*>(QWidget::find(window->winId()));
            if (!main || !wm_test::XDoTool({QStringLiteral("windowminimize"), id}) ||
                !QTest::qWaitFor([&] { return main->isMinimized(); }, kWaitMs))
                return;
            m_minimisedAtStart = m_cloud->Control("POST", "/_control/update", R"({"version": "99.0.0"})") == 200 &&
                                 m_cloud->ClearFaults();
        });
        qApp->installEventFilter(&minimiser);
        playback_devcloud::Session::Options options;
        options.cloud = m_cloud.get();
        m_session = std::make_unique<playback_devcloud::Session>(options);
        const std::string failed = m_session->SignIn();
        qApp->removeEventFilter(&minimiser);
        QVERIFY2(failed.empty(), failed.c_str());
        QTRY_VERIFY_WITH_TIMEOUT((m_lobby = playback_devcloud::Session::ChannelId("DEMO00000001", 1)) >= 0, kWaitMs);
        m_shots = QStringLiteral(VESK_MINIMISED_SHOTS);
        QDir(m_shots).removeRecursively();
        QVERIFY(QDir().mkpath(m_shots));
        QWidget* main = m_session->window;
        m_main = XId(main);
        QVERIFY(m_main != 0);
    }

    void cleanupTestCase()
    {
        vtl::FreeSpace::InstallProbe(nullptr);
        m_other.reset();
        if (m_cloud)
            m_cloud->ClearFaults();
        if (m_session && m_session->prompts)
            QCOMPARE(m_session->prompts->Unexpected(), QStringList());
        m_session.reset();
        m_cloud.reset();
    }

    // The main window's update check answered while it is minimised (the person minimised it as
    // it opened): the offer waits for the window and stands over it once restored.
    void anUpdateOfferAnsweredWhileMinimisedWaitsForTheWindow()
    {
        QVERIFY2(m_minimisedAtStart, "the main window minimised as it opened, its update check then answered");
        QTRY_VERIFY_WITH_TIMEOUT(VersionUpdateDlg::HasNewVersion(), kWaitMs);
        QWidget* main = m_session->window;
        QVERIFY(main->isMinimized());
        VersionUpdateDlg* offer = m_session->window->GetVersionUpdateDlg();
        QVERIFY(offer);
        QVERIFY(!offer->isVisible());
        OtherProgramOver(main->geometry());
        NothingOverTheOtherProgram("update");

        Restore();
        QTRY_VERIFY_WITH_TIMEOUT(offer->isVisible() && XId(offer) && xserver::Facts(XId(offer)).viewable, kWaitMs);
        QVERIFY(offer->geometry().intersects(main->geometry()));
        Shot(QStringLiteral("update-restored.png"));
        offer->hide();
        QCOMPARE(m_cloud->Control("POST", "/_control/update", R"({"version": "0"})"), 200);
    }

    // A delete confirmed on a slow cloud, then the window minimised: when the cloud answers and
    // the list is being made anew, no veil lies over the other program; restored, the page shows
    // its veil while the list loads, then the list without the record.
    void aDeleteAnsweredWhileMinimisedVeilsNothing()
    {
        ShowCloudList();
        if (QTest::currentTestFailed())
            return;
        PlayBackView* files = m_session->page->FileView();
        QSet<qint64> kept;
        for (const ZRLogic::CloudRecordInfo_t& record : files->CloudRecords())
            kept.insert(record.iRecordId);
        const qint64 doomed = files->CloudRecords().first().iRecordId;
        kept.remove(doomed);

        PlayBackRecordView* grid = files->CloudView();
        VideoItem* tile = files->CloudTile(QString::number(doomed));
        QVERIFY(tile);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                          grid->mapFromScene(tile->mapToScene(QPointF(40, 30))));
        QVERIFY(files->DeleteButton()->isEnabled());
        QVERIFY(m_cloud->InjectFault(Slow("smbCloud", "DeleteCloudRecords")));
        const int toastsBefore = m_session->prompts->Toasts().size();
        m_session->prompts->ExpectMsgBox(QStringLiteral("delete cloud files"), ModalPrompts::kAccepted);
        QTest::mouseClick(files->DeleteButton(), Qt::LeftButton);
        QCOMPARE(m_session->prompts->Pending(), 0);

        Minimise();
        // The delete is answered now; the list page it asks for next stays on its way (slow).
        QVERIFY(m_cloud->ClearFaults());
        QVERIFY(m_cloud->InjectFault(Slow("smbCloud", "CloudRecordListDecrease")));
        QTRY_VERIFY_WITH_TIMEOUT(files->IsPageRequestPending(true), kWaitMs);
        QVERIFY(files->Loading()->IsLoading());
        QVERIFY2(!files->Loading()->isVisible(), "the playback veil shown while the window is minimised");
        QCOMPARE(m_session->prompts->Toasts().size(), toastsBefore);
        NothingOverTheOtherProgram("delete");

        // Restored: the list still on its way shows its veil over the page.
        Restore();
        QTRY_VERIFY_WITH_TIMEOUT(files->Loading()->isVisible() && xserver::Facts(XId(files->Loading())).viewable,
                                 kWaitMs);
        QCOMPARE(files->Loading()->geometry(), QRect(files->mapToGlobal(QPoint(0, 0)), files->size()));
        Shot(QStringLiteral("delete-restored-loading.png"));
        QVERIFY(m_cloud->ClearFaults());
        QTRY_VERIFY_WITH_TIMEOUT(!files->IsPageRequestPending(true), kWaitMs);
        QVERIFY(!files->Loading()->isVisible());
        QSet<qint64> listed;
        for (const ZRLogic::CloudRecordInfo_t& record : files->CloudRecords())
            listed.insert(record.iRecordId);
        QCOMPARE(listed, kept);
        QVERIFY(!files->CloudTile(QString::number(doomed)));
    }

    // A download that fails after the playback page was left: a desktop notification tells it,
    // as a finished download is told; the tile gives the cause and is no longer selected.
    void aDownloadFailingAfterThePageWasLeftIsTold()
    {
        // The list the step before left (run alone, the list is opened first).
        if (!m_session->page || !m_session->page->isVisible() ||
            m_session->page->FileView()->CloudRecords().size() < 2)
            ShowCloudList();
        if (QTest::currentTestFailed())
            return;
        PlayBackView* files = m_session->page->FileView();
        QVERIFY(files->isVisible());
        QGraphicsItem* item = files->CloudView()->ItemList().at(1);
        const QString key = item->data(PlayBackView::kRoleKey).toString();
        for (QGraphicsItem* other : files->CloudView()->ItemList())
            other->setSelected(false);
        item->setSelected(true);
        // The record folder is renamed by another program while the record is written, once the
        // page was left: the download's second look at its disk waits for that.
        const QString folder = QSystem::Instance()->strCurRecPath;
        const QString renamed = folder + QStringLiteral("-renamed");
        auto left = std::make_shared<std::promise<void>>();
        std::shared_future<void> pageLeft = left->get_future().share();
        auto looks = std::make_shared<std::atomic<int>>(0);
        const std::thread::id gui = std::this_thread::get_id();
        const std::string from = folder.toStdString();
        const std::string to = renamed.toStdString();
        vtl::FreeSpace::InstallProbe([gui, looks, pageLeft, from, to](const std::string&) -> int64_t {
            if (std::this_thread::get_id() != gui && ++*looks == 2) {
                pageLeft.wait();
                std::rename(from.c_str(), to.c_str());
            }
            return int64_t{100} << 30;
        });
        auto* popup = dynamic_cast<main_window_test::PopupDouble*>(theClientApp.m_pMessageNotification);
        QVERIFY(popup);
        const int toldBefore = popup->texts.size();
        m_session->prompts->ExpectMsgBox(QStringLiteral("download selected files"), ModalPrompts::kAccepted);
        files->DownloadButton()->click();
        VideoItem* tile = files->CloudTile(key);
        QVERIFY(tile);
        QCOMPARE(tile->DownloadState(), int(VideoItem::kDownloading));

        // The live view, then the download fails.
        Monitor* monitor = m_session->window->MonitorPage();
        monitor->Button(Monitor::kLive)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!m_session->page->isVisible(), kWaitMs);
        const int toastsBefore = m_session->prompts->Toasts().size();
        left->set_value();
        QTRY_COMPARE_WITH_TIMEOUT(tile->DownloadState(), int(VideoItem::kFailed), 4 * kWaitMs);
        vtl::FreeSpace::InstallProbe(nullptr);
        const bool wasRenamed = QFileInfo::exists(renamed);
        if (wasRenamed)
            QVERIFY(QDir().rename(renamed, folder));
        QVERIFY(wasRenamed);

        QTRY_VERIFY_WITH_TIMEOUT(popup->texts.size() > toldBefore, kWaitMs);
        const QString told = popup->texts.mid(toldBefore).join(QStringLiteral(" | "));
        QVERIFY2(told.contains(QStringLiteral("Failed to download cloud record")), qPrintable(told));
        QCOMPARE(m_session->prompts->Toasts().size(), toastsBefore);
        QVERIFY(!tile->isSelected());
        QVERIFY(!tile->toolTip().isEmpty());

        // Back on the playback page the tile says why; the next Download takes nothing of it.
        monitor->Button(Monitor::kPlayback)->click();
        QTRY_VERIFY_WITH_TIMEOUT(m_session->page->isVisible(), kWaitMs);
        QVERIFY(!files->DownloadButton()->isEnabled());
        QVERIFY(files->CloudView()->viewport()->grab().save(m_shots + QStringLiteral("/download-failed-tile.png")));
    }

    // An alarm's record asked for, the window minimised before the cloud finds it: no player
    // over the other program; restored, the player shows the record playing.
    void anAlarmRecordFoundWhileMinimisedOpensOnRestore()
    {
        Monitor* monitor = m_session->window->MonitorPage();
        monitor->Button(Monitor::kAlarm)->click();
        auto* page = dynamic_cast<AlarmMessage*>(monitor->GetAlarmMessage());
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(page->isVisible(), kWaitMs);
        AlarmMsgView* alarms = page->View();
        alarms->DateEdit()->SetDate(QDate::currentDate().addDays(-1));
        QVERIFY(ClickChannel(page->LeftBar()->Panel()->MainTree()->View(), QStringLiteral("Lobby entrance"), kWaitMs));
        QTRY_VERIFY_WITH_TIMEOUT(alarms->GetCurrentChannel() == m_lobby && !alarms->IsPagePending() &&
                                     alarms->ViewState() == 0 && alarms->MessageCount() == kAlarmsPerDay,
                                 kWaitMs);
        const ZRLogic::AlarmMsgInfo_t alarm = alarms->Messages().first();
        AlarmMsgItem* tile = alarms->Tile(QString::fromStdString(alarm.strAlarmId));
        QVERIFY(tile);
        QVERIFY(m_cloud->InjectFault(Slow("smbCloud", "GetCloudRecordByToken")));
        AlarmGraphicsView* grid = alarms->Grid();
        grid->ensureVisible(tile);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                          grid->mapFromScene(tile->mapToScene(tile->ButtonRect().center())));
        AlarmRecordPlayer* player = alarms->Player();
        QCOMPARE(player->GetAlarmId(), QString::fromStdString(alarm.strAlarmId));
        QVERIFY(player->IsBusy());
        SinglePlayerDlg* dialog = player->Dialog();

        Minimise();
        QVERIFY(m_cloud->ClearFaults());
        QTRY_VERIFY_WITH_TIMEOUT(!player->IsBusy(), kWaitMs);
        QVERIFY2(!dialog->isVisible(), "the player opened while the window is minimised");
        NothingOverTheOtherProgram("alarm-record");

        Restore();
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible() && xserver::Facts(XId(dialog)).viewable, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(dialog->GetVideoState(), 1, kWaitMs);
        Shot(QStringLiteral("alarm-record-restored.png"));
        dialog->OnClose();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), kWaitMs);
    }

    // A new user picture sent, the window minimised before the cloud answers: no toast while
    // minimised; restored, the title bar shows the picture taken, or the refusal is told.
    void aPictureAnsweredWhileMinimisedIsShownOnRestore_data()
    {
        QTest::addColumn<int>("code");
        QTest::newRow("taken") << 0;
        QTest::newRow("refused") << 10001;
    }

    void aPictureAnsweredWhileMinimisedIsShownOnRestore()
    {
        QFETCH(int, code);
        auto* bar = m_session->window->findChild<TitleBarWidget*>();
        QVERIFY(bar);
        const QString path = m_files.filePath(QStringLiteral("me-%1.png").arg(code));
        QImage picture(96, 96, QImage::Format_RGB32);
        picture.fill(QColor(20, 90, 200));
        QVERIFY(picture.save(path));
        const QString before = bar->UserImagePath();
        devcloudtest::DevCloudFault slow = Slow("smbAccount", "ModifyUserInfo");
        slow.code = code;
        QVERIFY(m_cloud->InjectFault(slow));
        const int toastsBefore = m_session->prompts->Toasts().size();
        QSignalSpy answers(bar, &TitleBarWidget::SignalModifyUserIcon);
        bar->OnModifyAvatar(path);

        Minimise();
        QVERIFY(m_cloud->ClearFaults());
        QTRY_VERIFY_WITH_TIMEOUT(answers.count() == 1, kWaitMs);
        QCoreApplication::sendPostedEvents(bar, QEvent::MetaCall);
        QCOMPARE(m_session->prompts->Toasts().size(), toastsBefore);
        NothingOverTheOtherProgram(code == 0 ? "picture-taken" : "picture-refused");

        Restore();
        if (code == 0) {
            QTRY_COMPARE_WITH_TIMEOUT(bar->UserImagePath(), path, kWaitMs);
            QCOMPARE(m_session->prompts->Toasts().size(), toastsBefore);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(
                ToastsWith(m_session->prompts, QStringLiteral("Failed to modify the usericon of user!")), 1, kWaitMs);
            QCOMPARE(bar->UserImagePath(), before);
        }
        Shot(QStringLiteral("picture-%1-restored.png").arg(code == 0 ? "taken" : "refused"));
    }

private:
    // Another program's window where the main window is, then the main window minimised
    // through the window manager.
    void Minimise()
    {
        QWidget* main = m_session->window;
        OtherProgramOver(main->frameGeometry());
        QVERIFY(wm_test::XDoTool({QStringLiteral("windowminimize"), QString::number(m_main)}));
        QTRY_VERIFY_WITH_TIMEOUT(wm_test::StateOf(m_main) == wm_test::WmState::Iconic && main->isMinimized(),
                                 kWaitMs);
    }

    // Another program's window over `area` (less a margin), on the screen.
    void OtherProgramOver(const QRect& area)
    {
        const QRect place = area.intersected(QGuiApplication::primaryScreen()->geometry()).adjusted(20, 20, -20, -20);
        m_other = std::make_unique<OtherProgramWindow>(place, kOtherColour, QStringLiteral("Another program"));
        QVERIFY(m_other->Ok());
        QTRY_VERIFY_WITH_TIMEOUT(xserver::Facts(m_other->Id()).viewable, kWaitMs);
    }

    // Nothing of the program over the other program's window: none of its windows mapped, the
    // other window's colour in its middle, and a click there reaches it.
    void NothingOverTheOtherProgram(const char* step)
    {
        QVERIFY2(ProgramWindowsShown().isEmpty(),
                 qPrintable(QStringLiteral("%1: shown %2")
                                .arg(QLatin1String(step), ProgramWindowsShown().join(QStringLiteral("; ")))));
        const QRect other = xserver::Facts(m_other->Id()).geometry;
        QCOMPARE(ScreenColour(other.center()), kOtherColour);
        Shot(QStringLiteral("%1-minimised.png").arg(QLatin1String(step)));
        const int presses = m_other->Presses();
        QVERIFY(wm_test::XDoTool({QStringLiteral("mousemove"), QString::number(other.center().x()),
                                  QString::number(other.center().y()), QStringLiteral("click"),
                                  QStringLiteral("1")}));
        QTRY_VERIFY2_WITH_TIMEOUT(m_other->Presses() > presses, step, kWaitMs);
    }

    // The main window restored as a person does (activating it); the other program's window
    // closed.
    void Restore()
    {
        QWidget* main = m_session->window;
        QVERIFY(wm_test::XDoTool({QStringLiteral("windowactivate"), QString::number(m_main)}));
        QTRY_VERIFY_WITH_TIMEOUT(wm_test::StateOf(m_main) == wm_test::WmState::Normal && !main->isMinimized() &&
                                     xserver::Facts(m_main).viewable,
                                 kWaitMs);
        m_other.reset();
    }

    void Shot(const QString& name)
    {
        const QImage pixels = xserver::ScreenPixels(QGuiApplication::primaryScreen()->geometry());
        QVERIFY2(!pixels.isNull(), "the screen's pixels");
        QVERIFY(pixels.save(m_shots + QLatin1Char('/') + name));
    }

    // The playback page in its file mode on the cloud tab, with yesterday's records of "Lobby
    // entrance" listed (asked anew).
    void ShowCloudList()
    {
        Monitor* monitor = m_session->window->MonitorPage();
        monitor->Button(Monitor::kPlayback)->click();
        m_session->page = dynamic_cast<Playback*>(monitor->GetPlayback());
        QVERIFY(m_session->page);
        QTRY_VERIFY_WITH_TIMEOUT(m_session->page->isVisible(), kWaitMs);
        QPushButton* mode = m_session->page->Button("btnMode");
        if (!mode->isChecked())
            QTest::mouseClick(mode, Qt::LeftButton);
        PlayBackView* files = m_session->page->FileView();
        QVERIFY(files->isVisible());
        QTest::mouseClick(m_session->page->Button("btnCloud"), Qt::LeftButton);
        files->DateWidget()->SetDate(QDate::currentDate().addDays(-1));
        QVERIFY(ClickChannel(m_session->page->LeftBar()->Panel()->MainTree()->View(),
                             QStringLiteral("Lobby entrance"), kWaitMs, true));
        // The day's dozen, less what a step before deleted.
        QTRY_VERIFY_WITH_TIMEOUT(
            !files->IsPageRequestPending(true) && files->CloudRecords().size() >= kRecordsPerDay - 1, kWaitMs);
    }

    QTemporaryDir m_files;
    std::unique_ptr<devcloudtest::DevCloudFixture> m_cloud;
    std::unique_ptr<playback_devcloud::Session> m_session;
    std::unique_ptr<OtherProgramWindow> m_other;
    uint32_t m_main = 0;
    bool m_minimisedAtStart = false;
    int64_t m_lobby = -1;
    QString m_shots;
};

QTEST_MAIN(MinimisedWindowAnswersTest)
#include "MinimisedWindowAnswersTest.moc"
