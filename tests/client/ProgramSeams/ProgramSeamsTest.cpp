// The whole program as it ships, through its own factories with nothing installed by the test,
// in a test build (Settings.ini [Function] TestVersion=1) under a virtual X server against
// devcloud with its media server and the push broker, driven by VeskProDriver:
// - six right-clicks on the sign-in window open the test-version dialog (the application
//   object's one instance, no parent, modal); a field is edited and the dialog cancelled;
// - after the sign-in, the settings dialog from the account menu shows its texts, and six
//   right-clicks on it open the same test-version dialog with the unsaved edit still there;
// - the monitor's settings page shows its sections and the test build's version line;
// - an alarm pushed through devcloud pops up; the alarm page lists the channel's alarms, and the
//   first tile's record button opens the alarm record player with moving video.
#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "AllDayRecordsFixture.h"
#include "CloudWithBroker.h"
#include "DriverProcess.h"
#include "DriverSettings.h"
#include "PictureChecks.h"
#include "SettingsSandbox.h"
#include "vtl/JsonText.h"

namespace {

constexpr int kTimeoutMs = 600000;

int DistinctColours(const QImage& picture)
{
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 3) {
        for (int x = 0; x < picture.width(); x += 3)
            colours.insert(picture.pixel(x, y));
    }
    return colours.size();
}

}  // namespace

class ProgramSeamsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_fixtureFolder.isValid());
        const QString fixture = m_fixtureFolder.filePath(QStringLiteral("all-day.json"));
        QVERIFY(WriteAllDayRecordsFixture(fixture, QStringLiteral("c-0001")));
        std::vector<std::string> args = devcloudtest::DevCloudFixture::SignInArgs();
        args.insert(args.end(), {"--fixture", fixture.toStdString()});
        m_pushed = std::make_unique<CloudWithBroker>(args, devcloudtest::DevCloudFixture::Media::kOn);
        QVERIFY2(m_pushed->Started(), m_pushed->Error());
        m_cloud = &m_pushed->Cloud();

        m_sandbox = std::make_unique<SettingsSandbox>();
        QString why;
        QVERIFY2(WriteDriverSettings(*m_sandbox, QStringLiteral(VESK_DRIVER), m_cloud->HttpPort(), &why), qPrintable(why));
        // A test build: the hidden entry to the test-version dialog is there.
        QSettings ini(m_sandbox->PublicDir() + "/Settings.ini", QSettings::IniFormat);
        ini.setValue("Function/TestVersion", 1);
        ini.sync();
        QCOMPARE(ini.status(), QSettings::NoError);
        // Alarms pop up only with the prompt on.
        m_sandbox->WritePublicFile("SystemConfig.ini", "[NormalConfig]\nMessagePrompt=1\n");
        m_passwordFile = m_pushed->FilePath(QStringLiteral("password"));
        QVERIFY2(WriteDriverPassword(m_passwordFile, m_cloud->DemoPassword(), &why), qPrintable(why));
        m_shots = QStringLiteral(VESK_DRIVER_SHOTS);
        QDir(m_shots).removeRecursively();
    }

    void cleanupTestCase()
    {
        m_sandbox.reset();
        m_cloud = nullptr;
        m_pushed.reset();
    }

    void reachesEachWindowThroughTheProgramsOwnFactories()
    {
        DriverProcess program(QStringLiteral(VESK_DRIVER));
        QVERIFY(program.Start({"--drive=sign-in-window,right-clicks:LoginDlg,shot-window:TestVersionConfigs/test-config,"
                               "test-config:LoginDlg,sign-in,main-window,click:btnUser,click:btnSystemConfig,"
                               "settings-texts,shot-window:SystemSetting/settings,right-clicks:SystemSetting,"
                               "test-config:SystemSetting,close-window:SystemSetting,monitor,monitor-settings,"
                               "alarm-wait-popup,alarm-page,alarm-tile-play:Lobby entrance,shot:alarm,quit",
                               "--account=" + QString::fromStdString(m_cloud->DemoAccount()),
                               "--password-file=" + m_passwordFile, "--shots=" + m_shots, "--step-timeout-ms=150000"},
                              kTimeoutMs));
        // The alarm is pushed once the program waits for it.
        const bool waiting = program.WaitFor(QStringLiteral("driver: alarm-wait-popup waiting"), kTimeoutMs);
        QVERIFY2(waiting, qPrintable(program.Out() + program.Err()));
        // devcloud sends an account's alarm to the push clients subscribed for it by then.
        QVERIFY2(QTest::qWaitFor([this] { return m_pushed->Subscribed(m_cloud->DemoAccount()); }, kTimeoutMs),
                 "the program's push client did not subscribe");
        std::string answer;
        QCOMPARE(m_cloud->Control("POST", "/_control/alarm/push",
                                  "{\"channel\":\"c-0001\",\"account\":\"" + m_cloud->DemoAccount() + "\"}", &answer),
                 200);
        vtl::Json::Value pushed;
        QVERIFY(vtl::JsonText::Read(answer, &pushed, vtl::JsonReadOptions::Strict(100)));
        const qint64 alarmId = pushed["alert"]["msgId"].asInt64();
        QVERIFY(alarmId > 0);
        const int exitCode = program.Finish(kTimeoutMs);
        const QString out = program.Out();
        QFile log(m_shots + "/driver-output.txt");
        if (log.open(QIODevice::WriteOnly))
            log.write((out + program.Err()).toUtf8());
        QVERIFY2(exitCode == 0, qPrintable(out + program.Err()));

        // The test-version dialog from the sign-in window: the program's own, filled from the
        // settings the program runs on.
        const QString port = QString::number(m_cloud->HttpPort());
        const QRegularExpressionMatch fromSignIn =
            Line(out, "test-config over LoginDlg: first instance, modal yes, parent none, title \"Test Version Configs\", "
                      "save \"保存\", server \"127.0.0.1\", port \"" + port + "\", protocol \"HTTP\", version \"([^\"]*)\", "
                      "log default");
        QVERIFY2(fromSignIn.hasMatch(), qPrintable(out));
        QVERIFY(fromSignIn.captured(1) != QLatin1String("0.0.1-unsaved"));
        const QImage configShot(m_shots + "/test-config.png");
        QVERIFY2(configShot.width() >= 900 && configShot.height() >= 552, qPrintable(m_shots));
        QVERIFY2(DistinctColours(configShot) > 20, "the test-version dialog shows no drawing");

        // The settings dialog's texts, then the same test-version dialog from it, with the field
        // edited and left unsaved at the sign-in window.
        const QRegularExpressionMatch settings =
            Line(out, "settings: version \"Version Info (\\S+)\", links \"Tarvolin Website\", \"Service Agreement\", "
                      "\"Privacy Agreement\", notice \"([^\"]+)\", update button (shown|hidden)");
        QVERIFY2(settings.hasMatch(), qPrintable(out));
        const QString version = settings.captured(1);
        QVERIFY2(settings.captured(2).contains(QLatin1String("VeskPro")), qPrintable(settings.captured(0)));
        QVERIFY2(DistinctColours(QImage(m_shots + "/settings.png")) > 20, "the settings dialog shows no drawing");
        QVERIFY2(out.contains("driver: test-config over SystemSetting: the same instance, modal yes, parent none, title "
                              "\"Test Version Configs\", save \"保存\", server \"127.0.0.1\", port \"" + port +
                              "\", protocol \"HTTP\", version \"0.0.1-unsaved\", log default"),
                 qPrintable(out));

        // The monitor's settings page, with the test build's version line.
        QVERIFY2(out.contains("driver: monitor settings: \"Video Surveillance\", \"Storage Path\", \"Message Prompt\", "
                              "prompt on, tones 3, version \"Current Version: " + version + "_2020-05-23\""),
                 qPrintable(out));

        // The pushed alarm's pop-up; the alarm page on its channel, and the alarm record player
        // opened from the first tile's record button.
        QVERIFY2(out.contains(QStringLiteral("driver: alarm pop-up: title \"NEW (1/1)\", alarm %1, channel \"Lobby entrance\"")
                                  .arg(alarmId)),
                 qPrintable(out));
        const QRegularExpressionMatch page = Line(out, "alarm page: (\\d+) alarms of \"Lobby entrance\"");
        QVERIFY2(page.hasMatch(), qPrintable(out));
        QVERIFY(page.captured(1).toInt() > 0);
        const QRegularExpressionMatch played =
            Line(out, "alarm tile playing: alarm (\\d+) \\(\"[^\"]+\"\\) of \"Lobby entrance\" from the alarm page in "
                      "SinglePlayerDlg, playing alarm (\\d+), (cloud|device) record");
        QVERIFY2(played.hasMatch(), qPrintable(out));
        QCOMPARE(played.captured(2), played.captured(1));
        const QImage alarmShot(m_shots + "/alarm.png");
        QVERIFY2(!alarmShot.isNull() && ColouredShare(alarmShot) > 0.05, "no video in the alarm screenshot");
    }

private:
    // The first "driver: ..." line of the output matching `pattern` (after "driver: ").
    static QRegularExpressionMatch Line(const QString& out, const QString& pattern)
    {
        return QRegularExpression(QStringLiteral("driver: ") + pattern).match(out);
    }

    QTemporaryDir m_fixtureFolder;
    std::unique_ptr<CloudWithBroker> m_pushed;
    devcloudtest::DevCloudFixture* m_cloud = nullptr;
    std::unique_ptr<SettingsSandbox> m_sandbox;
    QString m_passwordFile;
    QString m_shots;
};

QTEST_MAIN(ProgramSeamsTest)
#include "ProgramSeamsTest.moc"
