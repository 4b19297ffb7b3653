/*
 * Plays an animation file through a QMovie and, on each frame change, redraws the button's icon
 * with that frame in the middle.
 */
#include "Common/MoviePushButton.h"

#include <QIcon>
#include <QMovie>
#include <QPainter>
#include <QPixmap>

MoviePushButton::MoviePushButton(QWidget* parent)
    : QPushButton(parent)
    , m_pMovie(new QMovie(this))
{
    connect(m_pMovie, &QMovie::frameChanged, this, &MoviePushButton::OnFrameChanged);
}

void MoviePushButton::SetFileName(const QString& fileName)
{
    if (m_pMovie)
        m_pMovie->setFileName(fileName);
}

void MoviePushButton::Start()
{
    if (m_pMovie)
        m_pMovie->start();
}

void MoviePushButton::Stop()
{
    if (m_pMovie)
        m_pMovie->stop();
}

void MoviePushButton::OnFrameChanged(int /*frame*/)
{
    // The canvas has the button's full size, so a frame is centred and not scaled: a 20 x 20 frame
    // on a 40 x 30 button lands at (10, 5).
    QPixmap picture(size());
    picture.fill(Qt::transparent);
    const QPixmap frame = m_pMovie->currentPixmap();
    QPainter painter(&picture);
    painter.drawPixmap((width() - frame.width()) / 2, (height() - frame.height()) / 2, frame);
    painter.end();
    setIcon(QIcon(picture));
    setIconSize(size());
}
