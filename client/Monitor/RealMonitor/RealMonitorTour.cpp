// RealMonitor: tours. The live channels of the organisation, one page of the split at a time,
// in stay-on-top mode, the next page every interval. GUI thread.
#include <QTimer>

#include "Common/ConfirmDlg.h"
#include "Common/QCommon.h"
#include "Common/ToastParam.h"
#include "DeviceManager/IDeviceManager.h"
#include "MainFrame/QGRTClientApp.h"
#include "Monitor/RealMonitor/LiveViewRules.h"
#include "Monitor/RealMonitor/PTZBtns.h"
#include "Monitor/RealMonitor/RealBottomBar.h"
#include "Monitor/RealMonitor/RealMonitor.h"
#include "Monitor/RealMonitor/RtspPasswordVerifyDlg.h"
#include "Monitor/RealMonitor/TourRules.h"
#include "Monitor/RealMonitor/TourSetting.h"
#include "Monitor/RealMonitor/UnlockVideoDlg.h"
#include "UserManager/IUserManager.h"
#include "VideoWindow/QVideoWindow.h"
#include "ui_RealMonitor.h"

void RealMonitor::OnTourBtnClicked()
{
    // The dialog starts the tour by its signal; its result is not needed here.
    m_pTourSetting->ExecOnScreen(-1);
}

void RealMonitor::OnBeginTour(int iSplitNum, int iIntervalTime)
{
    m_listTourChannel.clear();
    std::vector<int64_t> channels;
    if (theClientApp.m_pDeviceManager)
        theClientApp.m_pDeviceManager->GetRealChannelList(&channels);
    for (int64_t id : channels)
        m_listTourChannel.append(id);
    if (m_listTourChannel.isEmpty()) {
        ToastParam_t toast;
        toast.parent = this;
        toast.text = tr("No available tour device");
        toast.success = false;
        QCommon::ShowToast(toast);
        return;
    }
    m_bTouring = true;
    m_iTourIndex = 0;
    m_iTourSplitNum = iSplitNum;
    ui->videoWindow->SetWndNum(iSplitNum);
    ui->bottombar->SetSplitNum(iSplitNum);
    SetTopMode(true);
    ui->videoWindow->SetCloseBtnEnable(false);
    m_pTourTimer->start(iIntervalTime * 1000);
    if (theClientApp.m_pUserManager) {
        ZRLogic::LogReportInfo_t report;
        report.strName = "lpm-dl-starttour-click";
        theClientApp.m_pUserManager->SetLogReportInfo(report);
    }
    OnTourTimeOut();
}

void RealMonitor::OnTourTimeOut()
{
    if (m_pUnlockVideoDlg->isVisible())
        m_pUnlockVideoDlg->hide();
    if (m_pRtspPasswordVerifyDlg->isVisible())
        m_pRtspPasswordVerifyDlg->hide();
    if (m_pPTZBtns->isVisible())
        ShowPtzPad(false);
    ui->videoWindow->SetWndNum(m_iTourSplitNum);

    const TourRules::Step step = TourRules::Plan(m_listTourChannel.size(), m_iTourSplitNum, m_iTourIndex);
    for (size_t w = 0; w < step.windows.size(); ++w) {
        const int window = static_cast<int>(w);
        const int index = step.windows[w];
        if (index >= 0) {
            m_listTourEmptied.removeAll(window);
            OpenVideo(window, LiveViewRules::ChannelLow32(m_listTourChannel[index]), 1, false, false, false, false,
                      true, false);
        } else {
            // A short page: the window waits for the next round with the keys typed there.
            CloseVideo(window, true);
            if (!m_listTourEmptied.contains(window))
                m_listTourEmptied.append(window);
        }
    }
    m_iTourIndex = step.iNextPage;
    UpdateBottomBar();
}

// The program sets no limit on a tour's length, so nothing starts the limit timer; should it
// fire during a tour, the tour goes on only if the user wants it to.
void RealMonitor::OnTourLimitTimeOut()
{
    if (!m_bTouring)
        return;
    m_pTourTimeoutDlg->ExecOnScreen(-1);
    if (m_pTourTimeoutDlg->IsConfirmed())
        QTimer::singleShot(50, this, &RealMonitor::OnSetFocus);
    else
        StopTour();
}

void RealMonitor::EndTour()
{
    // The windows the tour left empty forget their keys now, as a closed window does.
    for (int window : m_listTourEmptied)
        m_reopenKeys.ForgetWindow(window);
    m_listTourEmptied.clear();
    m_bTouring = false;
    m_listTourChannel.clear();
    m_pTourTimer->stop();
    m_pTourLimitTimer->stop();
    ui->videoWindow->SetCloseBtnEnable(true);
}

void RealMonitor::ExitTourMode()
{
    if (m_bTouring) {
        m_pExitTourDlg->ExecOnScreen(-1);
        if (!m_pExitTourDlg->IsConfirmed()) {
            QTimer::singleShot(50, this, &RealMonitor::OnSetFocus);
            return;
        }
        EndTour();
    }
    if (m_bTopMode)
        SetTopMode(false);
}

void RealMonitor::StopTour()
{
    if (!m_bTouring)
        return;
    // A question still open about leaving the tour has nothing left to ask.
    if (m_pExitTourDlg->isVisible())
        m_pExitTourDlg->hide();
    EndTour();
    if (m_bTopMode)
        SetTopMode(false);
}
