// PlayBackView: playing a record of the file list in the single-record player dialog (play id
// 200 of the view's engine): stream keys, the key and password prompts, the dialog's buttons,
// the engine's reports and keeping the display awake.
#include "Common/DesktopServices.h"
#include "Common/KeyMemory/KeyMemory.h"
#include "Common/QCommon.h"
#include "Common/SinglePlayerDlg.h"
#include "DeviceManager/ChannelInfo.h"
#include "MainFrame/QGRTClientApp.h"
#include "Monitor/Playback/CloudRecordImageLoader.h"
#include "Monitor/Playback/PlayBackFunction.h"
#include "Monitor/Playback/PlayBackRecordView.h"
#include "Monitor/Playback/PlayBackView.h"
#include "Monitor/Playback/RecordListRules.h"
#include "Monitor/Playback/VideoItem.h"
#include "Monitor/RealMonitor/RtspPasswordVerifyDlg.h"
#include "Monitor/RealMonitor/UnlockVideoDlg.h"
#include "UserManager/IUserManager.h"
#include "desktop/KeepAwake.h"
#include "vtl/DPrintLog.h"

namespace {
// Video states of the player dialog.
constexpr int kStatePlaying = 1;
constexpr int kStateLoading = 2;
// Set when the unlock dialog is left without confirming, and when the engine refuses the key of a
// channel without TCM support.
constexpr int kStateWrongKey = 13;
// The counterpart of kStateWrongKey for channels with TCM support, where AskKey prompts for a
// password instead of a key.
constexpr int kStateWrongPassword = 14;
constexpr int kStateFinished = 15;
// Entered on engine status 12, after the play has been stopped.
constexpr int kStateLongPlay = 17;

// Takes epoch seconds and formats them in the computer's local time zone. Month and day are not
// padded but the clock is: 5 March 2024, 07:08:09 local time gives "2024/3/5 07:08:09".
QString TitleTime(int64_t seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyy/M/d HH:mm:ss"));
}

}  // namespace

// ---- stream keys ----

QString PlayBackView::GetCloudRecordKey(const QString& strKey)
{
    // The serial number doubles as the key of an unencrypted record, and also when the record has
    // no tile to tell whether it is encrypted.
    const QString serial = m_queryCurrent.strDeviceId;
    VideoItem* tile = CloudTile(strKey);
    if (!tile || !tile->data(kRoleEncrypted).toBool())
        return serial;
    QString remembered;
    if (theClientApp.m_pKeyMemory && theClientApp.m_pKeyMemory->GetPassword(serial, &remembered, KeyMemory::kPlayback))
        return remembered;
    // With nothing remembered, a TCM channel gets an empty key, while other channels fall back to
    // the serial number.
    return QCommon::IsSupportTCM(m_queryCurrent.iChannelId) ? QString() : serial;
}

// Looks up the kRealPlay entry, the same one OnPlayBegan writes after a device record plays, so a
// key typed for a cloud record (kept under kPlayback) is not picked up here. Falls back to the
// serial number when the device is not in encrypt mode or nothing is remembered.
QString PlayBackView::GetDeviceRecordKey()
{
    const QString serial = m_queryCurrent.strDeviceId;
    QString remembered;
    if (QCommon::IsDeviceEncryptMode(serial) && theClientApp.m_pKeyMemory &&
        theClientApp.m_pKeyMemory->GetPassword(serial, &remembered, KeyMemory::kRealPlay))
        return remembered;
    return serial;
}

// ---- opening ----

void PlayBackView::OnBtnPlaybackClicked(QString strKey)
{
    m_pPlayerDlg->ResetControls(false);
    // Must come before OpenRecord, which picks the cloud or the device path from m_bPlayerCloud
    // and not from m_iMode.
    SetPlayerMode(m_iMode == kCloud);
    m_strCurKey = strKey;
    OpenRecord(false, false);
    // Runs whether or not the record opened, so the tile's button is reset after a failed start or
    // a cancelled prompt too.
    if (VideoItem* tile = m_iMode == kCloud ? CloudTile(strKey) : LocalTile(strKey))
        tile->ResetPlayButton();
}

// Same opening sequence as the play button, without a tile button to reset afterwards.
void PlayBackView::OnDoubleClicked(QString strKey)
{
    m_pPlayerDlg->ResetControls(false);
    m_strCurKey = strKey;
    SetPlayerMode(m_iMode == kCloud);
    OpenRecord(false, false);
}

