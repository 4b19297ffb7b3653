#pragma once
// VideoLimitedLabel: the limited-play-time badge of a cell (70 x 22): a picture, a second one
// when less than three days remain, and the expiry date as tooltip. Clicking it offers the
// unlimited-play service (the grid connects clicked()). The pictures follow the current
// language (Chinese or the English variants). GUI thread only.
#include <QPixmap>
#include <QPushButton>
#include <cstdint>

class VideoLimitedLabel : public QPushButton {
    Q_OBJECT
public:
    static constexpr uint32_t kNearExpirySeconds = 259200;  // three days

    explicit VideoLimitedLabel(QWidget* parent);
    ~VideoLimitedLabel() override;

    // Expiry and current time in seconds since 1970 UTC.
    void SetTime(uint32_t iExpiry, uint32_t iCurrent);
    bool IsLimited() const { return m_iExpiry > m_iCurrent; }
    bool IsNearExpiry() const { return m_bNearExpiry; }
    // Inspection: the picture painted now.
    const QPixmap& Picture() const { return m_bNearExpiry ? m_pixNear : m_pixNormal; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    uint32_t m_iExpiry = 0;
    uint32_t m_iCurrent = 0;
    bool m_bNearExpiry = false;
    QPixmap m_pixNormal;
    QPixmap m_pixNear;
};
