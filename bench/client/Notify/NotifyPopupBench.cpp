// Push to pop-up: from an alarm injected at devcloud's control API (POST /_control/alarm/push,
// the time taken just before the call) to the notification pop-up showing that alarm, in one
// program process over the real logic library, devcloud, its MQTT broker and media server on
// loopback, offscreen. The demo account signs in first; two warm-up alarms, then N measured
// ones. Prints every run and the median:
//   run 3: 14 ms
//   alarm push to pop-up median ms: 15
//
//   client_notify_bench [N]      (default 20)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "MainWindowFixture.h"
#include "CloudWithBroker.h"
#include "Common/Notify/MessageNotification.h"
#include "DevCloudFixture.h"
#include "vtl/JsonText.h"
#include "Median.h"

using namespace login_test;

namespace {

// Starts a devcloud, points the client at it through settings files in a sandbox, and lets the
// client's own Init run the sign-in while a prepared answer fills in the login dialog. Alarms are
// then pushed one at a time, and the next goes out only once the last has shown or timed out. The
// test doubles are locals of main, so the client has to be shut down before the earlier
// implementations are put back.
constexpr int kWaitMs = 30000;

// Meant to be polled: a failed request or an unreadable answer counts as not subscribed yet, so
// the caller simply asks again.
bool Subscribed(devcloudtest::DevCloudFixture& cloud)
{
    std::string answer;
    vtl::Json::Value v;
    if (cloud.Control("GET", "/_control/push/subscriptions", "", &answer) != 200 || !vtl::JsonText::Read(answer, &v, vtl::JsonReadOptions::Strict(100)))
        return false;
    for (const auto& s : v["subscriptions"]) {
        if (s["account"].asString() == cloud.DemoAccount())
            return true;
    }
    return false;
}

// One alarm from the call to the pop-up showing it; -1 when it did not show.
qint64 OneAlarm(devcloudtest::DevCloudFixture& cloud, MessageNotification* popup)
{
    // Started before the request, so the result includes the control call's own round trip, and
    // the 30 s limit below covers both.
    QElapsedTimer clock;
    clock.start();
    std::string answer;
    if (cloud.Control("POST", "/_control/alarm/push",
                      "{\"channel\":\"c-0001\",\"account\":\"" + cloud.DemoAccount() + "\"}", &answer) != 200)
        return -1;
    vtl::Json::Value v;
    if (!vtl::JsonText::Read(answer, &v, vtl::JsonReadOptions::Strict(100)))
        return -1;
    // The pop-up may still be showing the previous alarm, so visibility alone proves nothing; the
    // id ties the time to this push.
    const int64_t id = v["alert"]["msgId"].asInt64();
    while (clock.elapsed() < kWaitMs) {
        if (popup->isVisible() && popup->CurrentMessage().iMsgId == id)
            return clock.elapsed();
        // The pop-up lives on this thread and can only appear while events are processed; the 1 ms
        // cap keeps the check above frequent.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv)
{
    // Has to precede QApplication, which picks its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Text that is not a number converts to 0 and so gives one run, as do 0 and negative values.
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 20;
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));

    CloudWithBroker pushed(devcloudtest::DevCloudFixture::SignInArgs(), devcloudtest::DevCloudFixture::Media::kOn);
    if (!pushed.Started()) {
        std::fprintf(stderr, "%s\n", pushed.Error());
        return 1;
    }
    devcloudtest::DevCloudFixture& cloud = pushed.Cloud();
    SettingsSandbox sandbox;
    QDir().mkpath(sandbox.PublicDir());
    // The port is known only once devcloud runs, so this file can't be written earlier.
    sandbox.WritePublicFile("Settings.ini", QByteArray("[Domain]\nServerAddress=127.0.0.1\nServerPort=") +
                                                QByteArray::number(cloud.HttpPort()) + "\nHttps=0\n");
    sandbox.WritePublicFile("SystemConfig.ini", "[NormalConfig]\nMessagePrompt=1\n");
    SettingsSandbox::ReloadSettings();
    ResetClientApp();
    desktop::MachineIdDouble machine(QStringLiteral("0123456789abcdef0123456789abcdef"));
    // Each Install hands back what it replaced, kept for the restoring at the end.
    desktop::MachineId* previousMachine = DesktopServices::Install(&machine);
    main_window_test::PageFactory pages;
    MonitorPageFactory* previousPages = MonitorPageFactory::Install(&pages);
    desktop::WindowStackingDouble stacking;
    desktop::WindowStacking* previousStacking = desktop::WindowStacking::Install(&stacking);
    desktop::SystemTrayMakerDouble trays;
    desktop::SystemTrayMaker* previousTray = desktop::SystemTrayMaker::Install(&trays);
    auto prompts = std::make_unique<PromptAnswerer>();

    const QString account = QString::fromStdString(cloud.DemoAccount());
    const QString password = QString::fromStdString(cloud.DemoPassword());
    bool accepted = false;
    // Registered before Init, which brings up the login dialog; accepted stays false if the dialog
    // is not accepted in time.
    prompts->ExpectExec(QStringLiteral("LoginDlg"), QDialog::Accepted, [&](QDialog* dialog) {
        Child<QLineEdit>(dialog, "leUser")->setText(account);
        Child<QLineEdit>(dialog, "lePwd")->setText(password);
        Child<QPushButton>(dialog, "btnLogin")->click();
        accepted = QTest::qWaitFor([dialog] { return dialog->result() == QDialog::Accepted; }, kWaitMs);
    });
    int status = 0;
    // The cast yields null for a missing or different notification object, so one null check
    // covers that and a failed Init.
    auto* popup = theClientApp.Init() ? dynamic_cast<MessageNotification*>(theClientApp.m_pMessageNotification)
                                      : nullptr;
    if (!popup || !accepted || !QTest::qWaitFor([&] { return Subscribed(cloud); }, kWaitMs)) {
        std::fprintf(stderr, "the program did not sign in or subscribe\n");
        status = 1;
    } else {
        if (auto* main = dynamic_cast<MainFrame*>(theClientApp.m_pMainFrame))
            main->SetExitLoop([](int) {});
        // Warm-up results are dropped, even a -1.
        for (int i = 0; i < 2; ++i)
            OneAlarm(cloud, popup);
        std::vector<qint64> times;
        for (int i = 1; i <= runs; ++i) {
            const qint64 ms = OneAlarm(cloud, popup);
            // A miss ends the measuring and fails the program, but the median of earlier runs is
            // still printed: a miss in run 4 leaves three times.
            if (ms < 0) {
                std::fprintf(stderr, "run %d: the alarm did not show\n", i);
                status = 1;
                break;
            }
            std::printf("run %d: %lld ms\n", i, static_cast<long long>(ms));
            times.push_back(ms);
        }
        if (!times.empty())
            std::printf("alarm push to pop-up median ms: %lld\n", static_cast<long long>(Median(times)));
    }
    // Reached after a failed sign-in too. The client goes first, while the doubles and the prompt
    // answerer still exist; the replacements are then undone in reverse order.
    theClientApp.UnInit();
    ResetClientApp();
    prompts.reset();
    desktop::SystemTrayMaker::Install(previousTray);
    desktop::WindowStacking::Install(previousStacking);
    MonitorPageFactory::Install(previousPages);
    DesktopServices::Install(previousMachine);
    return status;
}
