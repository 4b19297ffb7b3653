/*
 * Runs a grid of up to kMaxWnd video cells on a host widget, together with the overlays that lie
 * over them. Cells and overlays are created once in the constructor; changing the count or
 * maximising a cell only moves, shows or parks them in ReLayout. Reports from the cells arrive in
 * on_child_active, which updates selection, hover and mode and passes them on as the manager's
 * signals, while the bars, sliders and badges have slots of their own. The arrays are indexed by
 * grid position, and SwapWnd exchanges entries. Mode, count and selection are shared state that
 * ReLayout and Paint read, so they must be set before either runs.
 */
#include "VideoWindow/QWndManager.h"

#include <QCursor>
#include <QPainter>
#include <QPen>
#include <QTimer>
#include <QWidget>

#include "Common/QCommon.h"
#include "Common/SliderLabel.h"
#include "VideoWindow/GridLayout.h"
#include "VideoWindow/QPlayWndVideoDraw.h"
#include "VideoWindow/QSinglePlayMnger.h"
#include "VideoWindow/RecordStatusLabel.h"
#include "VideoWindow/RepaintPacer.h"
#include "VideoWindow/VideoBar.h"
#include "VideoWindow/VideoBitrateLabel.h"
#include "VideoWindow/VideoLimitedLabel.h"
#include "VideoWindow/VideoPtzLimit.h"
#include "VideoWindow/VideoRedAlarm.h"
#include "VideoWindow/VideoStatusLabel.h"
#include "vtl/DPrintLog.h"

namespace {

// Bar heights in pixels: the big one serves grids of up to 4 cells and a maximised cell, the small
// one denser grids.
constexpr int kBigBarHeight = 90;
constexpr int kSmallBarHeight = 50;
// Distances of the bitrate label's left edge from the right edge of its bar, one used on relayout
// and one when the bar's bitrate button opens the label.
constexpr int kBitrateFromRightLayout = 140;
constexpr int kBitrateFromRightClick = 100;
constexpr int kLabelTop = 25;

}  // namespace

// Builds the full set of kMaxWnd cells whatever iCount is, so a later count change never has to
// create or destroy a widget. No layout runs here: the cells stay hidden until the first ReLayout.
// The manager has no QObject parent, so its owner must delete it, and must do so before the host
// deletes its child widgets, because the destructor deletes some of the same widgets.
QWndManager::QWndManager(QWidget* pHost, int iCount) : QObject(nullptr), m_iCount(iCount), m_pHost(pHost)
{
    // Created before the loop because the draw surface of each cell is handed this one pacer.
    m_pPacer = new RepaintPacer(this);
    for (int i = 0; i < kMaxWnd; ++i) {
        auto* cell = new QSinglePlayMnger(pHost, i);
        cell->hide();
        // The 25 surfaces paint side by side: their repaints go out in shared batches.
        cell->GetDrawWnd()->SetRepaintPacer(m_pPacer);
        connect(cell, &QSinglePlayMnger::sgnBtnBuyUnlimit, this, &QWndManager::sgnBtnBuyUnlimit);
        connect(cell, &QSinglePlayMnger::sgnBtnBuyCloud, this, &QWndManager::sgnBtnBuyCloud);
        connect(cell, &QSinglePlayMnger::sgnBtnOpenAlarm, this, &QWndManager::sgnBtnOpenAlarm);
        // The single entry for a cell's mouse, drag and video reports; the cell passes itself
        // along, and its current index is read from it there.
        connect(cell, &QSinglePlayMnger::sgnChildActive, this, &QWndManager::on_child_active);
        m_pCells[i] = cell;

        auto* bar = new VideoBar(pHost, i);
        connect(bar, &VideoBar::SignalCloseVideo, this, &QWndManager::SignalCloseVideo);
        connect(bar, &VideoBar::SignalCloseRecord, this, &QWndManager::SignalCloseRecord);
        connect(bar, &VideoBar::SignalGotoRecord, this, &QWndManager::SignalGotoRecord);
        connect(bar, &VideoBar::SignalMousePressed, this, &QWndManager::OnVideoBarPressed);
        connect(bar, &VideoBar::SignalRightClicked, this, &QWndManager::OnRightClicked);
        connect(bar, &VideoBar::SignalDoubleClicked, this, &QWndManager::OnVideoBarDoubleClicked);
        connect(bar, &VideoBar::SignalBitrateBtnClicked, this, &QWndManager::OnVideoBarBitrateClicked);
        bar->hide();
        m_pBars[i] = bar;

        // The status and bitrate labels are children of the bar, not of the host: they move, hide
        // and die with it, and their positions are in bar coordinates.
        auto* status = new VideoStatusLabel(bar, i);
        connect(status, &VideoStatusLabel::SignalStopRecord, this, &QWndManager::SignalStopRecord);
        status->hide();
        m_pStatus[i] = status;
        m_pBitrate[i] = new VideoBitrateLabel(bar);
        m_pBitrate[i]->hide();

        auto* slider = new SliderLabel(pHost);
        // A child of the grid, painted over the cell like the other overlays.
        slider->setWindowFlags(Qt::Widget);
        slider->hide();
        // The slider sends only its value, so the slot finds the window by looking the sender up
        // in m_pSliders.
        connect(slider, &SliderLabel::SignalPosChanged, this, &QWndManager::OnZoomSliderPosChanged);
        m_pSliders[i] = slider;

        auto* badge = new VideoLimitedLabel(pHost);
        connect(badge, &VideoLimitedLabel::clicked, this, &QWndManager::OnBuyUnlimitedPlayService);
        badge->hide();
        m_pLimited[i] = badge;

        m_pRecordLabels[i] = new RecordStatusLabel(pHost);
        m_pRecordLabels[i]->hide();
        m_pRedAlarms[i] = new VideoRedAlarm(pHost);
        m_pPtzLimits[i] = new VideoPtzLimit(pHost);
        m_pPtzLimits[i]->SetWindowIndex(i);
    }
    // Must follow the loop, since selecting a cell can touch its bar.
    SetSelectRangeEnable(0);
    m_pTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &QWndManager::OnTimeOut);
    // OnTimeOut polls the mouse position at this interval to show and hide the time badges.
    m_pTimer->start(kBadgeMs);
}

