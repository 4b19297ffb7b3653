/*
 * Takes one update offer from its address to a started helper, in steps driven by network signals.
 * Start checks the offer, opens the target file and sends the request; OnReadyRead appends what
 * arrives, and OnReplyFinished closes the file, has it checked and calls Launch. Failures on the
 * way go through Refuse, which removes the file and emits SignalFinished with a reason, while
 * Launch emits it with true once the launcher reports success. m_pReply marks a running download:
 * Start sets it, and it is cleared before the outcome is reported.
 */
#include "System/UpdateInstaller.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QUrl>
#include <QWidget>

#include "Common/ModalPrompts.h"
#include "Common/QCommon.h"
#include "System/QSystem.h"
#include "System/UpdatePackageCheck.h"
#include "desktop/InstallerLauncher.h"
#include "vtl/DPrintLog.h"

namespace {

constexpr qint64 kDefaultMaxPackageBytes = 512LL * 1024 * 1024;
// Qt aborts a transfer when no bytes move for this long, so it limits a stall to 60 seconds, not
// the length of the whole download.
constexpr int kTransferTimeoutMs = 60000;

}  // namespace

UpdateInstallSettings UpdateInstallSettings::FromProgram()
{
    UpdateInstallSettings s;
    const QSystem* system = QSystem::Instance();
    s.serverHost = system->ServerAddress;
    s.caFile = qEnvironmentVariable("VESK_REST_CA_FILE");
    s.downloadFolder = QDir(QCommon::GetPublicConfigPath()).filePath(QStringLiteral("Updates"));
    s.programFolder = QSystem::ProgramFolder();
    s.publicKeyFile = QDir(s.programFolder).filePath(QStringLiteral("resources/update-signing.pub"));
    s.maxBytes = kDefaultMaxPackageBytes;
    s.pid = QCoreApplication::applicationPid();
    s.reportFile = ReportFile();
    s.program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return s;
}

QString UpdateInstallSettings::ReportFile()
{
    return QDir(QCommon::GetPublicConfigPath()).filePath(QStringLiteral("Updates/update-report.txt"));
}

UpdateInstaller::UpdateInstaller(UpdateInstallSettings settings, desktop::InstallerLauncher& launcher,
                                 QWidget* toastParent, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), m_launcher(launcher), m_pToastParent(toastParent)
{
}

UpdateInstaller::~UpdateInstaller()
{
    if (m_pReply) {
        // Dropped half-way: the partial file goes with it.
        m_pReply->disconnect(this);
        // abort emits finished at once. With the signals disconnected above, OnReplyFinished
        // cannot run and show a toast or emit from an object being destroyed.
        m_pReply->abort();
        m_pReply->deleteLater();
        m_pReply = nullptr;
        if (m_pFile) {
            m_pFile->close();
            m_pFile->remove();
        }
    }
}

QString UpdateInstaller::PackageFileName(const QString& urlPath)
{
    // The first character class leaves out the dot, which rules out ".." and hidden names, and 1 +
    // 99 characters make the limit of 100. "/pkg/setup-2.1.run" gives "setup-2.1.run"; "/pkg/.run"
    // and "/pkg/" give "update-package".
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]{0,99}$"));
    const QString name = urlPath.section(QLatin1Char('/'), -1);
    if (plain.match(name).hasMatch())
        return name;
    return QStringLiteral("update-package");
}

void UpdateInstaller::Start(const UpdateOffer& offer)
{
    // A second call during a download is ignored without a signal; the running one still reports
    // its outcome.
    if (m_pReply)
        return;
    m_offer = offer;
    m_iReceived = 0;
    m_bTooLarge = false;
    m_strPackagePath.clear();
    if (!offer.IsValid()) {
        Refuse(QStringLiteral("no update was offered"));
        return;
    }
    const QUrl url(offer.url, QUrl::StrictMode);
    const QString addressProblem = UpdatePackageCheck::CheckAddress(url, m_settings.serverHost);
    if (!addressProblem.isEmpty()) {
        Refuse(addressProblem);
        return;
    }
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    if (!m_settings.caFile.isEmpty()) {
        const QList<QSslCertificate> cas = QSslCertificate::fromPath(m_settings.caFile, QSsl::Pem);
        if (cas.isEmpty()) {
            Refuse(QStringLiteral("the configured CA file cannot be read"));
            return;
        }
        tls.setCaCertificates(cas);
    }
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    QString reason;
    if (!PrepareFile(&reason)) {
        Refuse(reason);
        return;
    }

    if (!m_pNetwork)
        m_pNetwork = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setSslConfiguration(tls);
    // CheckAddress has seen only this address, so redirects are not followed. A 302 arrives as an
    // ordinary answer and OnReplyFinished refuses it for its status.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(kTransferTimeoutMs);
    m_pReply = m_pNetwork->get(request);
    connect(m_pReply, &QNetworkReply::readyRead, this, &UpdateInstaller::OnReadyRead);
    connect(m_pReply, &QNetworkReply::finished, this, &UpdateInstaller::OnReplyFinished);
}