// Prompts for a key and returns true only when one was entered; on false, *pKey is left as it was.
// TCM channels get the password dialog and the others the unlock dialog, which matches the state
// OnPlayResult shows after a refusal.
bool PlayBackView::AskKey(bool bCloud, const QString& strChannelName, QString* pKey)
{
    ZRLogic::ChannelInfo_t channel;
    if (!ChannelOf(m_queryCurrent.iChannelId, &channel))
        return false;
    if (QCommon::IsSupportTCM(m_queryCurrent.iChannelId)) {
        m_pPwdDlg->SetDevice(QString::fromStdString(channel.strDeviceId), channel.iChannelId, true);
        m_pPwdDlg->SetDeviceName(QString::fromStdString(channel.strDisplayName));
        m_pPwdDlg->Reset();
        m_pPwdDlg->SetShowDialogLayer(true);
        if (m_pPwdDlg->ExecOnScreen(-1) != 1)
            return false;
        *pKey = m_pPwdDlg->GetPassword();
        return true;
    }
    // Created on first use and kept for later prompts, with this view as its Qt parent. Because
    // the same dialog comes back each time, it is reset before it is shown.
    if (!m_pUnlockDlg) {
        m_pUnlockDlg = new UnlockVideoDlg(this);
        m_pUnlockDlg->SetCenterWidget(m_pPlayerDlg);
    }
    m_pUnlockDlg->Reset();
    m_pUnlockDlg->SetDeviceName(strChannelName);
    m_pUnlockDlg->ExecOnScreen(-1);
    if (!m_pUnlockDlg->IsConfirmed()) {
        m_pPlayerDlg->SetVideoState(kStateWrongKey);
        return false;
    }
    // A cloud record is opened with the text as typed; a device record with the stream key
    // made from it, as the live view makes it.
    *pKey = bCloud ? m_pUnlockDlg->GetText() : m_pUnlockDlg->GetKey();
    return true;
}

// Common entry for opening, stepping, replaying, refreshing and unlocking. bUnlock asks for a key
// instead of using the remembered one; bResume continues from the dialog's current time instead of
// the record's start. Needs m_strCurKey and m_bPlayerCloud to be set already.
void PlayBackView::OpenRecord(bool bUnlock, bool bResume)
{
    ZRLogic::ChannelInfo_t channel;
    // Returns before OnStop, so a channel that can't be found leaves the current play running.
    if (!ChannelOf(m_queryCurrent.iChannelId, &channel))
        return;
    const std::string user = Credential(channel.strDeviceId, channel.strSpare1).toStdString();
    const std::string password = Credential(channel.strDeviceId, channel.strSpare3).toStdString();
    // All plays of this dialog share kPlayId, so the previous one, and any recording of it, has to
    // end before the next starts.
    OnStop();
    // A seek in the previous play may have left this off, which would freeze the time shown for
    // the new one.
    m_bProgressUpdates = true;
    int offset = 0;
    // Seconds into the record. With a begin time of 1000 and a current time of 1090 the offset is
    // 90.
    if (bResume)
        offset = m_pPlayerDlg->GetCurrentTime() - m_pPlayerDlg->GetBeginTime();
    const int encrypt = QCommon::GetEncryptMode(m_queryCurrent.iChannelId);
    if (m_bPlayerCloud)
        OpenCloudRecord(bUnlock, bResume, offset, encrypt, user, password);
    else
        OpenDeviceRecord(bUnlock, bResume, offset, encrypt, user, password);
}

// Fills in the title, time range and step buttons before the stream starts. The controls stay
// disabled until OnPlayBegan enables them.
void PlayBackView::PrepareDialog(const QString& strTitle, int64_t llBegin, int64_t llEnd, bool bResume, int iIndex,
                                 int iCount)
{
    m_pPlayerDlg->SetTitle(strTitle, TitleTime(llBegin));
    // On a resume the range is left alone, so the position already reached is not replaced by the
    // record's start.
    if (!bResume)
        m_pPlayerDlg->SetTimeRange(static_cast<int>(llBegin), static_cast<int>(llEnd), true);
    m_pPlayerDlg->SetControlsEnabled(false);
    // For 5 records, index 0 disables Previous and index 4 disables Next, since 4 + 1 is not below
    // 5.
    m_pPlayerDlg->SetPrevBtnEnabled(iIndex > 0);
    m_pPlayerDlg->SetNextBtnEnabled(iIndex + 1 < iCount);
}

