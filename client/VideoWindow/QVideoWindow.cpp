/*
 * Puts a QWndManager into a widget and adds the window behaviour around it. Calls go down to the
 * manager with their arguments unchanged and its signals come up through connections made once in
 * the constructor, so a user of the grid deals with this widget alone. Resize, paint and hide
 * events are passed to the manager as well, while close events are decided here. No cell state is
 * stored in this class. The manager is created in the constructor and used without a null check,
 * so it must live until the destructor.
 */
#include "VideoWindow/QVideoWindow.h"

#include <QCloseEvent>
#include <QEvent>
#include <QHideEvent>
#include <QPainter>
#include <QResizeEvent>

#include "VideoWindow/QWndManager.h"
#include "vtl/DPrintLog.h"

QVideoWindow::QVideoWindow(QWidget* parent, int iCount) : QWidget(parent)
{
    // Adding to the current flags keeps the window type already set. It is done before the widget
    // is shown, because setWindowFlags hides a visible widget.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // Has to come before the connections and before any event handler runs, since they all use the
    // manager.
    m_pWndManager = new QWndManager(this, iCount);
    // Each connection joins a signal to a signal of the same name, so the arguments pass straight
    // through with no slot between. A new manager signal reaches users only if it is declared in
    // this class and connected here too.
    connect(m_pWndManager, &QWndManager::sgnClick, this, &QVideoWindow::sgnClick);
    connect(m_pWndManager, &QWndManager::sgnRClick, this, &QVideoWindow::sgnRClick);
    connect(m_pWndManager, &QWndManager::sgnDBClick, this, &QVideoWindow::sgnDBClick);
    connect(m_pWndManager, &QWndManager::sgnEnterEvent, this, &QVideoWindow::sgnEnterEvent);
    connect(m_pWndManager, &QWndManager::sgnLeaveEvent, this, &QVideoWindow::sgnLeaveEvent);
    connect(m_pWndManager, &QWndManager::sgnScreenFoucsChanged, this, &QVideoWindow::sgnScreenFoucsChanged);
    connect(m_pWndManager, &QWndManager::sgnAcceptDropEvent, this, &QVideoWindow::sgnAcceptDropEvent);
    connect(m_pWndManager, &QWndManager::sgnChangeWndOrder, this, &QVideoWindow::sgnChangeWndOrder);
    connect(m_pWndManager, &QWndManager::sgnWndReSize, this, &QVideoWindow::sgnWndReSize);
    connect(m_pWndManager, &QWndManager::sgnOnMouseWheel, this, &QVideoWindow::sgnOnMouseWheel);
    connect(m_pWndManager, &QWndManager::sgnRangeSelect, this, &QVideoWindow::sgnRangeSelect);
    connect(m_pWndManager, &QWndManager::sgnMouseMove, this, &QVideoWindow::sgnMouseMove);
    connect(m_pWndManager, &QWndManager::sgnMouseJustMove, this, &QVideoWindow::sgnMouseJustMove);
    connect(m_pWndManager, &QWndManager::sgnMousePressEvent, this, &QVideoWindow::sgnMousePressEvent);
    connect(m_pWndManager, &QWndManager::sgnMouseReleaseEvent, this, &QVideoWindow::sgnMouseReleaseEvent);
    connect(m_pWndManager, &QWndManager::SignalVideoEvent, this, &QVideoWindow::SignalVideoEvent);
    connect(m_pWndManager, &QWndManager::sgnSingleWindowEvent, this, &QVideoWindow::sgnSingleWindowEvent);
    connect(m_pWndManager, &QWndManager::sgnBtnBuyUnlimit, this, &QVideoWindow::sgnBtnBuyUnlimit);
    connect(m_pWndManager, &QWndManager::sgnBtnBuyCloud, this, &QVideoWindow::sgnBtnBuyCloud);
    connect(m_pWndManager, &QWndManager::sgnBtnOpenAlarm, this, &QVideoWindow::sgnBtnOpenAlarm);
    connect(m_pWndManager, &QWndManager::SignalCloseVideo, this, &QVideoWindow::SignalCloseVideo);
    connect(m_pWndManager, &QWndManager::SignalCloseRecord, this, &QVideoWindow::SignalCloseRecord);
    connect(m_pWndManager, &QWndManager::SignalGotoRecord, this, &QVideoWindow::SignalGotoRecord);
    connect(m_pWndManager, &QWndManager::SignalZoomSliderPosChanged, this, &QVideoWindow::SignalZoomSliderPosChanged);
    connect(m_pWndManager, &QWndManager::SignalStopRecord, this, &QVideoWindow::SignalStopRecord);
    connect(m_pWndManager, &QWndManager::SignalSelWndChanged, this, &QVideoWindow::SignalSelWndChanged);
    connect(m_pWndManager, &QWndManager::sgnPlayBackPause, this, &QVideoWindow::sgnPlayBackPause);
    connect(m_pWndManager, &QWndManager::sgnPlayBackResume, this, &QVideoWindow::sgnPlayBackResume);
    connect(m_pWndManager, &QWndManager::sgnPlayBackOpenSound, this, &QVideoWindow::sgnPlayBackOpenSound);
    connect(m_pWndManager, &QWndManager::sgnPlayBackCloseSound, this, &QVideoWindow::sgnPlayBackCloseSound);
    connect(m_pWndManager, &QWndManager::sgnPlayBackSetSpeed, this, &QVideoWindow::sgnPlayBackSetSpeed);
    connect(m_pWndManager, &QWndManager::sgnPlayBackCapture, this, &QVideoWindow::sgnPlayBackCapture);
    connect(m_pWndManager, &QWndManager::sgnPlayBackStartRecord, this, &QVideoWindow::sgnPlayBackStartRecord);
    connect(m_pWndManager, &QWndManager::sgnPlayBackStopRecord, this, &QVideoWindow::sgnPlayBackStopRecord);
    connect(m_pWndManager, &QWndManager::sgnPlayBackFullScreen, this, &QVideoWindow::sgnPlayBackFullScreen);
    connect(m_pWndManager, &QWndManager::sgnPlayBackExitFullScreen, this, &QVideoWindow::sgnPlayBackExitFullScreen);
}

