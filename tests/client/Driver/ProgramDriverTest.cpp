// The whole program under a virtual X server (xvfb-run) against devcloud and the push broker,
// driven by VeskProDriver (the program's own start-up, its widgets worked by object name):
// the demo account signs in through the sign-in window with "Auto Login" ticked, the main
// window comes up with the demo tiles, the monitor tab's live tree lists the demo departments,
// the screenshots of the sign-in window, the main window and the monitor tab are written and
// show the windows as the program's style sheet draws them, and the close signs out at devcloud. A second start then signs in by
// itself, without anyone touching the sign-in window. A third double-clicks the first channel
// of the live tree: its cell shows moving video (two pictures of the cell, not grey, differ).
// Last, under ProgramLauncher (as run.sh starts it), a sign-out starts the program again and
// that instance signs in again; the launcher stays until it has ended.
#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QRect>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <memory>

#include "CloudWithBroker.h"
#include "DemoCounts.h"
#include "DriverProcess.h"
#include "DriverSettings.h"
#include "PictureChecks.h"
#include "SettingsSandbox.h"

namespace {

constexpr int kTimeoutMs = 180000;

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Distinct colours of a sample grid over the picture: a window that drew nothing has one.
int Colours(const QImage& picture)
{
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 7) {
        for (int x = 0; x < picture.width(); x += 7)
            colours.insert(picture.pixel(x, y));
    }
    return colours.size();
}

}  // namespace

class ProgramDriverTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        m_pushed = std::make_unique<CloudWithBroker>(devcloudtest::DevCloudFixture::SignInArgs(),
                                                     devcloudtest::DevCloudFixture::Media::kOn);
        QVERIFY2(m_pushed->Started(), m_pushed->Error());
        m_cloud = &m_pushed->Cloud();

        m_sandbox = std::make_unique<SettingsSandbox>();
        // The program's own settings (its style sheet, its languages) in the English edition,
        // pointed at devcloud: what a person starting the program sees.
        QString why;
        QVERIFY2(WriteDriverSettings(*m_sandbox, QStringLiteral(VESK_DRIVER), m_cloud->HttpPort(), &why), qPrintable(why));
        m_passwordFile = m_pushed->FilePath(QStringLiteral("password"));
        QVERIFY2(WriteDriverPassword(m_passwordFile, m_cloud->DemoPassword(), &why), qPrintable(why));
        // Kept after the test, for a person to look at.
        m_shots = QStringLiteral(VESK_DRIVER_SHOTS);
        QDir(m_shots).removeRecursively();
    }

    void cleanupTestCase()
    {
        m_sandbox.reset();
        m_cloud = nullptr;
        m_pushed.reset();
    }

    void signsInOpensTheMonitorAndKeepsScreenshots()
    {
        QVERIFY(m_cloud->ClearJournal());
        const Run run = Drive({"--drive=sign-in-window,shot:sign-in,sign-in,main-window,tiles,shot:main-window,"
                               "monitor,shot:monitor,quit",
                               "--auto-login", "--account=" + QString::fromStdString(m_cloud->DemoAccount()),
                               "--password-file=" + m_passwordFile, "--shots=" + m_shots});
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        QVERIFY2(run.out.contains("driver: sign-in click to main window shown ms: "), qPrintable(run.out));
        QVERIFY2(run.out.contains("driver: tiles: Monitor, Alarms, Visitors"), qPrintable(run.out));
        QVERIFY2(run.out.contains("driver: live tree: Head office, Loading dock, Lobby, Warehouse"),
                 qPrintable(run.out));

        // What a person would see: each picture is the window, and the window drew something.
        const struct {
            const char* name;
            QSize size;
        } shots[] = {{"sign-in", QSize(320, 420)}, {"main-window", QSize()}, {"monitor", QSize()}};
        for (const auto& shot : shots) {
            const QImage picture(m_shots + "/" + shot.name + ".png");
            QVERIFY2(!picture.isNull(), shot.name);
            if (shot.size.isValid())
                QCOMPARE(picture.size(), shot.size);
            else
                QVERIFY2(picture.width() >= 1000 && picture.height() >= 600, shot.name);
            QVERIFY2(Colours(picture) > 20, shot.name);
        }
        // The sign-in card is white below its band picture (the form's rows, links and button),
        // and the monitor's bar at the left shows its pictures, the live view's in the primary
        // colour, rather than bare radio buttons.
        const QImage signIn(m_shots + "/sign-in.png");
        const double white =
            Share(signIn, QRect(20, 270, 280, 140), [](const QColor& c) { return c == QColor(Qt::white); });
        QVERIFY2(white > 0.6, qPrintable(QString::number(white)));
        const QImage monitor(m_shots + "/monitor.png");
        const double primary = Share(monitor, QRect(0, 100, 70, monitor.height() - 100),
                                     [](const QColor& c) { return c.blue() > 200 && c.red() < 100; });
        QVERIFY2(primary > 0.001, qPrintable(QString::number(primary)));

        QStringList operations;
        for (const devcloudtest::DevCloudCall& call : m_cloud->Journal())
            operations << QString::fromStdString(call.operation);
        QVERIFY2(operations.contains("LoginAccount") && operations.contains("Logout"),
                 qPrintable(operations.join(' ')));
    }

    // The first run ticked "Auto Login": the second start signs in by itself.
    void aSecondStartSignsInByItself()
    {
        QVERIFY(m_cloud->ClearJournal());
        const Run run = Drive({"--drive=main-window,tiles,quit"});
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        QVERIFY2(run.out.contains("driver: main window shown without a click (signed in by itself)"),
                 qPrintable(run.out));
        int signIns = 0;
        for (const devcloudtest::DevCloudCall& call : m_cloud->Journal())
            signIns += call.operation == "LoginAccount" && call.code == 10000 ? 1 : 0;
        QCOMPARE(signIns, 1);
    }

    // Signed in by itself again: the first channel of the live tree plays in its cell.
    void theFirstChannelPlaysMovingVideo()
    {
        // The first channel of the whole tree (its departments' channels come in side by side).
        const Run run = Drive({"--drive=main-window,monitor," + DemoTreeCounts() +
                                   ",play-first-channel,cell-shot:playing-cell,"
                                   "cell-shot:playing-cell-later,shot:monitor-playing,full-screen,screen-shot:full-screen,"
                                   "leave-full-screen,shot:after-full-screen,quit",
                               "--shots=" + m_shots});
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        QVERIFY2(run.out.contains("driver: playing Lobby entrance in window 0, first picture after ms: "),
                 qPrintable(run.out));
        const QImage first(m_shots + "/playing-cell.png");
        const QImage later(m_shots + "/playing-cell-later.png");
        QVERIFY(!first.isNull() && !later.isNull());
        QCOMPARE(first.size(), later.size());
        QVERIFY(first.width() >= 200 && first.height() >= 100);
        QVERIFY2(ColouredShare(first) > 0.2 && ColouredShare(later) > 0.2, "the cell is grey");
        QVERIFY(first != later);
        const QImage window(m_shots + "/monitor-playing.png");
        QVERIFY(window.width() >= 1000 && window.height() >= 600);

        // Full screen: the grid and its bottom bar cover the whole screen (the main window is
        // smaller), the playing cell's video among them; leaving it brings the window back.
        const QImage fullScreen(m_shots + "/full-screen.png");
        QCOMPARE(fullScreen.size(), QSize(1920, 1080));
        QVERIFY2(ColouredShare(fullScreen) > 0.05, "no video on the full screen");
        const QImage after(m_shots + "/after-full-screen.png");
        QCOMPARE(after.size(), window.size());
    }

    // The live tree's departments come first and their channels after them, here late (devcloud
    // holds back every department's channel list): each step that takes channels from the tree
    // waits for them instead of failing at once.
    void stepsOnTheTreeWaitForLateChannels_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::newRow("play-first-channel") << "play-first-channel";
        QTest::newRow("split:25 (drags a department)") << "split:25";
        QTest::newRow("split-all:16 (drags every department)") << "split-all:16";
        QTest::newRow("live-switch:1") << "live-switch:1";
        QTest::newRow("playback-channel:Lobby entrance") << "playback,playback-channel:Lobby entrance";
    }
    void stepsOnTheTreeWaitForLateChannels()
    {
        QFETCH(QString, steps);
        // A data folder of its own, so that no channel list comes from the cache of a start before.
        const QTemporaryDir data(m_sandbox->Root() + QStringLiteral("/late-XXXXXX"));
        QVERIFY(data.isValid());
        WriteDataFolderSettings(data.path(), QByteArray());
        if (QTest::currentTestFailed())
            return;
        QVERIFY(m_cloud->ClearJournal());
        devcloudtest::DevCloudFault late;
        late.group = "smbDevice";
        late.operation = "DeviceChannelListByDept";
        late.delayMs = 3000;
        QVERIFY(m_cloud->InjectFault(late));
        const Run run = DriveSigningIn(data.path(), "main-window,monitor," + steps + ",quit");
        QVERIFY(m_cloud->ClearFaults());
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        QVERIFY2(run.out.contains("driver: all steps done"), qPrintable(run.out));
        int held = 0;
        for (const devcloudtest::DevCloudCall& call : m_cloud->Journal())
            held += call.operation == "DeviceChannelListByDept" ? 1 : 0;
        QVERIFY2(held > 0, "no channel list was asked of the cloud");
    }

    // A public data folder of about 300 characters, at the verbose level (where the media SDK
    // logs every play): signed in, the first channel played, the program ended. Nothing is made
    // or changed outside the folder it was given (the tree around it is the same before and
    // after), and the media SDK's log is inside it.
    void aLongDataFolderKeepsEverythingInside()
    {
        const QString around = m_sandbox->Root() + QStringLiteral("/around");
        QString data = around + QStringLiteral("/") + QString(150, QLatin1Char('a')) + QStringLiteral("/");
        data += QString(300 - data.size(), QLatin1Char('b'));
        QCOMPARE(data.size(), 300);
        QVERIFY(QDir().mkpath(data));
        WriteDataFolderSettings(data, "[NormalConfig]\nLogLevel=0\n");
        if (QTest::currentTestFailed())
            return;
        const QMap<QString, QString> before = TreeOutside(around, data);

        const Run run = DriveSigningIn(data, "main-window,monitor," + DemoTreeCounts() + ",play-first-channel,quit");
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        QVERIFY2(run.out.contains("driver: playing Lobby entrance in window 0"), qPrintable(run.out));

        const QMap<QString, QString> after = TreeOutside(around, data);
        QStringList changed;
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            if (before.value(it.key()) != it.value())
                changed << it.key();
        }
        QVERIFY2(changed.isEmpty(), qPrintable(changed.join(QLatin1Char('\n'))));
        QCOMPARE(after.size(), before.size());
        QVERIFY(QFileInfo(data + QStringLiteral("/ZROpenSDK_Log/Log.log")).isFile());
        QVERIFY(QFileInfo(data + QStringLiteral("/log/veskPro.log")).isFile());
    }

    // Signing out starts the program again, detached, as a person sees it; under the launcher the
    // new instance (carrying on with the steps given for it) signs in again, and the launcher
    // ends with it, with its status.
    void aSignOutStartsTheProgramAgainUnderTheLauncher()
    {
        QVERIFY(m_cloud->ClearJournal());
        DriverProcess launcher(QStringLiteral(VESK_PROGRAM_LAUNCHER));
        QVERIFY(launcher.Start({QStringLiteral(VESK_DRIVER), "--drive=main-window,sign-out",
                                "--after-restart=sign-in-window,sign-in,main-window,quit",
                                "--account=" + QString::fromStdString(m_cloud->DemoAccount()),
                                "--password-file=" + m_passwordFile},
                               kTimeoutMs));
        const int exitCode = launcher.Finish(kTimeoutMs);
        QVERIFY2(exitCode == 0, qPrintable(launcher.Out() + launcher.Err()));
        const QString out = launcher.Out();
        QVERIFY2(out.contains("driver: sign-out done") && !out.contains("restart asked"), qPrintable(out));
        QVERIFY2(out.indexOf("driver: sign-in click to main window shown ms: ") > out.indexOf("driver: sign-out done"),
                 qPrintable(out));
        QCOMPARE(out.count("driver: ended\n"), 2);
        QStringList operations;
        for (const devcloudtest::DevCloudCall& call : m_cloud->Journal()) {
            if (call.operation == "LoginAccount" || call.operation == "Logout")
                operations << QString::fromStdString(call.operation) + (call.code == 10000 ? "" : " refused");
        }
        // Signed in by itself, out, in again in the new instance, out at its close.
        QCOMPARE(operations, (QStringList{"LoginAccount", "Logout", "LoginAccount", "Logout"}));
    }

