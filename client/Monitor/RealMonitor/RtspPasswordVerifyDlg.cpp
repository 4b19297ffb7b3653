/*
 * Asks for a device password and closes as accepted either at once or after the device has
 * confirmed it. In the second case OnBtnOK posts the hashed password and lists the request's
 * sequence number, OnLogicEvent picks the answer out by that number, and SignalVerifyPassword
 * carries the result to OnDealVerifyPassword. A timer ends the wait when no answer comes. m_mutex
 * guards the list of numbers shared with the bus thread, while m_llRequestMs, -1 when no request
 * is out, belongs to the GUI side. SetDevice has to come before OK is pressed, and Reset readies
 * the dialog for another prompt.
 */
#include "Monitor/RealMonitor/RtspPasswordVerifyDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QMutexLocker>
#include <QPushButton>
#include <QTimer>

#include "Common/AppClock.h"
#include "Common/CryptoHelper.h"
#include "DeviceManager/IDeviceManager.h"
#include "DeviceManagerEvents.h"
#include "MainFrame/QGRTClientApp.h"
#include "Monitor/RealMonitor/PasswordPromptParts.h"
#include "ZRLogicEvent.h"
#include "ui_RtspPasswordVerifyDlg.h"
#include "vtl/Json.h"
#include "vtl/JsonText.h"

namespace {

// How often an overdue answer is looked for while a request is out.
constexpr int kAnswerCheckMs = 250;

}  // namespace

RtspPasswordVerifyDlg::RtspPasswordVerifyDlg(QWidget* parent)
    : PwdInputDlg(parent)
    , ui(new Ui::RtspPasswordVerifyDlg)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("RtspPasswordVerifyDlg"));  // the base's form named the dialog first
    connect(ui->btnOK, &QPushButton::clicked, this, &RtspPasswordVerifyDlg::OnBtnOK);
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::reject);

    PasswordPromptParts::SetUpWindow(this, ui->wgtBG);

    ui->lePassword->setMaxLength(kMaxLength);
    ui->lePassword->setTextMargins(2, 8, 30, 8);
    connect(ui->lePassword, &QLineEdit::textChanged, this, &RtspPasswordVerifyDlg::OnPasswordTextChanged);
    ui->labelErrorTip->hide();
    ui->btnClose->setToolTip(QObject::tr("Close"));
    ui->btnClose->setText(QString(QChar(PasswordPromptParts::kGlyphClose)));

    m_pDeviceManager = theClientApp.m_pDeviceManager;
    // Without a device manager the dialog still opens; a verification then ends in FailRequest,
    // while accepting at once needs no manager.
    if (m_pDeviceManager)
        m_pDeviceManager->AddObserver(this);
    // The automatic connection type queues the call when the signal is emitted on the bus thread,
    // so the slot touches the widgets on the dialog's own thread.
    connect(this, &RtspPasswordVerifyDlg::SignalVerifyPassword, this, &RtspPasswordVerifyDlg::OnDealVerifyPassword);

    m_btnClear = PasswordPromptParts::MakeClearButton(this);
    connect(m_btnClear, &QPushButton::clicked, this, &RtspPasswordVerifyDlg::OnBtnClear);

    m_pBtnPwdMode = PasswordPromptParts::MakeModeButton(this);
    connect(m_pBtnPwdMode, &QPushButton::toggled, this, &RtspPasswordVerifyDlg::OnBtnVisible);

    m_pAnswerTimer = new QTimer(this);
    m_pAnswerTimer->setInterval(kAnswerCheckMs);
    connect(m_pAnswerTimer, &QTimer::timeout, this, &RtspPasswordVerifyDlg::OnCheckAnswerTime);
}

// Leaves the observer list before any member is destroyed, because OnLogicEvent uses m_mutex and
// m_listPending.
RtspPasswordVerifyDlg::~RtspPasswordVerifyDlg()
{
    // After this returns the bus thread never calls the dialog again.
    if (m_pDeviceManager)
        m_pDeviceManager->RemoveObserver(this);
    delete ui;
}

void RtspPasswordVerifyDlg::SetDeviceName(const QString& strName)
{
    ui->labelTitle->setText(strName);
    update();
}