// Finds the record by its id, prepares the dialog, obtains the key and starts the stream. A record
// that is no longer listed, or has no tile, starts nothing, though OpenRecord has already stopped
// the earlier play.
void PlayBackView::OpenCloudRecord(bool bUnlock, bool bResume, int iOffset, int iEncrypt, const std::string& strUser,
                                   const std::string& strPassword)
{
    const int index = FindCloudRecordIndex(m_strCurKey);
    if (index >= 0) {
        // A copy, so its fields stay valid whatever happens to the list afterwards.
        const ZRLogic::CloudRecordInfo_t record = m_listCloudRecord.at(index);
        const int64_t begin = RecordListRules::ParseTime(record.strBeginTime);
        const int64_t end = RecordListRules::ParseTime(record.strEndTime);
        QString serial;
        QString name;
        QCommon::GetDeviceIdAndChannelName(m_queryCloud.iChannelId, &serial, &name);
        PrepareDialog(QStringLiteral("C_%1").arg(name), begin, end, bResume, index, m_listCloudRecord.size());
        if (VideoItem* tile = CloudTile(m_strCurKey)) {
            if (!m_pPlayerDlg->isVisible())
                m_pPlayerDlg->show();
            QString key;
            if (bUnlock) {
                // Giving up the prompt leaves the player stopped and skips the click report at the
                // end.
                if (!AskKey(true, name, &key))
                    return;
                // Parked on the tile only. OnPlayBegan moves it to the key memory once the stream
                // really plays, so a mistyped key is not stored at this point.
                tile->setData(kRoleTypedKey, key);
            } else {
                key = GetCloudRecordKey(m_strCurKey);
            }
            m_pPlayFunc->SetDeviceChannelName(serial, name);
            m_pPlayFunc->SetRecordSpan(kPlayId, begin, end);
            const int result = m_pPlayFunc->StartCloudPlayBack(
                kPlayId, m_queryCloud.strDeviceId.toStdString(), record.iRecordId,
                QCommon::CloudRecordTypeToInt(QString::fromStdString(record.strRecordType)), record.strRecordId,
                record.strRecordPath, 5, iOffset, m_pPlayerDlg->GetPlaySpeed(), iEncrypt, key.toStdString(), 30, strUser,
                strPassword, m_pPlayerDlg->GetPlayWndHandle(), m_queryCloud.iChannelNo, false);
            // m_bPlaying is set only for an accepted start, because OnStop uses it to decide
            // whether the engine has something to stop. The picture itself is confirmed later by
            // OnPlayBegan.
            if (result == 0) {
                m_bPlaying = true;
                m_pPlayerDlg->SetVideoState(kStateLoading);
            } else {
                // As for a device record: the dialog says so, and refresh tries again.
                VTL_LOG("PlayBackView::OpenRecord", 6, "StartCloudPlayBack() failed");
                m_pPlayerDlg->ShowDisconnected();
            }
        }
    }
    ReportPlayClick();
}

