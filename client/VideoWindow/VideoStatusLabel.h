#pragma once
// VideoStatusLabel: the record/talk indicator of a cell (140 x 20, transparent): while
// recording, a red dot blinking every second and the recorded time "hh:mm:ss"; while talking,
// "Talking" alternating between red and white. When the recording reaches the MaxRecordTime
// setting (seconds, group Function) it asks once to stop it (SignalStopRecord).
// GUI thread only.
#include <QColor>
#include <QImage>
#include <QWidget>

class QTimer;

class VideoStatusLabel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTickMs = 1000;
    static constexpr const char* kRedDot = "./Skin/theme1/realplay/reddot.png";

    VideoStatusLabel(QWidget* parent, int iWindowIndex);
    ~VideoStatusLabel() override;

    // Each restarts the recorded seconds (recording) or the blink phase (talking); the timer
    // runs while either is on.
    void SetRecording(bool bRecording);
    void SetTalking(bool bTalking);
    void SetColor(const QColor& color);
    bool IsRecording() const { return m_bRecording; }
    bool IsTalking() const { return m_bTalking; }
    void SetWindowIndex(int iIndex) { m_iWindowIndex = iIndex; }
    // Inspection.
    int WindowIndex() const { return m_iWindowIndex; }
    int RecordedSeconds() const { return m_iSeconds; }
    bool BlinkPhase() const { return m_bBlink; }
    bool IsTicking() const;
    QColor Color() const { return m_color; }

Q_SIGNALS:
    void SignalStopRecord(int iWindowIndex);

public Q_SLOTS:
    void OnTimeOut();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void UpdateTimer();

    bool m_bTalking = false;
    bool m_bRecording = false;
    bool m_bBlink = false;
    int m_iSeconds = 0;
    QTimer* m_pTimer = nullptr;
    QImage m_imgRedDot;
    QColor m_color = Qt::white;
    int m_iWindowIndex;
};