QVideoWindow::~QVideoWindow()
{
    // Deleted in the destructor's body, while the members and the QWidget base are still intact,
    // instead of being left to a later cleanup.
    delete m_pWndManager;
    m_pWndManager = nullptr;
}

int QVideoWindow::GetSelectedWnd() const
{
    return m_pWndManager->GetSelectedWnd();
}

// The selection is kept in the manager and not copied here, so GetSelectedWnd reflects whatever
// changed it last, whether a call or the manager itself.
void QVideoWindow::SetSelectedWnd(int iIndex)
{
    m_pWndManager->SetSelectedWnd(iIndex);
}

void QVideoWindow::SelectNextWnd()
{
    m_pWndManager->SelectNextWnd();
}

int QVideoWindow::GetWndNum() const
{
    return m_pWndManager->GetWndNum();
}

void QVideoWindow::SetWndNum(int iCount)
{
    m_pWndManager->SetWndNum(iCount);
}

bool QVideoWindow::IsMultiWnd() const
{
    return m_pWndManager->IsMultiWnd();
}

void QVideoWindow::SetMultiWnd(bool bMulti)
{
    m_pWndManager->SetMultiWnd(bMulti);
}

void QVideoWindow::SetMaximizeEnable(bool bEnable)
{
    m_pWndManager->SetMaximizeEnable(bEnable);
}

// The manager's result is returned as it is; callers that depend on the swap should look at it.
int QVideoWindow::SwapWnd(int a, int b)
{
    return m_pWndManager->SwapWnd(a, b);
}

void* QVideoWindow::GetWndHandle(int iIndex)
{
    return m_pWndManager->GetWndHandle(iIndex);
}

