/*
 * Paints a cell's title strip: a skin scaled to the widget, a title that scrolls when it is too
 * wide, and the receive rate. One timer turns the counted bytes into a rate and another advances
 * the scroll offset; both just store a number and ask for a repaint, and the painting works out
 * the text. Button clicks leave as signals carrying the window index, so the owner decides what
 * they do.
 */
#include "VideoWindow/VideoBar.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QTextOption>
#include <QTimer>

#include "Common/QCommon.h"
#include "System/QSystem.h"

namespace {

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

int SingleLineWidth(const QFontMetrics& metrics, const QRect& area, const QString& text)
{
    return metrics.boundingRect(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text).width();
}

}  // namespace

// Returns the text to draw at the current offset and wraps that offset. A title that fits is
// returned whole and leaves the offset alone. Otherwise the leading characters are cut off, and
// once the rest is narrower than the area a second copy follows it. With an 8-character title the
// padded text has 12: offset 11 shows one space and then the title again, while offset 12 leaves
// nothing, goes back to 0 and shows the full text, so the loop has no jump.
QString VideoBar::ScrollTitle(const QString& strTitle, int* piOffset, int iAreaWidth, const QFontMetrics& metrics)
{
    const QRect area(0, 0, iAreaWidth, metrics.height());
    const QString full = strTitle + QStringLiteral("    ");
    if (SingleLineWidth(metrics, area, strTitle) + 1 <= iAreaWidth)
        return full;
    int& offset = *piOffset;
    QString shown;
    if (offset < 0 || offset > full.size())
        shown = full;
    else
        shown = full.mid(offset);
    if (offset >= full.size() || offset < 0)
        offset = 0;
    if (SingleLineWidth(metrics, area, shown) + 3 < iAreaWidth)
        shown += full;
    return shown;
}

VideoBar::VideoBar(QWidget* parent, int iWindowIndex) : QWidget(parent), m_iWindowIndex(iWindowIndex)
{
    m_pBtnClose = MakeButton(this, "m_pBtnClose", QString(QChar(0xE696)));
    m_pBtnGotoRecord = MakeButton(this, "m_pBtnGotoRecord", QString());
    m_pBtnGotoRecord->hide();
    m_pBtnBitrate = MakeButton(this, "m_pBtnBitrate", QString(QChar(0xE6D7)));
    m_pBtnBitrate->hide();
    connect(m_pBtnClose, &QPushButton::clicked, this, &VideoBar::OnCloseBtnClicked);
    connect(m_pBtnGotoRecord, &QPushButton::clicked, this, &VideoBar::OnGotoRecordBtnClicked);
    connect(m_pBtnBitrate, &QPushButton::clicked, this, &VideoBar::OnBitrateBtnClicked);

    m_pRateTimer = new QTimer(this);
    m_pTitleTimer = new QTimer(this);
    connect(m_pRateTimer, &QTimer::timeout, this, &VideoBar::OnTimeOut);
    connect(m_pTitleTimer, &QTimer::timeout, this, &VideoBar::OnTitleTimeOut);

    // Must come after the buttons and the rate timer exist, because it uses them.
    SetEnable(false);

    m_imgBigSkin = *QCommon::Instance()->GetLocalPic(QLatin1String(kBigSkin));
    m_imgSmallSkin = *QCommon::Instance()->GetLocalPic(QLatin1String(kSmallSkin));
    setMouseTracking(true);

    m_pBtnClose->setToolTip(QObject::tr("Close"));
    m_pBtnGotoRecord->setToolTip(tr("Record"));
    m_pBtnBitrate->setToolTip(tr("Bitrate"));
    m_samples.Clear();
}

VideoBar::~VideoBar()
{
    m_pRateTimer->stop();
    m_pTitleTimer->stop();
}

// Stores the text without a repaint; a running scroll keeps its offset.
void VideoBar::SetTitle(const QString& strTitle)
{
    m_strTitle = strTitle;
}

void VideoBar::SetExtraText(const QString& strText)
{
    m_strExtra = strText;
    update();
}

void VideoBar::AddReceivedBytes(int iBytes)
{
    m_samples.AddBytes(iBytes);
}

// Switching off also drops the title, the samples and the last rate, so the bar does not show old
// values when it is switched on again. The close button keeps its state.
void VideoBar::SetEnable(bool bEnable)
{
    m_bEnable = bEnable;
    m_pBtnGotoRecord->setEnabled(bEnable);
    m_pBtnBitrate->setEnabled(bEnable);
    if (bEnable) {
        m_pRateTimer->start(kRateMs);
        return;
    }
    m_strTitle.clear();
    m_samples.Clear();
    m_iRate = 0;
    m_pRateTimer->stop();
    update();
}

void VideoBar::SetPlaying(bool bPlaying)
{
    // SetEnable sets the same button, so the later of the two calls decides.
    m_pBtnBitrate->setEnabled(bPlaying);
    m_bShowRate = bPlaying;
    update();
}

void VideoBar::SetTitleScroll(bool bScroll)
{
    if (bScroll) {
        m_pTitleTimer->start(kTitleMs);
        return;
    }
    m_pTitleTimer->stop();
    if (m_iScrollOffset != 0) {
        m_iScrollOffset = 0;
        update();
    }
}

bool VideoBar::IsTitleScrolling() const
{
    return m_pTitleTimer->isActive();
}

