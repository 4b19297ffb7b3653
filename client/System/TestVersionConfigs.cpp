/*
 * Fills a dialog from the settings held by the QSystem singleton and writes the fields back when
 * the tester confirms. The constructor alone reads the settings into the widgets; from then on the
 * widgets hold the state, and the two preset buttons change nothing but them. OnOkClicked copies
 * the fields to QSystem in two steps, the log level first and then the connection values, each
 * followed by its own save call, and then ends the application. Cancelling closes the window
 * without touching QSystem.
 */
#include "System/TestVersionConfigs.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QPainter>

#include "Common/QCommon.h"
#include "System/QSystem.h"
#include "ui_TestVersionConfigs.h"

namespace {

// The web path of the embedded pages on a domestic web host.
const char* const kDomesticWebPath = "/webFront/PCWeb_Enterprise";

}  // namespace

TestVersionConfigs::Preset TestVersionConfigs::PresetOf(bool bNative, bool bTesting)
{
    // Placeholders of this project: a tester types the real hosts of the cloud to try.
    if (bNative)
        return bTesting ? Preset{"api-test.veskpro.invalid", "web-test.veskpro.invalid"}
                        : Preset{"api.veskpro.invalid", "web.veskpro.invalid"};
    return bTesting ? Preset{"api-test.intl.veskpro.invalid", "res-test.intl.veskpro.invalid"}
                    : Preset{"api.intl.veskpro.invalid", "res.intl.veskpro.invalid"};
}

int TestVersionConfigs::PortFromText(const QString& text)
{
    bool ok = false;
    // The whole trimmed text has to be a number: " 443 " gives 443, while "443a" and an empty
    // field give 0.
    const int port = text.trimmed().toInt(&ok, 10);
    return ok ? port : 0;
}

TestVersionConfigs::TestVersionConfigs(QWidget* parent) : QDlgSkin(parent), ui(new Ui::TestVersionConfigs)
{
    ui->setupUi(this);
    SetMoveTarget(this, true);
    setWindowFlags(windowFlags() | Qt::Dialog);
    // The path is relative, so it resolves against the working directory. A failed load leaves a
    // null image, which paintEvent tests before drawing.
    m_imgTitle.load(QStringLiteral("./Skin/theme1/common/bgTitle.png"));
    connect(ui->btnLoadTestingSettings, &QPushButton::clicked, this, &TestVersionConfigs::OnLoadTestingSettings);
    connect(ui->btnLoadOnlineSettings, &QPushButton::clicked, this, &TestVersionConfigs::OnLoadOnlineSettings);
    connect(ui->btnCancel, &QPushButton::clicked, this, &TestVersionConfigs::OnCancelClicked);
    connect(ui->btnOk, &QPushButton::clicked, this, &TestVersionConfigs::OnOkClicked);

    // Two choices of their own: Qt would otherwise take all four radio buttons below the dialog
    // as one exclusive set, and choosing a log level would clear the edition.
    auto* edition = new QButtonGroup(this);
    edition->addButton(ui->rbtnNative);
    edition->addButton(ui->rbtnOverseas);
    auto* logLevel = new QButtonGroup(this);
    logLevel->addButton(ui->rbtnAll);
    logLevel->addButton(ui->rbtnError);

    QSystem* system = QSystem::Instance();
    // The edition is shown but cannot be changed by hand. FillPreset and OnOkClicked still read it
    // from these buttons, so the value set below from QSystem picks the presets and is saved
    // again.
    ui->rbtnNative->setEnabled(false);
    ui->rbtnOverseas->setEnabled(false);
    (system->Native ? ui->rbtnNative : ui->rbtnOverseas)->setChecked(true);

    ui->edtServer->setText(system->ServerAddress);
    ui->edtPort->setText(QString::number(system->ServerPort));
    // Index 0 stands for https; FillPreset and OnOkClicked rely on the same order of entries.
    ui->cmbProtocol->setCurrentIndex(system->Https ? 0 : 1);
    ui->chkFromServer->setChecked(system->FromServer);
    ui->edtJsServerPrefix->setText(system->ApiPrefix);
    ui->edtJsServer->setText(system->ApiName);
    ui->edtJsServerVersion->setText(system->ApiVersion);
    ui->P2PAddrEdit->setText(system->P2PSvr);
    ui->P2PPortEdit->setText(QString::number(system->P2PPort));
    (system->LogLevel == 0 ? ui->rbtnAll : ui->rbtnError)->setChecked(true);
}

