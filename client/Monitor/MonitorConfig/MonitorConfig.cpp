/*
 * Moves values between the controls, QSystem and the ini file. LoadConfig copies QSystem's values
 * into the controls: at the end of Init, on RefreshConfig, and when QSystem reports a change of
 * MessagePrompt. In the other direction a click runs a slot that sets the QSystem value, writes
 * the ini entry and shows a toast. A folder change has a gate in front of this: nothing is stored
 * until OwnFolder has answered kOwn for the account's folder. m_mapTone ties tone buttons to sound
 * files and serves both directions.
 */
#include "Monitor/MonitorConfig/MonitorConfig.h"

#include <QFile>
#include <QRadioButton>
#include <QUrl>

#include "Common/LinkOpener.h"
#include "Common/ModalPrompts.h"
#include "Common/QCommon.h"
#include "Common/TonePreview.h"
#include "MainFrame/QGRTClientApp.h"
#include "System/IniConfig.h"
#include "System/QSystem.h"
#include "desktop/UrlOpener.h"
#include "ui_MonitorConfig.h"
#include "vtl/DPrintLog.h"
#include "vtl/OwnFolder.h"

namespace {

// The icon-font glyph of the folder buttons.
constexpr ushort kGlyphFolder = 0xE691;
// The privacy statement on the service's public resource host.
const char* const kPrivacyUrl = "https://res.veskpro.example/VeskPC/agreement/internal/declare_privacy.html";

void Toast(QWidget* parent, const QString& text, bool bSuccess)
{
    ToastParam_t param;
    param.parent = parent;
    param.text = text;
    param.success = bSuccess;
    QCommon::ShowToast(param);
}

}  // namespace

MonitorConfig::MonitorConfig(QWidget* parent) : QFrame(parent), ui(new Ui::MonitorConfig)
{
    // setupUi comes first, because Init reaches into the widgets it creates.
    ui->setupUi(this);
    Init();
}

MonitorConfig::~MonitorConfig()
{
    // Frees only the struct of pointers; the widgets themselves are children of this frame and go
    // with it.
    delete ui;
}

QString MonitorConfig::CurrentFolder(const QString& strRoot, const QString& strAccountHash)
{
    QString folder = strRoot + QLatin1Char('/') + strAccountHash;
    folder.replace(QLatin1String("//"), QLatin1String("/"));
    return folder;
}

QString MonitorConfig::FolderRefusedText(const QString& strWhy)
{
    return tr("This folder is not used: %1. The old folder is kept.").arg(strWhy);
}

// Prefix "Current Version:" and version "3.1" give "Current Version: 3.1"; a test build appends an
// underscore and the fixed text. The strings go into one arg call, so a percent sign inside one of
// them is not taken for a placeholder.
QString MonitorConfig::VersionText(const QString& strPrefix, const QString& strVersion, bool bTestVersion)
{
    if (bTestVersion)
        return QStringLiteral("%1 %2_%3").arg(strPrefix, strVersion, QStringLiteral("2020-05-23"));
    return QStringLiteral("%1 %2").arg(strPrefix, strVersion);
}

void MonitorConfig::Init()
{
    ui->widget_6->hide();
    ui->frame->hide();

    const QString folderGlyph{QChar(kGlyphFolder)};
    ui->btnBrowserCapture->setText(folderGlyph);
    ui->btnBrowserRecord->setText(folderGlyph);

    // Read once, while the page is built. The full paths made here are also the values stored as
    // MessageVoice, so LoadConfig can find the button again by comparing strings.
    const QString soundFolder = QSystem::Instance()->m_strAlarmSoundsPath;
    m_mapTone.insert(ui->btnTone1, soundFolder + QStringLiteral("/1.wav"));
    m_mapTone.insert(ui->btnTone2, soundFolder + QStringLiteral("/2.wav"));
    m_mapTone.insert(ui->btnTone3, soundFolder + QStringLiteral("/3.wav"));
    // This button has no file in the map and no slot, so it is kept out of sight.
    ui->btnTone4->hide();

    connect(ui->btnBrowserCapture, &QPushButton::clicked, this, &MonitorConfig::OnChangePath);
    connect(ui->btnBrowserRecord, &QPushButton::clicked, this, &MonitorConfig::OnChangePath);
    connect(ui->btnOpenCaptureFile, &QPushButton::clicked, this, &MonitorConfig::OnOpenLocation);
    connect(ui->btnOpenRecordFile, &QPushButton::clicked, this, &MonitorConfig::OnOpenLocation);
    // The controls report clicked, which Qt emits for a user's action but not for setChecked.
    // LoadConfig can therefore set them without a setting being written back or a toast appearing.
    connect(ui->ckbNewMessage, &QCheckBox::clicked, this, &MonitorConfig::OnMessagePromptStateChanged);
    connect(ui->btnTone1, &QRadioButton::clicked, this, &MonitorConfig::OnToneChanged);
    connect(ui->btnTone2, &QRadioButton::clicked, this, &MonitorConfig::OnToneChanged);
    connect(ui->btnTone3, &QRadioButton::clicked, this, &MonitorConfig::OnToneChanged);
    connect(ui->btnUserAgreement, &QPushButton::clicked, this, &MonitorConfig::OnBtnPrivateLicense);
    connect(QSystem::Instance(), &QSystem::SignalValueChanged, this, &MonitorConfig::OnCfgChanged);

    // Must follow the filling of m_mapTone; with an empty map no tone button would be checked.
    LoadConfig();
}