// Deleting a bar takes its status and bitrate labels along. The remaining overlays are left to the
// host, their parent. The cells go here, before the QObject base destructor deletes the children
// of the manager, so no draw surface outlives the pacer it was given.
QWndManager::~QWndManager()
{
    for (int i = 0; i < kMaxWnd; ++i) {
        delete m_pCells[i];
        delete m_pBars[i];
    }
}

QRect QWndManager::HostRect() const
{
    return m_pHost->rect();
}

// ---- Selection, count and mode ----

void QWndManager::SetSelectRangeEnable(int iIndex)
{
    // A request is ignored while one cell is maximised, so the selection cannot move away from
    // under the single view. An index at or past the current count is ignored too.
    if (iIndex < 0 || iIndex >= m_iCount || iIndex >= kMaxWnd || !m_bMultiWnd)
        return;
    if (iIndex != m_iSelected) {
        const int old = m_iSelected;
        m_iSelected = iIndex;
        VTL_LOG("QWndManager::SetSelectRangeEnable", 2, "[%d] to [%d]", old, iIndex);
        // The previous cell's title keeps scrolling: a title scrolls from the first time its cell
        // is selected or hovered.
        m_pBars[iIndex]->SetTitleScroll(true);
    }
    // Sent even when the index did not change, so receivers must cope with repeats.
    emit SignalSelWndChanged();
    m_pHost->update();
}

void QWndManager::SelectNextWnd()
{
    // Wraps around: with 4 cells and cell 3 selected, (3 + 1) % 4 gives 0. The count check keeps
    // the modulo from dividing by zero.
    if (m_bMultiWnd && m_iCount > 0)
        SetSelectRangeEnable((m_iSelected + 1) % m_iCount);
}

void QWndManager::SetWndNum(int iCount)
{
    // Runs before the range check, so even a rejected count asks the grid to leave the single
    // view.
    SetMultiWnd(true);
    if (iCount < 0 || iCount > kMaxWnd)
        return;
    // The same count keeps the current selection and only places everything again.
    if (iCount == m_iCount) {
        ReLayout(HostRect(), -1, false);
        return;
    }
    SetWndCount(iCount);
    // With a count of 0 this selects nothing and m_iSelected keeps its old value; Paint checks it
    // against the count before using it.
    SetSelectRangeEnable(0);
    ReLayout(HostRect(), -1, false);
    m_pHost->update();
}

// Sets count and mode without any layout; the caller must follow with ReLayout.
void QWndManager::SetWndCount(int iCount)
{
    m_bMultiWnd = true;
    // The skin changes only when the count crosses the limit of 4, the same limit ReLayout uses
    // for the bar height: 4 to 9 switches the bars to the small skin, 9 to 16 touches none of
    // them.
    if (iCount > 4 && m_iCount <= 4)
        for (VideoBar* bar : m_pBars)
            bar->SetBigSkin(false);
    else if (iCount <= 4 && m_iCount > 4)
        for (VideoBar* bar : m_pBars)
            bar->SetBigSkin(true);
    m_iCount = iCount;
}

// Does not write the mode itself. It has the selected cell emit a double click, so the change
// takes the same path as one made by the user: on_child_active toggles the mode and emits
// sgnDBClick. That path declines when there is one cell or maximising is disabled, so the mode may
// be unchanged afterwards.
void QWndManager::SetMultiWnd(bool bMulti)
{
    if (bMulti != m_bMultiWnd && InCount(m_iSelected))
        m_pCells[m_iSelected]->EmitDoubleClick();
}

void QWndManager::ToggleMultiWnd(int iIndex, bool bFromCell)
{
    if (m_bMultiWnd) {
        // The flag has to change before ReLayout, which reads it to choose between the grid and
        // the single view; iIndex names the cell that fills the host.
        m_bMultiWnd = false;
        ReLayout(HostRect(), iIndex, false);
        if (bFromCell)
            m_pBars[iIndex]->SetBigSkin(true);
    } else {
        m_bMultiWnd = true;
        ReLayout(HostRect(), -1, false);
        m_pHost->update();
        if (bFromCell)
            m_pBars[iIndex]->SetBigSkin(false);
    }
}

// Exchanges the widgets of two positions, so a running picture moves without being restarted.
// Pointers are swapped first and geometries second, which leaves each array slot at its old place
// on screen with the other widget in it. Returns -1 and changes nothing if either index is outside
// the count.
int QWndManager::SwapWnd(int a, int b)
{
    if (!InCount(a) || !InCount(b))
        return -1;
    auto swapGeometry = [](QWidget* x, QWidget* y) {
        const QRect g = x->geometry();
        x->setGeometry(y->geometry());
        y->setGeometry(g);
    };
    std::swap(m_pCells[a], m_pCells[b]);
    swapGeometry(m_pCells[a], m_pCells[b]);
    for (int i : {a, b}) {
        QSinglePlayMnger* cell = m_pCells[i];
        // The two cells may differ in size, for instance when one is parked, so the scale mode is
        // applied again to the new geometry.
        cell->SetScaleMode(cell->GetScaleMode(), cell->GetScaleWidth(), cell->GetScaleHeight());
        // on_child_active asks the cell for its index, so without this its reports would still
        // name the old position.
        cell->SetIndex(i);
    }

    std::swap(m_pBars[a], m_pBars[b]);
    swapGeometry(m_pBars[a], m_pBars[b]);
    // Only the pointers are swapped: as children of the bars these labels have already moved with
    // them.
    std::swap(m_pStatus[a], m_pStatus[b]);
    std::swap(m_pBitrate[a], m_pBitrate[b]);
    for (int i : {a, b}) {
        m_pBars[i]->SetWindowIndex(i);
        m_pStatus[i]->SetWindowIndex(i);
    }
    // The sliders need no new index, because OnZoomSliderPosChanged finds them by their slot in
    // the array.
    std::swap(m_pSliders[a], m_pSliders[b]);
    swapGeometry(m_pSliders[a], m_pSliders[b]);
    std::swap(m_pRedAlarms[a], m_pRedAlarms[b]);
    swapGeometry(m_pRedAlarms[a], m_pRedAlarms[b]);
    std::swap(m_pPtzLimits[a], m_pPtzLimits[b]);
    swapGeometry(m_pPtzLimits[a], m_pPtzLimits[b]);
    SetSelectRangeEnable(b);
    return 0;
}

