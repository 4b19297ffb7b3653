#pragma once
// UserInfoDlg: the account card that drops down under the title bar's user button: the user's
// picture and nickname, "System Config" and "Logout". A left press on the picture asks for the
// picture dialog; "Logout" asks "Are you sure to logout?" first; a red dot on "System Config"
// marks a newer client version. It does no work of its own: it emits signals that the title bar
// relays and acts on, and hides itself after each action. The card is painted by DrawUserInfo on
// the background widget (UserInfoDraw). GUI thread only.
#include <QImage>
#include <QRect>
#include <QString>

#include "Common/QDlgSkin.h"

class QLabel;
class QPushButton;
class QVBoxLayout;
class UserInfoDraw;

class UserInfoDlg : public QDlgSkin {
    Q_OBJECT
public:
    // The picture area in the background widget's coordinates (painting and hit test).
    static QRect PictureArea() { return QRect(12, 46, 68, 68); }
    // The nickname as the label shows it: elided at the right to 140 px at pixel size 19.
    static QString ElidedNickName(const QString& strNickName);

    UserInfoDlg(QWidget* parent, bool bNewVersion);

    // Loads the picture file (format taken from the file) and repaints; an unreadable file leaves
    // the picture empty.
    void SetUserImage(QString path);
    void SetNewVersionFlag(bool bNewVersion);
    // Taken from the title bar; they change nothing shown.
    void SetAccount(QString strAccount);
    void SetCountry(const QString& strCountry);
    void SetNickName(QString strNickName);

    // Paints the card on the background widget's painter (called by UserInfoDraw only).
    void DrawUserInfo(QPainter* painter);

    // Inspection.
    QString UserImagePath() const { return m_strImagePath; }
    const QImage& UserImage() const { return m_imgUser; }
    bool NewVersionFlag() const { return m_bNewVersion; }
    bool IsHover() const { return m_bHover; }
    UserInfoDraw* Background() const { return m_pWgtBG; }

Q_SIGNALS:
    void SignalOpenModifyImage();
    void SignalLogout();
    void SignalUserToSystemConfig();
    void SignalUserToMyFile();
    void SignalUserToMyFriend();
    void SignalUserToMyShare();
    void SignalUserToMyCloud();
    void SignalUserToSystemMsg();
    void SignalOpenModifyPassword();
    void SignalModifyNickname(QString strNickName);

public Q_SLOTS:
    void OnLogout();
    void OnBtnClicked();

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool InPictureArea(const QPoint& posInDialog) const;

    QVBoxLayout* m_pLayout = nullptr;
    UserInfoDraw* m_pWgtBG = nullptr;
    QLabel* m_pLabNickName = nullptr;
    QPushButton* m_pBtnSystemConfig = nullptr;
    QPushButton* m_pBtnLogout = nullptr;
    QImage m_imgUser;
    QString m_strImagePath;
    bool m_bHover = false;
    bool m_bNewVersion = false;
};