void MonitorConfig::RefreshConfig()
{
    LoadConfig();
}

void MonitorConfig::LoadConfig()
{
    QSystem* sys = QSystem::Instance();
    // Looks the stored file up by value, as the map is keyed by button. A stored path that equals
    // none of the entries leaves the buttons as they were.
    for (auto it = m_mapTone.cbegin(); it != m_mapTone.cend(); ++it) {
        if (it.value() == sys->MessageVoice) {
            it.key()->setChecked(true);
            break;
        }
    }
    ui->edtCapture->setText(sys->strCurCapPath);
    ui->edtRecord->setText(sys->strCurRecPath);
    ui->ckbNewMessage->setChecked(sys->MessagePrompt);
    // The tone group is usable only while the pop-up switch is on; OnMessagePromptStateChanged
    // keeps the same rule after a click.
    ui->wgtSound->setEnabled(sys->MessagePrompt);
    ui->labelCurrentVersion->setText(VersionText(tr("Current Version:"), sys->m_strVersion, sys->TestVersion));
}

void MonitorConfig::OnChangePath()
{
    // Both browse buttons share this slot, and sender() tells them apart: anything but the capture
    // button counts as the recording folder. It needs a signal to have started the call.
    const bool bCapture = sender() == ui->btnBrowserCapture;
    QSystem* sys = QSystem::Instance();
    const QString strChosen =
        ModalPrompts::ChooseFolder(this, tr("Open Directory"), bCapture ? sys->strCurCapPath : sys->strCurRecPath);
    // An empty answer means no folder was chosen; the settings stay as they are and no toast
    // appears.
    if (strChosen.isEmpty())
        return;

    // The account's folder is made below the chosen one (only that last level, as at start-up:
    // a missing parent is not made), or taken as found, before anything is stored, and only when
    // it is the person's alone: a link or another user's folder planted at its name, or a chosen
    // folder others may change, is refused with its reason and the old folder kept. The setting
    // never names a folder that could not be made or that would hand the files to someone else.
    const QString strCurrent = CurrentFolder(strChosen, theClientApp.m_strAccountHash);
    // Held in a variable so that the pointers given to the log calls below stay valid. The log
    // gets UTF-8, while the folder call gets the name in the file system's own encoding.
    const QByteArray current = strCurrent.toUtf8();
    vtl::OwnFolder folder;
    const vtl::OwnFolder::Outcome outcome = folder.MakeLast(QFile::encodeName(strCurrent).toStdString());
    const QString why = QString::fromLocal8Bit(folder.Why().c_str());
    if (outcome == vtl::OwnFolder::Outcome::kRefused) {
        VTL_LOG("MonitorConfig::OnChangePath", 6, bCapture ? "refused: dirCap[%s] %s" : "refused: dirRec[%s] %s",
                current.constData(), folder.Why().c_str());
        Toast(this, FolderRefusedText(why), false);
        return;
    }
    // A refusal has already returned above, so this takes every other outcome that did not end
    // with a usable folder.
    if (outcome != vtl::OwnFolder::Outcome::kOwn) {
        VTL_LOG("MonitorConfig::OnChangePath", 6, bCapture ? "mkdir failed: dirCap[%s] %s" : "mkdir failed: dirRec[%s] %s",
                current.constData(), folder.Why().c_str());
        // Said as a failure, and the old folder kept: "Setting is updated" here would tell
        // the user that snapshots or recordings now go to a folder that does not exist,
        // where every one of them would fail to be written.
        Toast(this, tr("The folder could not be created."), false);
        return;
    }
    // The folder was accepted, yet a reason text was left; it goes to the log only and the change
    // carries on.
    if (!why.isEmpty())
        VTL_LOG("MonitorConfig::OnChangePath", 4, bCapture ? "mkdir: dirCap[%s] %s" : "mkdir: dirRec[%s] %s",
                current.constData(), folder.Why().c_str());

    // Two values are kept apart: the chosen root and the account's folder below it. With "D:/Snap"
    // chosen and hash "ab12", the ini and both root fields get "D:/Snap", while strCurCapPath and
    // the edit box get "D:/Snap/ab12". The ini thus holds no account-specific part.
    if (bCapture) {
        sys->CapturePath = strChosen;
        sys->strCapRootPath = strChosen;
        sys->strCurCapPath = strCurrent;
        sys->m_pSystemConfigIni->SetString(QStringLiteral("FileConfig"), QStringLiteral("CapturePath"), strChosen);
        ui->edtCapture->setText(strCurrent);
    } else {
        sys->RecordPath = strChosen;
        sys->strRecRootPath = strChosen;
        sys->strCurRecPath = strCurrent;
        sys->m_pSystemConfigIni->SetString(QStringLiteral("FileConfig"), QStringLiteral("RecordPath"), strChosen);
        ui->edtRecord->setText(strCurrent);
    }
    Toast(this, tr("Setting is updated"), true);
}

