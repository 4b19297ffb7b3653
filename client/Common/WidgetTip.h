#pragma once
// WidgetTip: a light tip panel with an icon and orange text, sized to its text within a given
// area: a rounded "#ededed" panel, the icon left of the first text line, the text in "#f98e0b"
// in the program's interface font at 12 pixels. GUI thread only.
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QWidget>

namespace Ui {
class WidgetTip;
}

class WidgetTip : public QWidget {
    Q_OBJECT
public:
    explicit WidgetTip(QWidget* parent = nullptr);
    ~WidgetTip() override;

    // Lays the text out inside `area` less the layout margins, fixes the width to the area's and
    // the height to the text's plus the margins, and places the icon left of the text.
    void SetTip(const QRect& area, const QString& iconPath, const QString& text);

    QRect TextRect() const { return m_rectText; }
    QRect IconRect() const { return m_rectIcon; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Layout();

    Ui::WidgetTip* ui;
    QRect m_rectArea;
    QString m_strIconPath;
    QPixmap m_pixIcon;
    QRect m_rectIcon;
    QString m_strText;
    QRect m_rectText;
    int m_iLineSpacing = 0;
    QPoint m_ptFirstLine;  // centre of the first text line, which the icon lines up with
};
