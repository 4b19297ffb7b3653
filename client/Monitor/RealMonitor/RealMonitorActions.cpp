// RealMonitor: pause and resume, stream type, the PTZ pad, the aspect mode, the bars' auto-hide,
// keeping the display awake, the window commands and Escape. GUI thread.
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include "Common/AppClock.h"
#include "Common/ConfirmDlg.h"
#include "Common/DesktopServices.h"
#include "MainFrame/IMainWindow.h"
#include "MainFrame/QGRTClientApp.h"
#include "Monitor/RealMonitor/LiveFunctionRights.h"
#include "Monitor/RealMonitor/LiveMenuRules.h"
#include "Monitor/RealMonitor/LiveViewRules.h"
#include "Monitor/RealMonitor/PTZBtns.h"
#include "Monitor/RealMonitor/RealBottomBar.h"
#include "Monitor/RealMonitor/RealLeftBar.h"
#include "Monitor/RealMonitor/RealMonitor.h"
#include "Monitor/RealMonitor/RealPlayFunction.h"
#include "Monitor/RealMonitor/RtspPasswordVerifyDlg.h"
#include "Monitor/RealMonitor/TourSetting.h"
#include "Monitor/RealMonitor/UnlockVideoDlg.h"
#include "VideoWindow/QSinglePlayMnger.h"
#include "VideoWindow/QVideoWindow.h"
#include "VideoWindow/QWndManager.h"
#include "desktop/KeepAwake.h"
#include "ui_RealMonitor.h"

namespace {

constexpr qint64 kBarHideDelayMs = 2000;

bool Contains(const QWidget* widget, const QPoint& global)
{
    return widget->rect().contains(widget->mapFromGlobal(global));
}

}  // namespace

void RealMonitor::OnPause(bool bPause)
{
    const int window = ui->videoWindow->GetSelectedWnd();
    RealPlayWndInfo_t info;
    if (!GetInfo(window, &info))
        return;
    if (bPause && info.iPlayState == -1) {
        QVideoWindow* video = ui->videoWindow;
        if (info.bTalking) {
            m_pRealPlayFunction->StopTalk(window);
            m_pRealPlayFunction->StopTalkAudio();
            video->SetTalkStatus(window, false);
        }
        if (info.bRecording) {
            m_pRealPlayFunction->StopRecord(window);
            video->SetRecordStatus(window, false);
        }
        if (info.bPTZOpen)
            OnPTZ(false);
        // The player keeps the last picture; the engine marks the window paused.
        m_pRealPlayFunction->Pause(window);
    } else if (!bPause && info.iPlayState == -2) {
        OpenVideo(window, info.iChannelId, info.iStreamType, false, false, true, false, false, false);
    }
    UpdateBottomBar();
}

void RealMonitor::OnStreamTypeChange(int iStreamType)
{
    const int window = ui->videoWindow->GetSelectedWnd();
    RealPlayWndInfo_t info;
    if (!GetInfo(window, &info) || info.iPlayState == -4 || info.iChannelId == -1)
        return;
    // The other stream of the same channel opens with the key the window had.
    QString key;
    const bool typed = m_reopenKeys.Find(window, info.iChannelId, info.strDeviceId, &key);
    OnCloseVideo(window);
    if (typed)
        m_reopenKeys.Put(window, info.iChannelId, info.strDeviceId, key);
    OpenVideo(window, info.iChannelId, iStreamType, false, false, false, false, false, false);
}

void RealMonitor::OnPTZ(bool bOpen)
{
    const int window = ui->videoWindow->GetSelectedWnd();
    if (bOpen && m_pPTZBtns) {
        if (m_pPTZBtns->pos() == QPoint(0, 0)) {
            const QPoint origin = ui->videoWindow->mapToGlobal(QPoint(0, 0));
            const QRect video(origin, ui->videoWindow->size());
            // The corner of the cells the grid shows (inside the video window's edges), so that
            // the disc lies inside the bottom-right cell rather than over its frame.
            QRect cells;
            for (int i = 0; i < ui->videoWindow->GetWndNum(); ++i) {
                const QWidget* cell = ui->videoWindow->Manager()->Cell(i);
                if (cell && !cell->isHidden())
                    cells |= cell->geometry();
            }
            const QRect area =
                cells.isEmpty() ? video : LiveViewRules::PadArea(cells.translated(origin), m_pPTZBtns->size());
            const QScreen* screen = QGuiApplication::primaryScreen();
            const QRect available = screen ? screen->availableGeometry() : video;
            m_pPTZBtns->move(LiveViewRules::PadFirstPlace(area, m_pPTZBtns->size(), available));
        }
        ShowPtzPad(true);
    } else {
        ShowPtzPad(false);
    }
    RealPlayWndInfo_t info;
    if (GetInfo(window, &info)) {
        info.bPTZOpen = bOpen;
        SetInfo(window, info);
    }
    UpdateBottomBar();
}

