/*
 * Carries a version query from request to installation. QueryUpgradeInfo posts the request and
 * lists its number; OnLogicEvent matches the answer on the bus thread and passes it through a
 * queued signal to OnDealQueryUpgradeInfo, which decides, stores the offer in Values and tells the
 * owner. OnVersionUpdate works from that stored offer, so one instance can install what another
 * one found. m_mutexPending guards m_listPending alone; Values has no lock and must stay on the
 * GUI thread.
 */
#include "System/VersionUpdateDlg.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>

#include "Common/DesktopServices.h"
#include "Common/TranslucentWindow.h"
#include "MainFrame/IMainWindow.h"
#include "MainFrame/QGRTClientApp.h"
#include "System/QSystem.h"
#include "System/UpdateInstaller.h"
#include "UserManager/IUserManager.h"
#include "UserManagerEvents.h"
#include "ui_VersionUpdateDlg.h"
#include "vtl/DPrintLog.h"

namespace {

// The run's answer, shared by every dialog (GUI thread only).
struct ProcessValues {
    bool bNewVersion = false;
    // Not cleared when a later answer offers nothing, so it counts as current only while
    // bNewVersion is true.
    UpdateOffer offer;
};

ProcessValues& Values()
{
    static ProcessValues values;
    return values;
}

// Splits a dotted version into numbers: "2.10.x" gives 2, 10, 0. Empty pieces are dropped rather
// than read as 0, so "1..2" gives 1, 2.
QList<int> VersionNumbers(const QString& text)
{
    QList<int> numbers;
    for (const QString& piece : text.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int number = piece.toInt(&ok, 10);
        numbers.append(ok ? number : 0);
    }
    return numbers;
}

}  // namespace

VersionUpdateDlg::VersionUpdateDlg(QWidget* parent) : QDialog(parent), ui(new Ui::VersionUpdateDlg)
{
    ui->setupUi(this);
    setModal(true);
    setWindowFlags(Qt::FramelessWindowHint | Qt::Dialog);
    // Translucent where the desktop composites it (else opaque, without black bands).
    TranslucentWindow::Apply(this);

    TranslucentWindow::GiveShadow(ui->wgtBG, 14);

    ui->labTitle->setText(tr("Find new version"));
    ui->btnVersionUpdate->setText(tr("Update version"));

    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->btnVersionUpdate, &QPushButton::clicked, this, &VersionUpdateDlg::OnVersionUpdate);
    if (theClientApp.m_pUserManager)
        theClientApp.m_pUserManager->AddObserver(this);
    // The signal is emitted on the bus thread; the queued connection copies its arguments and runs
    // the slot from the GUI event loop, where widgets and Values may be touched.
    connect(this, &VersionUpdateDlg::SignalQueryUpgradeInfo, this, &VersionUpdateDlg::OnDealQueryUpgradeInfo,
            Qt::QueuedConnection);
}

VersionUpdateDlg::~VersionUpdateDlg()
{
    if (theClientApp.m_pUserManager)
        theClientApp.m_pUserManager->RemoveObserver(this);
    delete ui;
}

void VersionUpdateDlg::QueryUpgradeInfo(bool bBeforeLogin)
{
    int iSeq = -1;
    if (theClientApp.m_pUserManager) {
        // Held over both the request and the append: an answer that reaches OnLogicEvent on the
        // bus thread at once waits here until its number is listed, instead of being dropped as
        // unknown. The mutex is not recursive, so the answer must not be delivered from inside
        // GetLatestVersion on this thread.
        QMutexLocker lock(&m_mutexPending);
        iSeq = theClientApp.m_pUserManager->GetLatestVersion(bBeforeLogin);
        if (iSeq != -1)
            m_listPending.append(iSeq);
    }
    if (iSeq == -1) {
        // Never answered: say so now, or the owner would wait for ever (the sign-in would never
        // go on to its automatic login).
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT SignalQueryInfoCallback(false, false, false); }, Qt::QueuedConnection);
    }
}

void VersionUpdateDlg::ShowAtCenter(QPoint topLeft, int width, int height)
{
    const int x = topLeft.x() + (width - this->width()) / 2;
    const int y = topLeft.y() + (height - this->height()) / 2;
    move(x, y);
    show();
}

void VersionUpdateDlg::HideDetail()
{
    ui->textEdit->hide();
}

bool VersionUpdateDlg::HasNewVersion()
{
    return Values().bNewVersion;
}

QString VersionUpdateDlg::PackageUrl()
{
    return Values().offer.url;
}

UpdateOffer VersionUpdateDlg::OfferedUpdate()
{
    return Values().offer;
}

void VersionUpdateDlg::ResetProcessValues()
{
    Values() = ProcessValues();
}

bool VersionUpdateDlg::IsNewVersion(const QString& strNewVersion)
{
    return IsNewerThan(QSystem::Instance()->m_strVersion, strNewVersion);
}

bool VersionUpdateDlg::IsNewerThan(const QString& strClientVersion, const QString& strServerVersion)
{
    if (strServerVersion.isEmpty())
        return false;
    const QList<int> client = VersionNumbers(strClientVersion);
    const QList<int> server = VersionNumbers(strServerVersion);
    // Runs to the longer list: "1.2" against a server's "1.2.1" differs at the third position, 0
    // against 1, and is offered. Numbers are compared, not text, so a client at "1.10" is not
    // offered "1.9".
    for (int i = 0; i < qMax(client.size(), server.size()); ++i) {
        const int c = i < client.size() ? client.at(i) : 0;
        const int s = i < server.size() ? server.at(i) : 0;
        if (c != s)
            return s > c;
    }
    return false;
}

