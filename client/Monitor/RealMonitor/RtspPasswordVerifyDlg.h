#pragma once
// RtspPasswordVerifyDlg: asks for a device's own password. Two ways of confirming, chosen with
// SetDevice: accept at once (OK accepts whatever was typed, an empty field too: the host's play
// with it finds out; every host uses this), or
// verify first (OK checks the length, sends "VERIFY_DEVICE_PASSWORD" with the MD5 of the
// password through the device manager and accepts only on a successful answer). A request that
// cannot be posted fails at once; one that gets no answer within the request's own time-out
// and a grace (kAnswerTimeoutMs, read from the program's clock) fails too, with OK enabled
// again. Reset forgets earlier requests,
// so a late answer never accepts a later prompt. Neither the typed text nor its digest is
// logged.
//
// Threads: OnLogicEvent and OnNotifyEvent run on the logic library's bus thread and only touch
// the pending list under the mutex and emit SignalVerifyPassword (queued to the GUI thread);
// everything else runs on the GUI thread.
#include <QList>
#include <QMutex>
#include <QString>
#include <QtGlobal>
#include <string>

#include "Common/PwdInputDlg.h"
#include "IZRLogicObserver.h"

namespace Ui {
class RtspPasswordVerifyDlg;
}
namespace ZRLogic {
class IDeviceManager;
}
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class RtspPasswordVerifyDlg : public PwdInputDlg, public ZRLogic::IZRLogicObserver {
    Q_OBJECT
public:
    static constexpr int kMinLength = 8;
    static constexpr int kMaxLength = 32;
    // The REST time-out of a logic request (10 s); the logic answers a request that ran out of
    // it with a failure of its own.
    static constexpr qint64 kRequestTimeoutMs = 10000;
    // Room beyond that for the request's wait in the logic's queue and for its answer's way
    // back on a busy machine.
    static constexpr qint64 kAnswerGraceMs = 20000;
    // How long the dialog waits for an answer before it gives up by itself: past the request's
    // own time-out and the grace, so that the request's own answer decides whenever one comes.
    static constexpr qint64 kAnswerTimeoutMs = kRequestTimeoutMs + kAnswerGraceMs;

    explicit RtspPasswordVerifyDlg(QWidget* parent = nullptr);
    ~RtspPasswordVerifyDlg() override;

    void SetDeviceName(const QString& strName);
    void SetDevice(const QString& strDeviceId, int iChannelNo, bool bAcceptAtOnce);
    // Empty field, text hidden, OK enabled, no error text; earlier requests are forgotten.
    void Reset();
    QString GetPassword() const;

    // The parameters of the verification request for a password: {"password":"<md5 hex>"}.
    static std::string VerifyParams(const QString& strPassword);

    int OnLogicEvent(ZRLogic::ZRLogicEvent* pEvent) override;
    int OnNotifyEvent(ZRLogic::ZRLogicEvent* pEvent) override;

    QString DeviceId() const { return m_strDeviceId; }
    int ChannelNo() const { return m_iChannelNo; }
    bool AcceptAtOnce() const { return m_bAcceptAtOnce; }
    int PendingCount() const;
    bool IsWaiting() const { return m_llRequestMs >= 0; }
    QLineEdit* PasswordEdit() const;
    QLabel* ErrorTip() const;
    QPushButton* OkButton() const;
    QPushButton* ClearButton() const { return m_btnClear; }
    QPushButton* PwdModeButton() const { return m_pBtnPwdMode; }

Q_SIGNALS:
    void SignalVerifyPassword(int iResult);

public Q_SLOTS:
    void OnBtnOK();
    void OnDealVerifyPassword(int iResult);
    void OnBtnVisible(bool bChecked);
    void OnBtnClear();
    void OnPasswordTextChanged(QString strText);
    // Fails the request in progress when its answer is overdue (by the program's clock).
    void OnCheckAnswerTime();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ShowError(const QString& strText);
    void FailRequest();

    QList<int> m_listPending;
    mutable QMutex m_mutex;
    Ui::RtspPasswordVerifyDlg* ui;
    QString m_strDeviceId;
    int m_iChannelNo = -1;
    QPushButton* m_pBtnPwdMode = nullptr;
    QPushButton* m_btnClear = nullptr;
    bool m_bAcceptAtOnce = false;
    qint64 m_llRequestMs = -1;  // monotonic time of the request in progress; -1 none
    QTimer* m_pAnswerTimer = nullptr;
    ZRLogic::IDeviceManager* m_pDeviceManager = nullptr;  // observed for the dialog's whole life
};