void VideoBar::SetRecording(bool bRecording)
{
    m_bRecording = bRecording;
    UpdateButtonGeometry();
}

void VideoBar::SetTalking(bool bTalking)
{
    m_bTalking = bTalking;
    UpdateButtonGeometry();
}

void VideoBar::SetBigSkin(bool bBig)
{
    m_bBigSkin = bBig;
    // A null pixmap has size 0 x 0, which differs from that of a visible bar, so the next paint
    // scales the newly chosen skin.
    m_pixSkin = QPixmap();
    update();
}

void VideoBar::SetCloseEnable(bool bEnable)
{
    m_pBtnClose->setEnabled(bEnable);
}

void VideoBar::SetButtonsVisible(bool bVisible)
{
    m_bButtonsVisible = bVisible;
    m_pBtnClose->setVisible(bVisible);
    m_pBtnGotoRecord->setVisible(bVisible);
    m_pBtnBitrate->setVisible(bVisible);
}

// The type also picks the signal of the close button: 0 closes the video, 1 and 2 close the
// record, and any other value emits nothing.
void VideoBar::SetPlayType(int iType)
{
    m_iPlayType = iType;
    m_pBtnGotoRecord->setVisible(!(iType == 1 || iType == 2));
}

void VideoBar::UpdateButtonGeometry()
{
    // Measured from the right edge, so it must run again after each resize: at a width of 320 the
    // buttons start at 287 and 254.
    m_pBtnClose->setGeometry(width() - 33, 8, 18, 18);
    m_pBtnBitrate->setGeometry(width() - 66, 8, 18, 18);
}

QRect VideoBar::TitleArea() const
{
    return QRect(10, 5, width() / 3, height());
}

QString VideoBar::GetScrollTitle()
{
    return ScrollTitle(m_strTitle, &m_iScrollOffset, TitleArea().width(), QFontMetrics(font()));
}

void VideoBar::OnCloseBtnClicked()
{
    if (m_iPlayType == 0)
        Q_EMIT SignalCloseVideo(m_iWindowIndex);
    else if (m_iPlayType == 1 || m_iPlayType == 2)
        Q_EMIT SignalCloseRecord(m_iWindowIndex);
}

void VideoBar::OnGotoRecordBtnClicked()
{
    Q_EMIT SignalGotoRecord(m_iWindowIndex);
}

void VideoBar::OnBitrateBtnClicked()
{
    Q_EMIT SignalBitrateBtnClicked(m_iWindowIndex);
}

void VideoBar::OnTimeOut()
{
    m_iRate = m_samples.Tick();
    update();
}

void VideoBar::OnTitleTimeOut()
{
    // Not bounded here; ScrollTitle sets it back to 0 when a paint finds it at or past the end of
    // the padded text.
    ++m_iScrollOffset;
    update();
}

void VideoBar::mousePressEvent(QMouseEvent* event)
{
    // Sent for every mouse button and before the right-click signal, so a receiver learns the
    // window first. A right press in the top 30 pixels sends only this one; lower down the point
    // follows in the parent's coordinates.
    Q_EMIT SignalMousePressed(m_iWindowIndex);
    if (event->button() == Qt::RightButton && event->pos().y() > 30) {
        const QPoint p = mapToParent(event->pos());
        Q_EMIT SignalRightClicked(p.x(), p.y());
    }
}

void VideoBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    Q_UNUSED(event);
    Q_EMIT SignalDoubleClicked();
}

void VideoBar::mouseMoveEvent(QMouseEvent* event)
{
    const int y = event->pos().y();
    m_bHovered = y > 0 && y < 35;
}

void VideoBar::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_bHovered = false;
}

void VideoBar::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    // The scaled skin is kept until the size or the skin changes, which spares a smooth scaling on
    // every rate or scroll repaint.
    if (m_pixSkin.size() != size()) {
        const QImage& skin = m_bBigSkin ? m_imgBigSkin : m_imgSmallSkin;
        m_pixSkin = skin.isNull() ? QPixmap()
                                  : QPixmap::fromImage(skin.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    if (!m_pixSkin.isNull())
        painter.drawPixmap(0, 0, m_pixSkin);
    // A disabled bar still shows its skin, but no text.
    if (!m_bEnable)
        return;
    painter.setPen(QColor(255, 255, 255, 255));
    QTextOption left(Qt::AlignLeft | Qt::AlignTop);
    left.setWrapMode(QTextOption::NoWrap);
    painter.drawText(QRectF(TitleArea()), GetScrollTitle(), left);
    // The rate needs a bar of at least 320 pixels; at exactly 320 its text ends at 268, left of
    // the close button at 287. On narrower bars resizeEvent offers the bit-rate button instead.
    if (m_iRate > 0 && width() >= 320 && m_bShowRate) {
        QTextOption right(Qt::AlignRight | Qt::AlignTop);
        painter.drawText(QRectF(width() - 130, 5, 78, height()), QString::number(m_iRate) + QStringLiteral("KB/s"),
                         right);
    }
    if (QSystem::Instance()->TestVersion) {
        painter.setPen(Qt::red);
        painter.drawText(QRectF(width() - 15, 8, 15, 18), m_strExtra, QTextOption());
    }
}

void VideoBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    UpdateButtonGeometry();
    // Buttons the owner hid stay hidden.
    m_pBtnBitrate->setVisible(m_bButtonsVisible && width() < 320);
}
