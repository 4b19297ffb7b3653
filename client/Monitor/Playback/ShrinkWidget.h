#pragma once
// ShrinkWidget: a small collapse handle of 23 x 62 with one checkable button; a click flips the
// shrunk state and says so. White, with a light grey top and right edge. No page places it
// yet. GUI thread only.
#include <QFrame>

class QPushButton;

class ShrinkWidget : public QFrame {
    Q_OBJECT
public:
    explicit ShrinkWidget(QWidget* parent = nullptr);

    // Sets the state and the button's check mark; no signal.
    void SetShrink(bool bShrink);
    bool IsShrink() const { return m_bShrink; }
    QPushButton* Button() const { return m_btnShrink; }

signals:
    void SignalShrink(bool bShrink);

public slots:
    void OnShrinkBtnClicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPushButton* m_btnShrink = nullptr;
    bool m_bShrink = false;
};