void MonitorConfig::OnOpenLocation()
{
    QSystem* sys = QSystem::Instance();
    const QString strFolder = sender() == ui->btnOpenCaptureFile ? sys->strCurCapPath : sys->strCurRecPath;
    // The folder is not checked beforehand; a false answer from the opener is what brings up the
    // toast.
    if (!LinkOpener::Opener().OpenFolder(strFolder))
        Toast(this, tr("Path is not exist."), false);
}

void MonitorConfig::OnMessagePromptStateChanged()
{
    const bool bOn = ui->ckbNewMessage->isChecked();
    QSystem* sys = QSystem::Instance();
    sys->MessagePrompt = bOn;
    sys->m_pSystemConfigIni->SetBool(QStringLiteral("NormalConfig"), QStringLiteral("MessagePrompt"), bOn);
    Toast(this, tr("Setting is updated"), true);
    ui->wgtSound->setEnabled(bOn);
}

void MonitorConfig::OnToneChanged()
{
    auto* button = qobject_cast<QRadioButton*>(sender());
    const auto it = m_mapTone.constFind(button);
    // A call that did not come from a radio button gives a null pointer, and a button without a
    // file is not in the map; both end here.
    if (!button || it == m_mapTone.cend())
        return;
    QSystem* sys = QSystem::Instance();
    const QString strFile = it.value();
    // A radio button also reports a click when it is already checked. Choosing the current tone
    // again therefore saves nothing and plays nothing.
    if (strFile == sys->MessageVoice)
        return;

    sys->MessageVoice = strFile;
    sys->m_pSystemConfigIni->SetString(QStringLiteral("NormalConfig"), QStringLiteral("MessageVoice"), strFile);
    Toast(this, tr("Setting is updated"), true);

    // The old preview is stopped and deleted before the next is made, so quick clicks through the
    // tones don't overlap. m_pSound is set again right below and never keeps the deleted pointer.
    if (m_pSound) {
        m_pSound->Stop();
        delete m_pSound;
    }
    m_pSound = TonePreview::Create(strFile, this);
    m_pSound->Play();
}

void MonitorConfig::OnBtnPrivateLicense()
{
    LinkOpener::OpenWebAddress(QUrl(QString::fromLatin1(kPrivacyUrl)));
}

// Reloads every control, not just the switch. Other setting names are ignored here and show up at
// the next RefreshConfig.
void MonitorConfig::OnCfgChanged(QString strCfgName)
{
    if (strCfgName == QLatin1String("MessagePrompt"))
        LoadConfig();
}
