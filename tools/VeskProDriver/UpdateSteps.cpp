#include "UpdateSteps.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QWidget>
#include <cstdio>
#include <memory>

#include "Common/DesktopServices.h"
#include "ProgramDriver.h"
#include "System/UpdateInstaller.h"
#include "desktop/InstallerLauncher.h"

namespace {

using Outcome = ProgramDriver::Outcome;

// The real launcher, with the driver's options for the next start appended to the program's
// arguments (they come last on the helper's command line) and, when asked, one bit of the
// signature flipped. The helper's two waits (for this program to end, for the new version to say
// it started) are given the longest the helper takes: each ends at once on what it waits for (an
// end, the start message, a crash), so on a loaded machine, where a sanitizer build takes long
// to end and to show its sign-in window, only the event decides, never the time.
constexpr int kHelperWaitMs = 600000;
class DriverInstallerLauncher : public desktop::InstallerLauncher {
public:
    DriverInstallerLauncher(QStringList nextStart, bool spoilSignature)
        : m_nextStart(std::move(nextStart)), m_spoilSignature(spoilSignature)
    {
    }

protected:
    bool StartDetached(const QString& program, const QStringList& arguments) override
    {
        QStringList handed = arguments;
        const QString option = QStringLiteral("--signature=");
        for (QString& argument : handed) {
            if (m_spoilSignature && argument.startsWith(option)) {
                QByteArray signature = QByteArray::fromBase64(argument.mid(option.size()).toLatin1());
                if (!signature.isEmpty())
                    signature[0] = static_cast<char>(signature[0] ^ 0x01);
                argument = option + QString::fromLatin1(signature.toBase64());
            }
        }
        const int programAt = handed.indexOf(QStringLiteral("--"));
        if (programAt >= 0) {
            handed.insert(programAt, QStringLiteral("--stay-up-ms=%1").arg(kHelperWaitMs));
            handed.insert(programAt, QStringLiteral("--wait-ms=%1").arg(kHelperWaitMs));
        }
        handed += m_nextStart;
        std::printf("driver: update helper started%s\n", m_spoilSignature ? " (with a spoilt signature)" : "");
        std::fflush(stdout);
        return InstallerLauncher::StartDetached(program, handed);
    }

private:
    QStringList m_nextStart;
    bool m_spoilSignature;
};

class UpdateSteps : public QObject {
public:
    explicit UpdateSteps(ProgramDriver& driver) : QObject(&driver), m_driver(driver) {}

    void Register()
    {
        m_driver.AddStep(QStringLiteral("update-install"),
                         [this](const QString& shot, QString* why) { return Install(shot, why); });
    }

private:
    Outcome Install(const QString& shot, QString* why)
    {
        QWidget* dialog = ProgramDriver::ShownWindow(QStringLiteral("VersionUpdateDlg"));
        if (!m_clicked) {
            if (!dialog)
                return Outcome::kWait;
            auto* update = dialog->findChild<QPushButton*>(QStringLiteral("btnVersionUpdate"));
            if (!update || !update->isEnabled())
                return Outcome::kWait;
            if (!shot.isEmpty()) {
                QScreen* screen = QGuiApplication::primaryScreen();
                if (!screen || !m_driver.SaveShot(screen->grabWindow(0), shot, why))
                    return Outcome::kFail;
            }
            m_clicked = true;
            m_dialog = dialog;
            update->click();
        }
        if (!m_dialog) {
            *why = QStringLiteral("the update dialog went away before the update was handed over");
            return Outcome::kFail;
        }
        if (auto* installer = m_dialog->findChild<UpdateInstaller*>()) {
            if (installer != m_installer) {
                m_installer = installer;
                connect(installer, &UpdateInstaller::SignalFinished, this, [this](bool launched, const QString& reason) {
                    m_finished = true;
                    m_launched = launched;
                    m_reason = reason;
                });
            }
        }
        if (!m_finished)
            return Outcome::kWait;
        if (!m_launched) {
            *why = QStringLiteral("the update was refused: %1").arg(m_reason);
            return Outcome::kFail;
        }
        m_driver.Report(QStringLiteral("update handed to the update helper; the program ends"));
        return Outcome::kDone;
    }

    ProgramDriver& m_driver;
    bool m_clicked = false;
    bool m_finished = false;
    bool m_launched = false;
    QString m_reason;
    QPointer<QWidget> m_dialog;
    QPointer<UpdateInstaller> m_installer;
};

}  // namespace

void AddUpdateSteps(ProgramDriver& driver, const UpdateRestart& restart)
{
    (new UpdateSteps(driver))->Register();
    if (restart.steps.isEmpty())
        return;
    const ProgramDriver::Options& options = driver.GetOptions();
    QStringList next = {QStringLiteral("--drive=") + restart.steps,
                        QStringLiteral("--step-timeout-ms=") + QString::number(options.stepTimeoutMs)};
    if (!options.shotsFolder.isEmpty())
        next << QStringLiteral("--shots=") + options.shotsFolder;
    if (!restart.outFile.isEmpty())
        next << QStringLiteral("--out=") + restart.outFile;
    // Lives as long as the process: the program may hand over at any time.
    static std::unique_ptr<DriverInstallerLauncher> launcher;
    launcher = std::make_unique<DriverInstallerLauncher>(next, restart.spoilSignature);
    DesktopServices::Install(launcher.get());
}
