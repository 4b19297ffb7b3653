// PlayBackView: cloud record downloads (the queue, one running download, the tiles' states, the
// files in the account's record folder and the thumbnail saved beside each).
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QGraphicsItem>
#include <QImage>

#include "Common/AppClock.h"
#include "Common/ModalPrompts.h"
#include "Common/Notify/MessageInfo.h"
#include "Common/QCommon.h"
#include "Common/StorageChecks.h"
#include "Common/ToastParam.h"
#include "DeviceManager/ChannelInfo.h"
#include "MainFrame/IMainWindow.h"
#include "MainFrame/QGRTClientApp.h"
#include "Monitor/Playback/CloudRecordImageLoader.h"
#include "Monitor/Playback/DownloadPictureFile.h"
#include "Monitor/Playback/PlayBackFunction.h"
#include "Monitor/Playback/PlayBackRecordView.h"
#include "Monitor/Playback/PlayBackView.h"
#include "Monitor/Playback/RecordListRules.h"
#include "Monitor/Playback/VideoItem.h"
#include "System/QSystem.h"
#include "VideoPlayer/IVideoPlayer.h"
#include "vtl/DPrintLog.h"

namespace {
void RemoveDownloadFile(const QString& path)
{
    if (path.isEmpty() || !QFile::exists(path))
        return;
    const QByteArray name = path.toLocal8Bit();
    if (QFile::remove(path))
        VTL_LOG("PlayBackView::StopDownload", 2, "remove file[%s]", name.constData());
    else
        VTL_LOG("PlayBackView::StopDownload", 6, "remove file[%s]", name.constData());
}
}  // namespace

bool PlayBackView::IsDownloading() const
{
    return !m_listDownloading.isEmpty() || !m_listDownloadQueue.isEmpty();
}

void PlayBackView::OnDownload()
{
    QWidget* mainWindow = theClientApp.m_pMainFrame ? theClientApp.m_pMainFrame->Widget() : window();
    // The folder the files go into, and the free space of that folder's own file system.
    if (!StorageChecks::RecordingMayStart(QSystem::Instance()->strCurRecPath, mainWindow,
                                          tr("Storage path is not existed"),
                                          tr("The disk is insufficient, you need to free space!")))
        return;
    m_bDownloadToast = true;
    DownloadSelected();
}

void PlayBackView::DownloadSelected()
{
    if (QCommon::ShowMsgBox(this, tr("Are you sure to download selected files to My Files?"),
                            ModalPrompts::kOk | ModalPrompts::kCancel, -1) != ModalPrompts::kAccepted)
        return;
    DownloadButton()->setEnabled(false);
    DeleteButton()->setEnabled(false);
    // In the order of the tiles.
    for (QGraphicsItem* item : CloudView()->ItemList()) {
        const QString key = item->data(kRoleKey).toString();
        if (item->isSelected() && !m_listDownloadQueue.contains(key) && !m_listDownloading.contains(key))
            m_listDownloadQueue.append(key);
    }
    if (!m_listDownloadQueue.isEmpty())
        StartQueuedDownloads();
}

void PlayBackView::StartNextDownloads()
{
    // A record that cannot start is dropped (its tile shows why) and the next one is tried.
    while (m_listDownloading.isEmpty() && !m_listDownloadQueue.isEmpty()) {
        const QString key = m_listDownloadQueue.takeFirst();
        if (StartDownload(key))
            m_listDownloading.append(key);
    }
}

void PlayBackView::StartQueuedDownloads()
{
    StartNextDownloads();
    for (const QString& key : m_listDownloadQueue) {
        if (VideoItem* tile = CloudTile(key))
            tile->SetDownloadState(VideoItem::kQueued);
    }
    SetDownloadButtonsEnabled();
}