// The rectangle comes back through the reference and the bool is the manager's own answer, so
// check it before using rect. The two methods below work the same way.
bool QVideoWindow::GetWndRect(int iIndex, QRect& rect) const
{
    return m_pWndManager->GetWndRect(iIndex, rect);
}

bool QVideoWindow::GetWndDrawRect(int iIndex, QRect& rect) const
{
    return m_pWndManager->GetWndDrawRect(iIndex, rect);
}

bool QVideoWindow::GetWndGlobalDrawRect(int iIndex, QRect& rect) const
{
    return m_pWndManager->GetWndGlobalDrawRect(iIndex, rect);
}

void QVideoWindow::SetDisplayRegion(int iIndex, const QRectF& rcRegion)
{
    m_pWndManager->SetDisplayRegion(iIndex, rcRegion);
}

void QVideoWindow::SetWndScaleMode(int iIndex, int iMode, int iWidth, int iHeight)
{
    m_pWndManager->SetWndScaleMode(iIndex, iMode, iWidth, iHeight);
}

// Takes a mode but no picture size, unlike the call for a single cell, which passes a width and
// height along.
void QVideoWindow::SetAllWndScaleMode(int iMode)
{
    m_pWndManager->SetAllWndScaleMode(iMode);
}

// The mode comes back only through iMode and there is no result to test, so give the variable a
// sensible value before the call.
void QVideoWindow::GetWndScaleMode(int iIndex, int& iMode) const
{
    m_pWndManager->GetWndScaleMode(iIndex, iMode);
}

void QVideoWindow::SetVideoState(int iIndex, int iState, const QString& strText)
{
    m_pWndManager->SetVideoState(iIndex, iState, strText);
}

int QVideoWindow::GetVideoState(int iIndex) const
{
    return m_pWndManager->GetVideoState(iIndex);
}

// The found cells come back in the caller's vector; iStart is handed on unchecked.
void QVideoWindow::GetEmptyWnds(std::vector<int>& wnds, int iStart) const
{
    m_pWndManager->GetEmptyWnds(wnds, iStart);
}

void QVideoWindow::SetWndUpdatesEnabled(int iIndex, bool bEnabled)
{
    m_pWndManager->SetWndUpdatesEnabled(iIndex, bEnabled);
}

void QVideoWindow::SetWndDragEnable(int iIndex, bool bEnable)
{
    m_pWndManager->SetWndDragEnable(iIndex, bEnable);
}

void QVideoWindow::SetWndDropEnable(int iIndex, bool bEnable)
{
    m_pWndManager->SetWndDropEnable(iIndex, bEnable);
}

void QVideoWindow::AddReceivedBytes(int iIndex, int iBytes)
{
    m_pWndManager->AddReceivedBytes(iIndex, iBytes);
}

// This and the other bar setters address one cell by index. The index is not checked here, so its
// valid range is whatever the manager accepts.
void QVideoWindow::SetBarTitle(int iIndex, const QString& strTitle, bool bShow)
{
    m_pWndManager->SetBarTitle(iIndex, strTitle, bShow);
}

void QVideoWindow::SetBarExtraText(int iIndex, const QString& strText)
{
    m_pWndManager->SetBarExtraText(iIndex, strText);
}

void QVideoWindow::SetBarButtonsVisible(int iIndex, bool bVisible)
{
    m_pWndManager->SetBarButtonsVisible(iIndex, bVisible);
}

void QVideoWindow::SetBarEnable(int iIndex, bool bEnable)
{
    m_pWndManager->SetBarEnable(iIndex, bEnable);
}

void QVideoWindow::SetBarPlaying(int iIndex, bool bPlaying)
{
    m_pWndManager->SetBarPlaying(iIndex, bPlaying);
}

void QVideoWindow::SetRecordStatus(int iIndex, bool bRecording)
{
    m_pWndManager->SetRecordStatus(iIndex, bRecording);
}

