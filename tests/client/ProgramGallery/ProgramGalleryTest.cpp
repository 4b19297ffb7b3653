// The gallery's windows of the live view and its notifications, brought up on the whole program
// by VeskProDriver's steps as tools/gallery.sh strings them, under a virtual X server against
// devcloud with its media server and the push broker: each step comes through, prints what it
// brought up (the PTZ pad over the grid's bottom-right cell, the key prompt of a channel locked
// with a key of its own, the device-password prompt of the playing camera, the 16-split grid
// with a playing cell and cells waiting for their key, the finished download's notification),
// and each picture taken of them is more than a blank.
#include <QDebug>
#include <QDir>
#include <QImage>
#include <QRect>
#include <QRegularExpression>
#include <QTest>
#include <memory>

#include "CloudWithBroker.h"
#include "DemoCounts.h"
#include "DriverProcess.h"
#include "DriverSettings.h"
#include "SettingsSandbox.h"

namespace {

constexpr int kTimeoutMs = 600000;

QRegularExpressionMatch Line(const QString& out, const QString& pattern)
{
    return QRegularExpression(pattern, QRegularExpression::MultilineOption).match(out);
}

QRect RectOf(const QRegularExpressionMatch& match, int first)
{
    return QRect(match.captured(first + 2).toInt(), match.captured(first + 3).toInt(), match.captured(first).toInt(),
                 match.captured(first + 1).toInt());
}

// Share of sampled pixels that differ from the top-left one: a blank picture has none.
double DrawnShare(const QImage& picture)
{
    int samples = 0;
    int drawn = 0;
    for (int y = 0; y < picture.height(); y += 4) {
        for (int x = 0; x < picture.width(); x += 4) {
            ++samples;
            drawn += picture.pixel(x, y) != picture.pixel(0, 0) ? 1 : 0;
        }
    }
    return samples ? double(drawn) / samples : 0.0;
}

}  // namespace

class ProgramGalleryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        m_pushed = std::make_unique<CloudWithBroker>(std::vector<std::string>{},
                                                     devcloudtest::DevCloudFixture::Media::kOn);
        QVERIFY2(m_pushed->Started(), m_pushed->Error());
        m_cloud = &m_pushed->Cloud();
        m_sandbox = std::make_unique<SettingsSandbox>();
        // The program's own settings in the English edition, pointed at devcloud.
        QString why;
        QVERIFY2(WriteDriverSettings(*m_sandbox, QStringLiteral(VESK_DRIVER), m_cloud->HttpPort(), &why), qPrintable(why));
        // Notifications pop up only with the prompt on (as the gallery turns it on).
        m_sandbox->WritePublicFile("SystemConfig.ini", "[NormalConfig]\nMessagePrompt=1\n");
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

    void bringsUpTheWindowsOfTheTour()
    {
        // The whole tree first (its departments' channels come in side by side): the steps name
        // channels of several departments.
        const QString script =
            "sign-in,main-window,monitor," +
            TreeCountsStep(QString::fromStdString(devcloudtest::DevCloudFixture::DemoFixtureFile()), "corp-demo") +
            ",expand-all:GroupTreeView,play-first-channel,"
            "split:4,edge-ptz,screen-shot:ptz-pad-edge,click:btnPtz,"
            "device-password-prompt,shot-window:RtspPasswordVerifyDlg/device-password,"
            "close-window:RtspPasswordVerifyDlg,"
            "unlock-prompt:Aisle 1,shot-window:UnlockVideoDlg/unlock,close-window:UnlockVideoDlg,"
            "split-all:16,shot:live-16-split,window-menu-open,shot-window:popup/window-menu,close-window:popup,"
            "full-screen,screen-shot:full-screen,leave-full-screen,"
            "playback,playback-channel:Lobby entrance,playback-tiles,playback-download,download-notice,"
            "shot-window:MessageNotification/download-notification,notice-dismiss,"
            "device-config,device-config-shown,shot:device-config,quit";
        DriverProcess program(QStringLiteral(VESK_DRIVER));
        QVERIFY(program.Start({"--drive=" + script, "--account=" + QString::fromStdString(m_cloud->DemoAccount()),
                               "--password-file=" + m_passwordFile, "--shots=" + m_shots,
                               "--step-timeout-ms=120000"},
                              kTimeoutMs));
        const int exitCode = program.Finish(kTimeoutMs);
        const QString out = program.Out();
        qInfo().noquote() << out;  // the driver's account of the run, for a person reading the log
        if (exitCode != 0)
            qInfo().noquote() << program.Err();
        QVERIFY2(exitCode == 0, qPrintable(QStringLiteral("exit code %1 (the program's output above)").arg(exitCode)));
        QVERIFY(out.contains("driver: all steps done"));

        // The PTZ pad stands over the bottom-right cell of the 4-split, where the PTZ camera plays.
        const QRegularExpressionMatch ptz =
            Line(out, "^driver: edge-ptz: Lobby entrance in window 3 of 4, cell (\\d+)x(\\d+) at \\((-?\\d+), "
                      "(-?\\d+)\\), pad (\\d+)x(\\d+) at \\((-?\\d+), (-?\\d+)\\)$");
        QVERIFY2(ptz.hasMatch(), qPrintable(out));
        QVERIFY2(RectOf(ptz, 1).intersects(RectOf(ptz, 5)), qPrintable(ptz.captured(0)));

        // The prompts: the playing camera's device password, the locked channel's key.
        QVERIFY(out.contains("driver: device-password-prompt: shown for DEMO00000001 channel 1"));
        QVERIFY(out.contains("driver: unlock-prompt: the key prompt of \"Aisle 1\" is shown"));

        // The 16-split: the organisation's channels, one playing, the others waiting for their
        // key or offline.
        const QRegularExpressionMatch grid = Line(out, "^driver: split-all:16: (\\d+) cells filled, (\\d+) playing$");
        QVERIFY2(grid.hasMatch(), qPrintable(out));
        QVERIFY2(grid.captured(2).toInt() >= 1 && grid.captured(1).toInt() > grid.captured(2).toInt(),
                 qPrintable(grid.captured(0)));
        QVERIFY(Line(out, "^driver: window-menu-open: [1-9]\\d* entries over window \\d+$").hasMatch());

        // The finished download's notification.
        QVERIFY2(out.contains("driver: download-notice: \"Lobby entrance\", \"Success to download cloud record.\""),
                 qPrintable(out));

        // Every picture shows something (no blank).
        for (const char* name : {"ptz-pad-edge", "device-password", "unlock", "live-16-split", "window-menu",
                                 "full-screen", "download-notification", "device-config"}) {
            const QImage picture(m_shots + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
            QVERIFY2(!picture.isNull(), name);
            QVERIFY2(DrawnShare(picture) > 0.05, name);
        }
    }

private:
    std::unique_ptr<CloudWithBroker> m_pushed;
    devcloudtest::DevCloudFixture* m_cloud = nullptr;
    std::unique_ptr<SettingsSandbox> m_sandbox;
    QString m_passwordFile;
    QString m_shots;
};

QTEST_MAIN(ProgramGalleryTest)
#include "ProgramGalleryTest.moc"