bool UpdateInstaller::PrepareFile(QString* pReason)
{
    QDir folder(m_settings.downloadFolder);
    if (m_settings.downloadFolder.isEmpty() || !folder.mkpath(QStringLiteral("."))) {
        *pReason = QStringLiteral("the Updates folder cannot be made");
        return false;
    }
    // QFileInfo::isDir follows links, so a link to a folder needs the separate isSymLink test.
    const QFileInfo folderInfo(folder.absolutePath());
    if (folderInfo.isSymLink() || !folderInfo.isDir()) {
        *pReason = QStringLiteral("the Updates folder is not a plain folder");
        return false;
    }
    QFile::setPermissions(folder.absolutePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_strPackagePath = folder.filePath(PackageFileName(QUrl(m_offer.url).path()));
    // A file or link of that name from an earlier attempt is replaced, never written through.
    QFile::remove(m_strPackagePath);
    m_pFile = std::make_unique<QFile>(m_strPackagePath);
    // NewOnly makes the open fail if the name exists, for instance when the removal above did not
    // succeed.
    if (!m_pFile->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *pReason = QStringLiteral("the package file cannot be written");
        m_pFile.reset();
        return false;
    }
    m_pFile->setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

void UpdateInstaller::OnReadyRead()
{
    if (!m_pReply || m_bTooLarge)
        return;
    // An announced size over the limit ends the download before its body is stored. The header may
    // be absent, so the bytes received are counted too: with a limit of 10, chunks of 6 and 6
    // reach 12 and the second is not written.
    const QVariant announced = m_pReply->header(QNetworkRequest::ContentLengthHeader);
    if (announced.isValid() && announced.toLongLong() > m_settings.maxBytes) {
        // Set before abort, because abort emits finished at once and OnReplyFinished reads the
        // flag. By the time abort returns the file may be gone, hence the return.
        m_bTooLarge = true;
        m_pReply->abort();
        return;
    }
    const QByteArray chunk = m_pReply->readAll();
    m_iReceived += chunk.size();
    if (m_iReceived > m_settings.maxBytes) {
        m_bTooLarge = true;
        m_pReply->abort();
        return;
    }
    if (m_pFile->write(chunk) != chunk.size())
        m_pReply->abort();
}

void UpdateInstaller::OnReplyFinished()
{
    QNetworkReply* reply = m_pReply;
    if (!reply)
        return;
    // Bytes may still be waiting in the reply when finished arrives; they are written before the
    // file is closed.
    if (!m_bTooLarge && reply->error() == QNetworkReply::NoError)
        OnReadyRead();
    // Cleared before the outcome is reported, so a slot on SignalFinished finds IsRunning false
    // and may call Start again. deleteLater keeps the reply usable for the rest of this method.
    m_pReply = nullptr;
    reply->deleteLater();
    // QFile buffers writes, so a full disk may show only here.
    const bool written = m_pFile->flush();
    m_pFile->close();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Tested first: aborting also sets an error on the reply, which would otherwise hide the size
    // as the reason.
    if (m_bTooLarge) {
        Refuse(QStringLiteral("the package is larger than %1 bytes").arg(m_settings.maxBytes));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        Refuse(QStringLiteral("the package download failed: %1").arg(reply->errorString()));
        return;
    }
    if (status != 200) {
        Refuse(QStringLiteral("the package download answered HTTP %1").arg(status));
        return;
    }
    if (!written) {
        Refuse(QStringLiteral("the package file cannot be written"));
        return;
    }
    const QString problem = UpdatePackageCheck::CheckPackage(m_strPackagePath, m_offer, m_settings.publicKeyFile);
    if (!problem.isEmpty()) {
        Refuse(problem);
        return;
    }
    Launch();
}

void UpdateInstaller::Launch()
{
    // Told first: the helper waits only so long for the program to end.
    ModalPrompts::ShowMsgBox(m_pToastParent.data(),
                             QCoreApplication::translate("VersionUpdateDlg",
                                                         "The program will restart to install the update."),
                             ModalPrompts::kOk, -1);
    desktop::UpdateHandOver handOver;
    handOver.package = m_strPackagePath;
    handOver.programFolder = m_settings.programFolder;
    handOver.pid = m_settings.pid;
    handOver.version = m_offer.version;
    handOver.sha256 = m_offer.sha256;
    handOver.signature = m_offer.signature;
    handOver.reportFile = m_settings.reportFile;
    handOver.program = m_settings.program;
    handOver.arguments = m_settings.arguments;
    if (!m_launcher.Launch(handOver)) {
        Refuse(QStringLiteral("the update helper could not be started"));
        return;
    }
    VTL_LOG("UpdateInstaller::Launch", 4, "update %s handed to the update helper", m_offer.version.toUtf8().constData());
    Q_EMIT SignalFinished(true, QString());
}

void UpdateInstaller::Refuse(const QString& strReason)
{
    VTL_LOG("UpdateInstaller::Refuse", 6, "update refused: %s", strReason.toUtf8().constData());
    // The file object exists once PrepareFile has succeeded. When opening failed it was reset but
    // the path is set, so the second branch removes what lies under that name.
    if (m_pFile) {
        m_pFile->close();
        m_pFile->remove();
        m_pFile.reset();
    } else if (!m_strPackagePath.isEmpty()) {
        QFile::remove(m_strPackagePath);
    }
    ToastParam_t toast;
    toast.parent = m_pToastParent.data();
    toast.text = QCoreApplication::translate("VersionUpdateDlg", "The update could not be installed");
    toast.success = false;
    // Told over the offer once it is shown (not over another program while minimised).
    ModalPrompts::ShowOutcomeToast(toast);
    Q_EMIT SignalFinished(false, strReason);
}
