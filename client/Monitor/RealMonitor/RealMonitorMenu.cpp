// RealMonitor: the window menu, PTZ moves, the exchange of two windows, the "Enable Alarm" and
// buy buttons of a cell, and digital zoom. GUI thread.
#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QMetaMethod>

#include "Common/QCommon.h"
#include "DeviceManager/ChannelInfo.h"
#include "DeviceManager/IDeviceManager.h"
#include "MainFrame/QGRTClientApp.h"
#include "Monitor/RealMonitor/DigitalZoom.h"
#include "Monitor/RealMonitor/LiveFunctionRights.h"
#include "Monitor/RealMonitor/LiveViewRules.h"
#include "Monitor/RealMonitor/PTZBtns.h"
#include "Monitor/RealMonitor/RealMonitor.h"
#include "Monitor/RealMonitor/RealPlayFunction.h"
#include "System/QSystem.h"
#include "VideoWindow/QVideoWindow.h"
#include "ui_RealMonitor.h"
#include "vtl/DPrintLog.h"

namespace {

// Fills one menu level and calls itself for children, so each nesting level becomes a submenu.
// Both kinds of entry end up with an action that takes the code and the enabled state below; a
// check mark is set on leaves only.
void AddEntries(QMenu* menu, const std::vector<LiveMenuRules::Entry>& entries)
{
    for (const LiveMenuRules::Entry& entry : entries) {
        // The test looks at this menu's own actions, so neither the window menu nor a submenu
        // opens with a separator, even when its first entry starts a group.
        if (entry.bGroupStart && !menu->actions().isEmpty())
            menu->addSeparator();
        QAction* action = nullptr;
        if (!entry.children.empty()) {
            QMenu* sub = menu->addMenu(entry.strText);
            sub->setObjectName(menu->objectName());  // the style sheet's look of the window menu
            AddEntries(sub, entry.children);
            action = sub->menuAction();
        } else {
            action = menu->addAction(entry.strText);
            // Comes before the check state because Qt ignores setChecked on an action that is not
            // checkable.
            action->setCheckable(entry.bCheckable);
            action->setChecked(entry.bChecked);
        }
        // OnPopupMenu reads this number back from the chosen action; it is the only link between
        // an entry and its command.
        action->setData(entry.iCode);
        action->setEnabled(entry.bEnabled);
    }
}

}  // namespace

// ---- window menu ----

std::vector<LiveMenuRules::Entry> RealMonitor::MenuEntries(int iWindowIndex) const
{
    RealPlayWndInfo_t info;
    GetInfo(iWindowIndex, &info);
    LiveMenuRules::State state;
    state.bFullScreen = m_bFullScreen;
    state.bTopMode = m_bTopMode;
    state.bTouring = m_bTouring;
    state.bNative = QSystem::Instance()->Native;
    state.bRealTalking = theClientApp.m_bRealTalking;
    state.functions = LiveFunctionRights::ForWindow(info);
    // These two entries only announce the channel; without a receiver they would do nothing.
    state.bAlarmRecordReceived = isSignalConnected(QMetaMethod::fromSignal(&RealMonitor::SignalOpenAlarmRecord));
    state.bDeviceInfoReceived = isSignalConnected(QMetaMethod::fromSignal(&RealMonitor::SignalChannelSetting));
    return LiveMenuRules::Entries(info, state);
}

// The menu is created without a parent, so the caller owns it and has to delete it, as OnPopupMenu
// does.
QMenu* RealMonitor::BuildMenu(const std::vector<LiveMenuRules::Entry>& entries)
{
    auto* menu = new QMenu;
    menu->setObjectName(QStringLiteral("RealMonitorMenu"));
    AddEntries(menu, entries);
    return menu;
}

void RealMonitor::OnPopupMenu(int iWindowIndex, int /*iXPos*/, int /*iYPos*/)
{
    if (!LiveViewRules::IsWindow(iWindowIndex))
        return;
    QMenu* menu = BuildMenu(MenuEntries(iWindowIndex));
    // exec blocks until the menu closes and returns null when it was dismissed without a choice,
    // which becomes kNone and runs no command.
    const QAction* chosen = menu->exec(QCursor::pos());
    // The code is copied out before the delete, since the actions belong to the menu and go with
    // it. The command then runs with no menu left open.
    const int code = chosen ? chosen->data().toInt() : LiveMenuRules::kNone;
    delete menu;
    if (code != LiveMenuRules::kNone)
        OnMenuCommand(code);
}

// ---- PTZ ----

