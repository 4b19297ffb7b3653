// The alarm record player over the fake logic: the search (by token, by window, the device's
// list, none, 17, another code, an offline device, requests that could not be posted) with its
// toasts and SignalNoRecord, the choice and trimming of the record played, one search at a time
// with its time-out on the application clock, answers not asked for, and keys (typed text for a
// cloud record, the stream key made from it for a device record) remembered only once the
// stream begins.
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "AlarmWorld.h"
#include "Common/SinglePlayerDlg.h"
#include "Common/SinglePlayerWindow.h"
#include "Common/SingleVideoWidget.h"
#include "Monitor/AlarmMessage/AlarmRecordPlayer.h"
#include "Monitor/AlarmMessage/AlarmRecordRules.h"
#include "Monitor/Playback/PlayBackFunction.h"
#include "Monitor/RealMonitor/RtspPasswordVerifyDlg.h"
#include "Monitor/RealMonitor/UnlockVideoDlg.h"

using namespace alarm_test;

namespace {
int64_t At(const char* text)
{
    return AlarmRecordRules::ParseTime(QString::fromLatin1(text));
}

ZRLogic::CloudRecordInfo_t Cloud(int64_t id, const std::string& begin, const std::string& end)
{
    ZRLogic::CloudRecordInfo_t r;
    r.iRecordId = id;
    r.strRecordId = std::to_string(id);
    r.strRecordType = "alarm";
    r.strBeginTime = begin;
    r.strEndTime = end;
    r.strRecordPath = "/records/" + std::to_string(id);
    return r;
}
}  // namespace

class AlarmRecordPlayerTest : public QObject {
    Q_OBJECT

    struct Fixture {
        World world;
        QWidget host;
        std::unique_ptr<AlarmRecordPlayer> player;
        std::unique_ptr<QSignalSpy> noRecord;
        Fixture()
        {
            host.resize(800, 600);
            // The alarm page the player works for is shown (its answers toast only on a shown page).
            host.show();
            player = std::make_unique<AlarmRecordPlayer>(&host);
            noRecord = std::make_unique<QSignalSpy>(player.get(), &AlarmRecordPlayer::SignalNoRecord);
        }
        ~Fixture()
        {
            noRecord.reset();
            player.reset();
        }
        FakeManagerCore& Record() { return world.logic.Record().Core(); }
        FakeManagerCore& Device() { return world.logic.Device().Core(); }
        FakeManagerCore& Video() { return world.logic.Video().Core(); }
        QStringList Toasts()
        {
            QStringList out;
            for (const ToastParam_t& t : world.prompts.Toasts())
                out << t.text;
            return out;
        }
        void Play(int64_t channel, const char* alarm, int position = 2)
        {
            player->SetAlarmInfo(channel, QStringLiteral("a1"), position);
            player->PlayAlarmRecord(QStringLiteral("tok"), At(alarm), -1);
        }
        void Began()
        {
            QMetaObject::invokeMethod(player->Engine(), "SignalPlayBegan", Qt::DirectConnection,
                                      Q_ARG(int, AlarmRecordPlayer::kPlayId));
        }
        // A player status as the engine reports it.
        void Result(int status)
        {
            QMetaObject::invokeMethod(player->Engine(), "SignalPlayResult", Qt::DirectConnection,
                                      Q_ARG(int, AlarmRecordPlayer::kPlayId), Q_ARG(int, status));
        }
        // No cloud record for the alarm: the device's own list, with one record around it.
        void OnlyTheDeviceRecords()
        {
            world.AnswerToken(World::LastSeq(world.logic.Record(), "GetCloudRecordByToken"), 1);
            world.AnswerWindow(World::LastSeq(world.logic.Record(), "QueryCloudRecord"), 1);
            world.AnswerDevice(
                World::LastSeq(world.logic.Device(), "DeviceOperating"), 0,
                R"({"records":[{"recordId":"r1","beginTime":"20260115T120000","endTime":"20260115T121000"}]})");
        }
        SinglePlayerWindow* VideoArea() const { return player->Dialog()->VideoWidget()->PlayWindow(); }
        // A person's click on the picture over the video.
        void ClickPicture()
        {
            SinglePlayerWindow* video = VideoArea();
            video->repaint();  // where the picture stands is known once painted
            QTest::mouseClick(video, Qt::LeftButton, Qt::NoModifier, video->PictureRect().center());
        }
    };

private slots:
    void initTestCase() { QDir::setCurrent(QCoreApplication::applicationDirPath()); }