// Device counterpart of OpenCloudRecord. Here the key is the record's position in
// m_listDeviceRecord written as a decimal number, not a record id.
void PlayBackView::OpenDeviceRecord(bool bUnlock, bool bResume, int iOffset, int iEncrypt, const std::string& strUser,
                                    const std::string& strPassword)
{
    bool ok = false;
    // Text that is not a number, or is too large for an int, clears ok and opens nothing.
    const int index = m_strCurKey.toInt(&ok);
    // The list may have been queried again while the dialog stayed open: an index past it opens
    // nothing.
    if (ok && index >= 0 && index < m_listDeviceRecord.size()) {
        const ZRLogic::LocalRecordInfo_t record = m_listDeviceRecord.at(index);
        const int64_t begin = RecordListRules::ParseTime(record.strBeginTime);
        const int64_t end = RecordListRules::ParseTime(record.strEndTime);
        QString serial;
        QString name;
        QCommon::GetDeviceIdAndChannelName(m_queryDevice.iChannelId, &serial, &name);
        PrepareDialog(QStringLiteral("L_%1").arg(name), begin, end, bResume, index, m_listDeviceRecord.size());
        // Remembers the record by device, channel and times. Its index can change when the list is
        // queried again, and UpdatePrevNext uses these values to find it.
        m_playingDevice.strBeginTime = QString::fromStdString(record.strBeginTime);
        m_playingDevice.strEndTime = QString::fromStdString(record.strEndTime);
        m_playingDevice.iChannelNo = m_queryDevice.iChannelNo;
        m_playingDevice.strDeviceId = m_queryDevice.strDeviceId;
        if (VideoItem* tile = LocalTile(m_strCurKey)) {
            if (!m_pPlayerDlg->isVisible())
                m_pPlayerDlg->show();
            QString key;
            if (bUnlock) {
                if (!AskKey(false, name, &key))
                    return;
                // A device password typed for one play is not remembered.
                if (!QCommon::IsSupportTCM(m_queryCurrent.iChannelId))
                    tile->setData(kRoleTypedKey, key);
            } else {
                key = GetDeviceRecordKey();
            }
            m_pPlayFunc->SetDeviceChannelName(serial, name);
            ZRLogic::ChannelInfo_t channel;
            ChannelOf(m_queryCurrent.iChannelId, &channel);
            const std::string sn = m_queryDevice.strDeviceId.toStdString();
            const int number = m_queryDevice.iChannelNo;
            void* window = m_pPlayerDlg->GetPlayWndHandle();
            const int pbsv1 = QCommon::IsSupportPBSV1(m_queryDevice.iChannelId) ? 1 : 0;
            int result = -1;
            const char* operation = "PlayDevRecordStream";
            // The platform check comes first, so a QV channel takes its own call even if it also
            // supports playback by file name. That call passes no stream key, user or password.
            // Channels matching neither test are played by time range.
            if (RecordListRules::IsQvPlatform(channel.strPlatform)) {
                operation = "playQVDevRecordStream";
                result = m_pPlayFunc->playQVDevRecordStream(kPlayId, sn, number, record.iSpare2, static_cast<int>(begin),
                                                            static_cast<int>(end), 0, window);
            } else if (QCommon::IsSupportPlaybackByFilename(m_queryDevice.iChannelId)) {
                operation = "PlayDevRecordStreamByFile";
                m_pPlayFunc->SetRecordSpan(kPlayId, begin, end);
                result = m_pPlayFunc->PlayDevRecordStreamByFile(kPlayId, sn, number, record.strRecordId, iOffset,
                                                                iEncrypt, key.toStdString(), strUser, strPassword,
                                                                pbsv1, window);
            } else {
                result = m_pPlayFunc->PlayDevRecordStream(kPlayId, sn, number, record.iSpare2, begin, end, iOffset,
                                                          iEncrypt, key.toStdString(), strUser, strPassword, pbsv1,
                                                          window);
            }
            // As for cloud records, only an accepted start marks the player as playing, so a
            // failed one is not stopped later.
            if (result == 0) {
                m_bPlaying = true;
                m_pPlayerDlg->SetVideoState(kStateLoading);
            } else {
                // The dialog says so, and refresh tries again.
                VTL_LOG("PlayBackView::OpenRecord", 6, "%s() failed: %d", operation, result);
                m_pPlayerDlg->ShowDisconnected();
            }
        }
    }
    ReportPlayClick();
}

// Counts attempts rather than successful plays: it is reached when the record is missing or the
// start fails, but not when the key prompt is cancelled.
void PlayBackView::ReportPlayClick()
{
    if (ZRLogic::IUserManager* users = theClientApp.m_pUserManager) {
        ZRLogic::LogReportInfo_t report;
        report.strName = "lpm-pb-count-playclick";
        users->SetLogReportInfo(report);
    }
}

// Switches the dialog between cloud and device playback. The cloud speed survives the switch: a
// cloud play at speed 4 followed by a device record drops to 1, and the next cloud record gets 4
// again.
void PlayBackView::SetPlayerMode(bool bCloud)
{
    // Tests the old mode, so it has to run before m_bPlayerCloud is overwritten. Otherwise the
    // device speed could be saved as the cloud speed.
    if (m_bPlayerCloud)
        m_iCloudSpeed = m_pPlayerDlg ? m_pPlayerDlg->GetPlaySpeed() : 1;
    m_bPlayerCloud = bCloud;
    if (!m_pPlayerDlg)
        return;
    if (bCloud) {
        m_pPlayerDlg->SetPlaySpeed(m_iCloudSpeed);
        m_pPlayerDlg->SetStatusVisible(true);
    } else {
        m_pPlayerDlg->SetPlaySpeed(1);
        m_pPlayerDlg->SetStatusVisible(false);
    }
}