// The values are read when OK is pressed, so a request already out keeps the device it was sent
// for. bAcceptAtOnce skips both the length test and the request.
void RtspPasswordVerifyDlg::SetDevice(const QString& strDeviceId, int iChannelNo, bool bAcceptAtOnce)
{
    m_strDeviceId = strDeviceId;
    m_iChannelNo = iChannelNo;
    m_bAcceptAtOnce = bAcceptAtOnce;
}

void RtspPasswordVerifyDlg::Reset()
{
    {
        // An answer to an earlier prompt must not accept this one.
        QMutexLocker lock(&m_mutex);
        m_listPending.clear();
    }
    // An answer whose signal is already queued has left the list; while this stays -1,
    // OnDealVerifyPassword ignores it.
    m_llRequestMs = -1;
    m_pAnswerTimer->stop();
    ui->lePassword->clear();
    ui->lePassword->setEchoMode(QLineEdit::Password);
    ui->btnOK->setEnabled(true);
    m_pBtnPwdMode->setChecked(false);
    // Called directly because setChecked emits toggled only on a change: a button that was already
    // unchecked would otherwise not get its glyph set.
    OnBtnVisible(false);
    ui->labelErrorTip->setText(QString());
    ui->labelErrorTip->hide();
}

QString RtspPasswordVerifyDlg::GetPassword() const
{
    return ui->lePassword->text();
}

std::string RtspPasswordVerifyDlg::VerifyParams(const QString& strPassword)
{
    // The device checks the plain MD5 of its password, so that is the form sent.
    const QByteArray bytes = strPassword.toLocal8Bit();
    vtl::Json::Value params(vtl::Json::objectValue);
    params["password"] = CryptoHelper::Instance()->Md5Hex(bytes.constData(), false).toStdString();
    return vtl::JsonText::WriteCompact(params);
}

// Takes an answer only if its number is listed, and removes the number under the lock, so one
// request yields at most one verdict. The lock is released before the signal is emitted, since a
// slot run directly could reach Reset, which takes the same non-recursive mutex.
int RtspPasswordVerifyDlg::OnLogicEvent(ZRLogic::ZRLogicEvent* pEvent)
{
    if (!pEvent)
        return 0;
    {
        QMutexLocker lock(&m_mutex);
        const int index = m_listPending.indexOf(pEvent->iSeq);
        if (index < 0)
            return 0;
        m_listPending.removeAt(index);
    }
    // A listed answer of another type is used up without a verdict; the timer then ends the wait.
    if (pEvent->iType == ZRLogic::DeviceManagerDeviceOperatingEvent::kTypeId)
        emit SignalVerifyPassword(pEvent->iResult);
    return 0;
}

int RtspPasswordVerifyDlg::OnNotifyEvent(ZRLogic::ZRLogicEvent* pEvent)
{
    (void)pEvent;
    return 0;
}

int RtspPasswordVerifyDlg::PendingCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_listPending.size();
}

QLineEdit* RtspPasswordVerifyDlg::PasswordEdit() const
{
    return ui->lePassword;
}

QLabel* RtspPasswordVerifyDlg::ErrorTip() const
{
    return ui->labelErrorTip;
}

QPushButton* RtspPasswordVerifyDlg::OkButton() const
{
    return ui->btnOK;
}

void RtspPasswordVerifyDlg::OnBtnOK()
{
    const QString text = ui->lePassword->text();
    if (m_bAcceptAtOnce) {
        // Whatever was typed, an empty field too: the host's open finds out.
        accept();
        return;
    }
    // Both limits are themselves allowed. A refused text leaves OK enabled and nothing sent.
    if (text.size() < kMinLength || text.size() > kMaxLength) {
        ShowError(tr("Please input a password combined with 8-32 letters, numbers or symbols!"));
        return;
    }
    // Keeps a second click from posting another request while one is out. OnDealVerifyPassword,
    // FailRequest and Reset enable the button again.
    ui->btnOK->setEnabled(false);
    ShowError(tr("Verifying device password..."));

    const std::string params = VerifyParams(text);
    const QByteArray deviceId = m_strDeviceId.toLocal8Bit();
    const QByteArray channel = QByteArray::number(m_iChannelNo);
    {
        // Held across the request, so that an early answer waits until its number is listed.
        QMutexLocker lock(&m_mutex);
        // A missing manager and a request that could not be posted both give -1 and share the
        // failure path below.
        const int seq = m_pDeviceManager ? m_pDeviceManager->DeviceOperating("VERIFY_DEVICE_PASSWORD",
                                                                             deviceId.constData(),
                                                                             channel.constData(), params.c_str())
                                         : -1;
        if (seq != -1) {
            m_listPending.append(seq);
            // Marks the request as out. A queued OnDealVerifyPassword cannot run until this
            // handler has returned, so it finds the time set.
            m_llRequestMs = AppClock::Instance().MonotonicMs();
            m_pAnswerTimer->start();
            return;
        }
    }
    // Nothing was posted, so no answer will come.
    FailRequest();
}

