#pragma once
// ImageTextButton: a push button with a small state picture at its left (one strip of four
// equal frames: normal, hover, pressed, disabled) and its own text, whose colour follows the
// state (0 normal, 1 hover, 2 pressed, 3 disabled, 4 selected). The QPushButton look and text
// are not drawn. GUI thread only.
#include <QColor>
#include <QImage>
#include <QPushButton>
#include <QRect>
#include <QVector>
#include <array>

class ImageTextButton : public QPushButton {
    Q_OBJECT
public:
    explicit ImageTextButton(QWidget* parent = nullptr);

    void SetTextAndImage(const QString& text, const QString& imagePath);
    void SetNormalTextColor(const QColor& color);
    void SetHoverTextColor(const QColor& color);
    void SetText(const QString& text);
    void SetEnabled(bool enabled);
    void SetTextIndentEnabled(bool on);
    void SetTextIndent(int indent);
    // True enters the selected state (4); false changes nothing. No repaint.
    virtual void SetSelected(bool selected);

    int GetState() const { return m_iState; }
    QString GetText() const { return m_strText; }

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ComputeRects();

    QString m_strText;
    QImage m_image;
    std::array<QRect, 5> m_frames;
    QRect m_rectText;
    QRect m_rectImage;
    bool m_bEnabled = true;
    QVector<QColor> m_colors{QColor("#13203e"), QColor("#2354ff"), QColor("#13203e"), QColor("#cccccc"),
                             QColor("#2354ff")};
    int m_iState = 0;
    bool m_bTextIndent = false;
    int m_iTextIndent = 8;
};
