#pragma once
// VideoBar: the title bar over the top band of one grid cell: a skin picture (large or small),
// the channel title at the left (a marquee while its bar scrolls and the title is wider than a
// third of the bar), the received bit rate in "KB/s" at the right from 320 pixels of width on,
// in test builds a short red mark at the right edge, and three small buttons: close, go to
// record and bit rate. It counts the bytes reported for its cell and turns them into a rate
// once a second. A child of the grid widget, painted with Qt over the cell.
// GUI thread only.
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include "VideoWindow/RateSamples.h"

class QFontMetrics;
class QPushButton;
class QTimer;

class VideoBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRateMs = 1000;
    static constexpr int kTitleMs = 300;
    static constexpr const char* kBigSkin = "./Skin/theme1/realplay/videoBar.png";
    static constexpr const char* kSmallSkin = "./Skin/theme1/realplay/videoBarSmall.png";

    // The text the title area shows for a title at a scroll offset, for a title area
    // `iAreaWidth` pixels wide measured with `metrics`. The offset advances the marquee and is
    // set back to 0 once it has passed the end (the title then follows its end after four
    // spaces).
    static QString ScrollTitle(const QString& strTitle, int* piOffset, int iAreaWidth, const QFontMetrics& metrics);

    VideoBar(QWidget* parent, int iWindowIndex);
    ~VideoBar() override;

    void SetTitle(const QString& strTitle);
    void SetExtraText(const QString& strText);
    void AddReceivedBytes(int iBytes);
    // Stream state: off clears title and rate and shows only the skin.
    void SetEnable(bool bEnable);
    void SetPlaying(bool bPlaying);
    // True (re)starts the marquee; false stops it and returns the title to its start.
    void SetTitleScroll(bool bScroll);
    void SetRecording(bool bRecording);
    void SetTalking(bool bTalking);
    void SetBigSkin(bool bBig);
    void SetCloseEnable(bool bEnable);
    void SetButtonsVisible(bool bVisible);
    // 0 live (the close button asks to close the video), 1 and 2 record playing (it asks to
    // close the record; the go-to-record button is hidden), any other value: close does nothing.
    void SetPlayType(int iType);
    void SetWindowIndex(int iIndex) { m_iWindowIndex = iIndex; }
    // Places the close and bit-rate buttons at the right end.
    void UpdateButtonGeometry();
    QString GetScrollTitle();

    bool IsEnable() const { return m_bEnable; }
    bool IsHovered() const { return m_bHovered; }
    bool IsTalking() const { return m_bTalking; }
    bool IsRecording() const { return m_bRecording; }
    // Inspection.
    int WindowIndex() const { return m_iWindowIndex; }
    QString Title() const { return m_strTitle; }
    int Rate() const { return m_iRate; }
    int ScrollOffset() const { return m_iScrollOffset; }
    bool IsTitleScrolling() const;
    bool IsBigSkin() const { return m_bBigSkin; }
    bool IsRateShown() const { return m_bShowRate; }
    int PlayType() const { return m_iPlayType; }

Q_SIGNALS:
    void SignalCloseVideo(int iWindowIndex);
    void SignalCloseRecord(int iWindowIndex);
    void SignalGotoRecord(int iWindowIndex);
    void SignalMousePressed(int iWindowIndex);
    void SignalRightClicked(int iX, int iY);
    void SignalDoubleClicked();
    void SignalBitrateBtnClicked(int iWindowIndex);

public Q_SLOTS:
    void OnCloseBtnClicked();
    void OnGotoRecordBtnClicked();
    void OnBitrateBtnClicked();
    void OnTimeOut();
    void OnTitleTimeOut();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect TitleArea() const;

    QString m_strTitle;
    QString m_strExtra;
    int m_iRate = 0;
    RateSamples m_samples;
    bool m_bEnable = false;
    bool m_bHovered = false;
    bool m_bTalking = false;
    bool m_bRecording = false;
    bool m_bBigSkin = true;
    bool m_bShowRate = true;
    int m_iWindowIndex;
    int m_iScrollOffset = 0;
    QTimer* m_pRateTimer = nullptr;
    QTimer* m_pTitleTimer = nullptr;
    QImage m_imgBigSkin;
    QImage m_imgSmallSkin;
    // The current skin scaled to the bar, made again on resize and skin change.
    QPixmap m_pixSkin;
    QPushButton* m_pBtnClose = nullptr;
    QPushButton* m_pBtnGotoRecord = nullptr;
    QPushButton* m_pBtnBitrate = nullptr;
    int m_iPlayType = 0;
    bool m_bButtonsVisible = true;
};
