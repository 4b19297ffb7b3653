// The whole program under a virtual X server (xvfb-run) against devcloud with its media server
// and the push broker, driven by VeskProDriver (the demo organisation with "Lobby entrance"
// recording all day): the demo account signs in, the monitor's
// playback page opens, "Lobby entrance" is chosen in its tree and lists a day's cloud records,
// the tiles in view show their thumbnails, a double click on the first tile plays it (moving
// video), a seek 600 s in is reported at the record's begin + 600, and the first record
// downloads to an MP4 that FFmpeg opens and its .jpg (the cloud's whole picture, though the
// tile had been decrypted). Then an alarm pushed through devcloud's control API pops up NEW
// (1/1) with the alarm's own picture, and the alarm page on its channel lists alarms. The screenshots of the playing record and of the pop-up are checked by their
// pixels. An alarm of the password-protected "Reception desk" without a cloud record asks for the
// device's password, and plays the device's own record with it. Downloads against a made-up
// disk: whole with 150 MiB free, refused below 50 MiB, stopped when the disk runs out, each
// refusal told to the person with the "disk insufficient" notice.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "CloudWithBroker.h"
#include "DriverProcess.h"
#include "AllDayRecordsFixture.h"
#include "DriverSettings.h"
#include "PictureChecks.h"
#include "SettingsSandbox.h"
#include "VideoFileCheck.h"
#include "vtl/JsonText.h"

namespace {

constexpr int kTimeoutMs = 600000;
constexpr int kSeekSeconds = 600;

}  // namespace

class ProgramPlaybackTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The demo organisation with "Lobby entrance" recording all day, 72 records of 20
        // minutes back to back: an alarm pushed at any time lies inside one of its records.
        QVERIFY(m_fixtureFolder.isValid());
        const QString fixture = m_fixtureFolder.filePath(QStringLiteral("all-day.json"));
        QVERIFY(WriteAllDayRecordsFixture(fixture, QStringLiteral("c-0001")));
        std::vector<std::string> args = devcloudtest::DevCloudFixture::SignInArgs();
        args.insert(args.end(), {"--fixture", fixture.toStdString()});
        m_pushed = std::make_unique<CloudWithBroker>(args, devcloudtest::DevCloudFixture::Media::kOn);
        QVERIFY2(m_pushed->Started(), m_pushed->Error());
        m_cloud = &m_pushed->Cloud();
        // The thumbnail the media server hands out for every record (640 x 360 in the demo),
        // larger than a tile.
        m_cloudPicture =
            QImageReader(QString::fromStdString(devcloudtest::DevCloudFixture::MediaCacheFolder()) + "/v1-thumb.jpg")
                .size();
        QVERIFY2(m_cloudPicture.width() > 192 && m_cloudPicture.height() > 108, "no thumbnail in the media cache");

        m_sandbox = std::make_unique<SettingsSandbox>();
        // The program's own settings in the English edition, pointed at devcloud.
        QString why;
        QVERIFY2(WriteDriverSettings(*m_sandbox, QStringLiteral(VESK_DRIVER), m_cloud->HttpPort(), &why), qPrintable(why));
        // Alarms pop up only with the prompt on (nothing in the program turns it on).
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

    void playsARecordAndAPushedAlarm()
    {
        DriverProcess program(QStringLiteral(VESK_DRIVER));
        QVERIFY(program.Start(DriverArguments("sign-in,main-window,monitor,playback,playback-channel:Lobby entrance,"
                               "playback-tiles,playback-play,shot:playback,playback-seek:" +
                                   QString::number(kSeekSeconds) +
                                   ",playback-download,alarm-wait-popup,popup-shot:popup,alarm-page,alarm-play,shot:alarm,quit", 150000),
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

        // The playback page: its tree, the day's records, the tiles' pictures.
        QVERIFY2(out.contains("driver: playback tree: Head office, Loading dock, Lobby, Warehouse"), qPrintable(out));
        const QRegularExpressionMatch records =
            Line(out, "playback records: (\\d+) on (\\d{4}-\\d\\d-\\d\\d) for Lobby entrance");
        QVERIFY2(records.hasMatch(), qPrintable(out));
        QVERIFY(records.captured(1).toInt() > 0);
        const QRegularExpressionMatch tiles =
            Line(out, "playback tiles: (\\d+), in view (\\d+), with pictures (\\d+), locked (\\d+)");
        QVERIFY2(tiles.hasMatch(), qPrintable(out));
        QCOMPARE(tiles.captured(1).toInt(), records.captured(1).toInt());
        QVERIFY(tiles.captured(2).toInt() > 0);
        QCOMPARE(tiles.captured(3).toInt(), tiles.captured(2).toInt());
        QCOMPARE(tiles.captured(4).toInt(), 0);

        // Play, then seek: the player reports the record's begin + 600 s, plus no more play than
        // the time the program took to report it (the driver measures it; a busy machine takes
        // longer) and a second's rounding and first frame.
        const QRegularExpressionMatch playing = Line(out, "playback playing record (\\S+) from (\\d+) to (\\d+)");
        QVERIFY2(playing.hasMatch(), qPrintable(out));
        const qint64 begin = playing.captured(2).toLongLong();
        QVERIFY(playing.captured(3).toLongLong() - begin >= kSeekSeconds);
        const QRegularExpressionMatch seek =
            Line(out, "playback seek: player time (\\d+), record begin (\\d+), offset (\\d+) s, after ms: (\\d+)");
        QVERIFY2(seek.hasMatch(), qPrintable(out));
        QCOMPARE(seek.captured(2).toLongLong(), begin);
        const qint64 reached = seek.captured(1).toLongLong();
        const qint64 played = seek.captured(4).toLongLong() / 1000 + 2;
        QVERIFY2(reached >= begin + kSeekSeconds && reached <= begin + kSeekSeconds + played,
                 qPrintable(seek.captured(0)));

        // The download: an MP4 FFmpeg opens, with its picture beside it.
        const QRegularExpressionMatch download = Line(out, "playback downloaded: (.+\\.mp4) \\((\\d+) bytes\\), picture: (.+\\.jpg)");
        QVERIFY2(download.hasMatch(), qPrintable(out));
        double seconds = 0;
        QVERIFY2(OpensAsVideo(download.captured(1), &seconds), qPrintable(download.captured(1)));
        QVERIFY2(seconds > 60, qPrintable(QString::number(seconds)));
        const QImage cover(download.captured(3));
        QVERIFY2(!cover.isNull() && ColouredShare(cover) > 0.2, qPrintable(download.captured(3)));
        // The cloud's whole picture, not the tile's.
        QCOMPARE(cover.size(), m_cloudPicture);

        // The pushed alarm's pop-up, with its own picture, and its screenshot.
        QVERIFY2(out.contains(QStringLiteral("driver: alarm pop-up: title \"NEW (1/1)\", alarm %1, channel \"Lobby "
                                             "entrance\", picture: the alarm's own")
                                  .arg(alarmId)),
                 qPrintable(out));
        const QImage popup(m_shots + "/popup.png");
        QCOMPARE(popup.size(), QSize(412, 212));
        QVERIFY2(ColouredShare(popup) > 0.1, "the pop-up shows no picture");

        // The alarm page on that channel, and the alarm's record playing.
        const QRegularExpressionMatch page =
            Line(out, "alarm page: (\\d+) alarms of \"Lobby entrance\"(, first: \"([^\"]+)\" \\(alarm (\\d+)[^)]*\\), (un)?read)?\n");
        QVERIFY2(page.hasMatch(), qPrintable(out));
        // Its first tile, when the day has alarms, names one with its type and time.
        QCOMPARE(page.captured(2).isEmpty(), page.captured(1).toInt() == 0);
        if (page.captured(1).toInt() > 0)
            QVERIFY2(page.captured(3).contains(QRegularExpression("\\d\\d:\\d\\d")), qPrintable(page.captured(0)));

        // The alarm's record plays, found from the alarm (its token, else its time window).
        const QRegularExpressionMatch alarmPlay = Line(out, "alarm playing: alarm (\\d+) by the record button of [^,]+, (cloud|device) record");
        QVERIFY2(alarmPlay.hasMatch(), qPrintable(out));
        const QImage alarmShot(m_shots + "/alarm.png");
        QVERIFY2(!alarmShot.isNull() && ColouredShare(alarmShot) > 0.05, "no video in the alarm screenshot");

        // The screenshot while the record played: the player's video shows in it.
        const QImage shot(m_shots + "/playback.png");
        QVERIFY(shot.width() >= 1000 && shot.height() >= 600);
        QVERIFY2(ColouredShare(shot) > 0.05, "no video in the playback screenshot");
    }

    // Downloads against the free space of the record folder's disk, a made-up one (the driver's
    // disk-free: the program's free-space service and the media SDK's downloads both ask it): with
    // 150 MiB free a record downloads whole; with 49 MiB the person is told the disk is full and
    // nothing starts; on a disk that runs out while the record is written (60 MiB free, 50 of
    // them taken by another writer once the download writes) the download stops, leaves no file
    // and the person is told the disk is full.
    void downloadsAgainstTheFreeSpace()
    {
        DriverProcess program(QStringLiteral(VESK_DRIVER));
        QVERIFY(program.Start(DriverArguments("sign-in,main-window,monitor,playback,playback-channel:Lobby entrance,"
                               "playback-tiles,disk-free:150,playback-download,disk-free:49,playback-download-refused,"
                               "screen-shot:download-refused,disk-free:60:50,playback-download-runs-out,"
                               "screen-shot:download-ran-out,quit", 150000),
                              kTimeoutMs));
        const int exitCode = program.Finish(kTimeoutMs);
        const QString out = program.Out();
        QVERIFY2(exitCode == 0, qPrintable(out + program.Err()));

        // The tiles in view were decrypted before the download: the picture beside the record
        // is still the cloud's whole picture.
        const QRegularExpressionMatch tiles =
            Line(out, "playback tiles: (\\d+), in view (\\d+), with pictures (\\d+), locked (\\d+)");
        QVERIFY2(tiles.hasMatch(), qPrintable(out));
        QCOMPARE(tiles.captured(3).toInt(), tiles.captured(2).toInt());
        const QRegularExpressionMatch download =
            Line(out, "playback downloaded: (.+\\.mp4) \\((\\d+) bytes\\), picture: (.+\\.jpg)");
        QVERIFY2(download.hasMatch(), qPrintable(out));
        QVERIFY2(download.captured(2).toLongLong() > (qint64(4) << 20), qPrintable(download.captured(0)));
        double seconds = 0;
        QVERIFY2(OpensAsVideo(download.captured(1), &seconds), qPrintable(download.captured(1)));
        QCOMPARE(QImageReader(download.captured(3)).size(), m_cloudPicture);

        const QString notice = QStringLiteral("notice \"The disk is insufficient, you need to free space!\"");
        QVERIFY2(out.contains(QStringLiteral("driver: playback download refused: ") + notice + ", downloading 0"),
                 qPrintable(out));
        const QRegularExpressionMatch ranOut =
            Line(out, "playback download ran out of space: after (\\d+) bytes, tile state (\\d+), file left (\\d), (.+)\n");
        QVERIFY2(ranOut.hasMatch(), qPrintable(out));
        QCOMPARE(ranOut.captured(2).toInt(), 1);  // the tile as before the download, not "failed"
        QCOMPARE(ranOut.captured(3).toInt(), 0);
        QCOMPARE(ranOut.captured(4), notice);
    }

    // A download whose record folder is removed while it writes (after its first mebibyte, before
    // its first look at the disk): it stops at its next look, short of the whole record, with
    // the list's failed download, and leaves no file; not the "disk insufficient" notice.
    void aDownloadWhoseFolderIsRemovedFails()
    {
        DriverProcess program(QStringLiteral(VESK_DRIVER));
        QVERIFY(program.Start(DriverArguments("sign-in,main-window,monitor,playback,playback-channel:Lobby entrance,"
                               "playback-tiles,disk-free:150:gone,playback-download-folder-gone,"
                               "screen-shot:download-folder-gone,quit", 150000),
                              kTimeoutMs));
        const int exitCode = program.Finish(kTimeoutMs);
        const QString out = program.Out();
        QVERIFY2(exitCode == 0, qPrintable(out + program.Err()));
        const QRegularExpressionMatch gone = Line(
            out, "playback download with its folder gone: after (\\d+) bytes, tile state (\\d+), file left (\\d), folder left (\\d)");
        QVERIFY2(gone.hasMatch(), qPrintable(out));
        // No more than its second look at the disk (one every 4 MiB written, each after the piece
        // that reaches it) and a piece: the record is about twice that.
        QVERIFY2(gone.captured(1).toLongLong() < (qint64(9) << 20), qPrintable(gone.captured(0)));
        QCOMPARE(gone.captured(2).toInt(), 4);  // the tile's "Failed to download cloud record"
        QCOMPARE(gone.captured(3).toInt(), 0);
        QCOMPARE(gone.captured(4).toInt(), 0);
        QVERIFY2(!out.contains(QStringLiteral("The disk is insufficient")), qPrintable(out));
    }

    // The demo's "Reception desk" protects its media with its device's password (ability "TCM"),
    // and its cloud records are listed as encrypted: the first record asks for the password;
    // typed once, it plays, the next record plays without asking and the tiles in view unlock
    // and show their pictures.
    void aPasswordChannelsCloudRecordsOpenAfterOnePassword()
    {
        const QString devicePassword = m_pushed->FilePath(QStringLiteral("device-password"));
        QString why;
        QVERIFY2(WriteDriverPassword(devicePassword, devcloudtest::DevCloudFixture::DemoDevicePassword(), &why),
                 qPrintable(why));
        DriverProcess program(QStringLiteral(VESK_DRIVER));
        QVERIFY(program.Start(DriverArguments("sign-in,main-window,monitor,playback,playback-channel:Reception desk,"
                               "playback-play-asks-password,playback-unlock:" + devicePassword +
                                   ",playback-play-next,playback-tiles:unlocked,quit", 120000),
                              kTimeoutMs));
        const int exitCode = program.Finish(kTimeoutMs);
        const QString out = program.Out();
        QVERIFY2(exitCode == 0, qPrintable(out + program.Err()));
        QVERIFY2(Line(out, "playback record \\d+ asks for the device password").hasMatch(), qPrintable(out));
        QVERIFY2(Line(out, "playback unlocked: record \\d+ plays").hasMatch(), qPrintable(out));
        QVERIFY2(Line(out, "playback next record \\d+ plays without asking").hasMatch(), qPrintable(out));
        const QRegularExpressionMatch tiles =
            Line(out, "playback tiles: (\\d+), in view (\\d+), with pictures (\\d+), locked (\\d+)");
        QVERIFY2(tiles.hasMatch(), qPrintable(out));
        QVERIFY(tiles.captured(2).toInt() > 0);
        QCOMPARE(tiles.captured(4).toInt(), 0);
        QCOMPARE(tiles.captured(3).toInt(), tiles.captured(2).toInt());
    }

    // The demo's "Reception desk" asks for its device's password (ability "TCM"). With no cloud
    // record for its alarm (the cloud answers the token and the window with none), the player
    // falls back to the device's own record, which the device refuses without the password:
    // the player asks for it (instead of loading for ever), and with the password the device's
    // record plays.
    void anAlarmOfAPasswordDeviceAsksForThePassword()
    {
        QVERIFY(m_cloud->Control("POST", "/_control/faults",
                                 R"({"group":"smbCloud","operation":"GetCloudRecordByToken","code":10602})") == 200);
        QVERIFY(m_cloud->Control("POST", "/_control/faults",
                                 R"({"group":"smbCloud","operation":"CloudRecordListDecrease","code":10602})") == 200);
        const QString devicePassword = m_pushed->FilePath(QStringLiteral("device-password"));
        QString why;
        QVERIFY2(WriteDriverPassword(devicePassword, devcloudtest::DevCloudFixture::DemoDevicePassword(), &why),
                 qPrintable(why));
        DriverProcess program(QStringLiteral(VESK_DRIVER));
        QVERIFY(program.Start(DriverArguments("sign-in,main-window,monitor,alarm-record:Reception desk,alarm-asks-password,"
                               "shot:alarm-asks-password,alarm-unlock:" + devicePassword + ",shot:alarm-unlocked,quit", 120000),
                              kTimeoutMs));
        const int exitCode = program.Finish(kTimeoutMs);
        const QString out = program.Out();
        QVERIFY(m_cloud->Control("POST", "/_control/faults/clear", "{}") == 200);
        QVERIFY2(exitCode == 0, qPrintable(out + program.Err()));

        const QRegularExpressionMatch pressed =
            Line(out, "alarm-record: alarm (\\d+) \\(\"[^\"]+\"\\) of \"Reception desk\"");
        QVERIFY2(pressed.hasMatch(), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("driver: alarm record asks for the device password: \"Please input right "
                                             "device password\", device record")),
                 qPrintable(out));
        QVERIFY2(Line(out, "alarm unlocked: device record \\d{8}T\\d{6} plays").hasMatch(), qPrintable(out));
        const QImage unlocked(m_shots + "/alarm-unlocked.png");
        QVERIFY2(!unlocked.isNull() && ColouredShare(unlocked) > 0.05, "no video in the unlocked alarm's screenshot");
    }

private:
    // The first "driver: ..." line of the output matching `pattern` (after "driver: ").
    static QRegularExpressionMatch Line(const QString& out, const QString& pattern)
    {
        return QRegularExpression(QStringLiteral("driver: ") + pattern).match(out);
    }

    QTemporaryDir m_fixtureFolder;
    std::unique_ptr<CloudWithBroker> m_pushed;
    // The driver's arguments for these steps, signed in with the demo account.
    QStringList DriverArguments(const QString& steps, int stepTimeoutMs) const
    {
        return {"--drive=" + steps, "--account=" + QString::fromStdString(m_cloud->DemoAccount()),
                "--password-file=" + m_passwordFile, "--shots=" + m_shots,
                "--step-timeout-ms=" + QString::number(stepTimeoutMs)};
    }

    devcloudtest::DevCloudFixture* m_cloud = nullptr;
    std::unique_ptr<SettingsSandbox> m_sandbox;
    QString m_passwordFile;
    QSize m_cloudPicture;
    QString m_shots;
};

QTEST_MAIN(ProgramPlaybackTest)
#include "ProgramPlaybackTest.moc"
