/*
 * Paints one of two badge pictures, chosen by the time left that SetTime last worked out.
 */
#include "VideoWindow/VideoLimitedLabel.h"

#include <QDateTime>
#include <QPainter>

#include "System/QSystem.h"

VideoLimitedLabel::VideoLimitedLabel(QWidget* parent) : QPushButton(parent)
{
    setFixedSize(70, 22);
    setAttribute(Qt::WA_TranslucentBackground);
    setToolTip(QString());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    // The language is read once, here; a later change of language does not reload the pictures of
    // an existing badge.
    const bool chinese = QSystem::Instance()->LanguageCode == QLatin1String("zh_CN");
    const QString folder =
        chinese ? QStringLiteral("./Skin/theme1/realplay/") : QStringLiteral("./Skin/theme1/realplay/en/");
    m_pixNormal.load(folder + QStringLiteral("unlimitedTime1.png"));
    m_pixNear.load(folder + QStringLiteral("unlimitedTime2.png"));
}

VideoLimitedLabel::~VideoLimitedLabel() = default;

void VideoLimitedLabel::SetTime(uint32_t iExpiry, uint32_t iCurrent)
{
    m_iExpiry = iExpiry;
    m_iCurrent = iCurrent;
    const QString date = QDateTime::fromSecsSinceEpoch(iExpiry).toLocalTime().toString(QStringLiteral("yyyy-MM-dd"));
    setToolTip(tr("Time up at: %1").arg(date));
    // The guard keeps the unsigned subtraction from wrapping round to a huge value. With 200000
    // seconds left the second picture is chosen, with exactly 259200 still the first.
    if (iCurrent < iExpiry)
        m_bNearExpiry = iExpiry - iCurrent < kNearExpirySeconds;
    update();
}

void VideoLimitedLabel::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.drawPixmap(rect(), Picture());
}
