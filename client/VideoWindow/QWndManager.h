#pragma once
// QWndManager: the engine of the video-window grid. It builds 25 play cells and, for each, its
// title bar and indicators once, lays the first n cells out in the split pattern of the count
// n (the others are parked as 1 x 1 at the host's top-left), keeps the selected and hovered
// cell, the grid/single-cell mode and the overlay switch, paints the background and outlines,
// and turns the cells' reports and the bars' clicks into its signals.
//
// Every overlay (bars, badges, zoom sliders, alarm frames, PTZ marks, record labels) is a
// child of the host, placed at the rectangles of its cell in host coordinates and raised above
// the cells after each layout; the status and bit-rate labels are children of their bar.
// Nothing is created or destroyed after construction.
//
// A window operation takes an index 0..24 (or 0..count-1 where its comment says so) and does
// nothing, or returns -1 / false / an empty rectangle / null, for any other index.
// A player must be destroyed before the grid (its render surfaces go with it).
// GUI thread only.
#include <QByteArray>
#include <QColor>
#include <QObject>
#include <QRect>
#include <QRectF>
#include <QVariant>
#include <vector>

#include "VideoWindow/ActiveType.h"

class QPainter;
class QSinglePlayMnger;
class QTimer;
class RepaintPacer;
class QWidget;
class RecordStatusLabel;
class SliderLabel;
class VideoBar;
class VideoBitrateLabel;
class VideoLimitedLabel;
class VideoPtzLimit;
class VideoRedAlarm;
class VideoStatusLabel;