void RealMonitor::OnPTZMove(int iDirection)
{
    // A number the pad never sends moves nothing.
    if (iDirection < 0 || iDirection > DeviceOperation::kPtzStop)
        return;
    const int selected = ui->videoWindow->GetSelectedWnd();
    if (iDirection == DeviceOperation::kPtzStop) {
        // The stop goes to the window that moves, wherever the selection went meanwhile.
        const int window = m_iPtzMoveWnd != -1 ? m_iPtzMoveWnd : selected;
        // Cleared here so that EndPtzMove, which provokes this stop through EndHold, sees -1
        // afterwards and does not send a second one.
        m_iPtzMoveWnd = -1;
        SendPtzMove(window, iDirection);
        return;
    }
    // At most one window is marked as moving. With a move held on window 2 and window 5 now
    // selected, window 2 gets its stop first and only then window 5 its direction.
    if (m_iPtzMoveWnd != -1 && m_iPtzMoveWnd != selected)
        EndPtzMove();
    RealPlayWndInfo_t info;
    // Only a playing window (-1) is marked. SendPtzMove applies the same test, so a direction that
    // goes nowhere leaves no new mark that would need a stop.
    if (GetInfo(selected, &info) && info.iPlayState == -1)
        m_iPtzMoveWnd = selected;
    SendPtzMove(selected, iDirection);
}

// Ends a held move from outside the pad, for instance when OnClick goes to another window. Without
// a moving window it does nothing, so callers may call it at any time.
void RealMonitor::EndPtzMove()
{
    if (m_iPtzMoveWnd == -1)
        return;
    // The pad reports the end of its hold (8, which goes to the moving window) ...
    m_pPTZBtns->EndHold();
    // ... unless it held nothing: the stop is sent here then.
    if (m_iPtzMoveWnd != -1) {
        const int window = m_iPtzMoveWnd;
        m_iPtzMoveWnd = -1;
        SendPtzMove(window, DeviceOperation::kPtzStop);
    }
}

// Directions and stops both pass through here. A window that is no longer playing gets neither; a
// dropped stop is covered by the head ending its move by itself.
void RealMonitor::SendPtzMove(int iWindowIndex, int iDirection)
{
    RealPlayWndInfo_t info;
    if (!GetInfo(iWindowIndex, &info) || info.iPlayState != -1)
        return;
    const std::string params = DeviceOperation::MovePtzParams(iDirection);
    if (params.empty())
        return;
    // No answer is awaited: the head moves for the duration and stops by itself.
    m_deviceOperation.Send(theClientApp.m_pDeviceManager, DeviceOperation::kMovePtz, info.strDeviceId,
                           info.iChannelNo, params, false);
}

// ---- exchange and cell buttons ----

void RealMonitor::OnChangeWndOrder(int iSrcWndIndex, int iDstWndIndex)
{
    if (!LiveViewRules::IsWindow(iSrcWndIndex) || !LiveViewRules::IsWindow(iDstWndIndex))
        return;
    // The window records are exchanged first because this step can be refused. On a refusal
    // neither the keys nor the cells move, so the three stay in step.
    if (m_pRealPlayFunction->SwapWndInfo(iSrcWndIndex, iDstWndIndex) != 0)
        return;
    // Kept keys are looked up by window index and must follow the record; otherwise a later
    // re-open without prompts would look under the wrong window.
    m_reopenKeys.Swap(iSrcWndIndex, iDstWndIndex);
    ui->videoWindow->SwapWnd(iSrcWndIndex, iDstWndIndex);
}

void RealMonitor::OnBtnOpenAlarm(int iWindowIndex)
{
    const int64_t channel = m_mapCloudWndInfo[iWindowIndex].iChannelId;
    if (channel < 0) {
        VTL_LOG("RealMonitor::OnBtnOpenAlarm", 6, "%s", "impossible error");
        return;
    }
    // This is the signal whose receivers MenuEntries checks for. Here it is emitted without that
    // check, and Qt simply delivers it to nobody if none is connected.
    emit SignalChannelSetting(channel);
}

void RealMonitor::OnBtnBuyUnlimit(int iWindowIndex)
{
    // The second argument is true outside full screen. Stay-on-top mode has its own flag and does
    // not change it.
    emit sgnBtnBuyUnlimit(iWindowIndex, !m_bFullScreen);
}