void RtspPasswordVerifyDlg::OnDealVerifyPassword(int iResult)
{
    if (m_llRequestMs < 0)
        return;  // the request was given up (time-out or Reset) before its answer came
    m_llRequestMs = -1;
    m_pAnswerTimer->stop();
    ui->btnOK->setEnabled(true);
    // Any result but 0 counts as a wrong password: the dialog stays open with the typed text,
    // ready for another try.
    if (iResult != 0) {
        ShowError(tr("Please input right device password!"));
        return;
    }
    ui->labelErrorTip->setText(QString());
    ui->labelErrorTip->hide();
    accept();
}

void RtspPasswordVerifyDlg::OnCheckAnswerTime()
{
    if (m_llRequestMs < 0) {
        m_pAnswerTimer->stop();
        return;
    }
    // An age equal to kAnswerTimeoutMs is already overdue. Checks come every 250 ms, so the
    // failure may show about that much later than the limit.
    if (AppClock::Instance().MonotonicMs() - m_llRequestMs < kAnswerTimeoutMs)
        return;
    {
        QMutexLocker lock(&m_mutex);
        // From here OnLogicEvent no longer knows the number and drops a late answer; one already
        // on its way to the slot is stopped by the -1 that FailRequest sets.
        m_listPending.clear();
    }
    FailRequest();
}

void RtspPasswordVerifyDlg::OnBtnVisible(bool bChecked)
{
    m_pBtnPwdMode->setText(PasswordPromptParts::ModeGlyph(bChecked));
    ui->lePassword->setEchoMode(bChecked ? QLineEdit::Normal : QLineEdit::Password);
}

void RtspPasswordVerifyDlg::OnBtnClear()
{
    // If there was text, this emits textChanged, and OnPasswordTextChanged hides the clear button.
    ui->lePassword->clear();
    ui->labelErrorTip->setText(QString());
    ui->labelErrorTip->hide();
}

// Typing leaves an error message standing; only emptying the field removes it.
void RtspPasswordVerifyDlg::OnPasswordTextChanged(QString strText)
{
    if (strText.isEmpty()) {
        m_btnClear->hide();
        ui->labelErrorTip->setText(QString());
        ui->labelErrorTip->hide();
        return;
    }
    m_btnClear->show();
}

void RtspPasswordVerifyDlg::paintEvent(QPaintEvent* event)
{
    // Goes to QDlgSkin directly, past any paintEvent of PwdInputDlg; resizeEvent does the same,
    // whereas showEvent passes through PwdInputDlg.
    QDlgSkin::paintEvent(event);
}

void RtspPasswordVerifyDlg::resizeEvent(QResizeEvent* event)
{
    QDlgSkin::resizeEvent(event);
}

void RtspPasswordVerifyDlg::showEvent(QShowEvent* event)
{
    PwdInputDlg::showEvent(event);
    // Done at each showing, when wgtEdit has its place in the form, rather than once in the
    // constructor.
    PasswordPromptParts::PlaceButtons(ui->wgtEdit, m_btnClear, m_pBtnPwdMode);
    ui->lePassword->setFocus();
}

void RtspPasswordVerifyDlg::ShowError(const QString& strText)
{
    ui->labelErrorTip->setText(strText);
    ui->labelErrorTip->show();
}

// Common end of a request that was not posted and of one that timed out. The typed text stays, so
// pressing OK again repeats the attempt.
void RtspPasswordVerifyDlg::FailRequest()
{
    m_llRequestMs = -1;
    m_pAnswerTimer->stop();
    ui->btnOK->setEnabled(true);
    ShowError(tr("Failed to verify the device password, please try again!"));
}