void RealMonitor::OnSelWndChanged()
{
    const int window = ui->videoWindow->GetSelectedWnd();
    RealPlayWndInfo_t info;
    if (!LiveViewRules::IsWindow(window) || !GetInfo(window, &info))
        return;
    // A move held on the window that was selected ends there.
    if (m_iPtzMoveWnd != -1 && m_iPtzMoveWnd != window)
        EndPtzMove();
    OnPTZ(info.bPTZOpen);
}

bool RealMonitor::SelectedPtzOpen() const
{
    RealPlayWndInfo_t info;
    return GetInfo(ui->videoWindow->GetSelectedWnd(), &info) && info.bPTZOpen;
}

void RealMonitor::ShowPtzPad(bool bShow)
{
    if (!m_pPTZBtns)
        return;
    // A pad shown or hidden on purpose no longer waits for the program to be active again.
    m_bPtzPadAway = false;
    if (!bShow)
        EndPtzMove();
    // While the page is not shown the pad stays hidden.
    m_pPTZBtns->ShowPad(bShow && m_bPageActive);
}

void RealMonitor::SetScaleMode(int iWindowIndex, int iMode)
{
    RealPlayWndInfo_t info;
    if (!LiveViewRules::IsWindow(iWindowIndex) || !GetInfo(iWindowIndex, &info))
        return;
    ui->videoWindow->SetWndScaleMode(iWindowIndex, iMode, info.iVideoWidth, info.iVideoHeight);
    info.iScaleMode = iMode;
    SetInfo(iWindowIndex, info);
}

void RealMonitor::OnMenuCommand(int iCommand)
{
    using namespace LiveMenuRules;
    const int window = ui->videoWindow->GetSelectedWnd();
    RealPlayWndInfo_t info;
    if (!GetInfo(window, &info))
        return;
    switch (iCommand) {
    case kTopOn:
        SetTopMode(true);
        break;
    case kTopOff:
        // "Stop Tour" carries this code: during a tour it ends the tour, not only the mode.
        if (m_bTouring)
            ExitTourMode();
        else
            SetTopMode(false);
        break;
    case kClose:
        OnCloseVideo(window);
        break;
    case kCloseAll:
        CloseAllVideo();
        break;
    case kAlarmRecord:
        emit SignalOpenAlarmRecord(static_cast<int64_t>(info.iChannelId));
        break;
    case kDeviceInfo:
        emit SignalChannelSetting(static_cast<int64_t>(info.iChannelId));
        break;
    case kCapture:
        // As the bottom bar: only with the right, and only into a folder that exists.
        if (LiveFunctionRights::ForWindow(info).bCapture && RealBottomBar::CaptureMayStart())
            OnCapture();
        break;
    case kRecordStart:
        if (LiveFunctionRights::ForWindow(info).bRecord && RealBottomBar::RecordingMayStart())
            OnRecord(true, -1);
        break;
    case kRecordStop:
        // Stopping is never refused.
        OnRecord(false, -1);
        break;
    case kTalkStart:
        if (LiveFunctionRights::ForWindow(info).bTalk)
            OnTalk(true, -1);
        break;
    case kTalkStop:
        OnTalk(false, -1);
        break;
    case kStreamHd:
        OnStreamTypeChange(0);
        break;
    case kStreamSd:
        OnStreamTypeChange(1);
        break;
    case kPtzClose:
    case kPtzOpen:
        // Opening the pad needs the right; closing it never does.
        if (info.bPTZOpen || LiveFunctionRights::ForWindow(info).bPtz)
            OnPTZ(!info.bPTZOpen);
        break;
    case kSoundOpen:
    case kSoundClose:
        OnSound(iCommand == kSoundOpen);
        break;
    case kSplit1:
        OnSplitChanged(1);
        break;
    case kSplit4:
        OnSplitChanged(4);
        break;
    case kSplit9:
        OnSplitChanged(9);
        break;
    case kSplit16:
        OnSplitChanged(16);
        break;
    case kScaleFull:
        SetScaleMode(window, 1);
        break;
    case kScaleOriginal:
        SetScaleMode(window, 0);
        break;
    case kFullScreen:
        OnFullScreen();
        break;
    default:
        break;
    }
}

