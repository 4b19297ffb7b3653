/*
 * Fits one play window into the widget, hands calls down to it and passes its signals up. The
 * video size and the widget size both feed FitPlayWindow, which runs when either is set anew, and
 * FitRect does the arithmetic. Until a video size is set, the play window fills the widget except
 * for a thin border.
 */
#include "Common/SingleVideoWidget.h"

#include <QPainter>
#include <QResizeEvent>

#include "Common/SinglePlayerWindow.h"

QRect SingleVideoWidget::FitRect(const QRect& area, int iVideoWidth, int iVideoHeight)
{
    const int W = area.width();
    const int H = area.height();
    // An unknown video size, an exact match or a zero height skips the divisions below and fills
    // the area less a one-pixel border.
    if (iVideoWidth == 0 || iVideoHeight == 0 || (W == iVideoWidth && H == iVideoHeight) || H == 0)
        return QRect(area.left() + 1, area.top() + 1, W - 2, H - 2);
    const float widgetRatio = static_cast<float>(W) / static_cast<float>(H);
    const float videoRatio = static_cast<float>(iVideoWidth) / static_cast<float>(iVideoHeight);
    // A relatively wider video takes the full width: 1920 x 1080 in 800 x 600 gives h2 = 450,
    // placed at y 75. The 64-bit product keeps the multiplication from overflowing. Both results
    // count from (0, 0), so the area must start there too, as rect() does.
    if (videoRatio > widgetRatio) {
        const int h2 = static_cast<int>(static_cast<qint64>(W) * iVideoHeight / iVideoWidth);
        return QRect(0, (H - h2) / 2, W, h2);
    }
    const int w2 = static_cast<int>(static_cast<qint64>(H) * iVideoWidth / iVideoHeight);
    return QRect((W - w2) / 2, 0, w2, H);
}

SingleVideoWidget::SingleVideoWidget(QWidget* parent) : QWidget(parent)
{
    m_pPlayWnd = new SinglePlayerWindow(this);
    m_pPlayWnd->setAutoFillBackground(true);
    connect(m_pPlayWnd, &SinglePlayerWindow::SignalRefreshVideo, this, &SingleVideoWidget::SignalRefreshVideo);
    connect(m_pPlayWnd, &SinglePlayerWindow::SignalReplayVideo, this, &SingleVideoWidget::SignalReplayVideo);
    connect(m_pPlayWnd, &SinglePlayerWindow::SignalUnlockVideo, this, &SingleVideoWidget::SignalUnlockVideo);
    connect(m_pPlayWnd, &SinglePlayerWindow::SignalUnlockDevice, this, &SingleVideoWidget::SignalUnlockDevice);
    connect(m_pPlayWnd, &SinglePlayerWindow::SignalContinueVideo, this, &SingleVideoWidget::SignalContinueVideo);
    connect(m_pPlayWnd, &SinglePlayerWindow::SignalOpenCameraAndPlayVideo, this,
            &SingleVideoWidget::SignalOpenCameraAndPlayVideo);
}

SingleVideoWidget::~SingleVideoWidget() = default;

void SingleVideoWidget::SetVideoSize(int iWidth, int iHeight)
{
    m_iVideoWidth = iWidth;
    m_iVideoHeight = iHeight;
    FitPlayWindow();
}

void* SingleVideoWidget::GetPlayWndHandle()
{
    return m_pPlayWnd->Handle();
}

void SingleVideoWidget::SetVideoUpdatesEnabled(bool bEnabled)
{
    m_pPlayWnd->SetOwnLook(bEnabled);
}

int SingleVideoWidget::GetVideoState() const
{
    return m_pPlayWnd->GetVideoState();
}

void SingleVideoWidget::SetVideoState(int iState, const QString& strExtra)
{
    m_pPlayWnd->SetVideoState(iState, strExtra);
}

void SingleVideoWidget::SetVideoText(const QString& strText)
{
    m_pPlayWnd->SetText(strText);
}

void SingleVideoWidget::FitPlayWindow()
{
    const QRect target = FitRect(rect(), m_iVideoWidth, m_iVideoHeight);
    m_pPlayWnd->setGeometry(target);
    // Players ask for the size at once, also before a hidden window gets its resize event.
    m_pPlayWnd->SetFrameSize(target.size());
    m_pPlayWnd->show();
}

void SingleVideoWidget::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    // This is the same grey as the play window's mask, so the bands and the mask look like one
    // surface.
    painter.fillRect(rect(), QColor(102, 102, 102));
}

void SingleVideoWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FitPlayWindow();
}