// ---- Cells ----

void* QWndManager::GetWndHandle(int iIndex)
{
    return Valid(iIndex) ? m_pCells[iIndex]->GetWndHandle() : nullptr;
}

bool QWndManager::GetWndRect(int iIndex, QRect& rect) const
{
    if (!InCount(iIndex)) {
        rect = QRect(0, 0, 0, 0);
        return false;
    }
    // In host coordinates. While another cell is maximised this is the parked 1 x 1 rectangle, and
    // the result is still true.
    rect = m_pCells[iIndex]->geometry();
    return true;
}

bool QWndManager::GetWndDrawRect(int iIndex, QRect& rect) const
{
    if (!GetWndRect(iIndex, rect))
        return false;
    // Keeps the cell's top left corner and takes only the size from the draw surface.
    rect.setSize(m_pCells[iIndex]->GetDrawWnd()->size());
    return true;
}

bool QWndManager::GetWndGlobalDrawRect(int iIndex, QRect& rect) const
{
    if (!InCount(iIndex)) {
        rect = QRect(0, 0, 0, 0);
        return false;
    }
    return m_pCells[iIndex]->GetGlobalDrawRect(rect);
}

void QWndManager::SetDisplayRegion(int iIndex, const QRectF& rcRegion)
{
    if (Valid(iIndex))
        m_pCells[iIndex]->GetDrawWnd()->SetSourceRegion(rcRegion);
}

void QWndManager::SetWndScaleMode(int iIndex, int iMode, int iWidth, int iHeight)
{
    // The signal goes out only if the cell reports that the mode was applied.
    if (Valid(iIndex) && m_pCells[iIndex]->SetScaleMode(iMode, iWidth, iHeight))
        emit sgnWndReSize(iIndex);
}

void QWndManager::SetAllWndScaleMode(int iMode)
{
    for (QSinglePlayMnger* cell : m_pCells)
        cell->SetScaleMode(iMode, cell->GetScaleWidth(), cell->GetScaleHeight());
    // An index of -1 stands for the whole grid, as it does at the end of ReLayout.
    emit sgnWndReSize(-1);
}

void QWndManager::GetWndScaleMode(int iIndex, int& iMode) const
{
    // An invalid index yields mode 1, so iMode is always written.
    iMode = Valid(iIndex) ? m_pCells[iIndex]->GetScaleMode() : 1;
}

void QWndManager::SetVideoState(int iIndex, int iState, const QString& strText)
{
    if (Valid(iIndex))
        m_pCells[iIndex]->SetVideoState(iState, strText);
}

int QWndManager::GetVideoState(int iIndex) const
{
    return Valid(iIndex) ? m_pCells[iIndex]->GetVideoState() : -1;
}

void QWndManager::GetEmptyWnds(std::vector<int>& wnds, int iStart) const
{
    // Collects the cells in video state 3, starting at iStart and wrapping round: with 4 such
    // cells and iStart 2 the order is 2, 3, 0, 1. A start outside the range is clamped, so 9 gives
    // 0, 1, 2, 3. Results are appended; the caller clears the vector if it needs to.
    const int count = qMin(m_iCount, static_cast<int>(kMaxWnd));
    const int start = qBound(0, iStart, count);
    for (int i = start; i < count; ++i)
        if (m_pCells[i]->GetVideoState() == 3)
            wnds.push_back(i);
    for (int i = 0; i < start; ++i)
        if (m_pCells[i]->GetVideoState() == 3)
            wnds.push_back(i);
}

void QWndManager::SetWndUpdatesEnabled(int iIndex, bool bEnabled)
{
    if (Valid(iIndex))
        m_pCells[iIndex]->SetDrawUpdatesEnabled(bEnabled);
}

void QWndManager::SetWndDragEnable(int iIndex, bool bEnable)
{
    if (Valid(iIndex))
        m_pCells[iIndex]->SetDragEnable(bEnable);
}

void QWndManager::SetWndDropEnable(int iIndex, bool bEnable)
{
    if (Valid(iIndex))
        m_pCells[iIndex]->SetDropEnable(bEnable);
}

// ---- Title bars and indicators ----

void QWndManager::AddReceivedBytes(int iIndex, int iBytes)
{
    if (!Valid(iIndex))
        return;
    // The bar and the label each get the full byte count and keep their own figures.
    m_pBars[iIndex]->AddReceivedBytes(iBytes);
    m_pBitrate[iIndex]->AddReceivedBytes(iBytes);
}

void QWndManager::SetBarTitle(int iIndex, const QString& strTitle, bool bShow)
{
    if (!Valid(iIndex))
        return;
    // A false bShow does not hide the bar; it only leaves its visibility as it is.
    if (bShow)
        m_pBars[iIndex]->show();
    m_pBars[iIndex]->SetTitle(strTitle);
}

