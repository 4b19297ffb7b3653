// The whole program under a window manager without a compositor (openbox on a private X server,
// started by under-window-manager.sh; the xcb platform), against devcloud with its media server
// and the push broker, driven by VeskProDriver through the program's own widgets, read through
// the X server itself (the driver's x-window and x-above steps ask it on a connection of their
// own):
// - the skinned windows the program makes with their real parents (the account pop-up a child of
//   the title bar until it marks itself a pop-up, the exit-tour question of the live page, the
//   record player of the playback page) leave the main window's shape its whole rectangle, get
//   no frame from the window manager, and show one edge: the outermost pixel is a line, then
//   the window's face, with no band and no second frame inside it;
// - the PTZ pad stands above the grid in the X server's stacking order in full screen (also
//   after PTZ off and on), in stay-on-top mode and back in the main window after each, and after
//   a tour.
#include <QColor>
#include <QDir>
#include <QImage>
#include <QMap>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>
#include <memory>

#include "CloudWithBroker.h"
#include "DriverProcess.h"
#include "DriverSettings.h"
#include "SettingsSandbox.h"

namespace {

constexpr int kTimeoutMs = 600000;

// What the driver's x-window step printed about one window.
struct XWindow {
    QRect geometry;            // on the screen
    QRect shapeExtents;        // in the window's coordinates
    qint64 shapePixels = 0;    // pixels its shape covers
    QString frame;             // "l,t,r,b", or "none"
    QImage pixels;             // the screen round it, as the X server shows it
    QPoint pixelsOrigin;       // where that picture starts on the screen
};

QRect ParseRect(const QString& text)
{
    const QRegularExpressionMatch m = QRegularExpression("^(\\d+)x(\\d+)\\+(-?\\d+)\\+(-?\\d+)$").match(text);
    return m.hasMatch() ? QRect(m.captured(3).toInt(), m.captured(4).toInt(), m.captured(1).toInt(),
                                m.captured(2).toInt())
                        : QRect();
}

// Every report of x-window about `name` in the driver's output, in order.
QList<XWindow> XWindows(const QString& out, const QString& name, const QString& shots)
{
    QList<XWindow> found;
    const QRegularExpression facts(
        "^driver: x-window: " + QRegularExpression::escape(name) +
            " at (\\S+) shape (?:shaped )?(\\S+) \\((\\d+) of \\d+ pixels\\) frame (\\S+)$",
        QRegularExpression::MultilineOption);
    const QRegularExpression pixels("^driver: x-window: " + QRegularExpression::escape(name) +
                                        " pixels (\\S+) from \\((-?\\d+), (-?\\d+)\\)$",
                                    QRegularExpression::MultilineOption);
    QList<QRegularExpressionMatch> reports;
    QRegularExpressionMatchIterator it = facts.globalMatch(out);
    while (it.hasNext())
        reports << it.next();
    for (int i = 0; i < reports.size(); ++i) {
        const QRegularExpressionMatch& m = reports[i];
        // Its pixels, when saved, are reported before the next report about the window.
        const int next = i + 1 < reports.size() ? reports[i + 1].capturedStart() : out.size();
        XWindow window;
        window.geometry = ParseRect(m.captured(1));
        window.shapeExtents = ParseRect(m.captured(2));
        window.shapePixels = m.captured(3).toLongLong();
        window.frame = m.captured(4);
        const QRegularExpressionMatch p = pixels.match(out, m.capturedEnd());
        if (p.hasMatch() && p.capturedStart() < next) {
            window.pixels = QImage(shots + "/" + p.captured(1));
            window.pixelsOrigin = QPoint(p.captured(2).toInt(), p.captured(3).toInt());
        }
        found << window;
    }
    return found;
}

// The window's shape is its whole rectangle: its extents are the window's, and it leaves out
// no more than the rounded corners' few pixels.
bool Whole(const XWindow& window)
{
    const QRect whole(QPoint(0, 0), window.geometry.size());
    const qint64 area = qint64(whole.width()) * whole.height();
    return whole.isValid() && window.shapeExtents == whole && window.shapePixels >= area - 4 * 100;
}

enum class Side { kTop, kBottom };

// One edge where the window shows on the screen (its shape's extents), at a quarter of its
// width on `side`, read inward: the outermost pixel is a line of its own colour, and the next
// twelve are the window's face, all one colour (no band, no second frame). An empty answer
// means so; else what was seen.
QString OneEdge(const XWindow& window, Side side)
{
    if (window.pixels.isNull())
        return QStringLiteral("no pixels");
    const QRect shown = window.shapeExtents.translated(window.geometry.topLeft() - window.pixelsOrigin);
    const int x = shown.left() + shown.width() / 4;
    QStringList seen;
    QList<QRgb> line;
    for (int k = 0; k <= 12; ++k) {
        const int y = side == Side::kTop ? shown.top() + k : shown.bottom() - k;
        if (!window.pixels.rect().contains(x, y))
            return QStringLiteral("(%1, %2) is off the picture").arg(x).arg(y);
        line << window.pixels.pixel(x, y);
        seen << QColor(line.last()).name();
    }
    bool ok = line[0] != line[1];
    for (int k = 2; k < line.size(); ++k)
        ok = ok && line[k] == line[1];
    return ok ? QString() : seen.join(' ');
}

}  // namespace

class ProgramWithoutCompositorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        m_pushed = std::make_unique<CloudWithBroker>(std::vector<std::string>{},
                                                     devcloudtest::DevCloudFixture::Media::kOn);
        QVERIFY2(m_pushed->Started(), m_pushed->Error());
        devcloudtest::DevCloudFixture& cloud = m_pushed->Cloud();
        m_account = QString::fromStdString(cloud.DemoAccount());
        m_sandbox = std::make_unique<SettingsSandbox>();
        QString why;
        QVERIFY2(WriteDriverSettings(*m_sandbox, QStringLiteral(VESK_DRIVER), cloud.HttpPort(), &why), qPrintable(why));
        m_passwordFile = m_pushed->FilePath(QStringLiteral("password"));
        QVERIFY2(WriteDriverPassword(m_passwordFile, cloud.DemoPassword(), &why), qPrintable(why));
        m_shots = QStringLiteral(VESK_DRIVER_SHOTS);
        QDir(m_shots).removeRecursively();
    }

    void cleanupTestCase()
    {
        m_sandbox.reset();
        m_pushed.reset();
    }

    void skinnedWindowsShowOneEdgeAndLeaveTheMainWindowWhole()
    {
        const QString script =
            "sign-in,main-window,x-window:MainFrame,"
            // The account pop-up, as the avatar's click makes it: a child of the title bar.
            "click:btnUser,x-window:UserInfoDlg/popup,x-window:MainFrame,close-window:UserInfoDlg,"
            // The question a tour's Escape asks, made by the live page.
            "monitor,play-first-channel,tour-on,exit-tour-ask,x-window:ConfirmDlg/exit-tour,"
            "close-window:ConfirmDlg,tour-off,x-window:MainFrame,"
            // The record player over the playback page's white list of records.
            "playback,playback-channel:Lobby entrance,playback-tiles,playback-play,"
            "x-window:SinglePlayerDlg/record-player,close-window:SinglePlayerDlg,x-window:MainFrame,quit";
        const QString out = Run(script);
        if (QTest::currentTestFailed())
            return;

        // Every fault found, so that one run shows them all.
        QStringList faults;
        const QList<XWindow> main = XWindows(out, "MainFrame", m_shots);
        QCOMPARE(main.size(), 4);
        for (int i = 0; i < main.size(); ++i) {
            const XWindow& window = main[i];
            if (!Whole(window))
                faults << QStringLiteral("the main window's shape at check %1 is %2 (%3 pixels) in %4x%5")
                              .arg(i)
                              .arg(xRect(window.shapeExtents))
                              .arg(window.shapePixels)
                              .arg(window.geometry.width())
                              .arg(window.geometry.height());
        }

        const QMap<QString, Side> dialogs{{"UserInfoDlg", Side::kBottom},
                                          {"ConfirmDlg", Side::kTop},
                                          {"SinglePlayerDlg", Side::kTop}};
        for (auto dialog = dialogs.cbegin(); dialog != dialogs.cend(); ++dialog) {
            const QList<XWindow> seen = XWindows(out, dialog.key(), m_shots);
            QVERIFY2(seen.size() == 1, qPrintable(dialog.key()));
            const XWindow& window = seen.first();
            // Frameless: the window manager adds no frame (a pop-up it does not manage at all).
            if (window.frame != "0,0,0,0" && window.frame != "none")
                faults << dialog.key() + " has a frame from the window manager: " + window.frame;
            const QString edge = OneEdge(window, dialog.value());
            if (!edge.isEmpty())
                faults << dialog.key() + " edge, outermost first: " + edge;
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("; ")));
    }

    void ptzPadStaysAboveTheGrid()
    {
        const QString above = "x-above:PTZBtns/videoWindow";
        const QString script = "sign-in,main-window,monitor,play-first-channel,ptz-pad:on," + above +
                               ",full-screen," + above + ",ptz-pad:off,ptz-pad:on," + above +
                               ",leave-full-screen," + above + ",stay-on-top," + above +
                               ",leave-stay-on-top," + above + ",tour-on,tour-off,ptz-pad:on," + above + ",quit";
        const QString out = Run(script);
        if (QTest::currentTestFailed())
            return;
        const QStringList places =
            [&out] {
                QStringList found;
                QRegularExpressionMatchIterator it =
                    QRegularExpression("^driver: x-above: PTZBtns over videoWindow: (.+)$",
                                       QRegularExpression::MultilineOption)
                        .globalMatch(out);
                while (it.hasNext())
                    found << it.next().captured(1);
                return found;
            }();
        // Normal, full screen, full screen after PTZ off and on, normal, stay on top, normal,
        // normal after a tour.
        QCOMPARE(places.size(), 7);
        for (int i = 0; i < places.size(); ++i)
            QVERIFY2(places[i].startsWith("yes (") && places[i].endsWith("PTZBtns viewable, videoWindow viewable)"),
                     qPrintable(QStringLiteral("check %1: %2").arg(i).arg(places[i])));
    }