class QWndManager : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxWnd = 25;
    static constexpr int kBadgeMs = 100;

    QWndManager(QWidget* pHost, int iCount);
    ~QWndManager() override;

    // ---- Selection, count and mode ----
    int GetSelectedWnd() const { return m_iSelected; }
    // Selects a cell of 0..count-1 (not in single-cell mode); emits SignalSelWndChanged also
    // when it was selected already.
    void SetSelectRangeEnable(int iIndex);
    void SetSelectedWnd(int iIndex) { SetSelectRangeEnable(iIndex); }
    void SelectNextWnd();
    int GetWndNum() const { return m_iCount; }
    // Back to grid mode, then 0..25 windows (the same count only lays out again).
    void SetWndNum(int iCount);
    bool IsMultiWnd() const { return m_bMultiWnd; }
    void SetMultiWnd(bool bMulti);
    void SetMaximizeEnable(bool bEnable) { m_bMaxEnable = bEnable; }
    bool IsMaximizeEnable() const { return m_bMaxEnable; }
    // Exchanges two cells of 0..count-1 with their bars and indicators (not the badges and
    // record labels) and selects b; -1 for another index.
    int SwapWnd(int a, int b);
    int GetHoveredWnd() const { return m_iHovered; }
    bool IsFullScreen() const { return m_bFullScreen; }
    bool IsOverlayEnable() const { return m_bOverlayEnable; }
    bool IsDragging() const { return m_bDragging; }

    // ---- Cells ----
    // The handle a video player draws into (the render surface's sink).
    void* GetWndHandle(int iIndex);
    // 0..count-1: the cell's rectangle (draw rectangle: the cell's top-left with the render
    // surface's size) in host coordinates; the render surface in screen coordinates.
    bool GetWndRect(int iIndex, QRect& rect) const;
    bool GetWndDrawRect(int iIndex, QRect& rect) const;
    bool GetWndGlobalDrawRect(int iIndex, QRect& rect) const;
    // Digital zoom: the part of the picture the cell shows, as fractions of the picture (see
    // VideoSinkSurface::SetSourceRegion); QRectF(0, 0, 1, 1) shows all of it.
    void SetDisplayRegion(int iIndex, const QRectF& rcRegion);
    void SetWndScaleMode(int iIndex, int iMode, int iWidth, int iHeight);
    void SetAllWndScaleMode(int iMode);
    void GetWndScaleMode(int iIndex, int& iMode) const;
    void SetVideoState(int iIndex, int iState, const QString& strText = QString());
    int GetVideoState(int iIndex) const;
    // Appends the closed cells (state 3) from `iStart` to count-1, then from 0 to iStart-1.
    void GetEmptyWnds(std::vector<int>& wnds, int iStart) const;
    // On: the surface paints the cell's own look and drops its picture; off: it paints video.
    void SetWndUpdatesEnabled(int iIndex, bool bEnabled);
    void SetWndDragEnable(int iIndex, bool bEnable);
    void SetWndDropEnable(int iIndex, bool bEnable);

    // ---- Title bars and indicators ----
    void AddReceivedBytes(int iIndex, int iBytes);
    void SetBarTitle(int iIndex, const QString& strTitle, bool bShow);
    void SetBarExtraText(int iIndex, const QString& strText);
    void SetBarButtonsVisible(int iIndex, bool bVisible);
    void SetBarEnable(int iIndex, bool bEnable);
    void SetBarPlaying(int iIndex, bool bPlaying);
    void SetRecordStatus(int iIndex, bool bRecording);
    void SetTalkStatus(int iIndex, bool bTalking);
    void ShowRecordLabel(int iIndex, bool bShow);
    void SetCloseBtnEnable(bool bEnable);
    void ShowZoomSlider(int iIndex, bool bShow);
    void SetZoomSliderValue(int iIndex, float fValue);
    void SetLimitedTime(int iIndex, int iExpiry, int iCurrent);
    void SetRedAlarm(int iIndex, bool bAlarm);
    void ShowPtzLimit(int iIndex, int iHorizontal, int iVertical);
    void SetOverlayEnable(bool bEnable);
    void ShowWndBar(int iIndex);
    void HideWndBars();
    void SetAllBarsPlayType(int iType);
    void SetAllRedAlarmsHidden(int iHidden);
    void SetAllPtzLimitsHidden(int iHidden);
    void SetFullScreen(bool bFullScreen);
    bool IsUnderMouse() const;

    // ---- Layout and paint ----
    // Lays out over `area` (host coordinates); in single-cell mode cell `iCell` (-1: the
    // selected one) fills it. `bKeep` keeps the bars' and status labels' visibility.
    void ReLayout(const QRect& area, int iCell, bool bKeep);
    void Paint(QPainter& painter);
    // `rect` in: the area; out: window `iIndex`'s rectangle for the current count.
    void CalcWndRect(QRect& rect, int iIndex) const;
    void CalcZoomSliderRect(QRect& rect, const QRect& area) const;
    bool IsWndShown(int iIndex) const;

    // Inspection (tests and the grid widget).
    QSinglePlayMnger* Cell(int iIndex) const { return Valid(iIndex) ? m_pCells[iIndex] : nullptr; }
    VideoBar* Bar(int iIndex) const { return Valid(iIndex) ? m_pBars[iIndex] : nullptr; }
    VideoStatusLabel* StatusLabel(int iIndex) const { return Valid(iIndex) ? m_pStatus[iIndex] : nullptr; }
    VideoBitrateLabel* BitrateLabel(int iIndex) const { return Valid(iIndex) ? m_pBitrate[iIndex] : nullptr; }
    SliderLabel* ZoomSlider(int iIndex) const { return Valid(iIndex) ? m_pSliders[iIndex] : nullptr; }
    VideoLimitedLabel* LimitedBadge(int iIndex) const { return Valid(iIndex) ? m_pLimited[iIndex] : nullptr; }
    VideoRedAlarm* RedAlarm(int iIndex) const { return Valid(iIndex) ? m_pRedAlarms[iIndex] : nullptr; }
    VideoPtzLimit* PtzLimit(int iIndex) const { return Valid(iIndex) ? m_pPtzLimits[iIndex] : nullptr; }
    RecordStatusLabel* RecordLabel(int iIndex) const { return Valid(iIndex) ? m_pRecordLabels[iIndex] : nullptr; }
    int GetBarWnd() const { return m_iBarWnd; }
    bool IsBarsHidden() const { return m_bBarsHidden; }

Q_SIGNALS:
    void sgnClick(int iIndex, int iX, int iY);
    void sgnRClick(int iIndex, int iX, int iY);
    void sgnDBClick(int iIndex, int iX, int iY);
    void sgnEnterEvent(int iIndex);
    void sgnLeaveEvent(int iIndex);
    void sgnScreenFoucsChanged(int iOld, int iNew);
    // Bytes of a device-tree drop (kind 7 group, 8 channel), by value.
    void sgnAcceptDropEvent(QByteArray bytes, int iKind);
    void sgnChangeWndOrder(int iFirst, int iSecond);
    void sgnWndReSize(int iIndex);
    void sgnOnMouseWheel(int iIndex, int iSteps);
    void sgnRangeSelect(int iFlags, int iLeft, int iTop, int iRight, int iBottom);
    void sgnMouseMove(int iIndex, int iLeft, int iTop, int iRight, int iBottom);
    void sgnMouseJustMove(int iIndex, int iLeft, int iTop, int iRight, int iBottom);
    void sgnMousePressEvent(int iIndex, int iX, int iY);
    void sgnMouseReleaseEvent(int iIndex);
    void SignalVideoEvent(int iIndex, int iValue);
    void sgnSingleWindowEvent(int iIndex, _ActiveType eType, QVariant payload);
    void sgnBtnBuyUnlimit(int iIndex);
    void sgnBtnBuyCloud(int iIndex);
    void sgnBtnOpenAlarm(int iIndex);
    void SignalCloseVideo(int iIndex);
    void SignalCloseRecord(int iIndex);
    void SignalGotoRecord(int iIndex);
    void SignalZoomSliderPosChanged(int iIndex, float fValue);
    void SignalStopRecord(int iIndex);
    void SignalSelWndChanged();
    void sgnPlayBackPause();
    void sgnPlayBackResume();
    void sgnPlayBackOpenSound();
    void sgnPlayBackCloseSound();
    void sgnPlayBackSetSpeed(int iSpeed);
    void sgnPlayBackCapture();
    void sgnPlayBackStartRecord();
    void sgnPlayBackStopRecord();
    void sgnPlayBackFullScreen();
    void sgnPlayBackExitFullScreen();