    void searchTable_data()
    {
        QTest::addColumn<QString>("path");  // how far the search gets and how the last step answers
        QTest::addColumn<QString>("played");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("signal");
        QTest::newRow("by token") << "token" << "cloud 7" << "" << false;
        QTest::newRow("by window") << "window" << "cloud 9" << "" << false;
        QTest::newRow("device list") << "device" << "device r2" << "" << false;
        QTest::newRow("none") << "device-none" << "" << "No cloud record and local record" << true;
        QTest::newRow("17") << "device-17" << "" << "No cloud record and local record" << true;
        QTest::newRow("other code") << "device-5" << "" << "Service unavailable" << true;
        QTest::newRow("nothing posted") << "unposted" << "" << "Service unavailable" << true;
        QTest::newRow("offline device") << "offline" << "" << "No cloud record and local record" << false;
    }
    void searchTable()
    {
        QFETCH(QString, path);
        QFETCH(QString, played);
        QFETCH(QString, toast);
        QFETCH(bool, signal);
        Fixture f;
        if (path == "unposted") {
            f.Record().SetAnswer("GetCloudRecordByToken", -1);
            f.Record().SetAnswer("QueryCloudRecord", -1);
            f.Device().SetAnswer("DeviceOperating", -1);
        }
        f.Play(path == "offline" ? kOffline : kFront, "20260115T120500");
        QCOMPARE(f.Record().Calls("GetCloudRecordByToken").front().args,
                 std::string(path == "offline" ? "SN-O|1|tok" : "SN-A|1|tok"));
        if (path == "token") {
            QVERIFY(f.player->IsBusy());
            f.world.AnswerToken(World::LastSeq(f.world.logic.Record(), "GetCloudRecordByToken"), 0,
                                Cloud(7, "20260115T120000", "20260115T121000"));
        } else if (path != "unposted") {
            f.world.AnswerToken(World::LastSeq(f.world.logic.Record(), "GetCloudRecordByToken"), 1);
            QCOMPARE(f.Record().Calls("QueryCloudRecord").front().args,
                     fake::Args(f.player->ChannelUid(), "", "20260115T120430", "20260115T120600", "-1", 50));
            if (path == "window") {
                f.world.AnswerWindow(World::LastSeq(f.world.logic.Record(), "QueryCloudRecord"), 0,
                                     {Cloud(8, "20260115T115000", "20260115T120000"),
                                      Cloud(9, "20260115T120400", "20260115T120600")});
            } else if (path == "offline") {
                f.world.AnswerWindow(World::LastSeq(f.world.logic.Record(), "QueryCloudRecord"), 0, {});
            } else {
                f.world.AnswerWindow(World::LastSeq(f.world.logic.Record(), "QueryCloudRecord"), 4);
                const FakeCall op = f.Device().Calls("DeviceOperating").back();
                QVERIFY(op.args.find("LOCAL_RECORD_LIST|SN-A|1|") == 0);
                QVERIFY(op.args.find(R"("beginTime":"20260115T120430")") != std::string::npos);
                QVERIFY(op.args.find(R"("queryRange":"1-10")") != std::string::npos);
                // Another requester's answer is not ours.
                f.world.AnswerDevice(op.seq + 100, 0, R"({"records":[]})");
                QVERIFY(f.player->IsBusy());
                if (path == "device")
                    f.world.AnswerDevice(op.seq, 0,
                                         R"({"records":[{"recordId":"r1","beginTime":"20260115T110000","endTime":"20260115T111000"},)"
                                         R"({"recordId":"r2","beginTime":"20260115T120000","endTime":"20260115T121000"}]})");
                else if (path == "device-none")
                    f.world.AnswerDevice(op.seq, 0, R"({"records":[]})");
                else if (path == "device-17")
                    f.world.AnswerDevice(op.seq, 17, "");
                else
                    f.world.AnswerDevice(op.seq, 5, "");
            }
        }
        QVERIFY(!f.player->IsBusy());
        QCOMPARE(f.player->PendingCount(), 0);
        QCOMPARE(f.Toasts().isEmpty() ? QString() : f.Toasts().last(), toast);
        QCOMPARE(f.noRecord->count(), signal ? 1 : 0);
        if (signal)
            QCOMPARE(f.noRecord->at(0).at(0).value<int64_t>(), f.player->ChannelUid());
        const auto cloudStarts = f.Video().Calls("StartCloudPlayBack");
        const auto deviceStarts = f.Video().Calls("PlayDevRecord");
        if (played.startsWith("cloud")) {
            QCOMPARE(cloudStarts.size(), size_t(1));
            QCOMPARE(deviceStarts.size(), size_t(0));
            QCOMPARE(QString::number(f.player->CloudRecord().iRecordId), played.mid(6));
            QVERIFY(f.player->IsCloud());
            QVERIFY(f.player->Dialog()->isVisible());
            QCOMPARE(f.player->Dialog()->GetVideoState(), 2);
            QVERIFY(cloudStarts[0].args.find("350|SN-A|") == 0);
            // The record's span is the engine's base for offsets and reported times.
            int64_t begin = 0;
            int64_t end = 0;
            QCOMPARE(f.player->Engine()->GetRecordSpan(350, &begin, &end), 0);
            QCOMPARE(begin, At(f.player->CloudRecord().strBeginTime.c_str()));
        } else if (played.startsWith("device")) {
            QCOMPARE(deviceStarts.size(), size_t(1));
            QCOMPARE(cloudStarts.size(), size_t(0));
            QCOMPARE(QString::fromStdString(f.player->DeviceRecord().strRecordId), played.mid(7));
            // Trimmed to 12:04:50 - 12:06:00 around the alarm at 12:05:00.
            QCOMPARE(f.player->DeviceRecord().strBeginTime, std::string("20260115T120450"));
            QCOMPARE(f.player->DeviceRecord().strEndTime, std::string("20260115T120600"));
            QVERIFY(deviceStarts[0].args.find(
                        fake::Args(350, "SN-A", 1, "r2", int(At("20260115T120450")), int(At("20260115T120600")))) == 0);
        } else {
            QVERIFY(cloudStarts.empty());
            QVERIFY(deviceStarts.empty());
        }
    }