QPoint VersionUpdateDlg::ClampDragPosition(QPoint wanted, QSize size, QSize available)
{
    int x = wanted.x();
    int y = wanted.y();
    if (x < 0)
        x = 0;
    if (y < 0)
        y = 0;
    // With an area 1920 wide and a dialog 400 wide, an x of 1520 or more becomes 1519.
    if (x >= available.width() - size.width())
        x = available.width() - size.width() - 1;
    if (y >= available.height() - size.height())
        y = available.height() - size.height() - 1;
    return QPoint(x, y);
}

int VersionUpdateDlg::OnLogicEvent(ZRLogic::ZRLogicEvent* pEvent)
{
    if (!pEvent)
        return 0;
    {
        // The lock covers only the list and is released before the signal is emitted. Taking the
        // number out means that an answer is accepted once, and events for requests of other
        // observers or dialogs end here.
        QMutexLocker lock(&m_mutexPending);
        if (!m_listPending.removeOne(pEvent->iSeq))
            return 0;
    }
    if (pEvent->iType != ZRLogic::UserManagerGetLatestVersionEvent::kTypeId)
        return 0;
    // The cast rests on the type check just above.
    auto* e = static_cast<ZRLogic::UserManagerGetLatestVersionEvent*>(pEvent);
    // The strings are converted to QString copies for the queued hand-over. Only the exact text
    // "true" makes the update a forced one.
    Q_EMIT SignalQueryUpgradeInfo(e->iResult, QString::fromStdString(e->strNewVersion),
                                  QString::fromStdString(e->strDetail), QString::fromStdString(e->strUrl),
                                  e->strForce == "true", QString::fromStdString(e->strSha256),
                                  QString::fromStdString(e->strSignature));
    return 0;
}

int VersionUpdateDlg::OnNotifyEvent(ZRLogic::ZRLogicEvent*)
{
    return 0;
}

void VersionUpdateDlg::OnDealQueryUpgradeInfo(int iResult, QString strNewVersion, QString strDetail, QString strUrl,
                                              bool bForce, QString strSha256, QString strSignature)
{
    // A failed answer leaves Values as it was, so an update offered earlier in the run can still
    // be installed.
    if (iResult != 0) {
        Q_EMIT SignalQueryInfoCallback(false, false, false);
        return;
    }
    ProcessValues& values = Values();
    values.bNewVersion = IsNewVersion(strNewVersion);
    if (!values.bNewVersion) {
        Q_EMIT SignalQueryInfoCallback(true, false, false);
        return;
    }
    ui->textEdit->setPlainText(strDetail);
    // Stored before the signal goes out, so that an owner's slot that runs directly already reads
    // the new offer through the static getters.
    values.offer = UpdateOffer{strNewVersion, strUrl, strSha256, strSignature};
    Q_EMIT SignalQueryInfoCallback(true, true, bForce);
}

void VersionUpdateDlg::OnVersionUpdate()
{
    const ProcessValues& values = Values();
    // Both tests are needed: the offer outlives a later answer that found nothing newer, and a
    // newer version may come with an offer that is not valid.
    if (!values.bNewVersion || !values.offer.IsValid()) {
        VTL_LOG("VersionUpdateDlg::OnVersionUpdate", 4, "no update offered in this run: nothing to install");
        return;
    }
    if (m_pInstaller && m_pInstaller->IsRunning())
        return;
    // An installer left from an earlier try is replaced. The QPointer is null if that object is
    // already gone, and deleting null does nothing.
    delete m_pInstaller.data();
    m_pInstaller = new UpdateInstaller(UpdateInstallSettings::FromProgram(), DesktopServices::InstallerLauncher(),
                                       this, this);
    connect(m_pInstaller.data(), &UpdateInstaller::SignalFinished, this,
            [this](bool bLaunched, const QString&) { OnInstallFinished(bLaunched); });
    // The connection and the disabling both come before Start, so a finish reported from within
    // Start still ends with the button enabled.
    ui->btnVersionUpdate->setEnabled(false);
    m_pInstaller->Start(values.offer);
}

void VersionUpdateDlg::OnInstallFinished(bool bLaunched)
{
    ui->btnVersionUpdate->setEnabled(true);
    // After a failure the dialog stays open with its button enabled, so the user can try again.
    if (!bLaunched)
        return;
    // The update helper waits for this process to end: the program ends as its exit does
    // (signed out, settings saved), or, before sign-in, as the sign-in window's refusal does.
    hide();
    if (theClientApp.m_pMainFrame)
        theClientApp.m_pMainFrame->OnClose();
    else if (theClientApp.m_pLoginDlg)
        theClientApp.m_pLoginDlg->reject();
}

void VersionUpdateDlg::mousePressEvent(QMouseEvent* event)
{
    m_bDragging = true;
    m_ptLastDrag = event->globalPos();
    QDialog::mousePressEvent(event);
}

void VersionUpdateDlg::mouseReleaseEvent(QMouseEvent* event)
{
    m_bDragging = false;
    QDialog::mouseReleaseEvent(event);
}

void VersionUpdateDlg::mouseMoveEvent(QMouseEvent* event)
{
    if (m_bDragging) {
        // The default screen's available area (its size only).
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QRect available = screen ? screen->availableGeometry() : QRect();
        // Moves by the cursor's step since the last event, in global coordinates, because
        // positions relative to the dialog would shift as it moves.
        const QPoint wanted = pos() + (event->globalPos() - m_ptLastDrag);
        move(ClampDragPosition(wanted, size(), available.size()));
        // Updated even when the move was clamped, so the dialog follows at once when the cursor
        // turns back from an edge.
        m_ptLastDrag = event->globalPos();
    }
    QDialog::mouseMoveEvent(event);
}

void VersionUpdateDlg::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
}
