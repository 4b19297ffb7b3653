// The live view of the whole program under a virtual X server (xvfb-run), against devcloud with
// its media server and the push broker, driven by VeskProDriver through the program's own
// widgets. One run of the live steps, each step's printed result checked against what the
// cloud saw (its journal, its live sessions, its talk byte count), the files the program wrote
// (the snapshot reads as a picture, FFmpeg opens the recording and finds video of about the
// recorded length) and the screen (the playing cell is a camera's picture and moves); last, the
// window menu of a channel without the capture right, as the driver read it on the screen.
// Then another program's links under the names a snapshot and a recording take (the names
// follow the clock to the millisecond, so every name of the next seconds): the files they lead
// to stay as they were, nothing is made where they point, and the person is told. Last, a
// snapshot into a capture folder on a small disk of the test's own (a tmpfs): saved while the
// disk has room, told as "disk insufficient" with nothing left once it is full.
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>
#include <memory>

#include <sys/mount.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include "CloudWithBroker.h"
#include "DemoCounts.h"
#include "DriverProcess.h"
#include "DriverSettings.h"
#include "PictureChecks.h"
#include "SettingsSandbox.h"

namespace {

constexpr int kTimeoutMs = 300000;

// What FFmpeg finds in a file: whether it opened, its length and its video streams.
struct MediaFile {
    bool opened = false;
    double seconds = 0.0;
    int videoStreams = 0;
    int width = 0;
    int height = 0;
};

MediaFile Probe(const QString& path)
{
    MediaFile file;
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, path.toUtf8().constData(), nullptr, nullptr) != 0)
        return file;
    if (avformat_find_stream_info(context, nullptr) >= 0) {
        file.opened = true;
        file.seconds = context->duration > 0 ? double(context->duration) / AV_TIME_BASE : 0.0;
        for (unsigned i = 0; i < context->nb_streams; ++i) {
            const AVCodecParameters* codec = context->streams[i]->codecpar;
            if (codec->codec_type == AVMEDIA_TYPE_VIDEO) {
                ++file.videoStreams;
                file.width = codec->width;
                file.height = codec->height;
            }
        }
    }
    avformat_close_input(&context);
    return file;
}

// The first capture of `pattern` in the output, empty when it is not there.
QString Capture(const QString& out, const QString& pattern, int group = 1)
{
    const QRegularExpressionMatch match = QRegularExpression(pattern, QRegularExpression::MultilineOption).match(out);
    return match.hasMatch() ? match.captured(group) : QString();
}

// A tmpfs of `kib` KiB mounted at `folder` (root only), unmounted when it goes.
class SmallDisk {
public:
    SmallDisk(const QString& folder, int kib) : m_folder(folder)
    {
        const QByteArray options = "size=" + QByteArray::number(kib) + "k,mode=0700";
        m_mounted = QDir().mkpath(folder) &&
                    ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool Mounted() const { return m_mounted; }
    // Writes a file until the disk refuses more.
    void Fill() const
    {
        QFile filler(m_folder + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly))
            return;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }

private:
    QString m_folder;
    bool m_mounted = false;
};

}  // namespace

class ProgramLiveTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        m_pushed = std::make_unique<CloudWithBroker>(std::vector<std::string>{},
                                                     devcloudtest::DevCloudFixture::Media::kOn);
        QVERIFY2(m_pushed->Started(), m_pushed->Error());
        m_cloud = &m_pushed->Cloud();
        m_sandbox = std::make_unique<SettingsSandbox>();
        // No microphone here: the talk sends the generated tone.
        qputenv("VESK_TALK_TONE", "1");
        // The program's own settings in the English edition, pointed at devcloud.
        QString why;
        QVERIFY2(WriteDriverSettings(*m_sandbox, QStringLiteral(VESK_DRIVER), m_cloud->HttpPort(), &why), qPrintable(why));
        m_passwordFile = m_pushed->FilePath(QStringLiteral("password"));
        QVERIFY2(WriteDriverPassword(m_passwordFile, m_cloud->DemoPassword(), &why), qPrintable(why));
        // The key a person types for the warehouse recorder's channels: its device password.
        m_streamKeyFile = m_pushed->FilePath(QStringLiteral("stream-key"));
        QVERIFY2(WriteDriverPassword(m_streamKeyFile, devcloudtest::DevCloudFixture::DemoDevicePassword(), &why),
                 qPrintable(why));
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

    void aDayInTheLiveView()
    {
        QVERIFY(m_cloud->ClearJournal());
        long long talkBefore = -1;
        m_cloud->LiveSessions(&talkBefore);
        QVERIFY(talkBefore >= 0);

        // The tree shows each department of the demo organisation with its counts, read once
        // every channel with the live right is in (the departments load side by side).
        const QMap<QString, QString> expected =
            DemoCounts(QString::fromStdString(devcloudtest::DevCloudFixture::DemoFixtureFile()), "corp-demo");
        QVERIFY(!expected.isEmpty());
        const int channels = DemoChannelTotal(expected);
        QVERIFY(channels > 0);

        const QString script =
            "sign-in,main-window,monitor,tree-counts:" + QString::number(channels) +
            ",play-first-channel,split:4,split:25,cell-shot:live-a,cell-shot:live-b,ptz:up,"
            "snapshot,record:5,talk:3,tour:2,stream-key-file:" + m_streamKeyFile + ",window-menu:Back door,quit";
        DriverProcess program(QStringLiteral(VESK_DRIVER));
        QVERIFY(program.Start(DriverArgs(script), kTimeoutMs));
        const auto failed = [&] { return (program.Out() + program.Err()).toLocal8Bit(); };

        // Split 25: the dropped department's channel streams from devcloud's media server.
        QVERIFY2(program.WaitFor("driver: split:25 done", kTimeoutMs), failed().constData());
        const QString dropped = Capture(program.Out(), "^driver: split:25: dragged (.+) \\(\\d+ channels");
        QVERIFY2(!dropped.isEmpty(), failed().constData());
        const std::vector<devcloudtest::DevCloudLiveSession> sessions = m_cloud->LiveSessions();
        QVERIFY2(!sessions.empty(), "no live session at the media server while cells play");

        // The PTZ move and its stop reached devcloud as the step says it sent them.
        QVERIFY2(program.WaitFor("driver: ptz:up done", kTimeoutMs), failed().constData());
        const QRegularExpressionMatch ptz =
            QRegularExpression("^driver: ptz:up: sent MOVE_PTZ (\\S+) then (\\S+) to (\\S+) channel (\\d+)",
                               QRegularExpression::MultilineOption)
                .match(program.Out());
        QVERIFY2(ptz.hasMatch(), failed().constData());
        QStringList moves;
        const bool journalled = program.WaitUntil(
            [&] {
                moves.clear();
                for (const devcloudtest::DevCloudCall& call : m_cloud->Journal()) {
                    if (call.operation == "DeviceOperating" && call.body["operation"].asString() == "MOVE_PTZ" &&
                        QString::fromStdString(call.body["deviceId"].asString()) == ptz.captured(3) &&
                        QString::fromStdString(call.body["channelId"].asString()) == ptz.captured(4))
                        moves << QString::fromStdString(call.body["params"].asString());
                }
                return moves.size() >= 2;
            },
            kTimeoutMs);
        QVERIFY2(journalled, qPrintable(moves.join(' ')));
        QCOMPARE(moves.mid(0, 2), (QStringList{ptz.captured(1), ptz.captured(2)}));
        QVERIFY2(ptz.captured(1).contains("\"operation\":\"0\""), qPrintable(ptz.captured(1)));  // up

        // Talk: the media server counted the bytes the program sent while the talk was open.
        QVERIFY2(program.WaitFor("driver: talk:3 done", kTimeoutMs), failed().constData());
        long long talkAfter = -1;
        m_cloud->LiveSessions(&talkAfter);
        QVERIFY2(talkAfter > talkBefore, qPrintable(QStringLiteral("talk bytes %1 -> %2").arg(talkBefore).arg(talkAfter)));

        const int exitCode = program.Finish(kTimeoutMs);
        const QString out = program.Out();
        qInfo().noquote() << out;  // the driver's account of the run, for a person reading the log
        if (exitCode != 0)
            qInfo().noquote() << program.Err();  // whole: a failure's message is cut at 1 KB
        QVERIFY2(exitCode == 0, qPrintable(QStringLiteral("exit code %1 (the program's output above)").arg(exitCode)));
        QVERIFY2(out.contains("driver: all steps done"), failed().constData());

        QMap<QString, QString> shown;
        QRegularExpressionMatchIterator rows =
            QRegularExpression("^driver: tree-counts: (.+) (\\(\\d+/\\d+\\))$", QRegularExpression::MultilineOption)
                .globalMatch(out);
        while (rows.hasNext()) {
            const QRegularExpressionMatch row = rows.next();
            shown[row.captured(1)] = row.captured(2);
        }
        QCOMPARE(shown, expected);

        // Both splits were filled by the dropped department, every cell of its channels playing.
        for (const char* split : {"4", "25"}) {
            const QRegularExpressionMatch fill =
                QRegularExpression(QStringLiteral("^driver: split:%1: dragged (.+) \\((\\d+) channels, (\\d+) that "
                                                  "play\\) onto window 0; cells playing: (\\d+) of (\\d+)$")
                                       .arg(split),
                                   QRegularExpression::MultilineOption)
                    .match(out);
            QVERIFY2(fill.hasMatch(), failed().constData());
            QCOMPARE(fill.captured(5), QString(split));
            QVERIFY2(fill.captured(3).toInt() >= 1 && fill.captured(4).toInt() >= fill.captured(3).toInt(),
                     qPrintable(fill.captured(0)));
            QVERIFY2(expected.contains(fill.captured(1)), qPrintable(fill.captured(1)));
        }

        // The playing cell on the screen: a camera's picture, moving between two grabs.
        const QImage first(m_shots + "/live-a.png");
        const QImage later(m_shots + "/live-b.png");
        QVERIFY(!first.isNull() && !later.isNull());
        QVERIFY2(ColouredShare(first) > 0.2 && ColouredShare(later) > 0.2, "the cell is grey");
        QVERIFY(first != later);

        // The snapshot is a picture of the camera.
        const QString snapshot = Capture(out, "^driver: snapshot: saved (.+) \\(\\d+ x \\d+\\) of ");
        QVERIFY2(!snapshot.isEmpty(), failed().constData());
        const QImage picture(snapshot);
        QVERIFY2(!picture.isNull(), qPrintable(snapshot));
        QVERIFY2(ColouredShare(picture) > 0.2, qPrintable(snapshot));

        // FFmpeg opens the recording: video of about the five seconds recorded, and no longer
        // than the program recorded on its clock from the start's click to the stop's (a busy
        // machine stops it later) and a second.
        const QString saved = "^driver: record: saved (.+) after \\d+ ms on the program's clock, (\\d+) ms from the "
                              "click that started it$";
        const QString recording = Capture(out, saved);
        QVERIFY2(!recording.isEmpty(), failed().constData());
        const double recorded = Capture(out, saved, 2).toDouble() / 1000.0;
        const MediaFile media = Probe(recording);
        QVERIFY2(media.opened, qPrintable(recording));
        QCOMPARE(media.videoStreams, 1);
        QVERIFY2(media.width > 0 && media.height > 0, qPrintable(recording));
        QVERIFY2(media.seconds >= 3.5 && media.seconds <= recorded + 1.0,
                 qPrintable(QStringLiteral("%1 s of video, %2 s recorded").arg(media.seconds).arg(recorded)));

        // Talk opened and closed after its three seconds.
        QVERIFY2(out.contains(QRegularExpression("^driver: talk: opened on .+ \\(window \\d+\\)$",
                                                 QRegularExpression::MultilineOption)),
                 failed().constData());
        const int talked = Capture(out, "^driver: talk: closed after (\\d+) ms").toInt();
        QVERIFY2(talked >= 3000, failed().constData());

        // The tour stepped twice, each step one tour interval later on the program's clock,
        // and the window showed another channel at each step.
        QStringList steps;
        QRegularExpressionMatchIterator tour =
            QRegularExpression("^driver: tour: step (\\d+) at \\+(\\d+) ms on the program's clock: (.+)$",
                               QRegularExpression::MultilineOption)
                .globalMatch(out);
        while (tour.hasNext()) {
            const QRegularExpressionMatch step = tour.next();
            QVERIFY2(step.captured(2).toLongLong() >= 20000, qPrintable(step.captured(0)));
            steps << step.captured(3);
        }
        QCOMPARE(steps.size(), 2);
        const QString start = Capture(out, "^driver: tour: began with \\d+ channels, every \\d+ ms; step 0 (.+)$");
        QVERIFY2(!start.isEmpty(), failed().constData());
        QVERIFY2(start != steps[0] && steps[0] != steps[1], qPrintable(start + " | " + steps.join(" | ")));

        // "Back door" grants the live and replay rights only: its window menu, opened on its
        // playing cell, offers neither capture nor recording, and the entries of a playing
        // window are there.
        QMap<QString, QString> menu;
        QRegularExpressionMatchIterator entries =
            QRegularExpression("^driver: window-menu: Back door: (.+) (on|off)$", QRegularExpression::MultilineOption)
                .globalMatch(out);
        while (entries.hasNext()) {
            const QRegularExpressionMatch entry = entries.next();
            menu[entry.captured(1)] = entry.captured(2);
        }
        QCOMPARE(menu.value("Capture"), QString("off"));
        QCOMPARE(menu.value("Start Record"), QString("off"));
        QCOMPARE(menu.value("Close Video"), QString("on"));
        QCOMPARE(menu.value("Stream Type"), QString("on"));
    }

    void linksUnderTheNamesOfSnapshotsAndRecordings()
    {
        const QString folder = m_pushed->FilePath(QStringLiteral("other-program"));
        QVERIFY(QDir().mkpath(folder));
        const QString victim = folder + QStringLiteral("/victim.jpg");
        const QByteArray victimBytes("another program's file, never to be written by the live view\n");
        {
            QFile file(victim);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(victimBytes), qint64(victimBytes.size()));
        }
        const QString script = "sign-in,main-window,monitor,play-first-channel,snapshot-links:" + folder +
                               ",record-links:" + folder + ",quit";
        QString out;
        const QString failed = RunToTheEnd(script, &out);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));

        // The snapshot's part file would have gone through a link: nothing is written, no picture
        // is saved, and the person is told so rather than "Capture success.".
        const QRegularExpressionMatch snapshot =
            QRegularExpression("^driver: snapshot-links: planted (\\d+) links; told \"(.*)\"; new pictures: (.+)$",
                               QRegularExpression::MultilineOption)
                .match(out);
        QVERIFY2(snapshot.hasMatch(), qPrintable(out));
        QVERIFY(snapshot.captured(1).toInt() > 0);
        QCOMPARE(snapshot.captured(2), QStringLiteral("Capture failed: the picture could not be saved in the capture folder."));
        QCOMPARE(snapshot.captured(3), QStringLiteral("none"));

        // The recording's names were taken by links: it is saved under the next free name, a file
        // of its own in the record folder, and plays.
        const QRegularExpressionMatch record =
            QRegularExpression("^driver: record-links: planted (\\d+) links; saved (.+)$", QRegularExpression::MultilineOption)
                .match(out);
        QVERIFY2(record.hasMatch(), qPrintable(out));
        QVERIFY(record.captured(1).toInt() > 0);
        const QFileInfo saved(record.captured(2));
        QVERIFY2(saved.isFile() && !saved.isSymLink(), qPrintable(saved.filePath()));
        QVERIFY2(saved.fileName().contains(QRegularExpression("^L\\d{17}_\\d+\\.mp4$")), qPrintable(saved.fileName()));
        const MediaFile media = Probe(saved.filePath());
        QVERIFY2(media.opened && media.videoStreams == 1, qPrintable(saved.filePath()));

        // The other program's file is as it was, and nothing was made where the links pointed.
        QFile file(victim);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), victimBytes);
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("victim.jpg")});
    }

    void aSnapshotOnAFullDiskIsToldAsSuch()
    {
        const QString roomy = m_pushed->FilePath(QStringLiteral("roomy-disk"));
        const QString full = m_pushed->FilePath(QStringLiteral("full-disk"));
        const SmallDisk roomyDisk(roomy, 4096);
        const SmallDisk fullDisk(full, 256);
        if (!roomyDisk.Mounted() || !fullDisk.Mounted())
            QSKIP("no tmpfs of the test's own can be mounted here (root only)");
        fullDisk.Fill();
        const QString script = "sign-in,main-window,monitor,play-first-channel,capture-folder:" + roomy +
                               ",snapshot-told,capture-folder:" + full + ",snapshot-told,quit";
        QString out;
        const QString failed = RunToTheEnd(script, &out);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QStringList told;
        QStringList pictures;
        QRegularExpressionMatchIterator lines =
            QRegularExpression("^driver: snapshot-told: told \"(.*)\"; new pictures: (.+)$", QRegularExpression::MultilineOption)
                .globalMatch(out);
        while (lines.hasNext()) {
            const QRegularExpressionMatch line = lines.next();
            told << line.captured(1);
            pictures << line.captured(2);
        }
        QCOMPARE(told, (QStringList{QStringLiteral("Capture success."),
                                    QStringLiteral("The disk is insufficient, you need to free space!")}));
        // The disk with room holds the picture; the full one nothing but what filled it.
        QVERIFY2(pictures[0].startsWith(roomy + QLatin1Char('/')) && !QImage(pictures[0]).isNull(), qPrintable(pictures[0]));
        QCOMPARE(pictures[1], QStringLiteral("none"));
        QCOMPARE(QDir(full).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("filler")});
    }

