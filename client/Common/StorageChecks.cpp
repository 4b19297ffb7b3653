#include "Common/StorageChecks.h"

#include <QDir>

#include "Common/Notify/MessageInfo.h"
#include "Common/QCommon.h"
#include "Common/ToastParam.h"
#include "MainFrame/QGRTClientApp.h"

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
    if (!FolderReady(folder, toastParent, missingText))
        return false;
    if (!QCommon::IsDiskSpaceLow(folder))
        return true;
    NotifyDiskFull(fullText);
    return false;
}

void NotifyDiskFull(const QString& fullText)
{
    MessageInfo_t notice;
    notice.iMsgKind = 0;
    notice.strText = fullText;
    notice.bLongText = true;
    theClientApp.AddNotifyMessage(notice, -1);
}

}  // namespace StorageChecks
