#pragma once
// QPlayWndVideoNo: the mask over a play cell while it shows no video. For each cell state it
// shows a state picture (plain, or clickable for the states the user can act on), a text and
// the state's buttons, runs the loading animation (state 2) or paints the logo (state 3), and
// reports clicks as signals. The states (VideoState):
//   0 initial, 1 playing, 2 loading, 3 closed, 4 device offline, 5 device deleted, 6 no right,
//   7 and 8 network abnormal, 9 no local record, 10 no record, 11 no SD card, 12 disconnected,
//   13 user-defined password, 14 device password, 15 playback finished, 16 camera closed,
//   17 long play, 18 no cloud record; any other value shows only the background.
// GUI thread only.
#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

namespace Ui {
class QPlayWndVideoNo;
}
namespace KTGUI {
class KTNormalPushButton;
class KTNormalImpPushButton;
}  // namespace KTGUI
class QPushButton;
class QTimer;

class QPlayWndVideoNo : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLoadingFrames = 16;
    static constexpr int kLoadingMs = 250;
    static constexpr int kIconSize = 50;
    static constexpr const char* kLogo = "./Skin/theme1/main/LOGO.png";

    // The picture of a state (empty for states without one) and its translated text for an
    // extra text (only state 4 uses it).
    static QString StatePicture(int iState);
    static QString StateText(int iState, const QString& strExtra);
    // The style sheet of a state picture: the clickable button shows frame 1 normally, 2 under
    // the mouse and 3 pressed; the plain label frame 1.
    static QString PictureStyle(const QString& strPath, int iIconSize, bool bClickable);

    explicit QPlayWndVideoNo(QWidget* parent = nullptr);
    ~QPlayWndVideoNo() override;

    void SetVideoState(int iState, const QString& strExtra = QString());
    int GetVideoState() const { return m_iState; }
    void HideAllBtnAreaBtns();

    // Inspection.
    int FrameCounter() const { return m_iFrame; }
    bool IsAnimating() const;
    QString Text() const { return m_strText; }
    QWidget* ButtonArea() const { return m_pBtnArea; }

Q_SIGNALS:
    void SignalVideoEvent(int iValue);
    void sgnBtnBuyUnlimit();
    void sgnBtnBuyCloud();
    void sgnBtnOpenAlarm();

public Q_SLOTS:
    void OnBtnPixmap();
    void OnBtnReplay();
    void OnBtnContinuePlay();
    void OnBtnCancelMask();
    void OnBtnBuyUnlimit();
    void OnBtnBuyCloud();
    void OnBtnOpenAlarm();
    void OnTimeOut();

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    template <class Button>
    Button* AddButton(const char* pszName, const QString& strText);
    // The text's size and height for the cell's size and the text's lines.
    void FitText();
    bool IsLargeLayout() const { return width() >= 240 || height() >= 140; }

    Ui::QPlayWndVideoNo* ui;
    QWidget* m_pBtnArea = nullptr;
    KTGUI::KTNormalPushButton* m_btnContinuePlay = nullptr;
    KTGUI::KTNormalImpPushButton* m_btnBuy = nullptr;
    KTGUI::KTNormalImpPushButton* m_btnBuyCloud = nullptr;
    KTGUI::KTNormalImpPushButton* m_btnOpenAlarm = nullptr;
    KTGUI::KTNormalImpPushButton* m_btnRePlay = nullptr;
    KTGUI::KTNormalImpPushButton* m_btnCancelMask = nullptr;
    QColor m_bgColor = QColor(102, 102, 102);
    QString m_strText;
    bool m_bShowText = false;
    QImage* m_pLogo = nullptr;
    bool m_bShowPixmap = false;
    bool m_bPixmapClickable = false;
    int m_iIconSize = kIconSize;
    QImage* m_pLoading[kLoadingFrames] = {};
    QTimer* m_pTimer = nullptr;
    int m_iFrame = 0;
    int m_iState = 0;
    QString m_strExtra;
};
