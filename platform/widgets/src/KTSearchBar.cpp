/*
 * Builds the search field and relays its line edit's signals as the bar's own. Typing, SetText and
 * Clear all end in QLineEdit::textChanged, so OnTextChanged is the one place that updates the
 * clear button and emits the text signals. Setting the text the field already holds therefore
 * emits nothing.
 */
#include "KTGui/KTSearchBar.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QPointer>
#include <QToolButton>

namespace KTGUI {

namespace {

constexpr int kIconSize = 14;
const QColor kIconColour(134, 144, 156);

enum class Mark { Search, Clear };

// The bar's two marks, drawn rather than loaded so the library needs no picture files; a 1x and
// a 2x picture so that they stay sharp on high-density screens.
QIcon DrawMark(Mark mark)
{
    QIcon icon;
    for (int scale : {1, 2}) {
        const int side = kIconSize * scale;
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // The marks are drawn in coordinates of a 14 x 14 square; at scale 2 the same numbers fill
        // the 28-pixel picture.
        painter.scale(scale, scale);
        painter.setPen(QPen(kIconColour, 1.5, Qt::SolidLine, Qt::RoundCap));
        if (mark == Mark::Search) {
            painter.drawEllipse(QRectF(1.5, 1.5, 8.5, 8.5));
            painter.drawLine(QPointF(9.0, 9.0), QPointF(12.5, 12.5));
        } else {
            painter.drawLine(QPointF(3.5, 3.5), QPointF(10.5, 10.5));
            painter.drawLine(QPointF(10.5, 3.5), QPointF(3.5, 10.5));
        }
        painter.end();
        // Set only after the drawing: a painter opened on a pixmap of ratio 2 would scale by 2
        // itself, on top of the scale above.
        pixmap.setDevicePixelRatio(scale);
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace

KTSearchBar::KTSearchBar(QWidget* parent) : QFrame(parent)
{
    setAttribute(Qt::WA_StyledBackground, true);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);

    m_pSearchIcon = new QLabel(this);
    m_pSearchIcon->setObjectName(QStringLiteral("labSearchIcon"));
    m_pSearchIcon->setPixmap(DrawMark(Mark::Search).pixmap(kIconSize, kIconSize));
    m_pSearchIcon->setFixedSize(kIconSize, kIconSize);

    m_pEdit = new QLineEdit(this);
    m_pEdit->setObjectName(QStringLiteral("editSearch"));
    m_pEdit->setFrame(false);
    m_pEdit->setPlaceholderText(tr("Search"));

    m_pClear = new QToolButton(this);
    m_pClear->setObjectName(QStringLiteral("btnClear"));
    m_pClear->setIcon(DrawMark(Mark::Clear));
    m_pClear->setIconSize(QSize(kIconSize, kIconSize));
    m_pClear->setToolTip(tr("Clear"));
    m_pClear->setCursor(Qt::PointingHandCursor);
    // A click on the button must not take the keyboard focus out of the field.
    m_pClear->setFocusPolicy(Qt::NoFocus);
    m_pClear->setAutoRaise(true);
    // The field starts empty and no textChanged has come yet to hide the button.
    m_pClear->hide();

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 0, 6, 0);
    layout->setSpacing(6);
    layout->addWidget(m_pSearchIcon);
    layout->addWidget(m_pEdit, 1);
    layout->addWidget(m_pClear);
    // Focus given to the bar goes to the line edit, so callers need not reach inside.
    setFocusProxy(m_pEdit);

    connect(m_pEdit, &QLineEdit::textChanged, this, &KTSearchBar::OnTextChanged);
    connect(m_pEdit, &QLineEdit::returnPressed, this,
            [this] { emit SignalSearch(m_pEdit->text()); });
    connect(m_pClear, &QToolButton::clicked, this, &KTSearchBar::Clear);
}

KTSearchBar::~KTSearchBar() = default;

QString KTSearchBar::Text() const
{
    return m_pEdit->text();
}

void KTSearchBar::SetText(const QString& text)
{
    m_pEdit->setText(text);
}

void KTSearchBar::Clear()
{
    // The change signals are emitted during this call, before the focus moves.
    m_pEdit->clear();
    m_pEdit->setFocus(Qt::OtherFocusReason);
}

void KTSearchBar::OnTextChanged(const QString& text)
{
    m_pClear->setVisible(!text.isEmpty());
    // A slot of SignalTextChanged may delete the bar; the guard then keeps SignalClear from being
    // emitted on a destroyed object.
    const QPointer<KTSearchBar> alive(this);
    emit SignalTextChanged(text);
    if (alive && text.isEmpty())
        emit SignalClear();
}

}  // namespace KTGUI
