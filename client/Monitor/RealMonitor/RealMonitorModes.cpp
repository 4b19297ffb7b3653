// RealMonitor: full-screen and stay-on-top modes. In either mode the grid is a frameless tool
// window over the primary screen (its geometry set before it shows, so no window manager is
// needed), the bottom bar its child along its bottom edge, the cells' overlays children of the
// grid as always; the main window leaves its stay-on-top band, and the PTZ pad floats over the
// grid's window, on top (a tool window of that window: window managers keep it above the grid
// even where they raise a window that covers the screen above ordinary stay-on-top windows),
// and goes back to floating over the main window afterwards.
// GUI thread.
#include <QGuiApplication>
#include <QScreen>

#include "Common/FullScreenFocus.h"
#include "Common/MessageTip.h"
#include "MainFrame/IMainWindow.h"
#include "MainFrame/QGRTClientApp.h"
#include "Monitor/RealMonitor/PTZBtns.h"
#include "Monitor/RealMonitor/RealBottomBar.h"
#include "Monitor/RealMonitor/RealMonitor.h"
#include "VideoWindow/QVideoWindow.h"
#include "ui_RealMonitor.h"

namespace {

QRect PrimaryScreenGeometry()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1920, 1080);
}

}  // namespace

QWidget* RealMonitor::PlayArea() const
{
    return ui->playArea;
}

void RealMonitor::SetTopMost(bool bTopMost)
{
    if (theClientApp.m_pMainFrame)
        theClientApp.m_pMainFrame->SetTopMost(bTopMost);
}

void RealMonitor::EnterScreenMode(const QRect& screen)
{
    QVideoWindow* video = ui->videoWindow;
    RealBottomBar* bar = ui->bottombar;
    video->setWindowFlags(m_videoFlags | Qt::Tool | Qt::FramelessWindowHint);
    video->setGeometry(screen);
    video->show();
    video->ReLayout();

    ui->verticalLayout->removeWidget(bar);
    bar->setParent(video);
    bar->setGeometry(0, screen.height() - bar->height(), screen.width(), bar->height());
    bar->show();
    bar->raise();
    m_pPTZBtns->FloatOver(video, true);
}

void RealMonitor::LeaveScreenMode()
{
    QVideoWindow* video = ui->videoWindow;
    RealBottomBar* bar = ui->bottombar;
    bar->setParent(ui->playArea);
    ui->verticalLayout->addWidget(bar);
    video->setWindowFlags(m_videoFlags);
    video->setWindowState(Qt::WindowNoState);
    video->show();
    bar->show();
    ui->verticalLayout->invalidate();
    ui->verticalLayout->activate();
    ReLayoutVideo();
    m_pPTZBtns->FloatOver(this, false);
    m_pMessageTip->hide();
}

void RealMonitor::ShowModeTip(const QString& strText, const QRect& screen)
{
    m_pMessageTip->SetText(strText);
    m_pMessageTip->move(screen.x() + (screen.width() - m_pMessageTip->width()) / 2,
                        screen.y() + (screen.height() - m_pMessageTip->height()) / 2);
    m_pMessageTip->show();
}

void RealMonitor::OnFullScreen()
{
    // The full-screen button is off in stay-on-top mode.
    if (m_bTopMode && !m_bFullScreen)
        return;
    if (!m_bFullScreen) {
        m_bFullScreen = true;
        SetTopMost(false);
        const QRect screen = PrimaryScreenGeometry();
        EnterScreenMode(screen);
        ShowModeTip(tr("Press ESC or exit full screen button to escape full screen mode."), screen);
        activateWindow();
        ui->bottombar->activateWindow();
        m_pScreenFocus->Take(ui->videoWindow, ui->videoWindow);
    } else {
        LeaveScreenMode();
        m_pScreenFocus->GiveBack();
        m_bFullScreen = false;
        SetTopMost(true);
    }
    ui->bottombar->SetFullScreenState(m_bFullScreen);
    ui->videoWindow->SetFullScreen(m_bFullScreen);
}

void RealMonitor::SetTopMode(bool bOn)
{
    if (bOn == m_bTopMode || (bOn && m_bFullScreen))
        return;
    if (bOn) {
        SetTopMost(false);
        const QRect screen = PrimaryScreenGeometry();
        EnterScreenMode(screen);
        // The tour display sets the full-screen button too: it is switched off after it.
        ui->bottombar->SetTourMode(m_bTouring);
        ui->bottombar->SetFullScreenEnabled(false);
        ShowModeTip(m_bTouring ? tr("Press ESC to stop tour.") : tr("Press ESC to escape top mode."), screen);
        activateWindow();
        ui->bottombar->activateWindow();
        m_pScreenFocus->Take(ui->videoWindow, ui->videoWindow);
    } else {
        LeaveScreenMode();
        m_pScreenFocus->GiveBack();
        ui->bottombar->SetFullScreenEnabled(true);
        ui->bottombar->SetTourMode(m_bTouring);
        SetTopMost(true);
    }
    m_bTopMode = bOn;
}

void RealMonitor::ExitFullScreenMode()
{
    if (m_bFullScreen)
        OnFullScreen();
    else if (m_bTopMode)
        SetTopMode(false);
}

void RealMonitor::OnMessageTipHide()
{
    ui->videoWindow->activateWindow();
}
