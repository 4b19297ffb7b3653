#pragma once
// MonitorTabBG: the monitor page's bar of sub-module buttons. Paints the bar and joins the
// highlighted button to the page beside it with a concave rounded corner above and below its
// right edge. GUI thread only.
#include <QWidget>

class MonitorTabBG : public QWidget {
    Q_OBJECT
public:
    explicit MonitorTabBG(QWidget* parent = nullptr);

    // The highlighted button (a child of the bar); schedules a repaint.
    void SetCurrentButton(QWidget* button);
    QWidget* CurrentButton() const { return m_pCurButton; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_iRadius = 12;
    QWidget* m_pCurButton = nullptr;
};