private:
    static QString xRect(const QRect& rect)
    {
        return QStringLiteral("%1x%2+%3+%4").arg(rect.width()).arg(rect.height()).arg(rect.x()).arg(rect.y());
    }

    // Runs the driver with `script`; its output, after checking that every step was done.
    QString Run(const QString& script)
    {
        DriverProcess program(QStringLiteral(VESK_DRIVER));
        if (!program.Start({"--drive=" + script, "--account=" + m_account, "--password-file=" + m_passwordFile,
                            "--shots=" + m_shots, "--step-timeout-ms=120000"},
                           kTimeoutMs)) {
            QTest::qFail("the driver did not start", __FILE__, __LINE__);
            return QString();
        }
        const int exitCode = program.Finish(kTimeoutMs);
        const QString out = program.Out();
        qInfo().noquote() << out;  // the driver's account of the run, for a person reading the log
        if (exitCode != 0 || !out.contains("driver: all steps done")) {
            qInfo().noquote() << program.Err();
            QTest::qFail(qPrintable(QStringLiteral("exit code %1 (the driver's output above)").arg(exitCode)),
                         __FILE__, __LINE__);
        }
        return out;
    }

    std::unique_ptr<CloudWithBroker> m_pushed;
    std::unique_ptr<SettingsSandbox> m_sandbox;
    QString m_account;
    QString m_passwordFile;
    QString m_shots;
};

QTEST_MAIN(ProgramWithoutCompositorTest)
#include "ProgramWithoutCompositorTest.moc"