    void oneSearchAtATime()
    {
        Fixture f;
        f.Play(kFront, "20260115T120500");
        QCOMPARE(f.Record().CallCount("GetCloudRecordByToken"), 1);
        f.world.clock.Advance(AlarmRecordPlayer::kBusyTimeoutMs - 1000);
        f.Play(kFront, "20260115T120500");
        QCOMPARE(f.Record().CallCount("GetCloudRecordByToken"), 1);
        // The answer never came: after the time-out a new play starts a new search, and the
        // late answer of the first is dropped.
        const int firstSeq = World::LastSeq(f.world.logic.Record(), "GetCloudRecordByToken");
        f.world.clock.Advance(2000);
        f.Play(kFront, "20260115T120500");
        QCOMPARE(f.Record().CallCount("GetCloudRecordByToken"), 2);
        f.world.AnswerToken(firstSeq, 0, Cloud(7, "20260115T120000", "20260115T121000"));
        QCOMPARE(f.Video().CallCount("StartCloudPlayBack"), 0);
        QVERIFY(f.player->IsBusy());
        // An unknown channel clears the flag without showing anything.
        f.world.AnswerToken(World::LastSeq(f.world.logic.Record(), "GetCloudRecordByToken"), 0,
                            Cloud(7, "20260115T120000", "20260115T121000"));
        QVERIFY(!f.player->IsBusy());
        f.Play(kUnknown, "20260115T120500");
        QVERIFY(!f.player->IsBusy());
        QCOMPARE(f.Record().CallCount("GetCloudRecordByToken"), 2);
    }