private:
    // The driver's arguments for `script`, signed in as the demo account.
    QStringList DriverArgs(const QString& script) const
    {
        return {"--drive=" + script, "--account=" + QString::fromStdString(m_cloud->DemoAccount()),
                "--password-file=" + m_passwordFile, "--shots=" + m_shots};
    }

    // Runs the program through the driver's `script` to its end; its account of the run into
    // *out, and into the log (with its errors when it failed). Empty when it started and exited
    // with 0, else what went wrong.
    QString RunToTheEnd(const QString& script, QString* out)
    {
        DriverProcess program(QStringLiteral(VESK_DRIVER));
        if (!program.Start(DriverArgs(script), kTimeoutMs))
            return QStringLiteral("the driver did not start");
        const int exitCode = program.Finish(kTimeoutMs);
        *out = program.Out();
        qInfo().noquote() << *out;
        if (exitCode != 0) {
            qInfo().noquote() << program.Err();
            return QStringLiteral("exit code %1 (the program's output above)").arg(exitCode);
        }
        return QString();
    }

    std::unique_ptr<CloudWithBroker> m_pushed;
    devcloudtest::DevCloudFixture* m_cloud = nullptr;
    std::unique_ptr<SettingsSandbox> m_sandbox;
    QString m_passwordFile;
    QString m_streamKeyFile;
    QString m_shots;
};

QTEST_MAIN(ProgramLiveTest)
#include "ProgramLiveTest.moc"
