#pragma once
// LivePageBase: what the monitor page and the main window ask of the live-view page. The
// program's page is RealMonitor (MonitorPageFactory::CreateLivePage); tests put stand-ins in its
// place. It is also the application core's ILiveView (tours, opening channels for the SOS and
// call dialogs).
// Channel ids are the tree's 64-bit unique ids; -1 means none.
//
// GUI thread only.
#include <QByteArray>
#include <QFrame>
#include <QString>
#include <cstdint>

#include "MainFrame/ILiveView.h"

class LivePageBase : public QFrame, public ILiveView {
    Q_OBJECT
public:
    explicit LivePageBase(QWidget* parent = nullptr);
    ~LivePageBase() override;

    // True when any of the 25 live windows has a play request.
    virtual bool HasOpenWnd() = 0;
    // Plays a channel live: when a window already shows it, the split grows to fit that window,
    // the channel is opened again if it is not playing and the window is selected; otherwise
    // the selected window is closed and the channel opened there. -1 does nothing.
    virtual void PlayChannel(int64_t iChnlUID) = 0;
    // Lays the split video window out again, so that its floating overlays follow a moved
    // main window.
    virtual void ReLayoutVideo() = 0;
    // Closes all 25 live windows and their overlays, hides the PTZ pad and selects window 0.
    virtual void ResetPage() = 0;
    // Passes a tree state to the page's device-tree panel; 0 shows the loading placeholder.
    virtual void SetLeftBarMode(int iState) = 0;
    // Whether the page is the current sub-module.
    virtual void SetPageActive(bool bActive) = 0;

public slots:
    // The bytes of a "Channel-DragDrop" (kind 8) or "Group-DragDrop" (kind 7) drop on a video
    // window: 64-bit channel ids in stream order.
    virtual void OnAcceptDropEvent(int iActiveType, QByteArray data) = 0;
    // The record drive has no space left: stops the local recording of every live window.
    virtual void OnRecDiskFull() = 0;

signals:
    // View commands of the page's device-tree panel, passed on unchanged.
    void SignalViewCommon(QString strViewCmd, QString strParam);
};
