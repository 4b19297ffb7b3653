// QCommon as the observer of the seven logic managers: a signed-in-elsewhere (8) or
// changed-password (9) result becomes one forced logout; a device whose firmware is too old
// for the safe login mode asks for the login-mode prompt.
#include "Common/QCommon.h"

#include <QApplication>
#include <QWidget>

#include "Common/ConfirmDlg.h"
#include "Common/NPromptDlg.h"
#include "MainFrame/ILiveView.h"
#include "MainFrame/IMainWindow.h"
#include "MainFrame/QGRTClientApp.h"
#include "ZRLogicInterface.h"

namespace {

bool IsForcedLogoutCode(int code)
{
    return code == 8 || code == 9;
}

}  // namespace

// Bus thread: reads the event and only emits (queued to the GUI thread).
int QCommon::OnLogicEvent(ZRLogic::ZRLogicEvent* pEvent)
{
    if (pEvent && pEvent->iType != ZRLogic::UserManagerLogoutEvent::kTypeId && IsForcedLogoutCode(pEvent->iResult))
        Q_EMIT SignalForceQuit(pEvent->iResult);
    return 0;
}

// Bus thread: reads the event and only emits (queued to the GUI thread).
int QCommon::OnNotifyEvent(ZRLogic::ZRLogicEvent* pEvent)
{
    if (!pEvent)
        return 0;
    if (pEvent->iType == ZRLogic::DeviceManagerNotifyLoadFinishEvent::kTypeId) {
        const auto* load = static_cast<const ZRLogic::DeviceManagerNotifyLoadFinishEvent*>(pEvent);
        if (IsForcedLogoutCode(load->iErrorCode))
            Q_EMIT SignalForceQuit(load->iErrorCode);
    } else if (pEvent->iType == ZRLogic::DeviceManagerNotifyParvixLoginResultEvent::kTypeId) {
        const auto* login = static_cast<const ZRLogic::DeviceManagerNotifyParvixLoginResultEvent*>(pEvent);
        if (login->iErrorCode == 210 || login->iErrorCode == 214)
            Q_EMIT SignalParvixLoginModeSwitchDlg(QString::fromStdString(login->strDeviceId));
    }
    if (IsForcedLogoutCode(pEvent->iResult))
        Q_EMIT SignalForceQuit(pEvent->iResult);
    return 0;
}

void QCommon::OnForceQuit(int iErrorCode)
{
    // Before the sign-in the notice and the main window do not exist: nothing happens.
    if (theClientApp.m_bRestart || !theClientApp.m_pRemoteLoginDlg || !theClientApp.m_pMainFrame)
        return;
    QWidget* active = QApplication::activeWindow();
    if (active && active->isModal())
        active->close();
    if (iErrorCode == 8 || iErrorCode == 9) {
        // The tour stops without a question: the program is about to leave.
        ILiveView* liveView = theClientApp.m_pMainFrame->GetRealMonitor();
        if (liveView && liveView->IsTourMode())
            liveView->StopTour();
    }
    if (iErrorCode == 8) {
        theClientApp.m_pRemoteLoginDlg->SetText(
            QObject::tr("Current account is login on the other place, prepare to logout..."));
    } else if (iErrorCode == 9) {
        theClientApp.m_pRemoteLoginDlg->SetText(
            QObject::tr("Password has been modified or other login exceptions, prepare to logout..."));
    }
    ForceLogoutWithPrompt();
}

void QCommon::ForceLogoutWithPrompt()
{
    if (!theClientApp.m_pRemoteLoginDlg || !theClientApp.m_pMainFrame || theClientApp.m_bRestart)
        return;
    // Set before the notice shows: every further request arriving meanwhile is dropped.
    theClientApp.m_bRestart = true;
    theClientApp.m_pRemoteLoginDlg->ExecOnScreen(-1);
    theClientApp.m_pMainFrame->OnLogout();
}

void QCommon::OnParvixLoginModeSwitchDlg(QString strDeviceId)
{
    const char* mode = "safe";
    QWidget* mainWindow = theClientApp.m_pMainFrame ? theClientApp.m_pMainFrame->Widget() : nullptr;
    if (!m_pLoginModePrompt) {
        m_pLoginModePrompt = new NPromptDlg(mainWindow);
        m_pLoginModePrompt->SetPromptText(
            tr("Prompt"), tr("Device version is too low, suggest upgrade version or switch to compatible mode."));
    }
    m_pLoginModePrompt->ExecOnScreen(-1);
    if (m_pLoginModePrompt && m_pLoginModePrompt->IsConfirmed()) {
        if (!m_pLoginModeConfirm) {
            m_pLoginModeConfirm = new ConfirmDlg(mainWindow);
            m_pLoginModeConfirm->SetTitle(QObject::tr("Prompt"));
            m_pLoginModeConfirm->SetText(tr("Compatible mode is dangerous, continue to switch."));
        }
        m_pLoginModeConfirm->ExecOnScreen(-1);
        if (m_pLoginModeConfirm && m_pLoginModeConfirm->IsConfirmed())
            mode = "compatible";
    }
    if (ZRLogic::IDeviceManager* devices = theClientApp.m_pDeviceManager)
        devices->SetLoginMode(strDeviceId.toUtf8().constData(), mode, true);
}