TestVersionConfigs::~TestVersionConfigs()
{
    delete ui;
}

// Only widgets change here; QSystem keeps its values until OnOkClicked. edtJsServerVersion and the
// P2P fields are left alone, and the callers choose the log level.
void TestVersionConfigs::FillPreset(bool bTesting)
{
    const bool native = ui->rbtnNative->isChecked();
    const Preset preset = PresetOf(native, bTesting);
    ui->edtServer->setText(QString::fromLatin1(preset.server));
    ui->edtPort->setText(QStringLiteral("443"));
    ui->cmbProtocol->setCurrentIndex(0);
    ui->edtJsServerPrefix->setText(QStringLiteral("https://"));
    ui->chkFromServer->setChecked(true);
    ui->edtJsServer->setText(native ? QString::fromLatin1(preset.web) + QLatin1String(kDomesticWebPath)
                                    : QString::fromLatin1(preset.web));
}

void TestVersionConfigs::OnLoadTestingSettings()
{
    FillPreset(true);
    ui->rbtnAll->setChecked(true);
}

void TestVersionConfigs::OnLoadOnlineSettings()
{
    FillPreset(false);
    ui->rbtnError->setChecked(true);
}

void TestVersionConfigs::OnCancelClicked()
{
    close();
}

void TestVersionConfigs::OnOkClicked()
{
    if (QCommon::ShowMsgBox(this, QStringLiteral("确定保存，并关闭客户端？"), 3, -1) != 1)
        return;
    QSystem* system = QSystem::Instance();
    // Two levels can be stored, 0 and 5. The constructor selects rbtnError for every value but 0,
    // so a stored 3 becomes 5 after saving.
    system->LogLevel = ui->rbtnAll->isChecked() ? 0 : 5;
    system->SaveSystemConfig(true);

    system->Native = ui->rbtnNative->isChecked();
    system->ServerAddress = ui->edtServer->text().trimmed();
    system->ServerPort = PortFromText(ui->edtPort->text());
    system->Https = ui->cmbProtocol->currentIndex() == 0;
    system->FromServer = ui->chkFromServer->isChecked();
    system->ApiPrefix = ui->edtJsServerPrefix->text().trimmed();
    system->ApiName = ui->edtJsServer->text().trimmed();
    system->ApiVersion = ui->edtJsServerVersion->text().trimmed();
    system->P2PSvr = ui->P2PAddrEdit->text().trimmed();
    system->P2PPort = PortFromText(ui->P2PPortEdit->text());
    system->SaveSettings(true);

    close();
    QCoreApplication::exit(0);
}

void TestVersionConfigs::paintEvent(QPaintEvent* event)
{
    QDlgSkin::paintEvent(event);
    QPainter painter(this);
    if (!m_imgTitle.isNull())
        painter.drawImage(QRect(1, 1, width() - 2, 66), m_imgTitle);
    QFont font = this->font();
    // QFont::pixelSize returns -1 for a font set in points, so the size in use is taken from
    // QFontInfo: a font resolved to 12 pixels gives a 14 pixel title.
    font.setPixelSize(QFontInfo(font).pixelSize() + 2);
    painter.setFont(font);
    painter.drawText(QRect(0, 20, width(), 26), Qt::AlignCenter, QStringLiteral("测试配置"));
}