bool PlayBackView::StartDownload(const QString& strKey)
{
    VideoItem* tile = CloudTile(strKey);
    if (!tile)
        return false;
    if (tile->data(kRoleLocked).toBool()) {
        tile->SetDownloadState(VideoItem::kLockedNotStarted);
        return false;
    }
    const ZRLogic::CloudRecordInfo_t* found = FindCloudRecord(strKey);
    ZRLogic::ChannelInfo_t channel;
    if (!found || !ChannelOf(m_queryCloud.iChannelId, &channel)) {
        FailDownload(tile, tr("The record or its device is no longer listed"), QString());
        return false;
    }
    const ZRLogic::CloudRecordInfo_t record = *found;
    const int type = RecordListRules::DownloadRecordType(record.strRecordType);
    // The account's record folder is made or taken only when it is the person's alone.
    QString folderWhy;
    if (!StorageChecks::AccountFolderReady(QSystem::Instance()->strCurRecPath, &folderWhy)) {
        RefuseDownload(tile, folderWhy);
        return false;
    }
    // The file name is made of the 64-bit id and the local start time only.
    const QString path =
        RecordListRules::DownloadFilePath(QSystem::Instance()->strCurRecPath, record.iRecordId, AppClock::Instance().Now());
    tile->setData(kRoleDownloadPath, path);
    tile->setData(kRoleDownloadStart, static_cast<qulonglong>(AppClock::Instance().NowMs() / 1000));
    // The names the download takes are looked at first: one another program holds is not used.
    auto picture = std::make_shared<DownloadPictureFile>(path);
    if (!picture->Claim()) {
        RefuseDownload(tile, picture->Why());
        return false;
    }
    const QString key = GetCloudRecordKey(strKey);
    const int encrypt = QCommon::GetEncryptMode(m_queryCloud.iChannelId);
    const std::string serial = m_queryCloud.strDeviceId.toStdString();
    const QString user = Credential(channel.strDeviceId, channel.strSpare1);
    const QString password = Credential(channel.strDeviceId, channel.strSpare3);
    const int result = m_pPlayFunc->StartDownload(
        serial, record.iRecordId, type, record.strRecordId, record.strRecordPath, 5, encrypt, key.toStdString(),
        path.toLocal8Bit().toStdString(), m_queryCloud.iChannelNo, user.toStdString(), password.toStdString());
    if (result != 0) {
        VTL_LOG("PlayBackView::StartDownload", 6, "StartDownload() failed: %d", result);
        FailDownload(tile, tr("The download could not be started"), QString());
        return false;
    }
    // Cloud records carry no byte size: the tile counts what arrives.
    tile->SetDownloadSize(0);
    tile->SetDownloadState(VideoItem::kDownloading);
    m_downloadPictures[strKey] = picture;
    const QByteArray jpeg = DownloadThumbnail(tile, record, key);
    if (!jpeg.isEmpty() && !picture->Save(jpeg)) {
        const QString why = picture->Why();
        StopDownload(strKey, VideoItem::kFailed);
        RefuseDownload(tile, why);
        return false;
    }
    return true;
}

void PlayBackView::RefuseDownload(VideoItem* pTile, const QString& strWhy)
{
    VTL_LOG("PlayBackView::StartDownload", 6, "download not started: %s", strWhy.toUtf8().constData());
    const QString told = tr("The record cannot be saved in My Files: %1").arg(strWhy);
    FailDownload(pTile, strWhy, told);
}

void PlayBackView::FailDownload(VideoItem* pTile, const QString& strCause, const QString& strToast)
{
    if (pTile) {
        pTile->SetDownloadState(VideoItem::kFailed);
        pTile->SetFailureCause(strCause);
        // Not left selected: the next Download takes only what the person chooses again.
        if (pTile->isSelected())
            pTile->setSelected(false);
    }
    if (ModalPrompts::PageShown(this)) {
        // On the page: one toast a Download for the network, each refusal with its reason.
        if (!strToast.isEmpty()) {
            ModalPrompts::ShowToast(ToastParam_t{this, strToast, false, -1, -1});
        } else if (m_bDownloadToast) {
            ModalPrompts::ShowToast(ToastParam_t{this, strCause, false, -1, -1});
            m_bDownloadToast = false;
        }
        return;
    }
    // The page left or its window minimised: told as a finished download is, on any page.
    MessageInfo_t notice;
    notice.iMsgKind = 0;
    notice.strText = tr("Failed to download cloud record: %1").arg(strCause);
    ZRLogic::ChannelInfo_t channel;
    if (ChannelOf(m_queryCloud.iChannelId, &channel))
        notice.strChannelName = QString::fromStdString(channel.strDisplayName);
    theClientApp.AddNotifyMessage(notice, -1);
}

QByteArray PlayBackView::DownloadThumbnail(VideoItem* pTile, const ZRLogic::CloudRecordInfo_t& record,
                                           const QString& strKey)
{
    CloudRecordImageLoader* loader = CloudRecordImageLoader::GetInstance();
    const QString url = QString::fromStdString(record.strThumbUrl);
    QImage image;
    if (!url.isEmpty() && loader->IsImageLoaded(url)) {
        image = loader->GetImage(url);
    } else {
        QFile file(pTile->data(kRoleThumbFile).toString());
        if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly))
            return QByteArray();
        const std::string base64 = file.readAll().toBase64().toStdString();
        ZRLogic::IVideoPlayer* player = theClientApp.m_pVideoPlayer;
        ZRLogic::ChannelInfo_t channel;
        if (!player || !ChannelOf(m_queryCloud.iChannelId, &channel))
            return QByteArray();
        const std::string secret = CloudRecordImageLoader::DevicePasswordText(
            QCommon::IsSupportTCM(m_queryCloud.iChannelId), strKey, channel.strDeviceId, channel.strSpare4);
        std::string plain;
        if (player->DecryptPicture(base64.c_str(), strKey.toStdString().c_str(), secret.c_str(), 0, &plain) != 0)
            return QByteArray();
        // Decoded as the loader keeps a thumbnail: the same picture whether or not its tile was
        // decrypted.
        image = loader->DecodePicture(QByteArray::fromBase64(QByteArray::fromStdString(plain))).image;
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "JPG"))
        return QByteArray();
    return jpeg;
}