void QWndManager::SetBarExtraText(int iIndex, const QString& strText)
{
    if (Valid(iIndex))
        m_pBars[iIndex]->SetExtraText(strText);
}

void QWndManager::SetBarButtonsVisible(int iIndex, bool bVisible)
{
    if (Valid(iIndex))
        m_pBars[iIndex]->SetButtonsVisible(bVisible);
}

void QWndManager::SetBarEnable(int iIndex, bool bEnable)
{
    if (!Valid(iIndex))
        return;
    m_pBars[iIndex]->SetEnable(bEnable);
    // Disabling also takes down whatever is on screen for this window and clears both status
    // flags, so the status label does not return on the next layout.
    if (bEnable)
        return;
    m_pBars[iIndex]->hide();
    m_pStatus[iIndex]->SetRecording(false);
    m_pStatus[iIndex]->SetTalking(false);
    m_pStatus[iIndex]->hide();
    m_pBitrate[iIndex]->hide();
    m_pLimited[iIndex]->hide();
}

void QWndManager::SetBarPlaying(int iIndex, bool bPlaying)
{
    if (Valid(iIndex))
        m_pBars[iIndex]->SetPlaying(bPlaying);
}

void QWndManager::SetRecordStatus(int iIndex, bool bRecording)
{
    if (!Valid(iIndex))
        return;
    // The bar comes first because the status label is its child and cannot be seen while the bar
    // is hidden. Stopping does not hide the bar; that is left to the next bar or layout update.
    if (bRecording)
        m_pBars[iIndex]->show();
    m_pBars[iIndex]->SetRecording(bRecording);
    m_pStatus[iIndex]->SetRecording(bRecording);
    // Recording and talking share one label, so ending a recording during a talk keeps it visible.
    m_pStatus[iIndex]->setVisible(m_pStatus[iIndex]->IsTalking() || m_pStatus[iIndex]->IsRecording());
}

void QWndManager::SetTalkStatus(int iIndex, bool bTalking)
{
    if (!Valid(iIndex))
        return;
    if (bTalking)
        m_pBars[iIndex]->show();
    m_pBars[iIndex]->SetTalking(bTalking);
    m_pStatus[iIndex]->SetTalking(bTalking);
    m_pStatus[iIndex]->setVisible(m_pStatus[iIndex]->IsTalking() || m_pStatus[iIndex]->IsRecording());
}

void QWndManager::ShowRecordLabel(int iIndex, bool bShow)
{
    if (!Valid(iIndex))
        return;
    m_pRecordLabels[iIndex]->setVisible(bShow);
    m_pRecordLabels[iIndex]->SetRecording(bShow);
    if (bShow)
        m_pRecordLabels[iIndex]->raise();
}

void QWndManager::SetCloseBtnEnable(bool bEnable)
{
    for (VideoBar* bar : m_pBars)
        bar->SetCloseEnable(bEnable);
}

void QWndManager::ShowZoomSlider(int iIndex, bool bShow)
{
    if (!Valid(iIndex))
        return;
    // At most one slider is visible. The others are hidden here but their show flag is not
    // cleared, so LayoutOverlays can bring one back once its cell is the selected one.
    for (int i = 0; i < kMaxWnd; ++i)
        if (i != iIndex && m_pSliders[i]->isVisible())
            m_pSliders[i]->hide();
    SliderLabel* slider = m_pSliders[iIndex];
    if (!bShow) {
        slider->hide();
    } else {
        QRect area = HostRect();
        if (m_bMultiWnd)
            CalcWndRect(area, iIndex);
        // A host without height gives the slider no room, so it is not shown now. The flag set
        // below is kept anyway, and a later layout can show the slider.
        if (area.height() > 0) {
            QRect r;
            CalcZoomSliderRect(r, area);
            slider->setGeometry(r);
            slider->show();
            slider->raise();
        }
    }
    slider->SetShowFlag(bShow);
}

void QWndManager::SetZoomSliderValue(int iIndex, float fValue)
{
    if (Valid(iIndex))
        m_pSliders[iIndex]->SetValue(fValue);
}

void QWndManager::SetLimitedTime(int iIndex, int iExpiry, int iCurrent)
{
    if (!Valid(iIndex))
        return;
    // Updates and places the badge but never shows it; ShowWndBar, HideWndBars and OnTimeOut
    // decide when it appears.
    VideoLimitedLabel* badge = m_pLimited[iIndex];
    badge->SetTime(static_cast<uint32_t>(iExpiry), static_cast<uint32_t>(iCurrent));
    if (!badge->IsLimited()) {
        badge->hide();
        return;
    }
    // A parked cell has no useful rectangle; its badge is placed when a layout next shows the
    // cell.
    if (!IsWndShown(iIndex))
        return;
    QRect window = HostRect();
    if (m_bMultiWnd)
        CalcWndRect(window, iIndex);
    PlaceBadge(iIndex, window);
}

void QWndManager::SetRedAlarm(int iIndex, bool bAlarm)
{
    if (!Valid(iIndex))
        return;
    if (bAlarm)
        m_pRedAlarms[iIndex]->StartFlash();
    else
        m_pRedAlarms[iIndex]->StopFlash();
}

void QWndManager::ShowPtzLimit(int iIndex, int iHorizontal, int iVertical)
{
    if (Valid(iIndex))
        m_pPtzLimits[iIndex]->ShowLimit(iHorizontal, iVertical);
}

void QWndManager::SetOverlayEnable(bool bEnable)
{
    // Set before ReLayout, because the rules for bars, status labels and sliders read it.
    m_bOverlayEnable = bEnable;
    ReLayout(HostRect(), -1, false);
    for (VideoRedAlarm* alarm : m_pRedAlarms)
        alarm->SetEnable(bEnable);
}

