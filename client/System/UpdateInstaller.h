#pragma once
// Installs an offered update safely: the package address must be https on the configured
// server; the package is downloaded (TLS verified against the configured CA, size bounded) into
// the Updates folder of the public data folder (folder 0700, file 0600); its SHA-256 must equal
// the offered one and the offer's Ed25519 signature must verify with the public key beside the
// program. Only then the user is told that the program restarts to install the update, and the
// desktop's installer launcher starts the update helper (which checks the package again itself,
// installs it, reports to the report file and starts the program again); the owner then ends
// the program. A refusal is logged and toasted, nothing runs and the file is removed.
//
// GUI thread (the download runs on the GUI thread's event loop).
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

#include "System/UpdateOffer.h"

class QFile;
class QNetworkAccessManager;
class QNetworkReply;
class QWidget;

namespace desktop {
class InstallerLauncher;
}

struct UpdateInstallSettings {
    QString serverHost;      // the configured server: the only host a package comes from
    QString caFile;          // PEM file of the trusted CA; empty: the system's store
    QString downloadFolder;  // <public data folder>/Updates
    QString programFolder;   // the folder the helper replaces
    QString publicKeyFile;   // <program folder>/resources/update-signing.pub
    qint64 maxBytes = 0;     // largest package accepted
    qint64 pid = 0;          // the process the helper waits for
    QString reportFile;      // where the helper reports how the install ended
    QString program;         // the program's file name, started again by the helper
    QStringList arguments;   // and its arguments (none, as a restart has)

    // The running program's: Settings.ini's server, $VESK_REST_CA_FILE, the public data folder,
    // the program folder, its own process id and file name; at most 512 MiB.
    static UpdateInstallSettings FromProgram();
    // <public data folder>/Updates/update-report.txt
    static QString ReportFile();
};

class UpdateInstaller : public QObject {
    Q_OBJECT
public:
    // `toastParent` is the window a refusal is toasted over (may be null).
    UpdateInstaller(UpdateInstallSettings settings, desktop::InstallerLauncher& launcher, QWidget* toastParent,
                    QObject* parent);
    ~UpdateInstaller() override;

    // Starts with `offer`; the outcome comes by SignalFinished (possibly before Start returns).
    void Start(const UpdateOffer& offer);
    bool IsRunning() const { return m_pReply != nullptr; }
    // Where the package is (or was) downloaded to.
    QString PackagePath() const { return m_strPackagePath; }

    // The file name a package is kept under: the last piece of its address when it is a plain
    // file name ([A-Za-z0-9._-], not starting with a dot, at most 100 characters), else
    // "update-package".
    static QString PackageFileName(const QString& urlPath);

Q_SIGNALS:
    // `bLaunched`: the helper was started; otherwise `strReason` says why nothing ran.
    void SignalFinished(bool bLaunched, QString strReason);

private:
    void OnReadyRead();
    void OnReplyFinished();
    bool PrepareFile(QString* pReason);
    void Refuse(const QString& strReason);
    void Launch();

    UpdateInstallSettings m_settings;
    desktop::InstallerLauncher& m_launcher;
    QPointer<QWidget> m_pToastParent;
    UpdateOffer m_offer;
    QNetworkAccessManager* m_pNetwork = nullptr;
    QNetworkReply* m_pReply = nullptr;
    std::unique_ptr<QFile> m_pFile;
    QString m_strPackagePath;
    qint64 m_iReceived = 0;
    bool m_bTooLarge = false;
};
