/*
 * Collects a key text and remembers whether the user confirmed it. m_bConfirmed carries the
 * outcome: OnBtnOK sets it, OnBtnCancel and Reset clear it. The typed text stays in the field
 * after either button, so a host that reuses the dialog calls Reset before showing it again and
 * checks the flag before it reads the text or key. The clear and show-password buttons are created
 * in code and positioned on each show.
 */
#include "Monitor/RealMonitor/UnlockVideoDlg.h"

#include <QLineEdit>
#include <QPushButton>
#include <string>

#include "Monitor/RealMonitor/PasswordPromptParts.h"
#include "System/QSystem.h"
#include "ZRSecurity.h"
#include "ui_UnlockVideoDlg.h"

UnlockVideoDlg::UnlockVideoDlg(QWidget* parent)
    : PwdInputDlg(parent)
    , ui(new Ui::UnlockVideoDlg)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("UnlockVideoDlg"));  // the base's form named the dialog first
    PasswordPromptParts::SetUpWindow(this, ui->wgtBG);

    ui->lePassword->setFocus();
    ui->lePassword->setContextMenuPolicy(Qt::NoContextMenu);
    ui->lePassword->setAttribute(Qt::WA_InputMethodEnabled, false);
    ui->btnClose->setToolTip(QObject::tr("Close"));
    ui->btnClose->setText(QString(QChar(PasswordPromptParts::kGlyphClose)));

    connect(ui->btnOK, &QPushButton::clicked, this, &UnlockVideoDlg::OnBtnOK);
    connect(ui->btnClose, &QPushButton::clicked, this, &UnlockVideoDlg::OnBtnCancel);
    // OnPasswordTextChanged uses m_btnClear, which is still null here, so the text must not change
    // before that button is made below.
    connect(ui->lePassword, &QLineEdit::textChanged, this, &UnlockVideoDlg::OnPasswordTextChanged);

    m_btnClear = PasswordPromptParts::MakeClearButton(this);
    connect(m_btnClear, &QPushButton::clicked, this, &UnlockVideoDlg::OnBtnClear);

    m_pBtnPwdMode = PasswordPromptParts::MakeModeButton(this);
    m_pBtnPwdMode->setToolTip(tr("Show Password"));
    connect(m_pBtnPwdMode, &QPushButton::clicked, this, &UnlockVideoDlg::OnBtnPwdModeChanged);
}

UnlockVideoDlg::~UnlockVideoDlg()
{
    delete m_btnClear;
    delete m_pBtnPwdMode;
    delete ui;
}

void UnlockVideoDlg::SetDeviceName(const QString& strName)
{
    ui->labelTitle->setText(strName);
    update();
}

void UnlockVideoDlg::Reset()
{
    ui->lePassword->clear();
    ui->lePassword->setFocus();
    m_pBtnPwdMode->setChecked(false);
    // setChecked does not emit clicked, so the slot is called by hand to bring glyph and echo mode
    // in line with the button.
    OnBtnPwdModeChanged();
    m_bConfirmed = false;
}

QString UnlockVideoDlg::GetText() const
{
    return ui->lePassword->text();
}

QString UnlockVideoDlg::GetKey() const
{
    return MakeKey(GetText(), QSystem::Instance()->Native);
}

QString UnlockVideoDlg::MakeKey(const QString& strText, bool bNative)
{
    const std::string bytes = strText.toStdString();
    // The length counts UTF-8 bytes, not characters: "é" has length 2.
    const int length = static_cast<int>(bytes.size());
    const std::string key = bNative ? ZRSecurity::Md5Digest(bytes.data(), length)
                                    : ZRSecurity::GenerateRecordKey(bytes.data(), length);
    return QString::fromStdString(key);
}

void UnlockVideoDlg::SetFlagAndUpdate(bool bFlag)
{
    m_bFlag = bFlag;
    update();
}

QLineEdit* UnlockVideoDlg::PasswordEdit() const
{
    return ui->lePassword;
}

void UnlockVideoDlg::OnBtnOK()
{
    // An empty field keeps the dialog open, so a confirmed text is not empty.
    if (ui->lePassword->text().isEmpty()) {
        ui->lePassword->setFocus();
        return;
    }
    m_bConfirmed = true;
    hide();
}

void UnlockVideoDlg::OnBtnCancel()
{
    m_bConfirmed = false;
    hide();
}

void UnlockVideoDlg::OnPasswordTextChanged(QString strText)
{
    m_btnClear->setVisible(!strText.isEmpty());
}

void UnlockVideoDlg::OnBtnClear()
{
    ui->lePassword->clear();
}

void UnlockVideoDlg::OnBtnPwdModeChanged()
{
    const bool shown = m_pBtnPwdMode->isChecked();
    m_pBtnPwdMode->setText(PasswordPromptParts::ModeGlyph(shown));
    ui->lePassword->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
}

void UnlockVideoDlg::paintEvent(QPaintEvent* event)
{
    // Calls QDlgSkin directly, so a paintEvent of PwdInputDlg would not run.
    QDlgSkin::paintEvent(event);
}

// The event is not passed on, so the base classes' move handling does not run for this dialog.
void UnlockVideoDlg::moveEvent(QMoveEvent* event)
{
    (void)event;
}

void UnlockVideoDlg::showEvent(QShowEvent* event)
{
    PwdInputDlg::showEvent(event);
    // Placed at show time, when the edit area has its geometry.
    PasswordPromptParts::PlaceButtons(ui->wgtEdit, m_btnClear, m_pBtnPwdMode);
    ui->lePassword->setFocus();
}