// A busy bar, recording or talking, is treated as one that should stay in view. The index is not
// checked here, so callers must pass a valid one.
bool QWndManager::IsBarBusy(int iIndex) const
{
    return m_pBars[iIndex]->IsRecording() || m_pBars[iIndex]->IsTalking();
}

void QWndManager::HideBarOverlays(int iIndex, bool bHideBadge)
{
    if (bHideBadge)
        m_pLimited[iIndex]->hide();
    m_pBars[iIndex]->hide();
    m_pBitrate[iIndex]->hide();
}

// Shows the bar of one window and settles all the others in the same pass. With overlays enabled
// and 4 cells in the grid, a call for cell 1 while cell 2 records leaves bars 1 and 2 visible,
// hides 0 and 3, and leaves a badge only on cell 1, if its time is limited.
void QWndManager::ShowWndBar(int iIndex)
{
    if (!Valid(iIndex))
        return;
    if (iIndex == m_iBarWnd && !m_bBarsHidden)
        return;
    if (!m_pBars[iIndex]->IsEnable()) {
        HideBarOverlays(iIndex, false);
        m_iBarWnd = -1;
        return;
    }
    m_iBarWnd = iIndex;
    for (int i = 0; i < kMaxWnd; ++i) {
        VideoBar* bar = m_pBars[i];
        if (i >= m_iCount) {
            HideBarOverlays(i, true);
            m_iBarWnd = -1;
        } else if (m_bOverlayEnable && i == iIndex && bar->IsEnable()) {
            bar->show();
            bar->raise();
            if (m_pLimited[i]->IsLimited()) {
                m_pLimited[i]->show();
                m_pLimited[i]->raise();
            }
        } else {
            if (m_bOverlayEnable && IsBarBusy(i)) {
                // In the grid a busy bar stays up on its own cell. In the single view it would lie
                // over the maximised picture, so it stays only if its cell is selected or the
                // mouse is on it.
                if (m_bMultiWnd || i == m_iSelected || bar->IsHovered()) {
                    bar->show();
                } else {
                    HideBarOverlays(i, false);
                    m_iBarWnd = -1;
                }
            } else {
                HideBarOverlays(i, false);
                m_iBarWnd = -1;
            }
            m_pLimited[i]->hide();
        }
    }
    m_bBarsHidden = false;
}

// Hides the bars except the busy ones and an enabled one under the mouse. In the single view a
// busy bar stays only for the selected cell or while hovered.
void QWndManager::HideWndBars()
{
    for (int i = 0; i < m_iCount && i < kMaxWnd; ++i) {
        VideoBar* bar = m_pBars[i];
        if (m_bOverlayEnable && IsBarBusy(i)) {
            if (m_bMultiWnd || i == m_iSelected) {
                bar->show();
                if (m_pLimited[i]->IsLimited())
                    m_pLimited[i]->show();
            } else if (!bar->IsHovered()) {
                // The badge goes only together with a bar that is visible at this moment. If the
                // bar was already hidden, the badge may have been put up by OnTimeOut and is left
                // to it.
                HideBarOverlays(i, bar->isVisible());
            }
        } else if (!(bar->IsHovered() && bar->IsEnable())) {
            HideBarOverlays(i, bar->isVisible());
        }
    }
    // Lets the next ShowWndBar run in full even for the window it handled last.
    m_bBarsHidden = true;
}

void QWndManager::SetAllBarsPlayType(int iType)
{
    for (VideoBar* bar : m_pBars)
        bar->SetPlayType(iType);
}

void QWndManager::SetAllRedAlarmsHidden(int iHidden)
{
    for (VideoRedAlarm* alarm : m_pRedAlarms)
        alarm->SetHidden(iHidden);
}

void QWndManager::SetAllPtzLimitsHidden(int iHidden)
{
    for (VideoPtzLimit* limit : m_pPtzLimits)
        limit->SetHidden(iHidden);
}

void QWndManager::SetFullScreen(bool bFullScreen)
{
    // Also read by OnBuyUnlimitedPlayService, which reports whether the request came from full
    // screen.
    m_bFullScreen = bFullScreen;
    // The overlays are children of the grid: bringing a busy bar back above the cells is all.
    for (int i = 0; i < kMaxWnd; ++i)
        if (IsBarBusy(i) && m_pBars[i]->isVisible())
            m_pBars[i]->raise();
}

bool QWndManager::IsUnderMouse() const
{
    for (VideoBar* bar : m_pBars)
        if (bar->underMouse())
            return true;
    return m_pHost->underMouse();
}

// ---- Layout and paint ----

void QWndManager::CalcWndRect(QRect& rect, int iIndex) const
{
    // rect is both input and output: it enters as the whole area and leaves as one cell's part.
    // Callers in a loop must start from a fresh copy of the area each time.
    rect = GridLayout::WindowRect(rect, m_iCount, iIndex);
}

void QWndManager::CalcZoomSliderRect(QRect& rect, const QRect& area) const
{
    rect = GridLayout::ZoomSliderRect(area, m_iCount, m_bMultiWnd);
}

bool QWndManager::IsWndShown(int iIndex) const
{
    // In the single view only the selected cell counts as shown.
    return m_bMultiWnd ? InCount(iIndex) : iIndex == m_iSelected;
}

void QWndManager::PlaceBadge(int iIndex, const QRect& window)
{
    VideoLimitedLabel* badge = m_pLimited[iIndex];
    // Bottom left, one pixel clear of the frame that Paint draws. In a 400 x 300 window at the
    // origin, bottom() is 299, so a badge 20 high goes to (1, 279) and covers rows 279 to 298.
    badge->move(window.left() + 1, window.bottom() - badge->height());
}

