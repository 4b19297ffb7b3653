/*
 * Maps five buttons to five speeds through one shared index. A release on a button is caught by
 * the event filter, which selects the index, emits the signal and hides the popup. SetSpeed
 * selects without emitting, so an owner can preset the list before showing it.
 */
#include "Common/PlayBackSpeed.h"

#include <QEvent>
#include <QPainter>

#include "Common/ClassShadow.h"
#include "Common/TranslucentWindow.h"
#include "ui_PlayBackSpeed.h"

namespace {

bool g_bShadowRemoved = false;  // once per process for this class

}  // namespace

PlayBackSpeed::PlayBackSpeed(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::PlayBackSpeed)
{
    ui->setupUi(this);
    setFixedSize(50, 125);
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    TranslucentWindow::Apply(this);
    m_pixBackground = QPixmap(QString::fromLatin1(kBackground));
    // The order must match kSpeeds, because one index serves both lists: index 3 is btn16X and
    // speed 16.
    m_buttons = {ui->btn01X, ui->btn04X, ui->btn08X, ui->btn16X, ui->btn32X};
    for (QPushButton* button : qAsConst(m_buttons)) {
        button->setCheckable(true);
        button->installEventFilter(this);
    }
}

PlayBackSpeed::~PlayBackSpeed()
{
    delete ui;
}

int PlayBackSpeed::GetSpeed() const
{
    if (m_iCurrent >= 0 && m_iCurrent < static_cast<int>(kSpeeds.size()))
        return kSpeeds[m_iCurrent];
    return 1;
}

void PlayBackSpeed::SetSpeed(int speed)
{
    for (std::size_t i = 0; i < kSpeeds.size(); ++i) {
        if (kSpeeds[i] == speed) {
            SetCurrentIndex(static_cast<int>(i));
            return;
        }
    }
}

void PlayBackSpeed::SetCurrentIndex(int index)
{
    if (index < 0 || index >= m_buttons.size())
        return;
    m_iCurrent = index;
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setChecked(i == index);
    update();
}

bool PlayBackSpeed::eventFilter(QObject* watched, QEvent* event)
{
    // An object that is not a push button casts to null, which is not in the list, so the index
    // becomes -1.
    const int index = m_buttons.indexOf(qobject_cast<QPushButton*>(watched));
    if (index >= 0 && event->type() == QEvent::MouseButtonRelease) {
        // Selected before the signal, so that a connected slot already reads the new speed from
        // GetSpeed.
        SetCurrentIndex(index);
        Q_EMIT SignalPlaybackSpeedChanged();
        hide();
        // Consuming the release keeps the checkable button from toggling the state that
        // SetCurrentIndex has just set.
        return true;
    }
    return false;
}

void PlayBackSpeed::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_pixBackground);
}

void PlayBackSpeed::resizeEvent(QResizeEvent* /*event*/)
{
}

bool PlayBackSpeed::event(QEvent* event)
{
    // The native handle exists only from this event on, so the constructor would be too early for
    // work on the window.
    if (event->type() == QEvent::WinIdChange)
        ClassShadow::RemoveOnce(this, g_bShadowRemoved);
    return QWidget::event(event);
}
