#pragma once
// RealBottomBar: the tool bar under the live view's video grid. It shows the state of the
// selected window (a copy of its RealPlayWndInfo_t, handed over with UpdateWndState) and turns
// clicks into signals: pause, sound, stream type, capture, local recording, talk, PTZ pad,
// split count (through the split popup) and full screen. It never acts on video itself; the page
// acts on the signals and hands the bar the window's new record. Before it asks for a capture it
// checks that the capture folder exists; before it asks to start a recording it checks the
// record folder and the free space there (stopping is never refused).
//
// GUI thread only.
#include <QFrame>

#include "Monitor/RealMonitor/RealPlayWndInfo.h"

namespace Ui {
class RealBottomBar;
}
class WndSplitDlg;
class QEvent;

class RealBottomBar : public QFrame {
    Q_OBJECT
public:
    explicit RealBottomBar(QWidget* parent = nullptr);
    ~RealBottomBar() override;

    // Copies the record and sets every button from it (a channel that can no longer be read
    // leaves the buttons as they were).
    void UpdateWndState(const RealPlayWndInfo_t& wndInfo);
    // Shows the split count and checks it in the popup; emits nothing.
    void SetSplitNum(int iSplitNum);
    void SetFullScreenState(bool bOn);
    void SetFullScreenEnabled(bool bEnabled);
    // Touring: record, talk, PTZ and split disabled, full screen checked and disabled.
    void SetTourMode(bool bTouring);

    // The checks made before a capture and before a recording starts (the window menu makes
    // them too): false after the prompt a person sees (the toast for a missing folder, the
    // notice for a nearly full disk).
    static bool CaptureMayStart();
    static bool RecordingMayStart();

    // The bar's copy of the selected window's record.
    const RealPlayWndInfo_t& WndInfo() const { return m_wndInfo; }
    WndSplitDlg* SplitDlg() const { return m_pWndSplitDlg; }

Q_SIGNALS:
    void SignalPause(bool bPause);
    void SignalSound(bool bOpen);
    void SignalFullScreen();
    void SignalSplitChanged(int iSplitType);
    void SignalSteamTypeChanged(int iClarity);
    void SignalCapture();
    void SignalRecord(bool bOpen);
    void SignalTalk(bool bOpen);
    void SignalPTZ(bool bShow);

public Q_SLOTS:
    void OnPauseBtnClicked();
    void OnSoundBtnClicked();
    void OnClarityBtnClicked();
    void OnCaptureBtnClicked();
    void OnRecordBtnClicked();
    void OnTalkBtnClicked();
    void OnPTZBtnClicked();
    void OnSplitBtnClicked();
    void OnSplitChanged(int iSplitNum);

protected:
    bool event(QEvent* e) override;
    void enterEvent(QEvent* e) override;

private:
    void SetFullScreenLook(bool bOn);
    // Where the storage toasts show.
    static QWidget* MainWindow();

    Ui::RealBottomBar* ui;
    RealPlayWndInfo_t m_wndInfo;
    WndSplitDlg* m_pWndSplitDlg = nullptr;
};
