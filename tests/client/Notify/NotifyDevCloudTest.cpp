// Pushed alarms in the whole program over the real logic library, against devcloud with its MQTT
// broker and media server, offscreen: the demo account signs in; an alarm that devcloud's
// control call pushes for the custom-key channel "Aisle 1" pops up NEW (1/1) with the channel's
// name and its picture downloaded and decrypted with the remembered key, and devcloud sees the
// program's "200" acknowledgement; an alarm whose picture fails once is shown with its picture
// after one request more, devcloud asked for it twice in all; a "remoteLogin" push starts the
// forced logout.
//
// The steps run in order on one session (the library object cannot come back after UnInstance).
#include <QDateTime>
#include <QDir>
#include <QTest>
#include <memory>

#include "../MainWindow/MainWindowFixture.h"
#include "AlarmChannelLoaded.h"
#include "CloudWithBroker.h"
#include "Common/KeyMemory/KeyMemory.h"
#include "Common/Notify/MessageNotification.h"
#include "DevCloudFixture.h"
#include "NotifyTestSupport.h"
#include "ProgramOnPushedCloud.h"
#include "vtl/JsonText.h"

namespace {

constexpr int kWaitMs = 120000;  // bounds a broken build; a loaded machine takes its time
const QColor kPlaceholderColour(200, 200, 200);

}  // namespace

class NotifyDevCloudTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        // Alarms pop up only with the prompt on.
        m_world = std::make_unique<ProgramOnPushedCloud>(&m_pages, "[NormalConfig]\nMessagePrompt=1\n",
                                                         devcloudtest::DevCloudFixture::SignInArgs(),
                                                         devcloudtest::DevCloudFixture::Media::kOn);
        m_program = m_world->program.get();
        m_pushed = m_world->pushed.get();
        QVERIFY2(m_pushed->Started(), m_pushed->Error());
        m_cloud = &m_pushed->Cloud();
        m_sandbox = &m_world->sandbox;
        QImage placeholder(64, 36, QImage::Format_RGB32);
        placeholder.fill(kPlaceholderColour);
        QVERIFY(QDir().mkpath(QStringLiteral("Skin/theme1/playback")));
        QVERIFY(placeholder.save(QString::fromLatin1(MessageNotification::kPlaceholder)));
        ResetClientApp();
    }

    void cleanupTestCase()
    {
        if (m_world)
            QCOMPARE(m_world->Finish(), QStringList());
        m_world.reset();
    }

    void signIn()
    {
        bool accepted = false;
        QVERIFY(m_program->SignInAsDemo(*m_cloud, &accepted));
        QVERIFY(accepted);
        m_window = m_program->Window();
        QVERIFY(m_window);
        m_popup = dynamic_cast<MessageNotification*>(theClientApp.m_pMessageNotification);
        QVERIFY(m_popup);
        QVERIFY(theClientApp.m_pPushMessageCenter);
        QVERIFY(QSystem::Instance()->MessagePrompt);
        // The program's push client has subscribed for the account.
        QVERIFY(QTest::qWaitFor([this] { return m_pushed->Subscribed(m_cloud->DemoAccount()); }, kWaitMs));
        // The key the user typed for the custom-key device's cloud records, kept as typed.
        theClientApp.m_pKeyMemory->UpdatePassword(
            QStringLiteral("DEMO00000002"),
            QString::fromStdString(devcloudtest::DevCloudFixture::DemoDevicePassword()), KeyMemory::kPlayback);
    }

    void aPushedAlarmPopsUpWithItsDecryptedPicture()
    {
        QVERIFY(m_popup);
        // "c-0002" is DEMO00000002's channel 1: its alarm pops up once the channel is loaded.
        QVERIFY(WaitForAlarmChannel("DEMO00000002", 1, kWaitMs));
        vtl::Json::Value v;
        const QString notPushed = PushAlarm(&v);
        QVERIFY2(notPushed.isEmpty(), qPrintable(notPushed));
        const std::string deliveryId = v["deliveries"][0]["id"].asString();
        const int64_t alarmId = v["alert"]["msgId"].asInt64();
        QVERIFY(!deliveryId.empty());
        m_firstAlarmId = alarmId;
        m_firstAlarmSecond = v["alert"]["msgTime"].asInt64();

        QTRY_VERIFY_WITH_TIMEOUT(m_popup->isVisible(), kWaitMs);
        QCOMPARE(m_popup->CardTitle(), QStringLiteral("NEW (1/1)"));
        QCOMPARE(m_popup->CurrentMessage().iMsgId, alarmId);
        QCOMPARE(m_popup->CurrentMessage().strChannelName, QStringLiteral("Aisle 1"));
        QVERIFY(m_popup->CurrentMessage().iChannelUID != -1);
        QCOMPARE(m_popup->size(), QSize(412, 212));
        // Held open while the picture comes: the mouse is over it.
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(m_popup, &enter);
        QTRY_VERIFY_WITH_TIMEOUT(m_popup->CurrentMessage().bPicLoaded, kWaitMs);
        const QColor middle = notifytest::MiddleColour(m_popup->Image());
        QVERIFY2(middle.isValid() && middle != kPlaceholderColour, qPrintable(middle.name()));
        m_popup->grab().save(QStringLiteral("notify_devcloud_popup.png"));

        QTRY_VERIFY_WITH_TIMEOUT(Acked(deliveryId), kWaitMs);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(m_popup, &leave);
    }

    // The picture's first request answers HTTP 500: the card shows the placeholder, the one
    // request more 2 s later brings the picture. devcloud was asked for it twice, no more.
    void aFailedAlarmPictureIsAskedForOnceMore()
    {
        QVERIFY(m_popup);
        // devcloud numbers a pushed alarm by the second it is pushed in: this one comes in a later
        // second than the first test's, so it is another alarm with a picture of its own.
        QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentSecsSinceEpoch() > m_firstAlarmSecond, kWaitMs);
        QVERIFY(m_cloud->ClearJournal());
        devcloudtest::DevCloudFault fault;
        fault.group = "media";
        fault.operation = "picture";
        fault.httpStatus = 500;
        fault.times = 1;
        QVERIFY(m_cloud->InjectFault(fault));
        vtl::Json::Value v;
        const QString notPushed = PushAlarm(&v);
        QVERIFY2(notPushed.isEmpty(), qPrintable(notPushed));
        const int64_t alarmId = v["alert"]["msgId"].asInt64();
        QVERIFY(alarmId != m_firstAlarmId);
        QTRY_VERIFY_WITH_TIMEOUT(m_popup->isVisible() && m_popup->CurrentMessage().iMsgId == alarmId, kWaitMs);
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(m_popup, &enter);
        QTRY_VERIFY_WITH_TIMEOUT(m_popup->CurrentMessage().bPicLoaded, kWaitMs);
        const QColor middle = notifytest::MiddleColour(m_popup->Image());
        QVERIFY2(middle.isValid() && middle != kPlaceholderColour, qPrintable(middle.name()));
        std::vector<std::string> paths;
        for (const devcloudtest::DevCloudCall& call : m_cloud->Journal()) {
            if (call.group == "media" && call.operation == "picture")
                paths.push_back(call.body["path"].asString());
        }
        QCOMPARE(paths.size(), size_t(2));
        QCOMPARE(paths[0], paths[1]);
        QVERIFY(paths[0].find("/a" + std::to_string(alarmId) + "-") != std::string::npos);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(m_popup, &leave);
    }

    void remoteLoginStartsTheForcedLogout()
    {
        QVERIFY(m_window);
        bool prompted = false;
        m_program->Prompts().ExpectExec(QStringLiteral("ConfirmDlg"), QDialog::Accepted,
                                        [&](QDialog*) { prompted = true; });
        vtl::Json::Value body(vtl::Json::objectValue);
        body["account"] = m_cloud->DemoAccount();
        body["message"] =
            "[{\"content\":{\"alert\":{\"msgId\":1,\"msgType\":\"remoteLogin\",\"msgTime\":0,\"msgTitle\":\"\","
            "\"msgBody\":\"\"}}}]";
        QCOMPARE(m_cloud->Control("POST", "/_control/push", vtl::JsonText::WriteCompact(body)), 200);
        QTRY_VERIFY_WITH_TIMEOUT(prompted, kWaitMs);
        QVERIFY(theClientApp.m_bRestart);
        QTRY_VERIFY_WITH_TIMEOUT(!m_program->Exits().isEmpty(), kWaitMs);
    }