// Recalculates the step buttons after a list changed; bCloudList tells which one. If that list is
// not the kind being played, or the record is not in it, index stays -1 and both buttons are
// disabled.
void PlayBackView::UpdatePrevNext(bool bCloudList)
{
    if (!m_pPlayerDlg->isVisible())
        return;
    int index = -1;
    int count = 0;
    if (bCloudList && m_bPlayerCloud) {
        index = FindCloudRecordIndex(m_strCurKey);
        count = m_listCloudRecord.size();
    } else if (!bCloudList && !m_bPlayerCloud && m_playingDevice.strDeviceId == m_queryCurrent.strDeviceId &&
               m_playingDevice.iChannelNo == m_queryCurrent.iChannelNo) {
        count = m_listDeviceRecord.size();
        for (int i = 0; i < count; ++i) {
            const ZRLogic::LocalRecordInfo_t& record = m_listDeviceRecord.at(i);
            // Begin and end must both match. The times are compared as text, exactly as
            // OpenDeviceRecord stored them.
            if (QString::fromStdString(record.strBeginTime) == m_playingDevice.strBeginTime &&
                QString::fromStdString(record.strEndTime) == m_playingDevice.strEndTime) {
                index = i;
                break;
            }
        }
    }
    // The index test matters here: with index -1 and one record, -1 + 1 < 1 alone would enable
    // Next.
    m_pPlayerDlg->SetNextBtnEnabled(index >= 0 && index + 1 < count);
    m_pPlayerDlg->SetPrevBtnEnabled(index >= 1);
}

// ---- the dialog's buttons ----

void PlayBackView::OnPause()
{
    // The dialog changes only when the engine accepted the pause, so its button keeps matching
    // what the stream does.
    if (m_pPlayFunc->Pause(kPlayId) == 0)
        m_pPlayerDlg->SetPlaying(false);
    else
        VTL_LOG("PlayBackView::OnPause", 6, "Pause() failed");
}

void PlayBackView::OnResume()
{
    // The dialog hears that it plays again, so that its next click pauses.
    if (m_pPlayFunc->Resume(kPlayId) == 0)
        m_pPlayerDlg->SetPlaying(true);
    else
        VTL_LOG("PlayBackView::OnResume", 6, "Resume() failed");
}

// Can be called when nothing plays, since both engine calls are guarded. OpenRecord relies on this
// before every start.
void PlayBackView::OnStop()
{
    // The recording is ended before the stream it is taken from. If that fails, the dialog keeps
    // showing that it records.
    if (m_pPlayerDlg->IsRecording()) {
        if (m_pPlayFunc->StopRecord(kPlayId) != 0)
            VTL_LOG("PlayBackView::OnStop", 6, "StopRecord() failed");
        else
            m_pPlayerDlg->SetRecording(false);
    }
    if (m_bPlaying) {
        m_pPlayFunc->Stop(kPlayId);
        m_bPlaying = false;
    }
    m_pPlayerDlg->SetPlaying(false);
}

void PlayBackView::OnSeek(int iPosition)
{
    const int result = m_pPlayFunc->Seek(kPlayId, iPosition);
    // From here OnPlayerTime drops time reports, so a late one from before the seek can't move the
    // position back. OnPlayBegan and OpenRecord turn them on again.
    m_bProgressUpdates = false;
    if (result != 0)
        VTL_LOG("PlayBackView::OnSeek", 6, "Seek(%d) failed: %d", iPosition, result);
}

// Used for the person's choice and by OnPlayBegan for a new stream. The dialog takes over the
// speed only after the engine accepted it.
void PlayBackView::OnSetPlaySpeed(int iSpeed)
{
    if (m_pPlayFunc->SetPlaySpeed(kPlayId, iSpeed) != 0)
        VTL_LOG("PlayBackView::OnSetPlaySpeed", 6, "SetPlaySpeed() failed");
    else
        m_pPlayerDlg->SetPlaySpeed(iSpeed);
}

void PlayBackView::OnCapture() { m_pPlayFunc->Capture(kPlayId); }

void PlayBackView::OnSound(bool bOn)
{
    if (bOn)
        m_pPlayFunc->OpenAudio(kPlayId);
    else
        m_pPlayFunc->CloseAudio(kPlayId);
}