private:
    // Share of the pixels of `area` for which `test` holds.
    template <typename Test>
    static double Share(const QImage& picture, const QRect& area, Test test)
    {
        int hits = 0;
        int total = 0;
        const QRect inside = area & picture.rect();
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x) {
                ++total;
                hits += test(picture.pixelColor(x, y)) ? 1 : 0;
            }
        }
        return total ? double(hits) / total : 0.0;
    }

    // Every file and folder below `root` but outside `inside` (and the folders on the way to it),
    // with its size and time of change.
    static QMap<QString, QString> TreeOutside(const QString& root, const QString& inside)
    {
        QMap<QString, QString> tree;
        QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path == inside || path.startsWith(inside + QLatin1Char('/')))
                continue;
            const QFileInfo info = it.fileInfo();
            tree.insert(path, info.isDir() ? QStringLiteral("folder")
                                           : QStringLiteral("%1 %2").arg(info.size()).arg(
                                                 info.lastModified().toMSecsSinceEpoch()));
        }
        return tree;
    }

    // The step that waits for every channel of devcloud's demo organisation in the live tree.
    static QString DemoTreeCounts()
    {
        return TreeCountsStep(QString::fromStdString(devcloudtest::DevCloudFixture::DemoFixtureFile()),
                              "corp-demo");
    }

    // A data folder of the program's own (VESKPRO_DATA_DIR): its settings pointed at devcloud, as
    // for every other start here, and `systemConfig` as its SystemConfig.ini (none when empty).
    void WriteDataFolderSettings(const QString& data, const QByteArray& systemConfig)
    {
        QVERIFY(QFile::copy(QFileInfo(QStringLiteral(VESK_DRIVER)).absolutePath() + QStringLiteral("/Settings.ini"),
                            data + QStringLiteral("/Settings.ini")));
        QFile::setPermissions(data + QStringLiteral("/Settings.ini"), QFile::ReadOwner | QFile::WriteOwner);
        {
            QSettings ini(data + QStringLiteral("/Settings.ini"), QSettings::IniFormat);
            ini.setIniCodec("UTF-8");
            const QSettings shared(m_sandbox->PublicDir() + QStringLiteral("/Settings.ini"), QSettings::IniFormat);
            for (const char* key : {"Language/CurrentLanguage", "Native/Native", "Domain/ServerAddress",
                                    "Domain/ServerPort", "Domain/Https", "Domain/ApiPrefix", "Domain/ApiName"})
                ini.setValue(QLatin1String(key), shared.value(QLatin1String(key)));
            ini.sync();
            QCOMPARE(ini.status(), QSettings::NoError);
        }
        if (!systemConfig.isEmpty()) {
            QFile config(data + QStringLiteral("/SystemConfig.ini"));
            QVERIFY(config.open(QIODevice::WriteOnly));
            QCOMPARE(config.write(systemConfig), qint64(systemConfig.size()));
        }
    }

    // The driver on the data folder `data`, signing in with the demo account first.
    Run DriveSigningIn(const QString& data, const QString& steps)
    {
        const QByteArray savedData = qgetenv("VESKPRO_DATA_DIR");
        qputenv("VESKPRO_DATA_DIR", data.toUtf8());
        const Run run = Drive({"--drive=sign-in-window,sign-in," + steps,
                               "--account=" + QString::fromStdString(m_cloud->DemoAccount()),
                               "--password-file=" + m_passwordFile});
        qputenv("VESKPRO_DATA_DIR", savedData);
        return run;
    }

    // The driver run to its end: its exit code (-1 when it crashed or did not end) and output.
    Run Drive(const QStringList& args)
    {
        DriverProcess program(QStringLiteral(VESK_DRIVER));
        Run run;
        if (program.Start(args, kTimeoutMs))
            run.exitCode = program.Finish(kTimeoutMs);
        run.out = program.Out();
        run.err = program.Err();
        return run;
    }

    std::unique_ptr<CloudWithBroker> m_pushed;
    devcloudtest::DevCloudFixture* m_cloud = nullptr;
    std::unique_ptr<SettingsSandbox> m_sandbox;
    QString m_passwordFile;
    QString m_shots;
};

QTEST_MAIN(ProgramDriverTest)
#include "ProgramDriverTest.moc"