public Q_SLOTS:
    void on_child_active(QSinglePlayMnger* pCell, _ActiveType eType, QVariant payload);
    void OnVideoBarPressed(int iIndex);
    void OnRightClicked(int iX, int iY);
    void OnVideoBarDoubleClicked();
    void OnVideoBarBitrateClicked(int iIndex);
    void OnZoomSliderPosChanged(float fValue);
    void OnBuyUnlimitedPlayService();
    void OnTimeOut();
    // Connection points for a play-buttons bar.
    void OnPlayBtnsBarSetPlay();
    void OnPlayBtnsBarSetPause();
    void OnPlayBtnsBarSetSoundOn();
    void OnPlayBtnsBarSetSoundOff();
    void OnPlayBtnsBarSetPlaySpeed(int iSpeed);
    void OnPlayBtnsBarSetCapture();
    void OnPlayBtnsBarSetRecord();
    void OnPlayBtnsBarSetRecordStop();
    void OnPlayBtnsBarSetFullScreen();
    void OnPlayBtnsBarSetFullScreenExit();

private:
    static bool Valid(int iIndex) { return iIndex >= 0 && iIndex < kMaxWnd; }
    bool InCount(int iIndex) const { return iIndex >= 0 && iIndex < m_iCount && iIndex < kMaxWnd; }
    QRect HostRect() const;
    void SetWndCount(int iCount);
    // Double click on cell i (from the cell: also switches its bar's skin).
    void ToggleMultiWnd(int iIndex, bool bFromCell);
    void LayoutOverlays(int iIndex, const QRect& cell, const QRect& window, int iBarHeight, bool bKeep, bool bSingle);
    void ApplyBarRule(int iIndex);
    void ApplyStatusRule(int iIndex);
    void Park(int iIndex);
    void PlaceBadge(int iIndex, const QRect& window);
    void PlaceBitrateLabel(int iIndex, int iFromRight);
    void HideBarOverlays(int iIndex, bool bHideBadge);
    bool IsBarBusy(int iIndex) const;
    void RaiseOverlays(int iIndex);
    template <class T>
    int IndexOf(T* const (&items)[kMaxWnd], QObject* pSender) const;

    bool m_bMaxEnable = true;
    bool m_bMultiWnd = true;
    int m_iSelected = 0;
    int m_iHovered = -1;
    int m_iBarWnd = -1;
    int m_iCount;
    QColor m_selColor = QColor(17, 70, 255, 255);
    QSinglePlayMnger* m_pCells[kMaxWnd] = {};
    VideoBar* m_pBars[kMaxWnd] = {};
    VideoStatusLabel* m_pStatus[kMaxWnd] = {};
    VideoBitrateLabel* m_pBitrate[kMaxWnd] = {};
    SliderLabel* m_pSliders[kMaxWnd] = {};
    VideoLimitedLabel* m_pLimited[kMaxWnd] = {};
    VideoRedAlarm* m_pRedAlarms[kMaxWnd] = {};
    VideoPtzLimit* m_pPtzLimits[kMaxWnd] = {};
    QWidget* m_pHost;
    RecordStatusLabel* m_pRecordLabels[kMaxWnd] = {};
    bool m_bBarsHidden = true;
    bool m_bOverlayEnable = false;
    bool m_bDragging = false;
    bool m_bFullScreen = false;
    QTimer* m_pTimer = nullptr;
    // Shared by the cells' render surfaces; a child of the manager, so deleted after the cells.
    RepaintPacer* m_pPacer = nullptr;
};
