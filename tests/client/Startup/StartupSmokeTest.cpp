// One real VeskPro under a virtual X server (xvfb-run): it starts, shows its sign-in window (the
// level-4 log line at the window's first expose) and that window is on the screen.
#include <signal.h>

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTest>

#include "SettingsSandbox.h"
#include "SignInNotice.h"

namespace {

constexpr int kTimeoutMs = 120000;

}  // namespace

class StartupSmokeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void signInWindowIsOnTheScreen()
    {
        SettingsSandbox sandbox;
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(VESK_VESKPRO), QStringList());
        QElapsedTimer timer;
        timer.start();
        QByteArray err;
        const QString logFile = sandbox.PublicDir() + "/log/veskPro.log";
        auto logText = [&logFile] {
            QFile log(logFile);
            return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
        };
        while (!ShowsSignInWindow(err) && !ShowsSignInWindow(logText()) && program.state() != QProcess::NotRunning &&
               timer.elapsed() < kTimeoutMs) {
            program.waitForReadyRead(50);
            err += program.readAllStandardError();
        }
        QVERIFY2(ShowsSignInWindow(err) || ShowsSignInWindow(logText()), err.constData());

        // What a person sees: the screen holds the light dialog, centred on the dark desktop.
        const QString shot = sandbox.Root() + "/screen.png";
        QProcess grab;
        grab.start("ffmpeg", {"-loglevel", "error", "-f", "x11grab", "-i", qEnvironmentVariable("DISPLAY"),
                              "-frames:v", "1", "-y", shot});
        QVERIFY(grab.waitForFinished(kTimeoutMs));
        QCOMPARE(grab.exitCode(), 0);
        QImage screen(shot);
        QVERIFY(!screen.isNull());
        const QColor centre = screen.pixelColor(screen.width() / 2, screen.height() / 2);
        const QColor corner = screen.pixelColor(5, 5);
        QVERIFY2(centre.lightness() > 150, qPrintable(centre.name()));
        QVERIFY2(corner.lightness() < 50, qPrintable(corner.name()));

        QCOMPARE(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
        QVERIFY(program.waitForFinished(kTimeoutMs));
    }
};

QTEST_GUILESS_MAIN(StartupSmokeTest)
#include "StartupSmokeTest.moc"