void PlayBackView::StopDownload(const QString& strKey, int iFinalState)
{
    m_pPlayFunc->StopDownload(strKey.toLongLong());
    if (VideoItem* tile = CloudTile(strKey)) {
        tile->SetDownloadState(iFinalState);
        RemoveDownloadFile(tile->data(kRoleDownloadPath).toString());
    }
    // The picture goes where the record's part file went, wherever its folder is now.
    const auto picture = m_downloadPictures.find(strKey);
    if (picture != m_downloadPictures.end()) {
        picture->second->Remove();
        m_downloadPictures.erase(picture);
    }
    m_listDownloading.removeAll(strKey);
}

void PlayBackView::OnDownloadCloudRecordState(int64_t llRecordId, int iState)
{
    const QString key = QString::number(static_cast<qlonglong>(llRecordId));
    switch (iState) {
    case 0:
        StopDownload(key, VideoItem::kFailed);
        FailDownload(CloudTile(key), tr("Network is abnormal,please check network!"), QString());
        break;
    case 2: {
        m_listDownloading.removeAll(key);
        m_downloadPictures.erase(key);
        MessageInfo_t notice;
        notice.iMsgKind = 2;
        notice.strText = tr("Success to download cloud record.");
        if (VideoItem* tile = CloudTile(key)) {
            if (tile->isSelected())
                tile->setSelected(false);
            tile->SetDownloadState(VideoItem::kFinished);
            notice.strPicUrl = RecordListRules::ThumbnailPath(tile->data(kRoleDownloadPath).toString());
        }
        ZRLogic::ChannelInfo_t channel;
        if (ChannelOf(m_queryCurrent.iChannelId, &channel))
            notice.strChannelName = QString::fromStdString(channel.strDisplayName);
        theClientApp.AddNotifyMessage(notice, -1);
        break;
    }
    case 3:
        StopDownload(key, VideoItem::kKeyRefused);
        break;
    case 4:
        // The disk of the record folder ran out of space while the record was written (the
        // partial file is gone): as when the main window finds the disk full, no download goes
        // on, and the person is told the cause rather than shown a failed download.
        VTL_LOG("PlayBackView::OnDownloadCloudRecordState", 4, "download of %s ran out of disk space",
                key.toUtf8().constData());
        StopAllDownloads();
        StorageChecks::NotifyDiskFull(tr("The disk is insufficient, you need to free space!"));
        break;
    default:
        return;
    }
    SetDownloadButtonsEnabled();
    StartNextDownloads();
    SetDownloadButtonsEnabled();
}

void PlayBackView::OnDownloadCloudRecordData(int64_t llRecordId, int iBytes)
{
    const QString key = QString::number(static_cast<qlonglong>(llRecordId));
    if (FindCloudRecordIndex(key) < 0)
        return;
    if (VideoItem* tile = CloudTile(key))
        tile->AddDownloadedBytes(iBytes);
}

bool PlayBackView::CheckDownloadTasks()
{
    if (m_iMode == kDevice || !IsDownloading())
        return false;
    if (QCommon::ShowMsgBox(this, tr("The operation will terminate the downloading tasks,are you sure to continue?"),
                            ModalPrompts::kOk | ModalPrompts::kCancel, -1) == ModalPrompts::kAccepted)
        return false;
    // The downloads go on, and with them the list they came from: what the view shows goes back
    // to that list's channel and day, so the label, the calendar, the tree and the list agree.
    ShowCloudQuery();
    emit SignalSelectChannelID(m_queryCloud.iChannelId);
    emit SignalQuitStopDownload(
        QDateTime::fromString(m_queryCloud.strBeginTime, QString::fromLatin1(RecordListRules::kTimeFormat)).date());
    return true;
}

void PlayBackView::StopAllDownloads()
{
    while (!m_listDownloading.isEmpty())
        StopDownload(m_listDownloading.first(), VideoItem::kNoDownload);
    for (const QString& key : m_listDownloadQueue) {
        if (VideoItem* tile = CloudTile(key))
            tile->SetDownloadState(VideoItem::kNoDownload);
    }
    m_listDownloadQueue.clear();
}

void PlayBackView::StopAllTasks()
{
    StopAllDownloads();
    OnRecord(false);
    SetDownloadButtonsEnabled();
}
