#pragma once
// The dark veil laid over the main window while a skinned dialog is shown. It is a child of
// the main window covering its whole rectangle (so it moves with the window and needs no
// compositor) and follows the window's size. GUI thread only.
#include <QWidget>

class DialogLayer : public QWidget {
    Q_OBJECT
public:
    // `parent` is the main window.
    explicit DialogLayer(QWidget* parent);

    // Covers the parent's whole rectangle, on top of its other children, and shows.
    void Cover();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