    void positionsEnableArrows()
    {
        Fixture f;
        f.Play(kFront, "20260115T120500", 0);
        f.world.AnswerToken(World::LastSeq(f.world.logic.Record(), "GetCloudRecordByToken"), 0,
                            Cloud(7, "20260115T120000", "20260115T121000"));
        QVERIFY(!f.player->Dialog()->PrevButton()->isEnabled());
        QVERIFY(!f.player->Dialog()->NextButton()->isEnabled());
        QSignalSpy prev(f.player.get(), &AlarmRecordPlayer::SignalPlayPrev);
        emit f.player->Dialog()->SignalPrev();
        QCOMPARE(prev.count(), 1);
        // The same alarm's device record: both arrows enabled.
        f.Play(kFront, "20260115T120500", 0);
        f.world.AnswerToken(World::LastSeq(f.world.logic.Record(), "GetCloudRecordByToken"), 1);
        f.world.AnswerWindow(World::LastSeq(f.world.logic.Record(), "QueryCloudRecord"), 1);
        f.world.AnswerDevice(World::LastSeq(f.world.logic.Device(), "DeviceOperating"), 0,
                             R"({"records":[{"recordId":"d","beginTime":"20260115T120000","endTime":"20260115T121000"}]})");
        QVERIFY(!f.player->IsCloud());
        QVERIFY(f.player->Dialog()->PrevButton()->isEnabled());
        QVERIFY(f.player->Dialog()->NextButton()->isEnabled());
        // Leaving the page closes the dialog.
        f.player->SetActive(true);
        f.player->SetActive(false);
        QVERIFY(!f.player->Dialog()->isVisible());
    }

    // The page left while the search runs: whichever answer comes next (or is already on its way
    // to the GUI thread) opens no player, starts no play and says nothing; the next alarm
    // clicked once the page is back is searched at once.
    void leavingThePageDropsTheSearch_data()
    {
        QTest::addColumn<QString>("step");  // the answer the search waits for when the page is left
        QTest::addColumn<bool>("onItsWay");  // that answer already reached the player's queue
        QTest::newRow("token") << "token" << false;
        QTest::newRow("token on its way") << "token" << true;
        QTest::newRow("window") << "window" << false;
        QTest::newRow("window on its way") << "window" << true;
        QTest::newRow("device list") << "device" << false;
        QTest::newRow("device list on its way") << "device" << true;
    }
    void leavingThePageDropsTheSearch()
    {
        QFETCH(QString, step);
        QFETCH(bool, onItsWay);
        Fixture f;
        f.player->SetActive(true);
        f.Play(kFront, "20260115T120500");
        if (step != QLatin1String("token"))
            f.world.AnswerToken(World::LastSeq(f.world.logic.Record(), "GetCloudRecordByToken"), 1);
        if (step == QLatin1String("device"))
            f.world.AnswerWindow(World::LastSeq(f.world.logic.Record(), "QueryCloudRecord"), 1);
        QVERIFY(f.player->IsBusy());

        std::unique_ptr<ZRLogic::ZRLogicEvent> answer;
        FakeManagerCore* from = &f.Record();
        if (step == QLatin1String("token")) {
            auto e = World::Response<ZRLogic::RecordManagerGetCloudRecordByTokenEvent>(
                World::LastSeq(f.world.logic.Record(), "GetCloudRecordByToken"), 0);
            e->stuRecordInfo = Cloud(7, "20260115T120000", "20260115T121000");
            answer = std::move(e);
        } else if (step == QLatin1String("window")) {
            auto e = World::Response<ZRLogic::RecordManagerQueryCloudRecordEvent>(
                World::LastSeq(f.world.logic.Record(), "QueryCloudRecord"), 0);
            e->vecRecord = {Cloud(9, "20260115T120000", "20260115T121000")};
            answer = std::move(e);
        } else {
            auto e = World::Response<ZRLogic::DeviceManagerDeviceOperatingEvent>(
                World::LastSeq(f.world.logic.Device(), "DeviceOperating"), 0);
            e->strOperation = "LOCAL_RECORD_LIST";
            e->strResult = R"({"records":[{"recordId":"r1","beginTime":"20260115T120000","endTime":"20260115T121000"}]})";
            answer = std::move(e);
            from = &f.Device();
        }
        if (onItsWay) {
            from->Deliver(std::move(answer));
            from->WaitDelivered();  // emitted, not yet handled on this thread
            f.player->SetActive(false);
        } else {
            f.player->SetActive(false);
            from->Deliver(std::move(answer));
            from->WaitDelivered();
        }
        World::Deliver();
        QVERIFY(!f.player->Dialog()->isVisible());
        QVERIFY(!f.player->IsBusy());
        QCOMPARE(f.player->PendingCount(), 0);
        QCOMPARE(f.Video().CallCount("StartCloudPlayBack"), 0);
        QCOMPARE(f.Video().CallCount("PlayDevRecord"), 0);
        QCOMPARE(f.Toasts(), QStringList());
        QCOMPARE(f.noRecord->count(), 0);

        // Back on the page, the next click searches at once and its answer plays.
        f.player->SetActive(true);
        const int asked = f.Record().CallCount("GetCloudRecordByToken");
        f.Play(kFront, "20260115T120500");
        QCOMPARE(f.Record().CallCount("GetCloudRecordByToken"), asked + 1);
        f.world.AnswerToken(World::LastSeq(f.world.logic.Record(), "GetCloudRecordByToken"), 0,
                            Cloud(7, "20260115T120000", "20260115T121000"));
        QVERIFY(f.player->Dialog()->isVisible());
        QCOMPARE(f.Video().CallCount("StartCloudPlayBack"), 1);
    }

