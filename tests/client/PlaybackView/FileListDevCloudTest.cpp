// The file list over the real logic library against devcloud and its media server, offscreen:
// the demo account signs in through the whole program, then a file list of its own shows the
// channels' records. Cloud tiles get their thumbnails; a double click plays (pictures that are
// not grey and change), and pauses again after a pause and a resume; the custom-key channel's records are locked, refuse the serial as key
// (13), and play and decrypt their thumbnails once the key is typed; a device day of more than
// 50 records pages on and a record of the second page, unlocked with the device's key, plays on
// from a position; a download gives an MP4 that FFmpeg opens and beside it the cloud's whole
// thumbnail, though its tile had been decrypted; a download whose record folder is renamed while
// it writes fails and leaves neither its part file nor its picture, wherever the folder went.
//
// The steps run in order on one session (the library cannot come back after UnInstance).
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

#include "Common/SinglePlayerDlg.h"
#include "FileListCloudSession.h"
#include "Common/SingleVideoWidget.h"
#include "Monitor/Playback/CloudRecordImageLoader.h"
#include "Monitor/Playback/PlayBackRecordView.h"
#include "Monitor/Playback/PlayBackView.h"
#include "Monitor/Playback/PlaybackDateEditWidget.h"
#include "Monitor/Playback/RecordListRules.h"
#include "Monitor/Playback/VideoItem.h"
#include "Monitor/RealMonitor/UnlockVideoDlg.h"
#include "PauseResumePause.h"
#include "PictureChecks.h"
#include "VideoFileCheck.h"
#include "vtl/FreeSpace.h"

namespace {

using file_list_cloud::kWaitMs;

}  // namespace

class FileListDevCloudTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        const QString error = m_session.Start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        m_view = m_session.view;
    }

    void cleanupTestCase()
    {
        QCOMPARE(m_session.prompts ? m_session.prompts->Unexpected() : QStringList(), QStringList());
        m_session.Stop();
    }

    void lobbyTilesGetThumbnailsAndADoubleClickPlays()
    {
        QVERIFY(m_view);
        QVERIFY(ShowDayWithRecords(m_session.lobby));
        QCOMPARE(m_view->CloudView()->ItemList().size(), 50);
        // The tiles in view get their pictures.
        CloudRecordImageLoader* loader = CloudRecordImageLoader::GetInstance();
        const QString firstUrl = m_view->CloudView()->ItemList().first()->data(PlayBackView::kRoleThumbUrl).toString();
        QTRY_VERIFY_WITH_TIMEOUT(loader->IsImageLoaded(firstUrl), kWaitMs);
        QVERIFY(ColouredShare(loader->GetImage(firstUrl)) > 0.2);

        const QString key = m_view->CloudView()->ItemList().first()->data(PlayBackView::kRoleKey).toString();
        emit m_view->CloudView()->SignalDoubleClicked(key);
        SinglePlayerDlg* dialog = m_view->PlayerDialog();
        QTRY_COMPARE_WITH_TIMEOUT(dialog->GetVideoState(), 1, kWaitMs);
        QWidget* surface = dialog->VideoWidget();
        QImage first;
        QTRY_VERIFY_WITH_TIMEOUT(ColouredShare(first = surface->grab().toImage()) > 0.2, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(surface->grab().toImage() != first, kWaitMs);
        // Pause, resume, pause: paused, as the dialog's button shows.
        const QString paused = player_checks::PauseResumePause(dialog, m_view->Engine(), PlayBackView::kPlayId);
        QVERIFY2(paused.isEmpty(), qPrintable(paused));
        emit dialog->SignalStop();
        dialog->hide();
    }

    void aDownloadGivesAnMp4AndItsPicture()
    {
        QVERIFY(m_view);
        QGraphicsItem* item = m_view->CloudView()->ItemList().at(1);
        const QString key = item->data(PlayBackView::kRoleKey).toString();
        // Its tile shows the decrypted thumbnail before the download.
        const QString url = item->data(PlayBackView::kRoleThumbUrl).toString();
        QTRY_VERIFY_WITH_TIMEOUT(CloudRecordImageLoader::GetInstance()->IsImageLoaded(url), kWaitMs);
        item->setSelected(true);
        m_session.prompts->ExpectMsgBox(QStringLiteral("download selected files"), ModalPrompts::kAccepted);
        m_view->DownloadButton()->click();
        auto* tile = m_view->CloudTile(key);
        QVERIFY(tile);
        QCOMPARE(tile->DownloadState(), int(VideoItem::kDownloading));
        QTRY_COMPARE_WITH_TIMEOUT(tile->DownloadState(), int(VideoItem::kFinished), 4 * kWaitMs);
        const QString path = tile->data(PlayBackView::kRoleDownloadPath).toString();
        QVERIFY(path.startsWith(QSystem::Instance()->strCurRecPath + QLatin1Char('/') + key + QLatin1Char('C')));
        double seconds = 0;
        QVERIFY2(OpensAsVideo(path, &seconds), qPrintable(path));
        QVERIFY(seconds > 60);
        // Beside it the cloud's whole picture (as the media server hands it out), not the tile's.
        const QImage picture(RecordListRules::ThumbnailPath(path));
        QVERIFY(!picture.isNull());
        const QSize cloud =
            QImageReader(QString::fromStdString(devcloudtest::DevCloudFixture::MediaCacheFolder()) + "/v1-thumb.jpg")
                .size();
        QVERIFY(cloud.width() > 192 && cloud.height() > 108);
        QCOMPARE(picture.size(), cloud);
        QVERIFY(m_session.popup.texts.contains(QStringLiteral("Success to download cloud record.")));
    }

    // The record folder is renamed by another program while the record is written (at the
    // download's first look at its disk, after its first 4 MiB): the download fails, and in the
    // renamed folder neither its part file nor its picture is left; nothing is at the old names.
    void aDownloadWhoseFolderIsRenamedTakesItsPictureWithIt()
    {
        QVERIFY(m_view);
        const QString folder = QSystem::Instance()->strCurRecPath;
        const QString renamed = folder + QStringLiteral("-renamed");
        QGraphicsItem* item = m_view->CloudView()->ItemList().at(2);
        const QString key = item->data(PlayBackView::kRoleKey).toString();
        QTRY_VERIFY_WITH_TIMEOUT(
            CloudRecordImageLoader::GetInstance()->IsImageLoaded(item->data(PlayBackView::kRoleThumbUrl).toString()),
            kWaitMs);
        const std::thread::id gui = std::this_thread::get_id();
        auto looks = std::make_shared<std::atomic<int>>(0);
        const std::string from = folder.toStdString();
        const std::string to = renamed.toStdString();
        vtl::FreeSpace::InstallProbe([gui, looks, from, to](const std::string&) -> int64_t {
            // The download's own looks: at its start, then after every 4 MiB.
            if (std::this_thread::get_id() != gui && ++*looks == 2)
                std::rename(from.c_str(), to.c_str());
            return int64_t{100} << 30;
        });
        for (QGraphicsItem* other : m_view->CloudView()->ItemList())
            other->setSelected(false);
        item->setSelected(true);
        m_session.prompts->ExpectMsgBox(QStringLiteral("download selected files"), ModalPrompts::kAccepted);
        m_view->DownloadButton()->click();
        auto* tile = m_view->CloudTile(key);
        QVERIFY(tile);
        const QString path = tile->data(PlayBackView::kRoleDownloadPath).toString();
        QTRY_COMPARE_WITH_TIMEOUT(tile->DownloadState(), int(VideoItem::kFailed), 4 * kWaitMs);
        vtl::FreeSpace::InstallProbe(nullptr);
        const bool wasRenamed = QFileInfo::exists(renamed);
        const QStringList left = QDir(renamed).entryList(QDir::Files | QDir::Hidden | QDir::System);
        if (wasRenamed)
            QVERIFY(QDir().rename(renamed, folder));
        QVERIFY(wasRenamed);
        const QString name = QFileInfo(path).completeBaseName();
        for (const QString& file : left)
            QVERIFY2(!file.startsWith(name), qPrintable(file));
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(!QFileInfo::exists(RecordListRules::ThumbnailPath(path)));
    }

    void theCustomKeyChannelPlaysAndDecryptsOnceTheKeyIsTyped()
    {
        QVERIFY(m_view);
        QVERIFY(ShowDayWithRecords(m_session.aisle));
        QGraphicsItem* first = m_view->CloudView()->ItemList().first();
        QVERIFY(first->data(PlayBackView::kRoleEncrypted).toBool());
        QVERIFY(first->data(PlayBackView::kRoleLocked).toBool());
        const QString url = first->data(PlayBackView::kRoleThumbUrl).toString();
        CloudRecordImageLoader* loader = CloudRecordImageLoader::GetInstance();
        QVERIFY(!loader->IsImageLoaded(url));

        // Without a key the serial is tried and refused.
        emit m_view->CloudView()->SignalDoubleClicked(first->data(PlayBackView::kRoleKey).toString());
        SinglePlayerDlg* dialog = m_view->PlayerDialog();
        QTRY_COMPARE_WITH_TIMEOUT(dialog->GetVideoState(), 13, kWaitMs);

        AnswerKey(QString::fromStdString(devcloudtest::DevCloudFixture::DemoDevicePassword()));
        emit dialog->SignalUnlockVideo();
        QCOMPARE(m_session.prompts->Pending(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(dialog->GetVideoState(), 1, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(ColouredShare(dialog->VideoWidget()->grab().toImage()) > 0.2, kWaitMs);
        // The remembered key decrypts the thumbnails, which unlocks the tiles.
        QTRY_VERIFY_WITH_TIMEOUT(loader->IsImageLoaded(url), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!first->data(PlayBackView::kRoleLocked).toBool(), kWaitMs);
        emit dialog->SignalStop();
        dialog->hide();
    }

    void aDenseDevicePagesOnAndPlaysFromAPosition()
    {
        QVERIFY(m_view);
        m_view->SetMode(PlayBackView::kDevice);
        QVERIFY(ShowDayWithRecords(m_session.backDoor));
        PlayBackRecordView* grid = m_view->LocalView();
        QCOMPARE(grid->ItemList().size(), 50);
        grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
        QTRY_VERIFY_WITH_TIMEOUT(grid->ItemList().size() > 50, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!m_view->IsPageRequestPending(false), kWaitMs);
        const int count = grid->ItemList().size();
        QVERIFY(count <= 72);

        // The recorder keeps its records under the channel's own key: its tiles are locked and
        // the first open is refused until the key is typed; then it plays.
        const QString key = QString::number(count - 1);
        QVERIFY(grid->ItemList().last()->data(PlayBackView::kRoleLocked).toBool());
        emit grid->SignalDoubleClicked(key);
        SinglePlayerDlg* dialog = m_view->PlayerDialog();
        QTRY_COMPARE_WITH_TIMEOUT(dialog->GetVideoState(), 13, kWaitMs);
        AnswerKey(QString::fromStdString(devcloudtest::DevCloudFixture::DemoDevicePassword()));
        emit dialog->SignalUnlockVideo();
        QCOMPARE(m_session.prompts->Pending(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(dialog->GetVideoState(), 1, kWaitMs);
        // Remembered once it plays: the device's tiles are unlocked.
        QVERIFY(!grid->ItemList().first()->data(PlayBackView::kRoleLocked).toBool());
        const int begin = dialog->GetBeginTime();
        QTRY_VERIFY_WITH_TIMEOUT(dialog->GetCurrentTime() >= begin + 3, kWaitMs);
        // Refresh plays on from where the dialog stands.
        const int at = dialog->GetCurrentTime();
        emit dialog->SignalRefreshVideo();
        QTRY_COMPARE_WITH_TIMEOUT(dialog->GetVideoState(), 1, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->GetCurrentTime() >= at, kWaitMs);
        QVERIFY(dialog->GetCurrentTime() < at + 60);
        emit dialog->SignalStop();
        dialog->hide();
    }

private:
    bool ShowDayWithRecords(int64_t channel) { return m_session.ShowDayWithRecords(channel); }
    void AnswerKey(const QString& text)
    {
        m_session.prompts->ExpectExec(QStringLiteral("UnlockVideoDlg"), 0, [text](QDialog* prompt) {
            auto* unlock = static_cast<UnlockVideoDlg*>(prompt);
            unlock->PasswordEdit()->setText(text);
            unlock->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        });
    }

    file_list_cloud::Session m_session;
    PlayBackView* m_view = nullptr;
};

QTEST_MAIN(FileListDevCloudTest)
#include "FileListDevCloudTest.moc"
