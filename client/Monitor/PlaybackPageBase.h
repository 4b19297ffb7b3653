#pragma once
// PlaybackPageBase: what the monitor page and the main window ask of the record-playback page.
// The program's page is Playback (MonitorPageFactory::CreatePlaybackPage); tests put stand-ins
// in its place.
//
// GUI thread only.
#include <QFrame>
#include <QString>

class PlaybackPageBase : public QFrame {
    Q_OBJECT
public:
    explicit PlaybackPageBase(QWidget* parent = nullptr);
    ~PlaybackPageBase() override;

    // While cloud record downloads run, asks whether to end them; true means the user kept
    // them and the caller must not go on. False when nothing is downloading.
    virtual bool CheckDownloadTasks() = 0;
    // Passes a tree state to the page's device-tree panel; 0 shows the loading placeholder.
    virtual void InitTreeState(int iState) = 0;
    // Clears the record view (lists, channel label) and goes back to the cloud-record tab.
    virtual void Reset() = 0;
    // Whether the page is the current sub-module; leaving closes the open play dialog.
    virtual void SetActive(bool bActive) = 0;
    // Moves the record view's floating popup to the view's global top-left point.
    virtual void UpdatePopupPosition() = 0;

public slots:
    // The record drive has no space left: ends the page's running local recordings.
    virtual void OnRecDiskFull() = 0;

signals:
    // View commands of the page's device-tree panel, passed on unchanged.
    void SignalViewCommon(QString strViewCmd, QString strParam);
};