private:
    // Asks devcloud to push an alarm of "c-0002" to the demo account; its answer into *v. Empty
    // when devcloud answered 200 with JSON, else what it answered.
    QString PushAlarm(vtl::Json::Value* v)
    {
        std::string answer;
        const int status = m_cloud->Control("POST", "/_control/alarm/push",
                                            "{\"channel\":\"c-0002\",\"account\":\"" + m_cloud->DemoAccount() + "\"}",
                                            &answer);
        if (status != 200)
            return QStringLiteral("devcloud answered the push with %1").arg(status);
        if (!vtl::JsonText::Read(answer, v, vtl::JsonReadOptions::Strict(100)))
            return QStringLiteral("devcloud's answer to the push did not parse");
        return QString();
    }

    bool Acked(const std::string& deliveryId)
    {
        std::string answer;
        if (m_cloud->Control("GET", "/_control/push/acks", "", &answer) != 200)
            return false;
        vtl::Json::Value v;
        if (!vtl::JsonText::Read(answer, &v, vtl::JsonReadOptions::Strict(100)))
            return false;
        for (const auto& a : v["acks"]) {
            if (a["id"].asString() == deliveryId && a["reply"].asString() == "200")
                return true;
        }
        return false;
    }

    CloudWithBroker* m_pushed = nullptr;
    devcloudtest::DevCloudFixture* m_cloud = nullptr;
    SettingsSandbox* m_sandbox = nullptr;
    main_window_test::PageFactory m_pages;
    std::unique_ptr<ProgramOnPushedCloud> m_world;  // after the pages: it goes first
    ProgramSession* m_program = nullptr;
    MainFrame* m_window = nullptr;
    MessageNotification* m_popup = nullptr;
    int64_t m_firstAlarmId = 0;      // the first pushed alarm's number and second
    int64_t m_firstAlarmSecond = 0;
};

QTEST_MAIN(NotifyDevCloudTest)
#include "NotifyDevCloudTest.moc"
