#pragma once
// SosAlarmDlg: the dialog for SOS alarms. It queues alarm notifications, shows the oldest with
// an animated warning picture, "receive %1 SOS alarm" and the alarm time, and offers three
// actions on it: ignore (drop it), live view (open its linked channels in the live-view page,
// offered when the alarm has related items) and evacuate (send the scene mode "Disarm" to its
// device). After each action the next alarm received within the last 60 seconds (program
// clock) is shown; when none is left the dialog hides.
//
// It reaches the main window and the live view only through IMainWindow and ILiveView, and the
// device manager through the application object. GUI thread only.
#include <QImage>
#include <array>
#include <vector>

#include "Common/Notify/MessageInfo.h"
#include "Common/QDlgSkin.h"

namespace Ui {
class SosAlarmDlg;
}

class QTimer;

class SosAlarmDlg : public QDlgSkin {
    Q_OBJECT
public:
    static constexpr int kFrameCount = 17;
    static constexpr int kFrameMs = 40;

    explicit SosAlarmDlg(QWidget* parent = nullptr);
    ~SosAlarmDlg() override;

    // Shows the dialog and queues a copy of the alarm; the first one is displayed at once and
    // starts the animation, later ones wait.
    void AddSosAlarm(const MessageInfo_t& alarm);

    // Inspection.
    const std::vector<MessageInfo_t>& Queue() const { return m_vecAlarms; }
    int FrameIndex() const { return m_iFrame; }
    bool IsAnimating() const;

public Q_SLOTS:
    void OnBtnIgnoreClicked();
    void OnBtnRealClicked();
    void OnBtnEvacuateClicked();
    void OnLoadPicTimeOut();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ShowCurrentAlarm();
    void DisplayFront();
    // Drops the front alarm, then shows the next one or hides.
    void Next(bool enableTitleBar);

    Ui::SosAlarmDlg* ui;
    std::vector<MessageInfo_t> m_vecAlarms;
    QTimer* m_pTimer = nullptr;
    std::array<QImage*, kFrameCount> m_frames{};  // owned by the shared picture cache
    QImage* m_pBand = nullptr;                    // owned by the shared picture cache
    int m_iFrame = 0;
};