    void keyRememberedOnlyOnceTheStreamBegins()
    {
        Fixture f;
        f.Play(kKeyed, "20260115T120500");
        f.world.AnswerToken(World::LastSeq(f.world.logic.Record(), "GetCloudRecordByToken"), 1);
        f.world.AnswerWindow(World::LastSeq(f.world.logic.Record(), "QueryCloudRecord"), 1);
        // The device record of a custom-key device without a remembered key asks for it.
        f.world.prompts.ExpectExec(QStringLiteral("UnlockVideoDlg"), 0, [](QDialog* dialog) {
            auto* unlock = static_cast<UnlockVideoDlg*>(dialog);
            unlock->PasswordEdit()->setText(QStringLiteral("vault-key"));
            QMetaObject::invokeMethod(unlock, "OnBtnOK", Qt::DirectConnection);
        });
        f.world.AnswerDevice(World::LastSeq(f.world.logic.Device(), "DeviceOperating"), 0,
                             R"({"records":[{"recordId":"k1","beginTime":"20260115T120000","endTime":"20260115T121000"}]})");
        QCOMPARE(f.world.prompts.Pending(), 0);
        QCOMPARE(f.Video().CallCount("PlayDevRecord"), 1);
        // A device record is opened with the stream key made from the typed text.
        const QString made = UnlockVideoDlg::MakeKey(QStringLiteral("vault-key"), true);
        QCOMPARE(QString::fromStdString(f.world.logic.Video().LastKey("PlayDevRecord")), made);
        QString remembered;
        QVERIFY(!f.world.keys->GetPassword(QStringLiteral("SN-K"), &remembered, 0));
        f.Began();
        QVERIFY(f.world.keys->GetPassword(QStringLiteral("SN-K"), &remembered, 0));
        QCOMPARE(remembered, made);
        QCOMPARE(f.player->Dialog()->GetVideoState(), 1);

        // A cancelled prompt leaves the dialog waiting for a key (state 13) and plays nothing.
        f.world.prompts.ExpectExec(QStringLiteral("UnlockVideoDlg"), 0);
        emit f.player->Dialog()->SignalUnlockVideo();
        QCOMPARE(f.player->Dialog()->GetVideoState(), 13);
        QCOMPARE(f.Video().CallCount("PlayDevRecord"), 1);
    }

