// The live view of the whole program over the real logic library against devcloud and its
// media server, offscreen: the demo account signs in, the monitor tile opens the live view with
// the organisation's tree, and channels double-clicked in the tree play: pictures that are not
// grey and change, over one sub-stream session at the server; a custom-key channel asks for its
// key (a wrong one is refused again, the right one plays and is remembered); a device-password
// channel asks for the device's password (a wrong one asks again, the right one plays) and the
// password check of the device answers right and wrong; an offline channel shows its last
// offline time; capture, recording, sound and talk work on the playing window, the server
// counting the talk's bytes; a stream the server drops shows "click refresh" and comes back by
// the automatic re-open, on a clock the test moves; with the test mode on, the player's IVS
// mock flashes window 0's PTZ marks; holding the PTZ pad moves the camera in steps (devcloud's
// journal); closing the window ends its stream at the server; a channel without the capture and
// recording rights offers neither on the bottom bar nor in the window menu; a tour shows the
// organisation's online channels in turn.
//
// The steps run in order on one session: the library object cannot come back after
// UnInstance, so the slots share the cloud, the settings and the window.
#include <QAbstractItemView>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QCursor>
#include <QLabel>
#include <QAction>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "../MainWindow/MainWindowFixture.h"
#include "Common/DeviceListPanel/DeviceListPanel.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeCtrl.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeDefine.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeView.h"
#include "ChannelRows.h"
#include "DemoCounts.h"
#include "LiveChannelsLoaded.h"
#include "DevCloudFixture.h"
#include "ManualClock.h"
#include "VideoWindow/VideoStatusLabel.h"
#include "ProgramSession.h"
#include "PictureChecks.h"
#include "DeviceManager/ChannelInfo.h"
#include "DeviceManager/IDeviceManager.h"
#include "Monitor/Monitor.h"
#include "Monitor/RealMonitor/RealLeftBar.h"
#include "Monitor/RealMonitor/PTZBtns.h"
#include "Monitor/RealMonitor/RealBottomBar.h"
#include "Monitor/RealMonitor/RealMonitor.h"
#include "Monitor/RealMonitor/RealPlayFunction.h"
#include "Monitor/RealMonitor/RtspPasswordVerifyDlg.h"
#include "Monitor/RealMonitor/UnlockVideoDlg.h"
#include "VideoWindow/QPlayWndVideoDraw.h"
#include "VideoWindow/VideoBar.h"
#include "VideoWindow/QPlayWndVideoNo.h"
#include "VideoWindow/QSinglePlayMnger.h"
#include "VideoWindow/QVideoWindow.h"
#include "VideoWindow/QWndManager.h"
#include "VideoWindow/VideoPtzLimit.h"

using namespace login_test;

namespace {

constexpr int kWaitMs = 120000;  // bounds a broken build; a loaded machine takes its time

// A camera of the demo organisation that asks for its device password before it streams.
const char kVaultSerial[] = "DEMO00000009";
const char kVaultChannel[] = "Vault door";

// The demo fixture with the device-password camera added to the demo organisation; the path
// of the written file, empty on failure.
QString WriteFixtureWithVault(const QString& folder)
{
    QFile demo(QString::fromStdString(devcloudtest::DevCloudFixture::DemoFixtureFile()));
    if (!demo.open(QIODevice::ReadOnly))
        return QString();
    QJsonObject root = QJsonDocument::fromJson(demo.readAll()).object();
    QJsonArray devices = root.value(QStringLiteral("devices")).toArray();
    devices.append(QJsonObject{{"corpId", "corp-demo"},
                               {"deviceId", kVaultSerial},
                               {"deviceName", "Vault camera"},
                               {"catalog", "IPC"},
                               {"deviceAbility", "TCM"},
                               {"encryptMode", "default"},
                               {"status", "online"}});
    root.insert(QStringLiteral("devices"), devices);
    QJsonArray channels = root.value(QStringLiteral("channels")).toArray();
    channels.append(QJsonObject{{"id", "c-0909"},
                                {"deviceId", kVaultSerial},
                                {"channelId", 1},
                                {"channelName", kVaultChannel},
                                {"channelAbility", "Real"},
                                {"status", "online"},
                                {"deptId", "d-lobby"},
                                {"rights", "Real"}});
    root.insert(QStringLiteral("channels"), channels);
    QFile out(folder + QStringLiteral("/demo-with-vault.json"));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(QJsonDocument(root).toJson()) <= 0)
        return QString();
    return out.fileName();
}

}  // namespace

class LiveViewDevCloudTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        // No microphone here: the talk sends the generated tone.
        qputenv("VESK_TALK_TONE", "1");
        QVERIFY(m_fixtureDir.isValid());
        const QString fixture = WriteFixtureWithVault(m_fixtureDir.path());
        QVERIFY(!fixture.isEmpty());
        m_fixture = fixture;
        std::vector<std::string> args = devcloudtest::DevCloudFixture::SignInArgs();
        args.insert(args.end(), {"--fixture", fixture.toStdString()});
        m_cloud = std::make_unique<devcloudtest::DevCloudFixture>(args, devcloudtest::DevCloudFixture::Media::kOn);
        QVERIFY2(m_cloud->Started(), m_cloud->StartError().c_str());
        m_sandbox = std::make_unique<SettingsSandbox>();
        QDir().mkpath(m_sandbox->PublicDir());
        m_sandbox->WritePublicFile("Settings.ini", QByteArray("[Domain]\nServerAddress=127.0.0.1\nServerPort=") +
                                                       QByteArray::number(m_cloud->HttpPort()) +
                                                       "\nHttps=0\n[Function]\nTestVersion=1\n");
        SettingsSandbox::ReloadSettings();
        // The test mode is on as the program has it: from its settings, and the player then
        // feeds the first line of this file in the working folder (the program folder, where
        // the settings object moves the program) to the IVS reports of play 0 every 10 s: a
        // pan limit at the left edge.
        QVERIFY(QSystem::Instance()->TestVersion);
        QCOMPARE(QDir::current().absolutePath(), QDir(QSystem::ProgramFolder()).absolutePath());
        QFile mock(QStringLiteral("mock_ivs.txt"));
        QVERIFY(mock.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(mock.write("{\"Ptz\":{\"PtzLimitStatus\":[1,0]}}\n") > 0);
        mock.close();
        ResetClientApp();
        m_program = std::make_unique<ProgramSession>(&m_pages);
    }

    void cleanupTestCase()
    {
        // The pop-up double belongs to this test, never to the application object.
        if (theClientApp.m_pMessageNotification == &m_popup)
            theClientApp.m_pMessageNotification = m_realPopup;
        if (m_program) {
            m_program->Close();
            QCOMPARE(m_program->Prompts().Unexpected(), QStringList());
        }
        m_program.reset();
        QFile::remove(QSystem::ProgramFolder() + QStringLiteral("/mock_ivs.txt"));
        m_sandbox.reset();
        m_cloud.reset();
    }

    // Sign-in, the monitor tile, and the live view's tree with the organisation's channels.
    void signInOpensTheLiveView()
    {
        QVERIFY(m_program->SignInAsDemo(*m_cloud));
        m_window = ProgramSession::Window();
        QVERIFY(m_window);
        m_realPopup = theClientApp.m_pMessageNotification;
        theClientApp.m_pMessageNotification = &m_popup;

        QCOMPARE(ProgramSession::ClickMonitorTile(m_window), QString());
        QTRY_COMPARE_WITH_TIMEOUT(m_window->CurrentPage(), static_cast<QWidget*>(m_window->MonitorPage()), kWaitMs);
        m_page = dynamic_cast<RealMonitor*>(m_window->MonitorPage()->GetRealMonitor());
        QVERIFY(m_page);
        QTRY_COMPARE_WITH_TIMEOUT(m_window->MonitorPage()->RefreshState(), int(Monitor::kStateLoaded), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(FindChannel(*Tree()->model(), QStringLiteral("Lobby entrance")).isValid(), kWaitMs);
        // Each department's channels come in on their own after the departments; the steps
        // below (a tour over the organisation among them) have them all.
        const int online = DemoOnlineTotal(DemoCounts(m_fixture, "corp-demo"));
        QVERIFY(online > 0);
        const QString missing = WaitForLiveChannels(online, kWaitMs);
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
    }

    void doubleClickPlaysLobbyEntrance()
    {
        QVERIFY(m_page);
        m_page->VideoWindow()->SetSelectedWnd(0);
        DoubleClick(QStringLiteral("Lobby entrance"));
        QTRY_COMPARE_WITH_TIMEOUT(State(0), 1, kWaitMs);
        RealPlayWndInfo_t info;
        m_page->Engine()->GetWndInfo(0, &info);
        QCOMPARE(info.iStreamType, 1);
        QCOMPARE(info.iPlayState, -1);
        // One session at the server, of the sub stream.
        const std::vector<devcloudtest::DevCloudLiveSession> sessions = m_cloud->LiveSessions();
        QCOMPARE(int(sessions.size()), 1);
        QCOMPARE(sessions[0].serial, std::string("DEMO00000001"));
        QCOMPARE(sessions[0].channel, 1);
        QCOMPARE(sessions[0].stream, std::string("sub"));

        // The player draws into the cell: pictures that are not grey and that change.
        VerifyMovingVideo(0);
    }

    void anOfflineChannelShowsItsLastOfflineTime()
    {
        QVERIFY(m_page);
        m_page->VideoWindow()->SetSelectedWnd(3);
        DoubleClick(QStringLiteral("Aisle 3"));
        QTRY_COMPARE_WITH_TIMEOUT(State(3), 4, kWaitMs);
        QCOMPARE(Grid()->Cell(3)->GetMask()->Text(), QStringLiteral("Device Offline: 2026/01/01 08:00:00"));
    }

    void aCustomKeyChannelWaitsForItsKey()
    {
        QVERIFY(m_page);
        m_page->VideoWindow()->SetSelectedWnd(1);
        DoubleClick(QStringLiteral("Aisle 1"));
        QTRY_COMPARE_WITH_TIMEOUT(State(1), 13, kWaitMs);

        AnswerKey(QStringLiteral("not the key"));
        m_page->VideoWindow()->Manager()->SignalVideoEvent(1, 13);
        QCOMPARE(m_program->Prompts().Pending(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(State(1), 13, kWaitMs);

        AnswerKey(QString::fromStdString(devcloudtest::DevCloudFixture::DemoDevicePassword()));
        m_page->VideoWindow()->Manager()->SignalVideoEvent(1, 13);
        QCOMPARE(m_program->Prompts().Pending(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(State(1), 1, kWaitMs);

        // Closed and opened again: the remembered key serves without a prompt.
        m_page->VideoWindow()->Manager()->SignalCloseVideo(1);
        QCOMPARE(State(1), 3);
        m_page->VideoWindow()->SetSelectedWnd(1);
        DoubleClick(QStringLiteral("Aisle 1"));
        QTRY_COMPARE_WITH_TIMEOUT(State(1), 1, kWaitMs);
        QCOMPARE(m_program->Prompts().Unexpected(), QStringList());
    }

    void aDevicePasswordChannelAsksForThePassword()
    {
        QVERIFY(m_page);
        const QString right = QString::fromStdString(devcloudtest::DevCloudFixture::DemoDevicePassword());
        m_page->VideoWindow()->SetSelectedWnd(2);
        DoubleClick(QString::fromLatin1(kVaultChannel));
        QTRY_COMPARE_WITH_TIMEOUT(State(2), 14, kWaitMs);

        // A wrong password is refused by the camera: the window asks again.
        AnswerDevicePassword(QStringLiteral("not-the-password"));
        m_page->VideoWindow()->Manager()->SignalVideoEvent(2, 14);
        QCOMPARE(m_program->Prompts().Pending(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(State(2), 14, kWaitMs);

        AnswerDevicePassword(right);
        m_page->VideoWindow()->Manager()->SignalVideoEvent(2, 14);
        QCOMPARE(m_program->Prompts().Pending(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(State(2), 1, kWaitMs);
        QCOMPARE(m_program->Prompts().Unexpected(), QStringList());
    }

    // The prompt that checks the password with the device before it accepts.
    void theDevicePasswordCheckAnswersWrongAndRight()
    {
        QVERIFY(m_page);
        RtspPasswordVerifyDlg* dialog = m_page->PasswordDialog();
        dialog->SetDevice(QString::fromLatin1(kVaultSerial), 1, false);
        dialog->Reset();
        const QString right = QString::fromStdString(devcloudtest::DevCloudFixture::DemoDevicePassword());
        QVERIFY(m_cloud->ClearJournal());
        QString wrongTip;
        m_program->Prompts().ExpectExec(dialog->objectName(), QDialog::Accepted, [&](QDialog*) {
            dialog->PasswordEdit()->setText(QStringLiteral("wrong-password"));
            dialog->OkButton()->click();
            (void)QTest::qWaitFor([dialog] { return !dialog->IsWaiting(); }, kWaitMs);
            wrongTip = dialog->ErrorTip()->text();
            dialog->PasswordEdit()->setText(right);
            dialog->OkButton()->click();
            (void)QTest::qWaitFor([dialog] { return dialog->result() == QDialog::Accepted; }, kWaitMs);
        });
        QCOMPARE(dialog->ExecOnScreen(-1), int(QDialog::Accepted));
        QCOMPARE(wrongTip, QStringLiteral("Please input right device password!"));
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(dialog->GetPassword(), right);
        // The device's check at the cloud: refused once (10423), then passed (the journal may
        // lag the answers a little).
        auto checks = [this] {
            QList<int> codes;
            for (const devcloudtest::DevCloudCall& call : m_cloud->Journal()) {
                if (call.operation == "DeviceOperating")
                    codes << call.code;
            }
            return codes;
        };
        QTRY_COMPARE_WITH_TIMEOUT(checks(), (QList<int>{10423, 10000}), kWaitMs);
    }

    void captureRecordSoundAndTalkOnThePlayingWindow()
    {
        QVERIFY(m_page);
        m_page->VideoWindow()->SetSelectedWnd(0);
        Invoke("OnClick", Q_ARG(int, 0), Q_ARG(int, 0), Q_ARG(int, 0));

        const QString captures = QSystem::Instance()->strCurCapPath;
        const int before = QDir(captures).entryList({QStringLiteral("*.jpg")}, QDir::Files).size();
        Invoke("OnCapture");
        QTRY_COMPARE_WITH_TIMEOUT(QDir(captures).entryList({QStringLiteral("*.jpg")}, QDir::Files).size(), before + 1,
                                  kWaitMs);
        const QString shot = QDir(captures).entryInfoList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Time)
                                 .first()
                                 .absoluteFilePath();
        QFile jpeg(shot);
        QTRY_VERIFY_WITH_TIMEOUT(jpeg.size() > 1000, kWaitMs);
        QVERIFY(jpeg.open(QIODevice::ReadOnly));
        QCOMPARE(jpeg.read(3), QByteArray("\xFF\xD8\xFF", 3));
        QVERIFY(!QImage(shot).isNull());

        const QString records = QSystem::Instance()->strCurRecPath;
        Invoke("OnRecord", Q_ARG(bool, true), Q_ARG(int, -1));
        QVERIFY(Grid()->Bar(0)->IsRecording());
        // Recorded until the file holds some pictures.
        auto newestMovie = [records] {
            const QFileInfoList mp4 = QDir(records).entryInfoList({QStringLiteral("*.mp4")}, QDir::Files, QDir::Time);
            return mp4.isEmpty() ? QString() : mp4.first().absoluteFilePath();
        };
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(newestMovie()).size() > 10000, kWaitMs);
        Invoke("OnRecord", Q_ARG(bool, false), Q_ARG(int, -1));
        QVERIFY(!Grid()->Bar(0)->IsRecording());
        QFile movie(newestMovie());
        QTRY_VERIFY_WITH_TIMEOUT(movie.size() > 10000, kWaitMs);
        QVERIFY(movie.open(QIODevice::ReadOnly));
        const QByteArray bytes = movie.readAll();
        QCOMPARE(bytes.mid(4, 4), QByteArray("ftyp"));
        QVERIFY(bytes.contains("vide"));  // a video track's handler

        RealPlayWndInfo_t info;
        m_page->Engine()->GetWndInfo(0, &info);
        const bool audio = info.bAudioOpen;
        Invoke("OnSound", Q_ARG(bool, true));
        m_page->Engine()->GetWndInfo(0, &info);
        QCOMPARE(info.bAudioOpen, !audio);

        long long talkBefore = -1;
        m_cloud->LiveSessions(&talkBefore);
        QVERIFY(talkBefore >= 0);
        Invoke("OnTalk", Q_ARG(bool, true), Q_ARG(int, -1));
        QTRY_VERIFY_WITH_TIMEOUT(m_popup.texts.contains(QStringLiteral("Success to open talk")), kWaitMs);
        QVERIFY(Grid()->Bar(0)->IsTalking());
        // The talk sends sound: the server counts more bytes, and more again.
        long long talked = -1;
        // Each count is read once: the one a wait saw is the one kept.
        QVERIFY(QTest::qWaitFor([&] { return (m_cloud->LiveSessions(&talked), talked > talkBefore); }, kWaitMs));
        const long long firstCount = talked;
        QVERIFY(QTest::qWaitFor([&] { return (m_cloud->LiveSessions(&talked), talked > firstCount); }, kWaitMs));
        Invoke("OnTalk", Q_ARG(bool, false), Q_ARG(int, -1));
        QVERIFY(!Grid()->Bar(0)->IsTalking());
    }

    // Another user planted a link at the account's folder below the capture and record folder
    // the person chose (a shared folder; the name is the account's hash, which can be worked out
    // beforehand), leading to a folder of theirs. The start of the session does not take it, and
    // the person's snapshot and recording, clicked on the bottom bar, write nothing through it:
    // the folder it leads to stays as it was, nothing is said saved, and the person is told it
    // was NOT saved and why, naming the folder.
    void aLinkPlantedAtTheAccountsCaptureFolderIsRefused()
    {
        if (::geteuid() != 0)
            QSKIP("another user's link can be made only by root");
        QVERIFY(m_page);
        constexpr uid_t kOther = 65534;
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QString shared = scratch.path() + QStringLiteral("/Shared");
        const QString victim = scratch.path() + QStringLiteral("/victim");
        QVERIFY(QDir().mkpath(shared));
        QVERIFY(QDir().mkpath(victim));
        QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
        QFile theirs(victim + QStringLiteral("/theirs.txt"));
        QVERIFY(theirs.open(QIODevice::WriteOnly));
        QVERIFY(theirs.write("their bytes\n") > 0);
        theirs.close();
        QCOMPARE(::chown(QFile::encodeName(victim).constData(), kOther, kOther), 0);
        QCOMPARE(::chmod(QFile::encodeName(victim).constData(), 0777), 0);
        const QString planted = shared + QLatin1Char('/') + theClientApp.m_strAccountHash;
        QCOMPARE(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(planted).constData()), 0);
        QCOMPARE(::lchown(QFile::encodeName(planted).constData(), kOther, kOther), 0);
        const QDir::Filters every = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        const QStringList victimBefore = QDir(victim).entryList(every);

        // The folders as the settings name them, taken at the start of the session.
        QSystem* sys = QSystem::Instance();
        const QString captureBefore = sys->CapturePath;
        const QString recordBefore = sys->RecordPath;
        sys->CapturePath = shared;
        sys->RecordPath = shared;
        sys->SetUserDirectory();
        QCOMPARE(sys->strCurCapPath, planted);
        QCOMPARE(sys->strCurRecPath, planted);

        m_page->VideoWindow()->SetSelectedWnd(0);
        Invoke("OnClick", Q_ARG(int, 0), Q_ARG(int, 0), Q_ARG(int, 0));
        QCOMPARE(State(0), 1);
        m_popup.texts.clear();
        auto* capture = m_page->findChild<QPushButton*>(QStringLiteral("btnCapture"));
        auto* record = m_page->findChild<QPushButton*>(QStringLiteral("btnRecord"));
        QVERIFY(capture && capture->isVisible() && capture->isEnabled());
        QVERIFY(record && record->isVisible() && record->isEnabled());
        capture->click();
        record->click();
        QTRY_COMPARE_WITH_TIMEOUT(m_popup.texts.size(), 2, kWaitMs);
        const QString snapshotText = m_popup.texts.value(0);
        const QString recordingText = m_popup.texts.value(1);
        QVERIFY2(snapshotText.startsWith(QStringLiteral("The snapshot was NOT saved: its folder is not yours alone")),
                 qPrintable(snapshotText));
        QVERIFY2(snapshotText.contains(planted + QStringLiteral(" is a link made by another user")),
                 qPrintable(snapshotText));
        QVERIFY2(recordingText.startsWith(QStringLiteral("The recording was NOT started")), qPrintable(recordingText));
        QVERIFY(!m_popup.texts.contains(QStringLiteral("Capture success.")));
        QVERIFY(!Grid()->Bar(0)->IsRecording());
        RealPlayWndInfo_t info;
        m_page->Engine()->GetWndInfo(0, &info);
        QVERIFY(!info.bRecording);
        // The planted link and where it leads, as they were.
        QCOMPARE(QDir(victim).entryList(every), victimBefore);
        QCOMPARE(QFileInfo(planted).isSymLink(), true);

        sys->CapturePath = captureBefore;
        sys->RecordPath = recordBefore;
        sys->SetUserDirectory();
        QVERIFY(sys->strCurCapPath != planted);
    }

    // Without a sound server nothing the user says could reach the device: the talk says it
    // failed, and the cell does not say "Talking".
    void talkWithoutASoundServerSaysItFailed()
    {
        QVERIFY(m_page);
        m_page->VideoWindow()->SetSelectedWnd(0);
        const QByteArray tone = qgetenv("VESK_TALK_TONE");
        qunsetenv("VESK_TALK_TONE");
        qputenv("PULSE_SERVER", "unix:/nonexistent/vesk-no-sound-server");
        m_popup.texts.clear();
        Invoke("OnTalk", Q_ARG(bool, true), Q_ARG(int, -1));
        QTRY_VERIFY_WITH_TIMEOUT(m_popup.texts.contains(QStringLiteral("Failed to open talk")), kWaitMs);
        qunsetenv("PULSE_SERVER");
        qputenv("VESK_TALK_TONE", tone);
        QVERIFY(!m_popup.texts.contains(QStringLiteral("Success to open talk")));
        QVERIFY(!Grid()->Bar(0)->IsTalking());
        QVERIFY(!Grid()->StatusLabel(0)->IsTalking());
        QVERIFY(!Grid()->StatusLabel(0)->isVisible());
        RealPlayWndInfo_t info;
        m_page->Engine()->GetWndInfo(0, &info);
        QVERIFY(!info.bTalking);
        QVERIFY(!theClientApp.m_bRealTalking);
        if (!qEnvironmentVariableIsEmpty("VESK_SHOT_DIR"))
            m_page->window()->grab().save(qEnvironmentVariable("VESK_SHOT_DIR") + QStringLiteral("/talk-failed.png"));
    }

    void aDroppedStreamComesBackByTheAutomaticReopen()
    {
        QVERIFY(m_page);
        QCOMPARE(State(0), 1);
        ManualClock clock(QDateTime::currentMSecsSinceEpoch());
        // The server ends the stream and refuses the next open: the first re-open, past 1 s,
        // fails; the next one waits for 5 s after that failure and plays.
        QCOMPARE(m_cloud->DropLive("DEMO00000001", 1, 1), 1);
        QTRY_COMPARE_WITH_TIMEOUT(State(0), 12, kWaitMs);
        QVERIFY(m_page->IsRetryTimerActive());
        QCOMPARE(RetriesLeft(0), 5);

        clock.Advance(1000);
        Invoke("OnRealRetryTimeOut");
        QCOMPARE(RetriesLeft(0), 5);  // not yet
        clock.Advance(1000);
        Invoke("OnRealRetryTimeOut");
        QCOMPARE(RetriesLeft(0), 4);  // re-opened, and refused
        QTRY_COMPARE_WITH_TIMEOUT(State(0), 12, kWaitMs);

        clock.Advance(5000);
        Invoke("OnRealRetryTimeOut");
        QCOMPARE(RetriesLeft(0), 4);
        QCOMPARE(State(0), 12);
        clock.Advance(1000);
        Invoke("OnRealRetryTimeOut");
        QTRY_COMPARE_WITH_TIMEOUT(State(0), 1, kWaitMs);
        VerifyMovingVideo(0);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(RetriesLeft(0), 0);  // the first picture ends the re-opens
    }

    void testModeIvsFlashesThePtzMarks()
    {
        QVERIFY(m_page);
        QCOMPARE(State(0), 1);
        VideoPtzLimit* limit = Grid()->PtzLimit(0);
        QTRY_VERIFY_WITH_TIMEOUT(limit->Horizontal() == 1 && limit->Vertical() == 0 && limit->IsFlashing(), kWaitMs);
    }

    // Holding the pad's up-right sector for five repeat periods moves the camera in steps: one
    // MOVE_PTZ "6" at the press and one at each repeat, then one "10" at the release.
    void holdingThePadMovesTheCamera()
    {
        QVERIFY(m_page);
        m_page->VideoWindow()->SetSelectedWnd(0);
        QTRY_COMPARE_WITH_TIMEOUT(State(0), 1, kWaitMs);
        QVERIFY(m_cloud->ClearJournal());
        Invoke("OnPTZ", Q_ARG(bool, true));
        PTZBtns* pad = m_page->PtzPad();
        QVERIFY(pad->isVisible());
        const QPoint upRight = pad->Center() + QPoint(32, -32);
        QTest::mousePress(pad, Qt::LeftButton, Qt::NoModifier, upRight);
        for (int i = 0; i < 5; ++i)
            pad->OnTimeOut();
        QTest::mouseRelease(pad, Qt::LeftButton, Qt::NoModifier, upRight);
        const QStringList expected = {"6", "6", "6", "6", "6", "6", "10"};
        QStringList codes;
        QTRY_COMPARE_WITH_TIMEOUT((codes = PtzCodes()).size(), expected.size(), kWaitMs);
        QCOMPARE(codes, expected);
        Invoke("OnPTZ", Q_ARG(bool, false));
    }

    void closingEndsTheWindow()
    {
        QVERIFY(m_page);
        auto lobbySessions = [this] {
            int n = 0;
            for (const devcloudtest::DevCloudLiveSession& s : m_cloud->LiveSessions())
                n += s.serial == "DEMO00000001" ? 1 : 0;
            return n;
        };
        QCOMPARE(lobbySessions(), 1);
        m_page->VideoWindow()->Manager()->SignalCloseVideo(0);
        QCOMPARE(State(0), 3);
        RealPlayWndInfo_t info;
        m_page->Engine()->GetWndInfo(0, &info);
        QCOMPARE(info.iPlayState, -4);
        QTRY_COMPARE_WITH_TIMEOUT(lobbySessions(), 0, kWaitMs);
    }

    // "Back door" grants the live and replay rights only: once it plays (with the key its
    // recorder was given above), neither the bottom bar nor the window menu offers capture or
    // recording on it, while the menu's entries for a playing window are enabled.
    void aChannelWithoutTheCaptureRightOffersNoCapture()
    {
        QVERIFY(m_page);
        const QModelIndex row = FindChannel(*Tree()->model(), QStringLiteral("Back door"));
        QVERIFY(row.isValid());
        const int channelId = static_cast<int>(row.data(RoleId).toLongLong() & 0xffffffff);
        DoubleClick(QStringLiteral("Back door"));
        const auto playingWindow = [this, channelId] {
            for (int window = 0; window < m_page->VideoWindow()->GetWndNum(); ++window) {
                RealPlayWndInfo_t info;
                m_page->Engine()->GetWndInfo(window, &info);
                if (info.iChannelId == channelId && info.iPlayState == -1)
                    return window;
            }
            return -1;
        };
        QTRY_VERIFY_WITH_TIMEOUT(playingWindow() >= 0, kWaitMs);
        const int window = playingWindow();
        m_page->VideoWindow()->SetSelectedWnd(window);
        Invoke("OnClick", Q_ARG(int, window), Q_ARG(int, 0), Q_ARG(int, 0));

        QCOMPARE(m_page->BottomBar()->WndInfo().iChannelId, channelId);
        for (const char* button : {"btnCapture", "btnRecord"})
            QVERIFY2(m_page->BottomBar()->findChild<QPushButton*>(QLatin1String(button))->isHidden(), button);
        std::unique_ptr<QMenu> menu(RealMonitor::BuildMenu(m_page->MenuEntries(window)));
        QStringList enabled;
        QStringList disabled;
        for (const QAction* action : menu->actions())
            (action->isEnabled() ? enabled : disabled) << action->text();
        for (const char* text : {"Capture", "Start Record"})
            QVERIFY2(disabled.contains(QLatin1String(text)), qPrintable(disabled.join(", ")));
        for (const char* text : {"Close Video", "Stream Type"})
            QVERIFY2(enabled.contains(QLatin1String(text)), qPrintable(enabled.join(", ")));
        QCOMPARE(m_program->Prompts().Unexpected(), QStringList());
    }

    // A tour at split 1 over the organisation: its online channels in turn, then the first
    // again; a reset stops it.
    void aTourShowsTheOnlineChannelsInTurn()
    {
        QVERIFY(m_page);
        Invoke("OnBeginTour", Q_ARG(int, 1), Q_ARG(int, 20));
        QVERIFY(m_page->IsTouring());
        const int count = m_page->TourChannels().size();
        QVERIFY(count >= 4);
        QStringList names;
        QList<int> states;
        for (int step = 0; step <= count; ++step) {
            if (step > 0)
                Invoke("OnTourTimeOut");
            RealPlayWndInfo_t info;
            m_page->Engine()->GetWndInfo(0, &info);
            ZRLogic::ChannelInfo_t channel;
            QCOMPARE(theClientApp.m_pDeviceManager->GetChannelInfo(static_cast<int64_t>(info.iChannelId), &channel), 0);
            names << QString::fromStdString(channel.strChannelName);
            QTRY_VERIFY_WITH_TIMEOUT(State(0) == 1 || State(0) == 13 || State(0) == 14, kWaitMs);
            states << State(0);
        }
        QCOMPARE(names.first(), names.last());
        for (const char* name : {"Aisle 1", "Aisle 2", "Back door", "Lobby entrance"})
            QVERIFY2(names.mid(0, count).contains(QString::fromLatin1(name)), name);
        // The others play with the key or password given above, or wait for one.
        for (int i = 0; i <= count; ++i)
            QVERIFY(names[i] != "Lobby entrance" || states[i] == 1);
        m_page->ResetPage();
        QVERIFY(!m_page->IsTouring() && !m_page->IsTopMode());
    }

private:
    // The codes of the MOVE_PTZ requests devcloud received for window 0's camera, in order.
    QStringList PtzCodes()
    {
        QStringList codes;
        for (const devcloudtest::DevCloudCall& call : m_cloud->Journal()) {
            if (call.operation != "DeviceOperating" || call.body["operation"].asString() != "MOVE_PTZ")
                continue;
            if (call.body["deviceId"].asString() != "DEMO00000001" || call.body["channelId"].asString() != "1")
                continue;
            const QJsonObject params =
                QJsonDocument::fromJson(QByteArray::fromStdString(call.body["params"].asString())).object();
            if (params.value("duration").toInt() == 200)
                codes << params.value("operation").toString();
        }
        return codes;
    }
    QWndManager* Grid() const { return m_page->VideoWindow()->Manager(); }
    int State(int window) const { return m_page->VideoWindow()->GetVideoState(window); }
    // The cell draws camera pictures: coloured, and changing.
    void VerifyMovingVideo(int window)
    {
        QWidget* surface = Grid()->Cell(window)->GetDrawWnd();
        QImage first;
        QTRY_VERIFY_WITH_TIMEOUT(ColouredShare(first = surface->grab().toImage()) > 0.2, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(surface->grab().toImage() != first, kWaitMs);
    }
    int RetriesLeft(int window) const
    {
        RealPlayWndInfo_t info;
        m_page->Engine()->GetWndInfo(window, &info);
        return info.iRealRetryTimes;
    }
    QAbstractItemView* Tree() const { return m_page->LeftBar()->Panel()->MainTree()->View(); }
    void DoubleClick(const QString& name)
    {
        QAbstractItemView* tree = Tree();
        const QModelIndex row = FindChannel(*tree->model(), name);
        QVERIFY2(row.isValid(), qPrintable(name));
        tree->scrollTo(row);
        const QPoint at = tree->visualRect(row).center();
        // The tree finds the double-clicked row under the pointer, as a person's click has it.
        QCursor::setPos(tree->viewport()->mapToGlobal(at));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
    void AnswerKey(const QString& text)
    {
        m_program->Prompts().ExpectExec(m_page->UnlockDialog()->objectName(), 0, [text](QDialog* dialog) {
            auto* unlock = static_cast<UnlockVideoDlg*>(dialog);
            unlock->PasswordEdit()->setText(text);
            unlock->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        });
    }
    void AnswerDevicePassword(const QString& text)
    {
        m_program->Prompts().ExpectExec(m_page->PasswordDialog()->objectName(), QDialog::Accepted, [text](QDialog* dialog) {
            auto* prompt = static_cast<RtspPasswordVerifyDlg*>(dialog);
            prompt->PasswordEdit()->setText(text);
            prompt->OkButton()->click();
        });
    }
    template <typename... Args>
    void Invoke(const char* slot, Args... args)
    {
        QVERIFY(QMetaObject::invokeMethod(m_page, slot, Qt::DirectConnection, args...));
    }

    QTemporaryDir m_fixtureDir;
    QString m_fixture;  // devcloud's organisation: the demo's, with the vault camera
    std::unique_ptr<devcloudtest::DevCloudFixture> m_cloud;
    std::unique_ptr<SettingsSandbox> m_sandbox;
    main_window_test::ProgramPages m_pages;
    std::unique_ptr<ProgramSession> m_program;
    main_window_test::PopupDouble m_popup;
    INotificationPopup* m_realPopup = nullptr;
    MainFrame* m_window = nullptr;
    RealMonitor* m_page = nullptr;
};

QTEST_MAIN(LiveViewDevCloudTest)
#include "LiveViewDevCloudTest.moc"
