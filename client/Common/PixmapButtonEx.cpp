/*
 * Paints a push button from one picture per state. Mouse events and SetChecked change m_iState
 * through SetState, which asks for a repaint, and paintEvent picks the matching picture from
 * m_fitted. Refit derives m_fitted from the set in use when the button is resized or the set is
 * switched, so painting itself does no fitting.
 */
#include "Common/PixmapButtonEx.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTextOption>

#include "Common/SkinFitting.h"
#include "System/QSystem.h"

PixmapButtonEx::PixmapButtonEx(QWidget* parent)
    : QPushButton(parent)
{
    Init();
}

PixmapButtonEx::PixmapButtonEx(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
{
    Init();
}

PixmapButtonEx::PixmapButtonEx(const QString& stripPath, const QString& text, QWidget* parent)
    : QPushButton(text, parent)
{
    Init();
    SetPixmaps(stripPath, 5);
}

void PixmapButtonEx::Init()
{
    setFont(QSystem::Instance()->m_font);
    setFocusPolicy(Qt::ClickFocus);
}

void PixmapButtonEx::SetPixmaps(const QString& stripPath, int frameCount)
{
    if (stripPath.isEmpty())
        return;
    // Loaded into a local first, so that a failure leaves the present pictures untouched.
    QPixmap strip;
    if (!strip.load(stripPath))
        return;
    if (frameCount != 5 && frameCount != 4)
        return;
    // Whole pixels only: a strip 152 wide with 5 frames gives frames of 30, and the last 2 columns
    // are unused. The order in the strip is not that of State: frame 0 is the normal picture,
    // whose index is 2.
    const int fw = strip.width() / frameCount;
    const auto frame = [&](int i) { return strip.copy(fw * i, 0, fw, strip.height()); };
    m_loaded[kNormal] = frame(0);
    m_loaded[kHover] = frame(1);
    m_loaded[kPressed] = frame(2);
    m_loaded[kDisabled] = frame(3);
    m_loaded[kChecked] = frameCount == 5 ? frame(4) : m_loaded[kHover];
    m_fitted = Source();
    update();
}

void PixmapButtonEx::SetPixmaps(const QString& normal, const QString& hover, const QString& pressed,
                                const QString& disabled, const QString& checked)
{
    const auto load = [](QPixmap& picture, const QString& path) {
        if (!path.isEmpty())
            picture = QPixmap(path);
    };
    load(m_loaded[kNormal], normal);
    load(m_loaded[kHover], hover);
    load(m_loaded[kPressed], pressed);
    load(m_loaded[kDisabled], disabled);
    load(m_loaded[kChecked], checked);
    m_fitted = Source();
    update();
}

bool PixmapButtonEx::SetPixmaps(const QPixmap& normal, const QPixmap& hover, const QPixmap& pressed,
                                const QPixmap& disabled, const QPixmap& checked)
{
    m_loaded[kNormal] = normal;
    m_loaded[kHover] = hover;
    m_loaded[kPressed] = pressed;
    m_loaded[kDisabled] = disabled;
    m_loaded[kChecked] = checked;
    m_fitted = Source();
    update();
    return true;
}

void PixmapButtonEx::SetChecked(bool checked)
{
    // The flag outlives the passing hover and pressed states; leaveEvent and mouseReleaseEvent
    // read it to find the look to return to.
    m_bChecked = checked;
    SetState(checked ? kChecked : kNormal);
}

bool PixmapButtonEx::SetUseSecondPixmaps(bool use)
{
    if (use && m_second[kNormal].isNull())
        return false;
    if (use != m_bUseSecond) {
        m_bUseSecond = use;
        // Must follow the change of the flag, because Refit reads its pictures through Source().
        Refit();
        update();
    }
    return true;
}

void PixmapButtonEx::SetState(int state)
{
    if (state == m_iState)
        return;
    m_iState = state;
    update();
}

void PixmapButtonEx::Refit()
{
    // Starts from the pictures as set, not from the last fit, so repeated resizing does not
    // degrade them.
    const Pictures& source = Source();
    // The hover picture's size stands for the whole set when choosing between growing and
    // shrinking.
    const QSize reference = source[kHover].size();
    const QSize size = this->size();
    Pictures fitted = source;
    if (size != reference) {
        // With a 30 x 76 reference, 40 x 76 grows and 20 x 76 shrinks. 40 x 60 does neither, so
        // the pictures keep their size and paintEvent stretches them.
        const bool grows = size.width() >= reference.width() && size.height() >= reference.height();
        const bool shrinks = size.width() <= reference.width() && size.height() <= reference.height();
        for (std::size_t i = 0; i < fitted.size(); ++i) {
            // A missing picture stays null, which paintEvent takes as the sign to paint a plain
            // button.
            if (source[i].isNull())
                continue;
            const QImage picture = source[i].toImage();
            if (grows)
                fitted[i] = QPixmap::fromImage(
                    SkinFitting::NinePatch(picture, size, SkinFitting::DefaultCentre(picture.size())));
            else if (shrinks)
                fitted[i] = QPixmap::fromImage(SkinFitting::CornerCrop(picture, size));
        }
    }
    m_fitted = fitted;
}

void PixmapButtonEx::paintEvent(QPaintEvent* event)
{
    int index = kNormal;
    // Disabled outranks the stored state, which is kept and shows again once the button is
    // enabled.
    if (!isEnabled())
        index = kDisabled;
    else if (m_iState == kHover || m_iState == kPressed || m_iState == kChecked)
        index = m_iState;
    const QPixmap& picture = m_fitted[index];
    if (picture.isNull()) {
        QPushButton::paintEvent(event);
        return;
    }
    QPainter painter(this);
    // Drawn into the whole button, so a picture of another size is stretched to it.
    painter.drawPixmap(rect(), picture);
    const QString label = text();
    if (label.isEmpty())
        return;
    if (!isEnabled())
        painter.setPen(QColor::fromRgba(0xffb1b1b1));
    else
        painter.setPen(m_iState == kNormal ? m_colorNormalText : m_colorStateText);
    const QFontMetrics metrics = painter.fontMetrics();
    const int tw = metrics.horizontalAdvance(label) + 1;
    const int th = metrics.height() + 1;
    // A default QTextOption aligns to the left and top, so the box itself is centred. A label 40
    // wide on a button 100 wide gets a box of 41 at x 29.
    painter.drawText(QRectF((width() - tw) / 2, (height() - th) / 2, tw, th), label, QTextOption());
}

void PixmapButtonEx::enterEvent(QEvent* event)
{
    // A checked button that keeps its look does not enter the hover state, and sgnEnter is not
    // sent for it.
    if (m_iState == kChecked && m_bKeepCheckedLook) {
        QWidget::enterEvent(event);
        return;
    }
    SetState(kHover);
    Q_EMIT sgnEnter();
    QWidget::enterEvent(event);
}

void PixmapButtonEx::leaveEvent(QEvent* event)
{
    SetState(m_bChecked ? kChecked : kNormal);
    Q_EMIT sgnLeave();
    QWidget::leaveEvent(event);
}

void PixmapButtonEx::mousePressEvent(QMouseEvent* event)
{
    // Set before the signals, so a directly connected slot already reads the pressed state. The
    // event pointer they carry is valid only during this handler, so queued connections must not
    // use it.
    SetState(kPressed);
    if (event->button() == Qt::RightButton)
        Q_EMIT sgnRightClicked(event);
    else
        Q_EMIT sgnLeftClicked(event);
    QAbstractButton::mousePressEvent(event);
}

void PixmapButtonEx::mouseReleaseEvent(QMouseEvent* event)
{
    SetState(m_bChecked ? kChecked : kHover);
    Q_EMIT sgnReleased();
    // The base class emits clicked() from here, so it comes last: a slot that calls SetChecked
    // then has the final word on the look.
    QAbstractButton::mouseReleaseEvent(event);
}

void PixmapButtonEx::mouseMoveEvent(QMouseEvent* event)
{
    // A move event reports no single button, so the test is on the buttons held down.
    if (event->buttons() & Qt::LeftButton)
        Q_EMIT sgnMove(event);
}

void PixmapButtonEx::resizeEvent(QResizeEvent* event)
{
    Refit();
    QPushButton::resizeEvent(event);
}
