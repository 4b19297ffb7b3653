// The whole program under a virtual X server (xvfb-run) against devcloud and the push broker,
// driven by VeskProDriver through its production start-up: the demo account signs in and opens
// the monitor; a device message ("online" for a demo channel) is pushed through devcloud's
// control API while the device-configuration page has not been made yet, and the program keeps
// it; then the page is opened (made with the web engine from its library, loading devcloud's
// device-list page; the tab shows its loading state while the page is made) and the page takes
// the message: the page keeps the last device message it got through its channel
// ("setLastingMap"), and the driver prints what it kept. Then the page closes itself through its
// channel ("closeWindow"), and choosing the live view's tab and the device configuration's again
// shows it, drawn. And a page that brings its own channel script, in the place of the device-list
// page, is answered through its own channel.
#include <QDateTime>
#include <QFile>
#include <QWebChannel>
#include <QRegularExpression>
#include <QTest>
#include <memory>

#include "CloudWithBroker.h"
#include "DriverProcess.h"
#include "DriverSettings.h"
#include "HostilePages.h"
#include "SettingsSandbox.h"
#include "vtl/JsonText.h"

namespace {

constexpr int kTimeoutMs = 300000;

}  // namespace

class ProgramDeviceConfigTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        m_pushed = std::make_unique<CloudWithBroker>(devcloudtest::DevCloudFixture::SignInArgs());
        QVERIFY2(m_pushed->Started(), m_pushed->Error());
        m_cloud = &m_pushed->Cloud();
        m_sandbox = std::make_unique<SettingsSandbox>();
        QString why;
        QVERIFY2(WriteDriverSettings(*m_sandbox, QStringLiteral(VESK_DRIVER), m_cloud->HttpPort(), &why), qPrintable(why));
        m_passwordFile = m_pushed->FilePath(QStringLiteral("password"));
        QVERIFY2(WriteDriverPassword(m_passwordFile, m_cloud->DemoPassword(), &why), qPrintable(why));
    }

    void cleanupTestCase()
    {
        m_sandbox.reset();
        m_cloud = nullptr;
        m_pushed.reset();
    }

    void aDeviceMessageBeforeThePageReachesItWhenOpened()
    {
        DriverProcess program(QStringLiteral(VESK_DRIVER));
        QVERIFY(program.Start({"--drive=sign-in,main-window,monitor,device-push-kept,device-config-loading,device-config,"
                               "device-config-received,device-config-close,device-config-again,"
                               "device-config-shown,quit",
                               "--account=" + QString::fromStdString(m_cloud->DemoAccount()),
                               "--password-file=" + m_passwordFile, "--step-timeout-ms=120000"},
                              kTimeoutMs));
        const auto failed = [&] { return (program.Out() + program.Err()).toLocal8Bit(); };
        QVERIFY2(program.WaitFor(QStringLiteral("driver: device-push-kept waiting"), kTimeoutMs), failed().constData());

        // The program's push client may subscribe a moment after the main window: pushed once
        // devcloud knows a subscription of the account.
        const qint64 msgId = QDateTime::currentMSecsSinceEpoch();
        int status = 0;
        const bool pushed = program.WaitUntil(
            [&] {
                status = Push(msgId);
                return status == 200;
            },
            kTimeoutMs);
        QVERIFY2(pushed, qPrintable(QStringLiteral("push answered %1\n").arg(status) + program.Out()));

        const int exitCode = program.Finish(kTimeoutMs);
        const QString out = program.Out();
        qInfo().noquote() << out;  // the driver's account of the run, for a person reading the log
        if (exitCode != 0)
            qInfo().noquote() << program.Err();  // whole: a failure's message is cut at 1 KB
        QVERIFY2(exitCode == 0, qPrintable(QStringLiteral("exit code %1 (the program's output above)").arg(exitCode)));

        // The tab chosen for the first time showed its loading state while its page was made
        // (the page before it stayed on the screen for more than a second).
        const QRegularExpressionMatch loading =
            QRegularExpression(QStringLiteral("^driver: device-config-loading: ([0-9.]+) of the tab showed its loading "
                                              "state while its page was made$"),
                               QRegularExpression::MultilineOption)
                .match(out);
        QVERIFY2(loading.hasMatch(), failed().constData());
        QVERIFY2(loading.captured(1).toDouble() >= 0.9, failed().constData());

        // Kept before the page was made, taken by the page once opened.
        QVERIFY2(out.contains(QRegularExpression(QStringLiteral("^driver: device-push-kept: 1 kept before the page was made$"),
                                                 QRegularExpression::MultilineOption)),
                 failed().constData());
        QVERIFY2(out.indexOf(QStringLiteral("driver: device-push-kept done")) <
                     out.indexOf(QStringLiteral("driver: device-configuration page made")),
                 failed().constData());
        const QRegularExpressionMatch received =
            QRegularExpression(QStringLiteral("^driver: device-config-received: (.+)$"), QRegularExpression::MultilineOption)
                .match(out);
        QVERIFY2(received.hasMatch(), failed().constData());
        const QString text = received.captured(1);
        QVERIFY2(text.startsWith(QStringLiteral("silenceMessage: {")), qPrintable(text));
        vtl::Json::Value alert;
        QVERIFY2(vtl::JsonText::Read(text.mid(QStringLiteral("silenceMessage: ").size()).toStdString(), &alert,
                                     vtl::JsonReadOptions::Strict(100)),
                 qPrintable(text));
        QCOMPARE(static_cast<qint64>(alert["msgId"].asInt64()), msgId);
        QCOMPARE(QString::fromStdString(alert["msgType"].asString()), QStringLiteral("online"));
        QCOMPARE(QString::fromStdString(alert["msgDeviceId"].asString()), QStringLiteral("DEMO00000002"));

        // The page closed itself through its channel; the tab chosen again shows it, drawn.
        const int closed = out.indexOf(QStringLiteral("driver: device-config-close: the page hid itself"));
        const int again = out.indexOf(QStringLiteral("driver: device-config-again: the page shows again"));
        QVERIFY2(closed >= 0 && closed < again, failed().constData());
        const QRegularExpression drawn(QStringLiteral("^driver: device-config-shown: [0-9.]+ of the page drawn$"),
                                       QRegularExpression::MultilineOption);
        QVERIFY2(out.contains(drawn), failed().constData());
    }

    // A page in the device-configuration place that brings its own channel script: its own
    // channel's "native" is answered (it disables the title bar, and closes itself after its
    // calls), while its prints of a mebibyte each never leave it.
    void aPageWithItsOwnChannelScriptIsAnswered()
    {
        QWebChannel loaded;  // Qt's channel script is a resource of its library
        QFile script(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        QVERIFY(script.open(QIODevice::ReadOnly));
        QVERIFY(hostile::ServeOwnChannelCallingPage(*m_cloud, script.readAll().toStdString(), "print", 20, 1 << 20));
        DriverProcess program(QStringLiteral(VESK_DRIVER));
        QVERIFY(program.Start({"--drive=sign-in,main-window,monitor,device-config,page-ready,page-go,page-done,quit",
                               "--account=" + QString::fromStdString(m_cloud->DemoAccount()),
                               "--password-file=" + m_passwordFile, "--step-timeout-ms=120000"},
                              kTimeoutMs));
        const int exitCode = program.Finish(kTimeoutMs);
        const QString out = program.Out();
        QVERIFY(m_cloud->ClearContent());
        qInfo().noquote() << out;
        if (exitCode != 0)
            qInfo().noquote() << program.Err();
        QVERIFY2(exitCode == 0, qPrintable(QStringLiteral("exit code %1 (the program's output above)").arg(exitCode)));
        QVERIFY2(out.contains(QStringLiteral("driver: page-ready")) && out.contains(QStringLiteral("driver: page-done")),
                 qPrintable(out));
    }

private:
    // Pushes an "online" device message for a demo channel to the demo account; the control
    // API's HTTP status (404 while no push client of the account has subscribed).
    int Push(qint64 msgId)
    {
        vtl::Json::Value alert(vtl::Json::objectValue);
        alert["msgId"] = static_cast<vtl::Json::Int64>(msgId);
        alert["msgType"] = "online";
        alert["msgTime"] = static_cast<vtl::Json::Int64>(QDateTime::currentSecsSinceEpoch());
        alert["msgTitle"] = "";
        alert["msgBody"] = "";
        alert["msgDeviceId"] = "DEMO00000002";
        alert["msgChannelId"] = 1;
        vtl::Json::Value element(vtl::Json::objectValue);
        element["content"]["alert"] = alert;
        vtl::Json::Value message(vtl::Json::arrayValue);
        message.append(element);
        vtl::Json::Value body(vtl::Json::objectValue);
        body["account"] = m_cloud->DemoAccount();
        body["message"] = vtl::JsonText::WriteCompact(message);
        return m_cloud->Control("POST", "/_control/push", vtl::JsonText::WriteCompact(body));
    }

    std::unique_ptr<CloudWithBroker> m_pushed;
    devcloudtest::DevCloudFixture* m_cloud = nullptr;
    std::unique_ptr<SettingsSandbox> m_sandbox;
    QString m_passwordFile;
};

QTEST_MAIN(ProgramDeviceConfigTest)
#include "ProgramDeviceConfigTest.moc"
