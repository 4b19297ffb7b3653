/*
 * Decides whether files may be written to a folder and tells the user when they may not. A missing
 * folder is reported by a toast; a full disk, a refused account folder and a failed capture go out
 * as notifications through the application object. The folder checks answer true for go ahead,
 * whereas NotifyCaptureFailure answers true when it has reported a failure.
 */
#include "Common/StorageChecks.h"

#include <QDir>
#include <QFile>

#include "Common/Notify/MessageInfo.h"
#include "Common/QCommon.h"
#include "Common/ToastParam.h"
#include "MainFrame/QGRTClientApp.h"
#include "VideoPlayer/IVideoPlayer.h"
#include "vtl/DPrintLog.h"
#include "vtl/OwnFolder.h"

namespace StorageChecks {

bool FolderReady(const QString& folder, QWidget* toastParent, const QString& missingText)
{
    if (QDir(folder).exists())
        return true;
    QCommon::ShowToast(ToastParam_t{toastParent, missingText, false, -1, -1});
    return false;
}

bool RecordingMayStart(const QString& folder, QWidget* toastParent, const QString& missingText,
                       const QString& fullText)
{
    // The folder comes first, so the disk is only asked about a folder that exists and the user
    // gets one message, not two.
    if (!FolderReady(folder, toastParent, missingText))
        return false;
    if (!QCommon::IsDiskSpaceLow(folder))
        return true;
    NotifyDiskFull(fullText);
    return false;
}

namespace {

void Notify(const QString& text)
{
    MessageInfo_t notice;
    notice.iMsgKind = 0;
    notice.strText = text;
    notice.bLongText = true;
    theClientApp.AddNotifyMessage(notice, -1);
}

}  // namespace

bool AccountFolderReady(const QString& folder, QString* pWhy)
{
    vtl::OwnFolder own;
    // encodeName gives the path in the encoding Qt uses for file names. Only kOwn passes; each
    // other outcome is a refusal.
    const vtl::OwnFolder::Outcome outcome = own.MakeLast(QFile::encodeName(folder).toStdString());
    if (outcome == vtl::OwnFolder::Outcome::kOwn)
        return true;
    // The reason is written only on refusal and only if asked for; on success *pWhy is left
    // unchanged.
    if (pWhy)
        *pWhy = QString::fromLocal8Bit(own.Why().c_str());
    return false;
}

bool AccountFolderTaken(const QString& folder, const char* szWhat, const QString& refusedText)
{
    QString why;
    if (AccountFolderReady(folder, &why))
        return true;
    VTL_LOG("StorageChecks::AccountFolderTaken", 6, "%s not written: %s", szWhat, why.toUtf8().constData());
    // The reason replaces %1 in refusedText, so the caller's text needs that placeholder.
    Notify(refusedText.arg(why));
    return false;
}

void NotifyDiskFull(const QString& fullText)
{
    Notify(fullText);
}

bool NotifyCaptureFailure(int iResult, const char* szWhat, const QString& path, const QString& fullText,
                          const QString& failedText)
{
    // A full disk has its own text, so the user can tell it from a file that could not be made.
    if (iResult == ZRLogic::IVideoPlayer::kCaptureNoSpace) {
        VTL_LOG("StorageChecks::NotifyCaptureFailure", 6, "%s %s not written: the disk is full", szWhat,
                path.toUtf8().constData());
        Notify(fullText);
        return true;
    }
    if (iResult == ZRLogic::IVideoPlayer::kCaptureFileFailed) {
        VTL_LOG("StorageChecks::NotifyCaptureFailure", 6,
                "%s %s not written: its file could not be made, written or named", szWhat,
                path.toUtf8().constData());
        Notify(failedText);
        return true;
    }
    // Any other result is neither logged nor notified here, and false leaves it to the caller.
    return false;
}

}  // namespace StorageChecks
