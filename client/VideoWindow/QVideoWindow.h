#pragma once
// QVideoWindow: the split video-window grid that pages and dialogs place in their layouts. A
// thin widget around one QWndManager (see there for the cells, overlays, layout and the meaning
// of each operation and signal): it forwards the operations, re-emits the manager's signals,
// paints through it and lays it out on resize.
//
// A spontaneous close of the grid as a window of its own is ignored: the grid cannot be closed
// on its own. A player must be destroyed before the grid (its render surfaces go with it).
// GUI thread only.
#include <QByteArray>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <vector>

#include "VideoWindow/ActiveType.h"

class QWndManager;

class QVideoWindow : public QWidget {
    Q_OBJECT
public:
    explicit QVideoWindow(QWidget* parent = nullptr, int iCount = 4);
    ~QVideoWindow() override;

    QWndManager* Manager() const { return m_pWndManager; }
    int GetSelectedWnd() const;
    void SetSelectedWnd(int iIndex);
    void SelectNextWnd();
    int GetWndNum() const;
    void SetWndNum(int iCount);
    bool IsMultiWnd() const;
    void SetMultiWnd(bool bMulti);
    void SetMaximizeEnable(bool bEnable);
    int SwapWnd(int a, int b);
    void* GetWndHandle(int iIndex);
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
    void GetEmptyWnds(std::vector<int>& wnds, int iStart) const;
    void SetWndUpdatesEnabled(int iIndex, bool bEnabled);
    void SetWndDragEnable(int iIndex, bool bEnable);
    void SetWndDropEnable(int iIndex, bool bEnable);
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
    void SetFullScreen(bool bFullScreen);
    bool IsUnderMouse() const;
    // Places everything again; bars and status labels keep their visibility.
    void ReLayout();

Q_SIGNALS:
    void sgnClick(int iIndex, int iX, int iY);
    void sgnRClick(int iIndex, int iX, int iY);
    void sgnDBClick(int iIndex, int iX, int iY);
    void sgnEnterEvent(int iIndex);
    void sgnLeaveEvent(int iIndex);
    void sgnScreenFoucsChanged(int iOld, int iNew);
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

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWndManager* m_pWndManager = nullptr;
};