void PlayBackView::OnRecord(bool bOn)
{
    if (bOn) {
        if (m_pPlayFunc->StartRecord(kPlayId) != 0)
            VTL_LOG("PlayBackView::OnRecord", 6, "StartRecord() failed");
        else
            m_pPlayerDlg->SetRecording(true);
        return;
    }
    // Asks the engine without checking IsRecording first, unlike OnStop, so StopAllTasks gets here
    // even when no recording runs.
    if (m_pPlayFunc->StopRecord(kPlayId) != 0)
        VTL_LOG("PlayBackView::OnRecord", 6, "StopRecord() failed");
    else
        m_pPlayerDlg->SetRecording(false);
}

void PlayBackView::OnPrev() { StepRecord(-1); }

void PlayBackView::OnNext() { StepRecord(+1); }

// Moves to the neighbouring record and opens it from its start. The list stepped through is the
// one of the page's mode, and SetPlayerMode then brings the player in line with it.
void PlayBackView::StepRecord(int iStep)
{
    m_pPlayerDlg->ResetControls(false);
    if (m_iMode == kDevice) {
        const int index = m_strCurKey.toInt();
        // A device key is the position itself, so the new index becomes the new key directly.
        // Cloud keys are record ids and need a lookup in both directions.
        m_strCurKey = QString::number(RecordListRules::Neighbour(index, m_listDeviceRecord.size(), iStep));
        SetPlayerMode(false);
    } else {
        const int index = FindCloudRecordIndex(m_strCurKey);
        // If the record has left the list, the key stays as it is; OpenRecord then stops the play
        // and finds nothing to open.
        if (index >= 0) {
            const int next = RecordListRules::Neighbour(index, m_listCloudRecord.size(), iStep);
            m_strCurKey = QString::number(static_cast<qlonglong>(m_listCloudRecord.at(next).iRecordId));
            SetPlayerMode(true);
        }
    }
    // At either end of the list the same record opens again from its start.
    OpenRecord(false, false);
}

// Resumes at the time the dialog shows, with the remembered key and no prompt.
void PlayBackView::OnPlayDlgRefreshBtnClicked() { OpenRecord(false, true); }

void PlayBackView::OnContinuePlay() { OpenRecord(false, true); }

void PlayBackView::OnPlayDlgReplayBtnClicked() { OpenRecord(false, false); }

// Prompts for the key and starts from the beginning of the record, not from the time reached.
void PlayBackView::OnPlayDlgUnlockBtnClicked() { OpenRecord(true, false); }

// ---- the engine's reports ----

void PlayBackView::OnSolutionChanged(int iPlayId, int iWidth, int iHeight)
{
    if (iPlayId == kPlayId)
        m_pPlayerDlg->SetVideoSize(iWidth, iHeight);
}

void PlayBackView::OnPlayerTime(int iPlayId, qint64 llTime)
{
    // The second test holds the position still between a seek and the next start of playback.
    if (iPlayId == kPlayId && m_bProgressUpdates)
        m_pPlayerDlg->SetCurrentTime(static_cast<int>(llTime));
}