void QVideoWindow::SetTalkStatus(int iIndex, bool bTalking)
{
    m_pWndManager->SetTalkStatus(iIndex, bTalking);
}

void QVideoWindow::ShowRecordLabel(int iIndex, bool bShow)
{
    m_pWndManager->ShowRecordLabel(iIndex, bShow);
}

// Has no index, as have SetOverlayEnable and SetMaximizeEnable: these settings are not addressed
// to a single cell.
void QVideoWindow::SetCloseBtnEnable(bool bEnable)
{
    m_pWndManager->SetCloseBtnEnable(bEnable);
}

void QVideoWindow::ShowZoomSlider(int iIndex, bool bShow)
{
    m_pWndManager->ShowZoomSlider(iIndex, bShow);
}

void QVideoWindow::SetZoomSliderValue(int iIndex, float fValue)
{
    m_pWndManager->SetZoomSliderValue(iIndex, fValue);
}

void QVideoWindow::SetLimitedTime(int iIndex, int iExpiry, int iCurrent)
{
    m_pWndManager->SetLimitedTime(iIndex, iExpiry, iCurrent);
}

void QVideoWindow::SetRedAlarm(int iIndex, bool bAlarm)
{
    m_pWndManager->SetRedAlarm(iIndex, bAlarm);
}

void QVideoWindow::ShowPtzLimit(int iIndex, int iHorizontal, int iVertical)
{
    m_pWndManager->ShowPtzLimit(iIndex, iHorizontal, iVertical);
}

void QVideoWindow::SetOverlayEnable(bool bEnable)
{
    m_pWndManager->SetOverlayEnable(bEnable);
}

void QVideoWindow::ShowWndBar(int iIndex)
{
    m_pWndManager->ShowWndBar(iIndex);
}

// Takes no index, unlike ShowWndBar, so a caller need not remember which bar was shown. hideEvent
// makes the same manager call.
void QVideoWindow::HideWndBars()
{
    m_pWndManager->HideWndBars();
}

// Only tells the manager; the window state of this widget is not changed here, so making it fill
// the screen is a separate step.
void QVideoWindow::SetFullScreen(bool bFullScreen)
{
    m_pWndManager->SetFullScreen(bFullScreen);
}

bool QVideoWindow::IsUnderMouse() const
{
    return m_pWndManager->IsUnderMouse();
}

// Lays the cells out again at the current size. It passes true as the last argument where
// resizeEvent passes false, so the two calls are not interchangeable.
void QVideoWindow::ReLayout()
{
    m_pWndManager->ReLayout(rect(), -1, true);
}

bool QVideoWindow::event(QEvent* event)
{
    if (event->type() == QEvent::ZOrderChange)
        VTL_LOG("QVideoWindow::event", 2, "QEvent::ZOrderChange");
    return QWidget::event(event);
}

void QVideoWindow::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    // The painter is opened on this widget, which Qt allows only during a paint event, so the
    // manager must use it within the call and not keep it.
    QPainter painter(this);
    m_pWndManager->Paint(painter);
}

void QVideoWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // rect() already holds the new size when the resize event arrives, so the event itself need
    // not be read.
    m_pWndManager->ReLayout(rect(), -1, false);
}

void QVideoWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Also runs when a parent is hidden, because Qt sends hide events to visible children too, so
    // the bars are told to go in that case as well.
    m_pWndManager->HideWndBars();
}

void QVideoWindow::closeEvent(QCloseEvent* event)
{
    // The window manager's close of a grid shown as a window of its own is refused; a close
    // the program asks for goes through.
    if (isWindow() && event->spontaneous()) {
        // Ignoring the event keeps the window open. The return matters as well, since the base
        // handler would accept it again.
        event->ignore();
        return;
    }
    // Reached by a close() from the program, which is not spontaneous, and by a grid embedded in
    // another window, where isWindow() is false.
    QWidget::closeEvent(event);
}