    void aCloudRecordIsUnlockedWithTheTextAsTyped()
    {
        Fixture f;
        f.Play(kKeyed, "20260115T120500");
        f.world.AnswerToken(World::LastSeq(f.world.logic.Record(), "GetCloudRecordByToken"), 0,
                            Cloud(7, "20260115T120000", "20260115T121000"));
        // Nothing remembered: the serial is tried first, and refused.
        QCOMPARE(f.world.logic.Video().LastKey("StartCloudPlayBack"), std::string("SN-K"));
        f.player->OnFunctionPlayResult(AlarmRecordPlayer::kPlayId, 7);
        QCOMPARE(f.player->Dialog()->GetVideoState(), 13);

        f.world.prompts.ExpectExec(QStringLiteral("UnlockVideoDlg"), 0, [](QDialog* dialog) {
            auto* unlock = static_cast<UnlockVideoDlg*>(dialog);
            unlock->PasswordEdit()->setText(QStringLiteral("vault-key"));
            QMetaObject::invokeMethod(unlock, "OnBtnOK", Qt::DirectConnection);
        });
        emit f.player->Dialog()->SignalUnlockVideo();
        QCOMPARE(f.world.prompts.Pending(), 0);
        QCOMPARE(f.Video().CallCount("StartCloudPlayBack"), 2);
        QCOMPARE(f.world.logic.Video().LastKey("StartCloudPlayBack"), std::string("vault-key"));
        QString remembered;
        QVERIFY(!f.world.keys->GetPassword(QStringLiteral("SN-K"), &remembered, 1));
        f.Began();
        QVERIFY(f.world.keys->GetPassword(QStringLiteral("SN-K"), &remembered, 1));
        QCOMPARE(remembered, QStringLiteral("vault-key"));
        QVERIFY(!f.world.keys->GetPassword(QStringLiteral("SN-K"), &remembered, 0));
    }

    void engineResults()
    {
        Fixture f;
        f.Play(kFront, "20260115T120500");
        f.world.AnswerToken(World::LastSeq(f.world.logic.Record(), "GetCloudRecordByToken"), 0,
                            Cloud(7, "20260115T120000", "20260115T121000"));
        SinglePlayerDlg* dialog = f.player->Dialog();
        f.player->OnFunctionPlayResult(AlarmRecordPlayer::kPlayId + 1, 12);
        QCOMPARE(dialog->GetVideoState(), 2);
        f.player->OnFunctionPlayResult(AlarmRecordPlayer::kPlayId, 7);
        QCOMPARE(dialog->GetVideoState(), 13);
        f.player->OnFunctionPlayResult(AlarmRecordPlayer::kPlayId, 4);
        QCOMPARE(dialog->GetVideoState(), 12);
        f.player->OnFunctionPlayResult(AlarmRecordPlayer::kPlayId, 12);
        QCOMPARE(dialog->GetVideoState(), 17);
        f.player->OnFunctionPlayFinished(AlarmRecordPlayer::kPlayId);
        QCOMPARE(dialog->GetVideoState(), 15);
        // Replay starts the same record again from its start.
        emit dialog->SignalReplayVideo();
        QCOMPARE(f.Video().CallCount("StartCloudPlayBack"), 2);
    }