void RealMonitor::OnBtnBuyCloud(int iWindowIndex)
{
    // The range is checked before the lookup by index below, so only windows 0 to 3 reach the map.
    if (iWindowIndex < 0 || iWindowIndex > 3) {
        VTL_LOG("RealMonitor::OnBtnBuyCloud", 6, "%s", "impossible error");
        return;
    }
    const int64_t channel = m_mapCloudWndInfo[iWindowIndex].iChannelId;
    ZRLogic::ChannelInfo_t info;
    if (channel >= 0 && theClientApp.m_pDeviceManager)
        theClientApp.m_pDeviceManager->GetChannelInfo(channel, &info);
    QString query;
    // An empty device id covers a window without a channel, a missing device manager and a failed
    // read alike, as each leaves the fresh record unfilled. For device "D1" and channel 2 the
    // query is "?entry=device&deviceId=D1&channelId=2".
    if (info.strDeviceId.empty())
        VTL_LOG("RealMonitor::OnBtnBuyCloud", 6, "%s", "impossible error");
    else
        query = QStringLiteral("?entry=device&deviceId=%1&channelId=%2")
                    .arg(QString::fromStdString(info.strDeviceId))
                    .arg(info.iChannelId);
    // Emitted even when the query stayed empty; the receiver then gets no device or channel.
    emit sgnBtnBuyCloud(query);
}

// ---- digital zoom ----

void RealMonitor::ApplyDisplayRegion(int iWindowIndex, const RealPlayWndInfo_t::Region& region)
{
    RealPlayWndInfo_t info;
    if (!GetInfo(iWindowIndex, &info))
        return;
    // Stored in picture pixels, because the next wheel step or drag starts from this region.
    info.rcDisplayRegion = region;
    SetInfo(iWindowIndex, info);
    // The player takes pixels, the cell fractions. In a 1920x1080 picture the region 480,270 of
    // 960x540 goes to the player as it is and to the cell as 0.25, 0.25, 0.5, 0.5.
    m_pRealPlayFunction->SetDisplayRegion(iWindowIndex, region.x, region.y, region.width, region.height);
    // The cell's surface takes the region as fractions of the picture.
    ui->videoWindow->SetDisplayRegion(iWindowIndex, DigitalZoom::Fractions(region, info.iVideoWidth, info.iVideoHeight));
}

// Common gate of wheel and drag: it fills the window's record and the picture's rectangle on the
// screen, and false means that the event is to be ignored.
bool RealMonitor::ZoomableWindow(int iWindowIndex, const char* szFunction, RealPlayWndInfo_t* pInfo, QRect* pDraw) const
{
    if (!GetInfo(iWindowIndex, pInfo) || pInfo->iPlayState != -1 || pInfo->iVideoWidth <= 0)
        return false;
    // OnSolutionChanged writes width, height and region together, so a positive width with an
    // empty height or region is unexpected and logged. A zero width is not, as a window can be
    // playing before its picture size is reported.
    if (pInfo->iVideoHeight <= 0 || pInfo->rcDisplayRegion.width <= 0 || pInfo->rcDisplayRegion.height <= 0) {
        VTL_LOG(szFunction, 6, "%s", "impossible error");
        return false;
    }
    return ui->videoWindow->GetWndGlobalDrawRect(iWindowIndex, *pDraw);
}

void RealMonitor::OnMouseWheelEvent(int nWndNum, int nDelta)
{
    RealPlayWndInfo_t info;
    QRect draw;
    if (!ZoomableWindow(nWndNum, "RealMonitor::OnMouseWheelEvent", &info, &draw))
        return;
    // Both points are in screen coordinates, so the difference is the cursor's place inside the
    // picture: cursor 700,400 over a picture at 500,300 gives 200,100.
    const QPoint offset = QCursor::pos() - draw.topLeft();
    DigitalZoom::Region region;
    // On false the stored region, the player and the cell are all left as they are.
    if (DigitalZoom::Wheel(info.rcDisplayRegion, info.iVideoWidth, info.iVideoHeight, draw, offset, nDelta, &region))
        ApplyDisplayRegion(nWndNum, region);
}

void RealMonitor::OnDrawRegionMovelEvent(int nWndNum, QPoint delta)
{
    RealPlayWndInfo_t info;
    QRect draw;
    if (!ZoomableWindow(nWndNum, "RealMonitor::OnDrawRegionMovelEvent", &info, &draw))
        return;
    DigitalZoom::Region region;
    if (DigitalZoom::Pan(info.rcDisplayRegion, info.iVideoWidth, info.iVideoHeight, draw, delta, &region))
        ApplyDisplayRegion(nWndNum, region);
}
