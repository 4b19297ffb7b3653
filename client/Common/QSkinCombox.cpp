/*
 * Paints a combo box from pictures, with the arrow at the right and the body stretched over the
 * rest, and widens its list to fit the longest entry. Mouse and popup events set one state (0
 * normal, 1 hover, 2 pressed), from which paintEvent picks the arrow. If the arrow or the body
 * picture is missing, Qt's ordinary painting is used.
 */
#include "Common/QSkinCombox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "Common/QCmbSizeDelegate.h"
#include "System/QSystem.h"

QSkinCombox::QSkinCombox(QWidget* parent)
    : QComboBox(parent)
{
    setFont(QSystem::Instance()->m_font);
    // setItemDelegate does not take ownership; the parent given here frees the delegate.
    setItemDelegate(new QCmbSizeDelegate(this));
}

void QSkinCombox::SetArrowPixmaps(const QPixmap& strip)
{
    if (strip.isNull())
        return;
    // The strip holds five equal cells, of which the first four are used: a strip 100 wide gives
    // cells at 0, 20, 40 and 60. A null strip keeps the current pictures.
    const int fw = strip.width() / 5;
    for (int i = 0; i < 4; ++i)
        m_arrows[i] = strip.copy(fw * i, 0, fw, strip.height());
}

void QSkinCombox::SetArrowPixmaps(const QPixmap& normal, const QPixmap& hover, const QPixmap& pressed,
                                  const QPixmap& disabled)
{
    m_arrows = {normal, hover, pressed, disabled};
}

void QSkinCombox::SetBackgroundPixmap(const QPixmap& body)
{
    m_pixBody = body;
}

void QSkinCombox::SetState(int state)
{
    if (state == m_iState)
        return;
    m_iState = state;
    update();
}

bool QSkinCombox::PopupActive() const
{
    QWidget* popup = view() ? view()->window() : nullptr;
    // A view whose window is the combo's own is not in a popup of its own.
    if (!popup || popup == window() || !popup->isVisible())
        return false;
    return popup == QApplication::activeWindow() || popup == QApplication::activePopupWidget();
}

void QSkinCombox::mousePressEvent(QMouseEvent* event)
{
    SetState(2);
    QComboBox::mousePressEvent(event);
    Q_EMIT sgnMousePress();
}

void QSkinCombox::enterEvent(QEvent* event)
{
    // While the list is open the pointer may cross the box's edge; the pressed look then stays
    // until hidePopup resets it.
    if (!PopupActive())
        SetState(1);
    QWidget::enterEvent(event);
}

void QSkinCombox::leaveEvent(QEvent* event)
{
    if (!PopupActive())
        SetState(0);
    QWidget::leaveEvent(event);
    Q_EMIT sgnMouseLeave();
}

void QSkinCombox::hidePopup()
{
    SetState(0);
    QComboBox::hidePopup();
}

void QSkinCombox::showPopup()
{
    SetState(2);
    QAbstractItemView* list = view();
    const Qt::ScrollBarPolicy policy = list->verticalScrollBarPolicy();
    const bool scrollBar = (policy == Qt::ScrollBarAsNeeded || policy == Qt::ScrollBarAlwaysOn) &&
                           count() > maxVisibleItems();
    int width = this->width();
    bool widened = false;
    const QFontMetrics metrics = fontMetrics();
    for (int i = 0; i < count(); ++i) {
        const QString text = itemText(i);
        if (text.isEmpty())
            continue;
        // Ten pixels of padding: text 130 wide in a box 100 wide needs 140, or 150 with a scroll
        // bar.
        const int needed = metrics.horizontalAdvance(text) + 10;
        if (needed > width) {
            width = needed;
            widened = true;
        }
    }
    if (widened)
        list->setFixedWidth(scrollBar ? width + 10 : width);
    QComboBox::showPopup();
}

void QSkinCombox::paintEvent(QPaintEvent* event)
{
    int index = 0;
    // Disabled wins over any hover or pressed state left behind.
    if (!isEnabled())
        index = 3;
    else if (m_iState == 1 || m_iState == 2)
        index = m_iState;
    const QPixmap& arrow = m_arrows[index];
    if (arrow.isNull() || m_pixBody.isNull()) {
        QComboBox::paintEvent(event);
        return;
    }
    const int w = width();
    const int h = height();
    QPainter painter(this);
    painter.drawPixmap(QRect(w - arrow.width(), 0, arrow.width(), h), arrow);
    const QRect body(0, 0, w - arrow.width(), h);
    painter.drawPixmap(body, m_pixBody);
    const QString text = currentText();
    if (text.isEmpty())
        return;
    // Centres one line of text: height 30 with a font height of 16 leaves 7 pixels above and
    // below.
    const int dy = (h - painter.fontMetrics().height()) / 2;
    painter.setPen(m_colorText);
    painter.drawText(body.adjusted(m_iTextIndent, dy, -1, -dy), Qt::AlignLeft, text);
}