    // A device that refuses its password (9, from its own records) or a key (7) shows the
    // dialog's unlock picture, as the playback page does, instead of loading for ever; on a
    // "TCM" channel its click asks for the device's password and plays the record with it.
    void aRefusalAsksForTheDevicePasswordOrKey_data()
    {
        QTest::addColumn<bool>("tcm");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");
        QTest::newRow("device password refused, TCM") << true << 9 << 14 << "Please input right device password";
        QTest::newRow("key refused, TCM") << true << 7 << 14 << "Please input right device password";
        QTest::newRow("device password refused, no TCM") << false << 9 << 13
                                                          << "Please input right user-defined password";
    }
    void aRefusalAsksForTheDevicePasswordOrKey()
    {
        QFETCH(bool, tcm);
        QFETCH(int, status);
        QFETCH(int, state);
        QFETCH(QString, text);
        Fixture f;
        constexpr int64_t kReception = 601;
        ZRLogic::ChannelInfo_t channel = OnlineChannel(kReception, "SN-T", 1, "Reception desk");
        if (tcm)
            channel.strDeviceAbility = "TCM,LocalRecord";
        f.world.logic.Device().AddChannel(channel);
        f.world.logic.Device().SetRights(kReception, 1, "Real,RecordReplay,Alarm,Capture,Recording");
        f.Play(kReception, "20260115T120500");
        f.OnlyTheDeviceRecords();
        // Nothing asked first: the device's own record is opened with the serial.
        QCOMPARE(f.Video().CallCount("PlayDevRecord"), 1);
        QCOMPARE(f.world.logic.Video().LastKey("PlayDevRecord"), std::string("SN-T"));
        QCOMPARE(f.player->Dialog()->GetVideoState(), 2);

        f.Result(status);
        QCOMPARE(f.player->Dialog()->GetVideoState(), state);
        QCOMPARE(f.VideoArea()->Text(), text);
        QVERIFY(f.VideoArea()->IsPictureShown());
        if (!tcm)
            return;

        // The person clicks the picture and types the device's password.
        f.world.prompts.ExpectExec(QStringLiteral("RtspPasswordVerifyDlg"), 1, [](QDialog* dialog) {
            static_cast<RtspPasswordVerifyDlg*>(dialog)->PasswordEdit()->setText(QStringLiteral("demo-Device-2026"));
        });
        f.ClickPicture();
        QCOMPARE(f.world.prompts.Pending(), 0);
        QCOMPARE(f.Video().CallCount("PlayDevRecord"), 2);
        QCOMPARE(f.world.logic.Video().LastKey("PlayDevRecord"), std::string("demo-Device-2026"));
        QCOMPARE(f.player->Dialog()->GetVideoState(), 2);
        f.Began();
        QCOMPARE(f.player->Dialog()->GetVideoState(), 1);
        // A device password typed for a device record is used for this play only.
        QString remembered;
        QVERIFY(!f.world.keys->GetPassword(QStringLiteral("SN-T"), &remembered, 0));
    }

    // A start the engine refuses shows "Disconnected, click refresh" (not a blank dialog); a
    // click on it starts the record again.
    void aFailedStartSaysDisconnectedAndItsClickStartsAgain_data()
    {
        QTest::addColumn<bool>("cloud");
        QTest::newRow("cloud record") << true;
        QTest::newRow("device record") << false;
    }
    void aFailedStartSaysDisconnectedAndItsClickStartsAgain()
    {
        QFETCH(bool, cloud);
        Fixture f;
        const std::string start = cloud ? "StartCloudPlayBack" : "PlayDevRecord";
        f.Video().SetAnswer(start, -5);
        f.Play(kFront, "20260115T120500");
        if (cloud)
            f.world.AnswerToken(World::LastSeq(f.world.logic.Record(), "GetCloudRecordByToken"), 0,
                                Cloud(7, "20260115T120000", "20260115T121000"));
        else
            f.OnlyTheDeviceRecords();
        SinglePlayerDlg* dialog = f.player->Dialog();
        QVERIFY(dialog->isVisible());
        QCOMPARE(f.Video().CallCount(start), 1);
        QCOMPARE(dialog->GetVideoState(), 12);
        QCOMPARE(f.VideoArea()->Text(), QStringLiteral("Disconnected, click refresh"));
        QVERIFY(f.VideoArea()->IsPictureShown());
        QVERIFY(!dialog->findChild<QWidget*>(QStringLiteral("btnPause"))->isEnabled());
        QVERIFY(!f.player->IsBusy());

        f.Video().SetAnswer(start, 0);
        f.ClickPicture();
        QCOMPARE(f.Video().CallCount(start), 2);
        QCOMPARE(dialog->GetVideoState(), 2);
        f.Began();
        QCOMPARE(dialog->GetVideoState(), 1);
        QVERIFY(dialog->findChild<QWidget*>(QStringLiteral("btnPause"))->isEnabled());
    }
};

QTEST_MAIN(AlarmRecordPlayerTest)
#include "AlarmRecordPlayerTest.moc"
