#pragma once
// PlayBackSpeed: the narrow popup list of playback speeds 1X, 4X, 8X, 16X and 32X. It keeps the
// selected speed, reports a pick through SignalPlaybackSpeedChanged (the owner then reads
// GetSpeed) and hides itself. GUI thread only.
#include <QList>
#include <QPixmap>
#include <QWidget>
#include <array>

namespace Ui {
class PlayBackSpeed;
}

class QPushButton;

class PlayBackSpeed : public QWidget {
    Q_OBJECT
public:
    static constexpr std::array<int, 5> kSpeeds{1, 4, 8, 16, 32};
    static constexpr const char* kBackground = "./Skin/theme1/realplay/PlayBtnsBar/list_bianbei.png";

    explicit PlayBackSpeed(QWidget* parent = nullptr);
    ~PlayBackSpeed() override;

    // 1, 4, 8, 16 or 32 (1 when nothing matches).
    int GetSpeed() const;
    // Selects one of the five speeds; any other value changes nothing.
    void SetSpeed(int speed);
    QPushButton* Button(int index) const { return m_buttons.value(index); }

Q_SIGNALS:
    void SignalPlaybackSpeedChanged();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void SetCurrentIndex(int index);

    Ui::PlayBackSpeed* ui;
    QPixmap m_pixBackground;
    QList<QPushButton*> m_buttons;
    int m_iCurrent = 0;
};