void PlayBackView::OnPlayBegan(int iPlayId)
{
    // The point where a start is known to have worked: the dialog's settings are applied to the
    // new stream, and a typed key is now worth remembering.
    if (iPlayId != kPlayId)
        return;
    // Sound is set on the engine for each stream, so the dialog's switch is applied again here.
    if (m_pPlayerDlg->IsSoundOn())
        m_pPlayFunc->OpenAudio(kPlayId);
    else
        m_pPlayFunc->CloseAudio(kPlayId);
    m_pPlayerDlg->SetPlaying(true);
    m_pPlayerDlg->SetVideoState(kStatePlaying);
    m_pPlayerDlg->SetVideoUpdatesEnabled(false);
    m_pPlayerDlg->SetControlsEnabled(true);
    // Repeats the dialog's speed to the engine, which covers the value SetPlayerMode restored
    // before the stream existed.
    OnSetPlaySpeed(m_pPlayerDlg->GetPlaySpeed());

    KeyMemory* keys = theClientApp.m_pKeyMemory;
    const QString serial = m_queryCurrent.strDeviceId;
    if (!m_bPlayerCloud) {
        if (VideoItem* tile = LocalTile(m_strCurKey)) {
            const QString typed = tile->data(kRoleTypedKey).toString();
            // Empty unless this play was opened through the unlock prompt. The key is cleared from
            // the tile after saving, so a later start does not store it again.
            if (!typed.isEmpty()) {
                if (keys)
                    keys->UpdatePassword(serial, typed, KeyMemory::kRealPlay);
                tile->setData(kRoleTypedKey, QString());
            }
            // One record that plays shows the key is right, so the lock mark is taken off every
            // tile of the device list, not just this one.
            if (tile->data(kRoleLocked).toBool()) {
                for (QGraphicsItem* item : LocalView()->ItemList()) {
                    item->setData(kRoleLocked, false);
                    item->update();
                }
            }
        }
    } else if (VideoItem* tile = CloudTile(m_strCurKey)) {
        const QString typed = tile->data(kRoleTypedKey).toString();
        if (!typed.isEmpty()) {
            if (keys)
                keys->UpdatePassword(serial, typed, KeyMemory::kPlayback);
            tile->setData(kRoleTypedKey, QString());
        }
        // Thumbnails cached so far may have been loaded without the right key. Dropping them and
        // loading again comes after UpdatePassword, so a lookup of the remembered key finds the
        // new one.
        if (tile->data(kRoleEncrypted).toBool() && !CloudView()->ItemList().isEmpty()) {
            CloudRecordImageLoader::GetInstance()->ClearImageCache();
            LoadVisibleThumbnails();
        }
    }
    // Ends the pause in time reports that OnSeek began.
    m_bProgressUpdates = true;
}

void PlayBackView::OnPlayFinished(int iPlayId)
{
    if (iPlayId != kPlayId)
        return;
    // Also closes a running recording, so the file does not stay open after the record's end.
    OnStop();
    m_pPlayerDlg->ResetControls(true);
    m_pPlayerDlg->SetControlsEnabled(false);
    m_pPlayerDlg->SetVideoState(kStateFinished);
    m_pPlayerDlg->SetVideoText(tr("Play finished, clicked to replay"));
}

void PlayBackView::OnPlayResult(int iPlayId, int iStatus)
{
    if (iPlayId != kPlayId)
        return;
    // The play is not stopped here; the next OpenRecord does that through OnStop. The state shown
    // tells the person whether a password or a key is wanted, the same choice AskKey makes.
    if (PlayBackFunction::IsKeyRefused(iStatus)) {
        m_pPlayerDlg->SetVideoUpdatesEnabled(true);
        m_pPlayerDlg->SetVideoState(QCommon::IsSupportTCM(m_queryCurrent.iChannelId) ? kStateWrongPassword
                                                                                      : kStateWrongKey);
    } else if (iStatus == 2 || iStatus == 4 || iStatus == -3) {
        // Stopping clears m_bPlaying but not the dialog's current time, so refresh can carry on
        // from where the stream broke off.
        OnStop();
        m_pPlayerDlg->ShowDisconnected();
    } else if (iStatus == 12) {
        OnStop();
        m_pPlayerDlg->SetVideoUpdatesEnabled(true);
        m_pPlayerDlg->SetVideoState(kStateLongPlay);
        // The controls come back with OnPlayBegan, after the record has been opened again.
        m_pPlayerDlg->SetControlsEnabled(false);
    }
}

// ---- keeping the display awake ----

void PlayBackView::KeepAwake(bool bDisplay)
{
    // Letting go needs no service made for it.
    if (bDisplay || DesktopServices::HasKeepAwake())
        DesktopServices::KeepAwake().SetAwake(bDisplay);
    // Holds 2 while the display is being kept awake and 1 once it has been let go.
    m_iKeepAwake = bDisplay ? 2 : 1;
}

void PlayBackView::OnVideoTimerOut()
{
    // SetActive(false) has already let the display go. Without this test a later tick would set
    // the state again for a page that is not in use.
    if (!m_bActive)
        return;
    // Follows the dialog's visibility, not the play, so a paused record in an open dialog keeps
    // the display awake too.
    KeepAwake(m_pPlayerDlg->isVisible());
}

void PlayBackView::SetActive(bool bActive)
{
    // Leaving the page closes the player and lets the display go at once, without waiting for a
    // timer tick. Becoming active only sets the flag, and the next tick does the rest.
    if (!bActive) {
        if (m_pPlayerDlg->isVisible()) {
            m_pPlayerDlg->OnClose();
            m_pPlayerDlg->close();
        }
        KeepAwake(false);
    }
    m_bActive = bActive;
}