void QWndManager::PlaceBitrateLabel(int iIndex, int iFromRight)
{
    // Relative to the bar, so the bar must already have its final width: for a bar 398 wide, an
    // offset of 140 gives x = 258.
    m_pBitrate[iIndex]->move(m_pBars[iIndex]->width() - iFromRight, kLabelTop);
    m_pBitrate[iIndex]->raise();
}

void QWndManager::ApplyBarRule(int iIndex)
{
    VideoBar* bar = m_pBars[iIndex];
    // A busy bar is shown even if it is disabled or belongs to another window than m_iBarWnd; the
    // overlay switch overrides both.
    const bool show = m_bOverlayEnable && ((bar->IsEnable() && m_iBarWnd == iIndex) || IsBarBusy(iIndex));
    if (show) {
        bar->show();
    } else {
        bar->hide();
        m_pBitrate[iIndex]->hide();
    }
}

void QWndManager::ApplyStatusRule(int iIndex)
{
    VideoStatusLabel* status = m_pStatus[iIndex];
    status->setVisible(m_bOverlayEnable && m_pBars[iIndex]->IsEnable() && (status->IsTalking() || status->IsRecording()));
}

// Places the overlays of one visible window. cell is the video rectangle inside the frame and sets
// the bar; window is the full rectangle in the host and sets the rest. bKeep leaves the visibility
// of bar and status label alone, but the slider is decided afresh either way.
void QWndManager::LayoutOverlays(int iIndex, const QRect& cell, const QRect& window, int iBarHeight, bool bKeep,
                                 bool bSingle)
{
    VideoBar* bar = m_pBars[iIndex];
    bar->setGeometry(QRect(cell.left(), bSingle ? 1 : cell.top(), cell.width(), iBarHeight));
    if (!bKeep)
        ApplyBarRule(iIndex);
    // Comes after the bar got its geometry, since the position is computed from the bar's width.
    if (m_pBitrate[iIndex]->isVisible())
        PlaceBitrateLabel(iIndex, kBitrateFromRightLayout);
    m_pStatus[iIndex]->move(5, kLabelTop);
    if (!bKeep)
        ApplyStatusRule(iIndex);

    SliderLabel* slider = m_pSliders[iIndex];
    // In the grid only the selected cell may show its slider, which keeps to the one visible
    // slider that ShowZoomSlider allows.
    if ((bSingle || iIndex == m_iSelected) && m_bOverlayEnable && slider->GetShowFlag()) {
        QRect r;
        CalcZoomSliderRect(r, window);
        slider->setGeometry(r);
        slider->show();
    } else {
        slider->hide();
    }
    if (m_bOverlayEnable && m_pLimited[iIndex]->IsLimited())
        PlaceBadge(iIndex, window);
    m_pRedAlarms[iIndex]->setGeometry(window);
    m_pPtzLimits[iIndex]->setGeometry(window);
    RaiseOverlays(iIndex);
}

void QWndManager::RaiseOverlays(int iIndex)
{
    // The order of the calls is the stacking order: each raise puts a widget above the earlier
    // ones, so the badge ends on top and the alarm frame lies under the bar and its buttons.
    m_pRedAlarms[iIndex]->raise();
    m_pPtzLimits[iIndex]->raise();
    m_pBars[iIndex]->raise();
    m_pSliders[iIndex]->raise();
    m_pLimited[iIndex]->raise();
}

// Takes a window out of the layout by shrinking it to one pixel in the host's corner.
// LayoutOverlays or the show rules bring its overlays back later.
void QWndManager::Park(int iIndex)
{
    const QRect parked(0, 0, 1, 1);
    // A parked cell keeps its visibility; its overlays are hidden.
    m_pCells[iIndex]->setGeometry(parked);
    for (QWidget* overlay : std::initializer_list<QWidget*>{m_pBars[iIndex], m_pStatus[iIndex], m_pBitrate[iIndex],
                                                            m_pSliders[iIndex], m_pLimited[iIndex],
                                                            m_pRedAlarms[iIndex], m_pPtzLimits[iIndex]}) {
        overlay->setGeometry(parked);
        overlay->hide();
    }
}

// Places all windows for the current mode. area is where the video goes, while overlays are placed
// by the host's own rectangle. iCell matters only in the single view, where -1 means the selected
// cell.
void QWndManager::ReLayout(const QRect& area, int iCell, bool bKeep)
{
    const QRect host = HostRect();
    if (m_bMultiWnd) {
        const int count = qMin(m_iCount, static_cast<int>(kMaxWnd));
        for (int i = 0; i < count; ++i) {
            QRect window = area;
            CalcWndRect(window, i);
            // Leaves a one pixel frame for the lines from Paint: a 400 x 300 window at the origin
            // gives a 398 x 298 cell at (1, 1). Without it the cell widget would cover the lines.
            const QRect c = window.adjusted(1, 1, -1, -1);
            QSinglePlayMnger* cell = m_pCells[i];
            cell->setGeometry(c);
            // Must follow setGeometry, so that the stored scale mode is applied to the new size.
            cell->SetScaleMode(cell->GetScaleMode(), cell->GetScaleWidth(), cell->GetScaleHeight());
            cell->show();
            QRect hostWindow = host;
            CalcWndRect(hostWindow, i);
            LayoutOverlays(i, c, hostWindow, m_iCount <= 4 ? kBigBarHeight : kSmallBarHeight, bKeep, false);
        }
        // Windows past the count are parked too, so a smaller grid leaves nothing of the larger
        // one behind.
        for (int i = qMax(0, count); i < kMaxWnd; ++i)
            Park(i);
    } else {
        const int target = iCell == -1 ? m_iSelected : iCell;
        for (int i = 0; i < kMaxWnd; ++i) {
            if (i != target) {
                Park(i);
                continue;
            }
            const QRect c = area.adjusted(1, 1, -1, -1);
            QSinglePlayMnger* cell = m_pCells[i];
            cell->setGeometry(c);
            cell->SetScaleMode(cell->GetScaleMode(), cell->GetScaleWidth(), cell->GetScaleHeight());
            cell->show();
            LayoutOverlays(i, c, host, kBigBarHeight, bKeep, true);
        }
    }
    m_pRecordLabels[0]->UpdatePosition();
    emit sgnWndReSize(-1);
    m_pHost->update();
}

