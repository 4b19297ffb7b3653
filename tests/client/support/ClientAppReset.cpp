/*
 * Undoes what a start-up left in the one global application object, by overwriting its members in
 * place. The shared memory goes first, then the pointers, strings, flags and containers.
 */
#include "ClientAppReset.h"

#include "MainFrame/QGRTClientApp.h"

void ResetClientApp()
{
    QGRTClientApp& app = theClientApp;
    // Runs before the pointers are cleared, so the release still sees the members as the last
    // start-up left them.
    app.ReleaseSharedMemory();
    app.m_pMainFrame = nullptr;
    app.m_pTestVersionConfigs = nullptr;
    app.m_pLoginDlg = nullptr;
    app.m_pMessageNotification = nullptr;
    app.m_pSosAlarmDlg = nullptr;
    app.m_pCallEventDlg = nullptr;
    app.m_pKeyMemory = nullptr;
    app.m_pRemoteLoginDlg = nullptr;
    app.m_pPushMessageCenter = nullptr;
    app.m_pUnreadMessageDB = nullptr;
    app.m_pUserManager = nullptr;
    app.m_pDeviceManager = nullptr;
    app.m_pRecordManager = nullptr;
    app.m_pPushManager = nullptr;
    app.m_pVideoPlayer = nullptr;
    app.m_pMonitorManager = nullptr;
    app.m_pAlarmManager = nullptr;
    app.m_pGroupTreeModel = nullptr;
    app.m_pPictureDownloader = nullptr;
    // The list holds addresses, because a list of QString values would clear copies and leave the
    // members unchanged.
    for (QString* text : {&app.m_strPushParam, &app.m_strUserName, &app.m_strPassword, &app.m_strIconUrl,
                          &app.m_strAccount, &app.m_strShowAccount, &app.m_strAccountHash, &app.m_strNickName,
                          &app.m_strCountry, &app.m_strSessionId, &app.m_strStorageBuyUrl, &app.m_strWindowBuyUrl,
                          &app.m_strCurCorpId, &app.m_strFontFamily})
        text->clear();
    app.m_bLogin = false;
    // The one flag that is true at load: no sign-in has happened yet.
    app.m_bBeforeLogin = true;
    app.m_bLogReport = false;
    app.m_bRestart = false;
    app.m_bTalking = false;
    app.m_mapH5Pages.clear();
    app.m_vecCorpInfo.clear();
}