// ---- the bars' auto-hide ----

void RealMonitor::OnTimeOut()
{
    QWidget* mainWindow = theClientApp.m_pMainFrame ? theClientApp.m_pMainFrame->Widget() : nullptr;
    const bool anyActive = QApplication::activeWindow() != nullptr || ui->leftbar->isActiveWindow();
    // In stay-on-top mode the pad floats above every window: while the main window is minimised
    // or another program has the keyboard it goes, so that it covers nothing of that program,
    // and comes back (PTZ still open for the selected window) once the program is active again.
    if ((mainWindow && mainWindow->isMinimized()) || !anyActive) {
        if (m_pPTZBtns->isVisible() && m_bTopMode) {
            ShowPtzPad(false);
            m_bPtzPadAway = true;
        }
        return;
    }
    if (m_bPtzPadAway) {
        m_bPtzPadAway = false;
        if (SelectedPtzOpen())
            ShowPtzPad(true);
    }
    for (const QWidget* dialog : {static_cast<QWidget*>(m_pUnlockVideoDlg), static_cast<QWidget*>(m_pRtspPasswordVerifyDlg),
                                  static_cast<QWidget*>(m_pTourSetting), static_cast<QWidget*>(m_pTourTimeoutDlg),
                                  static_cast<QWidget*>(m_pExitTourDlg)}) {
        if (dialog && dialog->isVisible())
            return;
    }

    const QPoint cursor = QCursor::pos();
    QVideoWindow* video = ui->videoWindow;
    const bool overBar = Contains(ui->bottombar, cursor);
    const bool overVideo = Contains(video, cursor);
    const bool moved = cursor != m_ptLastCursor;
    const qint64 now = AppClock::Instance().NowMs();
    if (overBar || (overVideo && moved))
        m_llBarHideTime = now + kBarHideDelayMs;
    const bool expired = !m_bPageActive || now >= m_llBarHideTime;

    if (expired) {
        video->HideWndBars();
    } else if (video->IsMultiWnd()) {
        const QPoint local = video->mapFromGlobal(cursor);
        int under = -1;
        QRect rect;
        for (int i = 0; i < kWindowCount && under < 0; ++i) {
            if (video->GetWndRect(i, rect) && rect.contains(local))
                under = i;
        }
        if (under >= 0 && video->IsUnderMouse())
            video->ShowWndBar(under);
        else
            video->HideWndBars();
    } else {
        video->ShowWndBar(video->GetSelectedWnd());
    }

    if (m_bFullScreen || m_bTopMode) {
        if (now >= m_llBarHideTime) {
            ui->bottombar->hide();
        } else {
            ui->bottombar->show();
            ui->bottombar->raise();
        }
    }
    m_ptLastCursor = cursor;
}

// ---- keeping the display awake ----

void RealMonitor::OnVideoTimerCheck()
{
    if (!m_bPageActive)
        return;
    const bool playing = HasPlayingWnd();
    if (!playing && !m_bAwakeAsked)
        return;
    DesktopServices::KeepAwake().SetAwake(playing);
    m_bAwakeAsked = playing;
}

// ---- Escape ----

bool RealMonitor::eventFilter(QObject* object, QEvent* e)
{
    if (e->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(e)->key() != Qt::Key_Escape)
        return QFrame::eventFilter(object, e);
    if (m_bFullScreen) {
        OnFullScreen();
        return false;
    }
    if (m_bTopMode) {
        if (m_bTouring) {
            ExitTourMode();
            return true;
        }
        SetTopMode(false);
        return false;
    }
    return QFrame::eventFilter(object, e);
}