// Draws what shows between the cells: background, grid lines and selection frame. The video is
// painted by the cells themselves, which lie above the host.
void QWndManager::Paint(QPainter& painter)
{
    const QRect host = HostRect();
    painter.save();
    const QColor background(64, 64, 64);
    painter.setPen(background);
    painter.setBrush(background);
    painter.drawRect(host);
    // The selection can lie outside the count, for instance after a change to 0 cells; then only
    // the background is drawn.
    if (m_iSelected >= 0 && m_iSelected < m_iCount) {
        const QPen selection(QBrush(m_selColor), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        if (m_bMultiWnd) {
            painter.setPen(QColor(152, 153, 148));
            painter.setBrush(Qt::NoBrush);
            for (int i = 0; i < m_iCount && i < kMaxWnd; ++i) {
                QRect r = host;
                CalcWndRect(r, i);
                // A one pixel pen draws a rectangle one pixel wider and higher than its size, so
                // without the adjustment the right and bottom lines would fall outside the window.
                painter.drawRect(r.adjusted(0, 0, -1, -1));
            }
            // Drawn after all grid lines, so that no neighbour's line covers the selection colour.
            painter.setPen(selection);
            painter.setBrush(Qt::NoBrush);
            QRect r = host;
            CalcWndRect(r, m_iSelected);
            painter.drawRect(r.adjusted(0, 0, -1, -1));
        } else {
            painter.setPen(selection);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(host.adjusted(0, 0, -1, -1));
        }
    }
    painter.restore();
}

// ---- Reports and slots ----

void QWndManager::on_child_active(QSinglePlayMnger* pCell, _ActiveType eType, QVariant payload)
{
    if (!pCell)
        return;
    // Read from the cell at the time of the report, so it is right after a SwapWnd.
    const int i = pCell->GetIndex();
    if (!Valid(i))
        return;
    switch (eType) {
    case ActiveSelect:
        if (m_bMultiWnd)
            SetSelectRangeEnable(i);
        break;
    case ActiveClick: {
        // Selection changes before the click is passed on, so a receiver that asks for the
        // selected window gets this one.
        SetSelectRangeEnable(i);
        const QPoint p = payload.toPoint();
        emit sgnClick(i, p.x(), p.y());
        break;
    }
    case ActiveDoubleClick: {
        // With one cell there is nothing to maximise. When declined, sgnDBClick is not sent
        // either.
        if (m_iCount == 1 || !m_bMaxEnable)
            break;
        // Toggled before the signal, so receivers find the new layout in place.
        ToggleMultiWnd(i, true);
        const QPoint p = payload.toPoint();
        emit sgnDBClick(i, p.x(), p.y());
        m_pBitrate[i]->hide();
        break;
    }
    case ActiveRightClick: {
        SetSelectRangeEnable(i);
        const QPoint p = payload.toPoint();
        emit sgnRClick(i, p.x(), p.y());
        break;
    }
    case ActiveEnter:
        if (i != m_iHovered) {
            const int old = m_iHovered;
            m_iHovered = i;
            VTL_LOG("QWndManager::on_child_active", 2, "[%d] to [%d]", old, i);
            m_pBars[i]->SetTitleScroll(true);
        }
        emit sgnEnterEvent(i);
        break;
    case ActiveLeave:
        if (m_iHovered != -1) {
            const int old = m_iHovered;
            m_iHovered = -1;
            VTL_LOG("QWndManager::on_child_active", 2, "[%d] to [%d]", old, -1);
        }
        emit sgnLeaveEvent(i);
        break;
    case ActiveCellDrop:
        // Only cells write the cell format, and a cell dropped on a cell changes nothing.
        VTL_LOG("QWndManager::on_child_active", 2, "cell-format drop from elsewhere on [%d] dropped", i);
        break;
    case ActiveGroupDrop:
    case ActiveChannelDrop:
        SetSelectRangeEnable(i);
        // The report type goes along as the kind, which lets the receiver tell a group from a
        // channel.
        emit sgnAcceptDropEvent(payload.toByteArray(), static_cast<int>(eType));
        break;
    case ActiveReorder: {
        // The point is no position: it carries the two window indexes to exchange. The swap is not
        // done here, it is left to the receiver.
        const QPoint pair = payload.toPoint();
        emit sgnChangeWndOrder(pair.x(), pair.y());
        break;
    }
    case ActiveWheel:
        emit sgnOnMouseWheel(i, payload.toInt());
        break;
    case ActiveRangeSelect:
    case ActiveRangeSelectEx: {
        SetSelectRangeEnable(i);
        const QRect r = payload.toRect();
        // The window index sits in the low 8 bits and bit 0x100 marks the extended variant: cell 3
        // gives 0x003 or 0x103.
        const int flags = (i & 0xFF) | (eType == ActiveRangeSelectEx ? 0x100 : 0);
        emit sgnRangeSelect(flags, r.left(), r.top(), r.right(), r.bottom());
        // Selects the cell again, since a slot on the signal above may have moved the selection.
        SetSelectRangeEnable(i);
        break;
    }
    case ActiveMoveRect: {
        const QRect r = payload.toRect();
        emit sgnMouseMove(i, r.left(), r.top(), r.right(), r.bottom());
        break;
    }
    case ActivePress:
        SetSelectRangeEnable(i);
        // In the single view SetSelectRangeEnable returns early without a signal, so this is what
        // tells receivers about the press there. In the grid they get the signal twice.
        emit SignalSelWndChanged();
        emit sgnMousePressEvent(i, 0, 0);
        break;
    case ActiveRelease:
        SetSelectRangeEnable(i);
        emit sgnMouseReleaseEvent(i);
        break;
    case ActiveMove:
        break;
    case ActiveVideoEvent:
        emit SignalVideoEvent(i, payload.toInt());
        break;
    case ActiveDragEnter:
        m_bDragging = true;
        break;
    default:
        emit sgnSingleWindowEvent(i, eType, payload);
        break;
    }
    // Any other report from a valid cell ends the drag state, including ones ignored above; this
    // is why the cases leave with break and not return.
    if (m_bDragging && eType != ActiveDragEnter)
        m_bDragging = false;
}

void QWndManager::OnVideoBarPressed(int iIndex)
{
    SetSelectRangeEnable(iIndex);
    emit sgnMousePressEvent(iIndex, 0, 0);
}

void QWndManager::OnRightClicked(int iX, int iY)
{
    // The bar's signal carries no index, so the click is reported for the selected window.
    emit sgnRClick(m_iSelected, iX, iY);
}

void QWndManager::OnVideoBarDoubleClicked()
{
    // Works on the selected window, as the bar's signal names none, and declines under the same
    // conditions as a double click on a cell.
    if (m_iCount == 1 || !m_bMaxEnable || !Valid(m_iSelected))
        return;
    ToggleMultiWnd(m_iSelected, false);
    emit sgnDBClick(m_iSelected, 0, 0);
}

void QWndManager::OnVideoBarBitrateClicked(int iIndex)
{
    if (!Valid(iIndex))
        return;
    VideoBitrateLabel* label = m_pBitrate[iIndex];
    // The bar's button works as a toggle: a second click hides the label again.
    if (label->isVisible()) {
        label->hide();
        return;
    }
    PlaceBitrateLabel(iIndex, kBitrateFromRightClick);
    label->show();
}

// Finds a widget's current position by comparing pointers, which stays right after a swap because
// SwapWnd moves the array entries. Returns -1 for a sender not in the array, and the callers then
// send nothing.
template <class T>
int QWndManager::IndexOf(T* const (&items)[kMaxWnd], QObject* pSender) const
{
    for (int i = 0; i < kMaxWnd; ++i)
        if (items[i] == pSender)
            return i;
    return -1;
}

void QWndManager::OnZoomSliderPosChanged(float fValue)
{
    const int i = IndexOf(m_pSliders, sender());
    if (i >= 0)
        emit SignalZoomSliderPosChanged(i, fValue);
}

void QWndManager::OnBuyUnlimitedPlayService()
{
    const int i = IndexOf(m_pLimited, sender());
    // Goes out through the shared QCommon object and not through a signal of the manager. The
    // second argument is true when the grid is not in full screen.
    if (i >= 0)
        emit QCommon::Instance()->SignalBuyUnlimitStreamService(i, !m_bFullScreen);
}

// Decides by polling which time badges are visible. With the mouse over the grid or its parent, or
// during a drag, badges can appear; otherwise they are cleared away.
void QWndManager::OnTimeOut()
{
    QWidget* parent = m_pHost->parentWidget();
    if (m_bOverlayEnable && (m_pHost->underMouse() || (parent && parent->underMouse()) || m_bDragging)) {
        // The parent may be under the mouse while the pointer is beside the grid, so the position
        // is checked against the host itself.
        const bool inside = m_pHost->rect().contains(m_pHost->mapFromGlobal(QCursor::pos()));
        for (int i = 0; i < kMaxWnd; ++i) {
            VideoLimitedLabel* badge = m_pLimited[i];
            // Normally only the hovered cell qualifies. During a drag over the grid every limited
            // cell within the count does, so the limits can be seen before dropping.
            if (i < m_iCount && (i == m_iHovered || (m_bDragging && m_bMultiWnd)) && badge->IsLimited() && inside) {
                if (!badge->isVisible()) {
                    badge->show();
                    badge->raise();
                }
            } else if (!m_pBars[i]->IsEnable()) {
                badge->hide();
            }
        }
        return;
    }
    // A badge under the mouse stays so that it can still be clicked, and one on a recording or
    // talking window stays too.
    for (int i = 0; i < kMaxWnd; ++i)
        if (!m_pLimited[i]->underMouse() && !IsBarBusy(i))
            m_pLimited[i]->hide();
}

// This slot and the ones below turn playback button events into the grid's signals. They keep no
// state and touch no cell, so acting on the request is up to the receiver.
void QWndManager::OnPlayBtnsBarSetPlay()
{
    emit sgnPlayBackResume();
}

void QWndManager::OnPlayBtnsBarSetPause()
{
    emit sgnPlayBackPause();
}

void QWndManager::OnPlayBtnsBarSetSoundOn()
{
    emit sgnPlayBackOpenSound();
}

void QWndManager::OnPlayBtnsBarSetSoundOff()
{
    emit sgnPlayBackCloseSound();
}

void QWndManager::OnPlayBtnsBarSetPlaySpeed(int iSpeed)
{
    emit sgnPlayBackSetSpeed(iSpeed);
}

void QWndManager::OnPlayBtnsBarSetCapture()
{
    emit sgnPlayBackCapture();
}

void QWndManager::OnPlayBtnsBarSetRecord()
{
    emit sgnPlayBackStartRecord();
}

void QWndManager::OnPlayBtnsBarSetRecordStop()
{
    emit sgnPlayBackStopRecord();
}

void QWndManager::OnPlayBtnsBarSetFullScreen()
{
    emit sgnPlayBackFullScreen();
}

void QWndManager::OnPlayBtnsBarSetFullScreenExit()
{
    emit sgnPlayBackExitFullScreen();
}
