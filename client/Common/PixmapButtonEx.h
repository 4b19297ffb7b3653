#pragma once
// PixmapButtonEx: a push button drawn entirely from five state pictures (hover, pressed,
// normal, disabled, checked), stretched or cropped to the button's size, with mouse signals of
// its own. Every size is derived from the pictures as they were set, so shrinking and growing
// again paints as before. Without pictures it looks like a plain QPushButton. It takes the
// interface font of the settings (QSystem::m_font).
// GUI thread only.
#include <QColor>
#include <QPixmap>
#include <QPushButton>
#include <array>

class QMouseEvent;

class PixmapButtonEx : public QPushButton {
    Q_OBJECT
public:
    // States, which also index the pictures.
    enum State { kHover = 0, kPressed = 1, kNormal = 2, kDisabled = 3, kChecked = 4 };

    explicit PixmapButtonEx(QWidget* parent = nullptr);
    PixmapButtonEx(const QString& text, QWidget* parent);
    // Ends with SetPixmaps(stripPath, 5).
    PixmapButtonEx(const QString& stripPath, const QString& text, QWidget* parent);

    // A strip of `frameCount` equal frames side by side: 5 gives normal, hover, pressed,
    // disabled, checked; 4 the first four, the checked picture copying the hover one. An empty
    // path, an unreadable file or another count changes nothing.
    void SetPixmaps(const QString& stripPath, int frameCount);
    // Five files (normal, hover, pressed, disabled, checked); an empty path leaves that
    // picture, an unreadable file empties it.
    void SetPixmaps(const QString& normal, const QString& hover, const QString& pressed,
                    const QString& disabled, const QString& checked);
    bool SetPixmaps(const QPixmap& normal, const QPixmap& hover, const QPixmap& pressed,
                    const QPixmap& disabled, const QPixmap& checked);
    // The button's own checked flag (independent of QAbstractButton's checkable property).
    void SetChecked(bool checked);
    void SetKeepCheckedLook(bool keep) { m_bKeepCheckedLook = keep; }
    // Paint from the second picture set; refused while that set has no normal picture.
    bool SetUseSecondPixmaps(bool use);
    bool IsUsingSecondPixmaps() const { return m_bUseSecond; }

    int GetState() const { return m_iState; }
    // The picture painted for a state at the current size.
    QPixmap FittedPixmap(int state) const { return m_fitted[state]; }

Q_SIGNALS:
    void sgnRightClicked(QMouseEvent* event);
    void sgnLeftClicked(QMouseEvent* event);
    void sgnReleased();
    void sgnEnter();
    void sgnLeave();
    void sgnMove(QMouseEvent* event);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    using Pictures = std::array<QPixmap, 5>;

    void Init();
    void SetState(int state);
    void Refit();
    const Pictures& Source() const { return m_bUseSecond ? m_second : m_loaded; }

    Pictures m_loaded;  // as set, indexed by state
    Pictures m_second;  // the second set; nothing fills it
    Pictures m_fitted;  // derived from the set in use for the current size
    int m_iState = kNormal;
    bool m_bChecked = false;
    bool m_bKeepCheckedLook = true;
    bool m_bUseSecond = false;
    QColor m_colorNormalText{254, 254, 254, 255};
    QColor m_colorStateText{254, 254, 254, 255};
};
