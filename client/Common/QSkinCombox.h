#pragma once
// QSkinCombox: a combo box painted from a body picture and four arrow pictures (normal, hover,
// pressed, disabled) instead of the widget style; its drop-down list widens to its longest
// entry and its rows are 20 pixels high (QCmbSizeDelegate). Without pictures it looks like a
// plain QComboBox. It takes the interface font of the settings (QSystem::m_font).
// GUI thread only.
#include <QColor>
#include <QComboBox>
#include <QPixmap>
#include <array>

class QSkinCombox : public QComboBox {
    Q_OBJECT
public:
    explicit QSkinCombox(QWidget* parent = nullptr);

    // One strip of five equal frames; the first four become normal, hover, pressed, disabled.
    // An empty strip changes nothing.
    void SetArrowPixmaps(const QPixmap& strip);
    void SetArrowPixmaps(const QPixmap& normal, const QPixmap& hover, const QPixmap& pressed,
                         const QPixmap& disabled);
    void SetBackgroundPixmap(const QPixmap& body);

    // 0 normal, 1 hover, 2 pressed or list open.
    int GetState() const { return m_iState; }

Q_SIGNALS:
    void sgnMouseLeave();
    void sgnMousePress();

public:
    void showPopup() override;
    void hidePopup() override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void SetState(int state);
    bool PopupActive() const;

    int m_iState = 0;
    std::array<QPixmap, 4> m_arrows;
    QPixmap m_pixBody;
    QColor m_colorText;
    int m_iTextIndent = 6;
};
