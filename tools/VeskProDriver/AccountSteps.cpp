/*
 * Registers account steps with the test driver: wrong sign-ins, image code, banner, about, refused
 * update, organisation switch, sign-out and automatic sign-in. A step never blocks: each call
 * looks the windows up afresh, does what it can and returns kWait, kDone or kFail, so one that
 * returned kWait counts on being called again. What it has done so far stays in the fields of the
 * one steps object, which the steps share. Before each step a tap is put in front of the program's
 * prompts; it notes the toasts and answers the one question a step announced. A step therefore
 * sets its flags, toast count and expected question before it clicks.
 */
#include "AccountSteps.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QStackedWidget>
#include <QTabBar>
#include <QUrl>
#include <QWidget>
#include <QWindow>
#include <cstdio>

#include "Common/DesktopServices.h"
#include "Common/DeviceListPanel/DeviceListPanel.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeCtrl.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeView.h"
#include "Common/ModalPrompts.h"
#include "Common/QCommon.h"
#include "MainFrame/CorpListDlg.h"
#include "MainFrame/MainFrame.h"
#include "MainFrame/OperatePlatform/BannerWidget.h"
#include "MainFrame/OperatePlatform/ModuleItem.h"
#include "MainFrame/OperatePlatform/OperatePlatform.h"
#include "MainFrame/QGRTClientApp.h"
#include "MainFrame/TitleBarWidget.h"
#include "Monitor/Monitor.h"
#include "ProgramDriver.h"
#include "System/UpdateInstaller.h"
#include "desktop/InstallerLauncher.h"
#include "desktop/Restarter.h"

namespace {

using Outcome = ProgramDriver::Outcome;

// Prompts as before, with two things added for the steps: toasts are noted, and a message box
// whose text a step expects is answered OK (a person clicking it); any other goes on as before.
class PromptTap : public ModalPrompts::Presenter {
public:
    // Puts the tap in front of the current presenter once. A second pass would find the tap itself
    // as the current one and make it forward to itself without end. While there is no presenter
    // yet nothing is installed, and the next call tries again.
    void Attach()
    {
        if (m_inner)
            return;
        m_inner = ModalPrompts::Current();
        if (m_inner)
            ModalPrompts::Install(this);
    }
    // Arms the tap for one box whose text equals `text` exactly; an empty string disarms it.
    void ExpectQuestion(const QString& text) { m_expected = text; }
    // Keeps the last text answered; no later step clears it, only another accepted question
    // replaces it.
    QString Accepted() const { return m_accepted; }
    QStringList Toasts() const { return m_toasts; }

    int ShowMsgBox(QWidget* parent, const QString& text, int buttons, int screen) override
    {
        // The expectation is used up by its first match, so a second box with the same text goes
        // on to the inner presenter.
        if (!m_expected.isEmpty() && text == m_expected) {
            m_accepted = text;
            m_expected.clear();
            std::printf("driver: message box answered OK: %s\n", text.toUtf8().constData());
            std::fflush(stdout);
            return ModalPrompts::kAccepted;
        }
        return m_inner->ShowMsgBox(parent, text, buttons, screen);
    }
    void ShowToast(const ToastParam_t& param) override
    {
        // The list only grows, so a step finds new toasts by comparing its size with the size it
        // noted before its click.
        m_toasts << param.text;
        m_inner->ShowToast(param);
    }
    int Exec(QDialog* dialog) override { return m_inner->Exec(dialog); }
    QString ChooseOpenFile(QWidget* parent, const QString& caption, const QString& folder,
                           const QString& filter) override
    {
        return m_inner->ChooseOpenFile(parent, caption, folder, filter);
    }
    QString ChooseFolder(QWidget* parent, const QString& caption, const QString& folder) override
    {
        return m_inner->ChooseFolder(parent, caption, folder);
    }

private:
    // Not owned. The overrides use it unchecked, because the tap is installed only once this is
    // set.
    ModalPrompts::Presenter* m_inner = nullptr;
    QString m_expected;
    QString m_accepted;
    QStringList m_toasts;
};

// The program starting itself again after a sign-out: under the driver the test starts the
// next run, so the wish is printed instead of starting a process nobody drives.
class RestartNoted : public desktop::Restarter {
public:
    // Returns true so that the caller goes on as after a restart that worked.
    bool Restart() override
    {
        std::printf("driver: restart asked (the program would start again on its sign-in window)\n");
        std::fflush(stdout);
        return true;
    }
};

// Sends the order Qt delivers for a real double click: the second press arrives as a
// MouseButtonDblClick in place of a MouseButtonPress, and each of the two is followed by its
// release.
void DoubleClick(QWidget* target, const QPoint& at)
{
    ProgramDriver::SendLeftMouse(target, QEvent::MouseButtonPress, at);
    ProgramDriver::SendLeftMouse(target, QEvent::MouseButtonRelease, at);
    ProgramDriver::SendLeftMouse(target, QEvent::MouseButtonDblClick, at);
    ProgramDriver::SendLeftMouse(target, QEvent::MouseButtonRelease, at);
}

// Steps that otherwise wait for a window to be exposed skip that test on this platform.
bool IsOffscreen()
{
    return QGuiApplication::platformName() == QLatin1String("offscreen");
}

// Looks at each fifth pixel of each fifth row, which is enough to tell a picture from a plain
// area: 100 x 50 pixels give 20 x 10 = 200 samples. An empty image gives 0.
int DistinctColours(const QImage& picture)
{
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 5) {
        for (int x = 0; x < picture.width(); x += 5)
            colours.insert(picture.pixel(x, y));
    }
    return colours.size();
}

// Keeps a shot's name to a single visible file: "a/b" fails on the slash, ".." and ".x" on the
// leading dot, while "about.png" passes.
bool IsPlainName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.startsWith(QLatin1Char('.'));
}

// Command lines of this process's children (every thread's), read from /proc.
QStringList ChildCommandLines()
{
    QStringList lines;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks.filePath(task + QStringLiteral("/children")));
        // A thread may end between the listing and this open; its list is then left out.
        if (!children.open(QIODevice::ReadOnly))
            continue;
        // The kernel writes a space after each number, so the last piece of the split is empty and
        // is skipped below.
        for (const QByteArray& pid : children.readAll().split(' ')) {
            if (pid.trimmed().isEmpty())
                continue;
            // Arguments are separated by NUL here; they become spaces so that a caller can search
            // the line as ordinary text. A child that has gone meanwhile cannot be opened and adds
            // nothing.
            QFile command(QStringLiteral("/proc/%1/cmdline").arg(QString::fromLatin1(pid.trimmed())));
            if (command.open(QIODevice::ReadOnly))
                lines << QString::fromLocal8Bit(command.readAll().replace('\0', ' ')).trimmed();
        }
    }
    return lines;
}

// Holds the steps and their progress between calls. It is a QObject so that it can be a child of
// the driver, be the receiver of the installer's signal and own the network manager.
class AccountSteps : public QObject {
public:
    explicit AccountSteps(ProgramDriver& driver) : QObject(&driver), m_driver(driver) {}

    void Register()
    {
        Add("sign-in-wrong", &AccountSteps::SignInWrong);
        Add("image-code", &AccountSteps::ImageCode);
        Add("banner", &AccountSteps::Banner);
        Add("about", &AccountSteps::About);
        Add("update-refused", &AccountSteps::UpdateRefused);
        Add("switch-org", &AccountSteps::SwitchOrg);
        Add("sign-out", &AccountSteps::SignOut);
        Add("auto-sign-in", &AccountSteps::AutoSignIn);
    }

private:
    using Member = Outcome (AccountSteps::*)(const QString&, QString*);

    // Wraps a member function as a driver step. The tap is attached when a step runs, not at
    // registration, so a presenter installed in between is still found.
    void Add(const char* name, Member member)
    {
        m_driver.AddStep(QLatin1String(name), [this, member](const QString& argument, QString* why) {
            m_prompts.Attach();
            return (this->*member)(argument, why);
        });
    }

    void Say(const QString& line) const { m_driver.Report(line); }

    // Null while no main window is shown; the steps take that as a reason to wait.
    static MainFrame* Main()
    {
        return qobject_cast<MainFrame*>(ProgramDriver::ShownWindow(QStringLiteral("MainFrame")));
    }

    // Finds a descendant at any depth by its object name. A null parent gives null, which lets a
    // step look up all its controls first and test the window afterwards.
    template <typename T>
    static T* Child(QWidget* parent, const char* name)
    {
        return parent ? parent->findChild<T*>(QLatin1String(name)) : nullptr;
    }

    bool ScreenShot(const QString& name, QString* why) const
    {
        // Window 0 means the whole primary screen, so the shot shows whatever lies on top of a
        // dialog too.
        QScreen* screen = QGuiApplication::primaryScreen();
        const QPixmap picture = screen ? screen->grabWindow(0) : QPixmap();
        if (picture.isNull()) {
            *why = QStringLiteral("the screen gave no picture");
            return false;
        }
        return m_driver.SaveShot(picture, name, why);
    }

    // ---- sign-in-wrong:N ----
    Outcome SignInWrong(const QString& argument, QString* why)
    {
        // One call can both take the answer to one try and start the next. With "2": the first
        // call clicks; once a tip shows, m_wrongDone becomes 1 and Login is clicked again; the
        // next tip makes it 2, and the same call goes on to the final report.
        bool ok = false;
        const int tries = argument.toInt(&ok);
        if (!ok || tries < 1 || tries > 10) {
            *why = QStringLiteral("needs a number of tries from 1 to 10");
            return Outcome::kFail;
        }
        QWidget* login = ProgramDriver::ShownWindow(QStringLiteral("LoginDlg"));
        auto* pages = Child<QStackedWidget>(login, "stkLogin");
        auto* user = Child<QLineEdit>(login, "leUser");
        auto* password = Child<QLineEdit>(login, "lePwd");
        auto* button = Child<QPushButton>(login, "btnLogin");
        auto* tip = Child<QLabel>(login, "labTip");
        auto* codeRow = Child<QWidget>(login, "wgtImgCode");
        auto* codePicture = Child<QLabel>(login, "labVerifyCode");
        // Tested before the missing controls: without the window they are all null, and that means
        // waiting, not a failure.
        if (!login)
            return Outcome::kWait;
        if (!pages || !user || !password || !button || !tip || !codeRow || !codePicture) {
            *why = QStringLiteral("the sign-in form lacks a control");
            return Outcome::kFail;
        }
        const ProgramDriver::Options& options = m_driver.GetOptions();
        if (options.account.isEmpty() || options.password.isEmpty()) {
            *why = QStringLiteral("no account or password given");
            return Outcome::kFail;
        }
        // The form's controls are used only while the first page of the stack is in front.
        if (pages->currentIndex() != 0)
            return Outcome::kWait;
        // A try is in flight. Its tip was cleared before the click, so text here is the answer to
        // this try and not to the one before.
        if (m_wrongWaiting) {
            if (tip->text().isEmpty())
                return Outcome::kWait;
            m_wrongWaiting = false;
            ++m_wrongDone;
            Say(QStringLiteral("wrong password %1: tip \"%2\"").arg(m_wrongDone).arg(tip->text()));
        }
        if (m_wrongDone >= tries) {
            // The last answer may have asked for an image code: its picture is part of the form.
            if (codeRow->isVisible() && codePicture->pixmap(Qt::ReturnByValue).isNull())
                return Outcome::kWait;
            Say(QStringLiteral("image code row %1")
                    .arg(codeRow->isVisible() ? QStringLiteral("shown with its picture") : QStringLiteral("hidden")));
            // Back to zero, so that the step can be used again later in the same run.
            m_wrongDone = 0;
            return Outcome::kDone;
        }
        user->setText(options.account);
        // Made from the real password by adding to it, so it can never be equal to it.
        password->setText(options.password + QStringLiteral("-not-it"));
        if (!button->isEnabled())
            return Outcome::kWait;
        // Cleared and flagged before the click, because click() runs the connected slots before it
        // returns: a tip set during it would otherwise be wiped.
        tip->clear();
        m_wrongWaiting = true;
        button->click();
        return Outcome::kWait;
    }

    // ---- image-code ----
    Outcome ImageCode(const QString&, QString* why)
    {
        // Goes through three stages over several calls: wait for the code's picture and ask for
        // the code, wait for the reply and type it, then watch whether it is taken. m_codeReply
        // and m_codeTyped tell the stage.
        QWidget* login = ProgramDriver::ShownWindow(QStringLiteral("LoginDlg"));
        auto* codeRow = Child<QWidget>(login, "wgtImgCode");
        auto* codePicture = Child<QLabel>(login, "labVerifyCode");
        auto* codeField = Child<QLineEdit>(login, "leVerifyCode");
        auto* password = Child<QLineEdit>(login, "lePwd");
        auto* button = Child<QPushButton>(login, "btnLogin");
        auto* autoLogin = Child<QCheckBox>(login, "cbAutoLogin");
        // This stage comes before the test for a missing window, since here a closed sign-in
        // window is a success and not a reason to wait.
        if (m_codeTyped) {
            // Taken: the row goes and the sign-in goes on (the window may already be gone).
            if (m_prompts.Toasts().size() > m_toastsBefore) {
                *why = QStringLiteral("the code was refused: %1").arg(m_prompts.Toasts().last());
                return Outcome::kFail;
            }
            if (login && codeRow && codeRow->isVisible())
                return Outcome::kWait;
            Say(QStringLiteral("image code taken; signing in"));
            return Outcome::kDone;
        }
        if (!login)
            return Outcome::kWait;
        // The automatic sign-in box is not required here; it is only ticked further down when it
        // exists and the options ask for it.
        if (!codeRow || !codePicture || !codeField || !password || !button) {
            *why = QStringLiteral("the sign-in form lacks a control");
            return Outcome::kFail;
        }
        if (!codeRow->isVisible() || codePicture->pixmap(Qt::ReturnByValue).isNull())
            return Outcome::kWait;
        // A null reply means that nothing has been asked yet; a set one keeps later calls from
        // sending a second request.
        if (!m_codeReply) {
            if (!AskLatestImageCode(why))
                return Outcome::kFail;
            return Outcome::kWait;
        }
        if (!m_codeReply->isFinished())
            return Outcome::kWait;
        // Body and error are read before the reply is given up. Clearing the pointer at once
        // matters, as deleteLater() frees the object only later.
        const QByteArray body = m_codeReply->readAll();
        const bool replyOk = m_codeReply->error() == QNetworkReply::NoError;
        m_codeReply->deleteLater();
        m_codeReply = nullptr;
        // Qt's JSON classes give empty values for a body that does not parse or lacks the key, so
        // each such case ends as an empty code and fails below.
        const QString code = QJsonDocument::fromJson(body).object().value(QStringLiteral("code")).toString();
        if (!replyOk || code.isEmpty()) {
            *why = QStringLiteral("devcloud gave no image code");
            return Outcome::kFail;
        }
        // Typed anew because sign-in-wrong leaves its altered password in the field.
        password->setText(m_driver.GetOptions().password);
        codeField->setText(code);
        if (autoLogin && m_driver.GetOptions().autoLogin)
            autoLogin->setChecked(true);
        // The fields have just been filled in this call, so a disabled button is a failure here;
        // sign-in-wrong waits in the same place.
        if (!button->isEnabled()) {
            *why = QStringLiteral("Login stays disabled with the password and the code typed");
            return Outcome::kFail;
        }
        // Counted before the click, so that a refusal shown during the click is already seen as a
        // new toast.
        m_toastsBefore = m_prompts.Toasts().size();
        m_codeTyped = true;
        Say(QStringLiteral("typed the password and the %1-character image code").arg(code.size()));
        button->click();
        return Outcome::kWait;
    }

    // Starts the request and returns without waiting; the reply is picked up through m_codeReply
    // on later calls. False, with *why set, when the settings in the environment do not allow a
    // request.
    bool AskLatestImageCode(QString* why)
    {
        const QString control = qEnvironmentVariable("VESK_DRIVER_CONTROL_URL");
        // With the variable unset the name is empty and the open fails, so one message covers both
        // a missing setting and an unreadable file.
        QFile tokenFile(qEnvironmentVariable("VESK_DRIVER_CONTROL_TOKEN_FILE"));
        if (control.isEmpty() || !tokenFile.open(QIODevice::ReadOnly)) {
            *why = QStringLiteral("VESK_DRIVER_CONTROL_URL and a readable VESK_DRIVER_CONTROL_TOKEN_FILE are needed");
            return false;
        }
        const QUrl url(control + QStringLiteral("/_control/image-codes/latest"));
        if (!url.isValid() || url.scheme() != QLatin1String("http")) {
            *why = QStringLiteral("VESK_DRIVER_CONTROL_URL is not an http address");
            return false;
        }
        QNetworkRequest request(url);
        // Only the first line counts, and its line end is trimmed because a header value must not
        // contain one.
        request.setRawHeader("X-Control-Token", tokenFile.readLine().trimmed());
        if (!m_network)
            m_network = new QNetworkAccessManager(this);
        m_codeReply = m_network->get(request);
        return true;
    }

    // ---- banner ----
    Outcome Banner(const QString&, QString*)
    {
        // Has no failure of its own: whatever is lacking is waited for.
        MainFrame* window = Main();
        OperatePlatform* workbench = window ? window->Workbench() : nullptr;
        BannerWidget* banner = workbench ? workbench->Banner() : nullptr;
        // These tests show that the banner has an address and an image; the colour count further
        // down shows that it has also been painted.
        if (!banner || !banner->isVisible() || banner->BannerUrl().isEmpty() || banner->BannerImage().isNull())
            return Outcome::kWait;
        const QList<ModuleItem*> tiles = ProgramDriver::WorkbenchTiles(window);
        if (tiles.isEmpty())
            return Outcome::kWait;
        // The picture is on the screen: more than a plain background.
        if (DistinctColours(ProgramDriver::SeenPicture(banner)) < 8)
            return Outcome::kWait;
        QStringList names;
        for (ModuleItem* tile : tiles)
            names << tile->AppInfo().strAppName;
        Say(QStringLiteral("workbench tiles: %1; banner %2 (%3 x %4)")
                .arg(names.join(QStringLiteral(", ")), banner->BannerUrl())
                .arg(banner->width())
                .arg(banner->height()));
        return Outcome::kDone;
    }

    // ---- about[:SHOT] ----
    Outcome About(const QString& shot, QString* why)
    {
        if (!shot.isEmpty() && !IsPlainName(shot)) {
            *why = QStringLiteral("a shot needs a plain file name");
            return Outcome::kFail;
        }
        // Two flags carry the step: m_aboutAsked once the menu entry was clicked, m_aboutClosing
        // once the close button was.
        QWidget* about = ProgramDriver::ShownWindow(QStringLiteral("SystemSetting"));
        if (m_aboutClosing) {
            // Done only when the dialog has really gone, so that the next step does not start with
            // it still open.
            if (about)
                return Outcome::kWait;
            m_aboutClosing = false;
            m_aboutAsked = false;
            return Outcome::kDone;
        }
        if (!about) {
            // A false answer has two meanings, told apart by *why: empty is not yet, set is a
            // failure. Once the entry has been clicked it is not clicked again while the dialog is
            // on its way.
            if (!m_aboutAsked && !OpenAccountMenuEntry("btnSystemConfig", why))
                return why->isEmpty() ? Outcome::kWait : Outcome::kFail;
            m_aboutAsked = true;
            return Outcome::kWait;
        }
        // The shot is taken from the screen, so the window must have reached it first.
        if (!IsOffscreen() && (!about->windowHandle() || !about->windowHandle()->isExposed()))
            return Outcome::kWait;
        auto* version = Child<QLabel>(about, "labVersionInfo");
        auto* close = Child<QPushButton>(about, "btnClose");
        if (!version || !close) {
            *why = QStringLiteral("the about dialog lacks its version text or its close button");
            return Outcome::kFail;
        }
        if (!shot.isEmpty() && !ScreenShot(shot, why))
            return Outcome::kFail;
        Say(QStringLiteral("about: \"%1\"").arg(version->text().simplified()));
        // Set before the click, so that the next call waits for the dialog to go and does not take
        // a second shot.
        m_aboutClosing = true;
        close->click();
        return Outcome::kWait;
    }

    // Clicks the title bar's user button, then the entry `name` of the account menu it opens.
    // False with *why empty while the menu is not up yet.
    bool OpenAccountMenuEntry(const char* name, QString* why)
    {
        // Needs two calls at least: one clicks the user button, a later one finds the menu and
        // clicks the entry. *why must be empty on entry, since callers read an empty one after
        // false as "try again".
        MainFrame* window = Main();
        if (!window || !window->m_pTitleBarWidget)
            return false;
        QWidget* menu = ProgramDriver::ShownWindow(QStringLiteral("UserInfoDlg"));
        if (!menu) {
            auto* user = Child<QPushButton>(window->m_pTitleBarWidget, "btnUser");
            if (!user) {
                *why = QStringLiteral("the title bar has no user button");
                return false;
            }
            user->click();
            return false;
        }
        auto* entry = Child<QPushButton>(menu, name);
        if (!entry || !entry->isEnabled()) {
            *why = QStringLiteral("the account menu has no usable %1").arg(QLatin1String(name));
            return false;
        }
        // Slots connected directly run inside this call. sign-out relies on that: its question is
        // asked and answered before this returns.
        entry->click();
        return true;
    }

    // ---- update-refused[:SHOT] ----
    Outcome UpdateRefused(const QString& shot, QString* why)
    {
        if (!shot.isEmpty() && !IsPlainName(shot)) {
            *why = QStringLiteral("a shot needs a plain file name");
            return Outcome::kFail;
        }
        QWidget* dialog = ProgramDriver::ShownWindow(QStringLiteral("VersionUpdateDlg"));
        const QString updates = QCommon::GetPublicConfigPath() + QStringLiteral("/Updates");
        // Runs once per use of the step; later calls go straight to watching the dialog.
        if (!m_updateClicked) {
            if (!dialog)
                return Outcome::kWait;
            auto* update = Child<QPushButton>(dialog, "btnVersionUpdate");
            if (!update || !update->isEnabled())
                return Outcome::kWait;
            // What an earlier use left behind is reset before the click, as the refusal may arrive
            // while click() still runs.
            m_updateFinished = false;
            m_updateReason.clear();
            m_toastsBefore = m_prompts.Toasts().size();
            m_updateClicked = true;
            update->click();
        }
        // Reached only after the click, so a missing dialog is now a failure, whereas before the
        // click it was waited for.
        if (!dialog) {
            *why = QStringLiteral("the update dialog went away");
            return Outcome::kFail;
        }
        // The installer reports how it ended; a refusal made at once is known by its toast.
        if (auto* installer = dialog->findChild<UpdateInstaller*>()) {
            // The installer is looked up on every call but connected only when it is a new object;
            // otherwise each call would add another connection.
            if (installer != m_installer) {
                m_installer = installer;
                connect(installer, &UpdateInstaller::SignalFinished, this,
                        [this](bool launched, const QString& reason) {
                            m_updateFinished = true;
                            m_updateLaunched = launched;
                            m_updateReason = reason;
                        });
            }
        }
        auto* update = Child<QPushButton>(dialog, "btnVersionUpdate");
        const bool toasted = m_prompts.Toasts().size() > m_toastsBefore;
        // The refusal is complete when a new toast was shown, the button can be used again and no
        // installer is running. Only then do the checks below say anything about what was left
        // behind.
        if (!toasted || !update || !update->isEnabled() || (m_installer && m_installer->IsRunning()))
            return Outcome::kWait;
        // m_updateLaunched is read only together with m_updateFinished, because the reset before
        // the click does not touch it.
        if (m_updateFinished && m_updateLaunched) {
            *why = QStringLiteral("the update helper was started");
            return Outcome::kFail;
        }
        const QString helper = desktop::InstallerLauncher::HelperName();
        for (const QString& child : ChildCommandLines()) {
            if (child.contains(helper)) {
                *why = QStringLiteral("an update helper runs: %1").arg(child);
                return Outcome::kFail;
            }
        }
        // Hidden and system entries are listed too, so a leftover with a leading dot counts.
        // Subfolders do not, and a folder that does not exist gives an empty list.
        const QStringList left = QDir(updates).entryList(QDir::Files | QDir::Hidden | QDir::System);
        if (!left.isEmpty()) {
            *why = QStringLiteral("the Updates folder keeps %1").arg(left.join(QStringLiteral(", ")));
            return Outcome::kFail;
        }
        if (!shot.isEmpty()) {
            // The screen as it is now: the dialog's last change painted first.
            dialog->repaint();
            QGuiApplication::sync();
            if (!ScreenShot(shot, why))
                return Outcome::kFail;
        }
        // last() has an element here, since the step gets this far only after a new toast.
        Say(QStringLiteral("update refused: toast \"%1\"; reason: %2; no update helper started; Updates folder empty")
                .arg(m_prompts.Toasts().last(), m_updateFinished
                                                    ? m_updateReason
                                                    : QStringLiteral("(given before the installer could be watched)")));
        m_updateClicked = false;
        // Closing is a courtesy to the next step: a missing button is no failure, and the dialog's
        // end is not waited for.
        if (auto* close = Child<QPushButton>(dialog, "btnClose"))
            close->click();
        return Outcome::kDone;
    }

    // ---- switch-org:NAME ----
    Outcome SwitchOrg(const QString& name, QString* why)
    {
        if (name.isEmpty()) {
            *why = QStringLiteral("needs the organisation's name");
            return Outcome::kFail;
        }
        MainFrame* window = Main();
        TitleBarWidget* title = window ? window->m_pTitleBarWidget : nullptr;
        if (!title || !window->TabBar())
            return Outcome::kWait;
        // Turns the name into the id that the title bar is compared with. If two organisations
        // bear the same name, the later one in the list is taken.
        QString wantedId;
        for (const ZRLogic::CorpInfo_t& corp : theClientApp.m_vecCorpInfo) {
            if (QString::fromStdString(corp.strCorpName) == name)
                wantedId = QString::fromStdString(corp.strCorpId);
        }
        if (wantedId.isEmpty()) {
            *why = QStringLiteral("the account has no organisation \"%1\"").arg(name);
            return Outcome::kFail;
        }
        // Phase 0 opens the switcher and double-clicks the row, 1 waits for the switch and opens
        // the monitor, 2 waits for the new tree. Each phase may take many calls.
        switch (m_switchPhase) {
            case 0: {
                // Refused because phase 1 recognises the switch by this very equality and would
                // take it as already done.
                if (title->CurCorpId() == wantedId) {
                    *why = QStringLiteral("\"%1\" is already the current organisation").arg(name);
                    return Outcome::kFail;
                }
                CorpListDlg* list = title->GetCorpListDlg();
                if (!list) {
                    *why = QStringLiteral("the title bar has no organisation switcher");
                    return Outcome::kFail;
                }
                // Noted on each call of this phase, so the values kept are those from just before
                // the double click.
                m_tabsBefore = window->TabBar()->count();
                m_treeBefore = LiveTree(window);
                if (!list->isVisible()) {
                    auto* expand = Child<QPushButton>(title, "btnExpand");
                    if (!expand) {
                        *why = QStringLiteral("the title bar has no switcher button");
                        return Outcome::kFail;
                    }
                    expand->click();
                    return Outcome::kWait;
                }
                const QList<QListWidgetItem*> rows = list->List()->findItems(name, Qt::MatchExactly);
                // An open list without the row may still be filling, and the account is known to
                // have the organisation, so this waits.
                if (rows.isEmpty())
                    return Outcome::kWait;
                QListWidget* view = list->List();
                // The row must be inside the viewport, or its centre would be no place to click.
                view->scrollToItem(rows.first());
                const QRect rect = view->visualItemRect(rows.first());
                if (!rect.isValid())
                    return Outcome::kWait;
                // Armed before the double click, since the question may come up while the events
                // are being handled.
                m_prompts.ExpectQuestion(CorpListDlg::SwitchQuestion(name));
                DoubleClick(view->viewport(), rect.center());
                m_switchPhase = 1;
                return Outcome::kWait;
            }
            case 1: {
                // Both must hold: the title bar names the new organisation, and the tabs have gone
                // down to a single one.
                if (title->CurCorpId() != wantedId || window->TabBar()->count() != 1)
                    return Outcome::kWait;
                // Disarmed whether or not the question came, so that a later box with the same
                // text is not answered by the tap.
                m_prompts.ExpectQuestion(QString());
                // The monitor opens again from its tile of the new organisation's workbench.
                for (ModuleItem* tile : ProgramDriver::WorkbenchTiles(window)) {
                    // The tile is recognised by its application id, not its caption. While no tile
                    // matches, the phase stays at 1 and the next call looks again.
                    if (tile->AppInfo().strAppId.toInt() == 1) {
                        tile->ClickAt(tile->boundingRect().center());
                        m_switchPhase = 2;
                        break;
                    }
                }
                return Outcome::kWait;
            }
            default: {
                ::Monitor* monitor = window->MonitorPage();
                if (!monitor || !monitor->isVisible() || monitor->RefreshState() != ::Monitor::kStateLoaded)
                    return Outcome::kWait;
                // An unchanged tree is taken for the former organisation's, still on show.
                const QStringList tree = LiveTree(window);
                if (tree.isEmpty() || tree == m_treeBefore)
                    return Outcome::kWait;
                auto* corpName = Child<QLabel>(title, "labCorpName");
                // The 1 in front of %4 is fixed text, the count phase 1 waited for. With three
                // tabs before and a question accepted this reads "tabs 3 -> 1 after the question".
                Say(QStringLiteral("switched to %1 (title bar \"%2\"); tabs %3 -> 1%4; live tree: %5")
                        .arg(name, corpName ? corpName->text() : QString())
                        .arg(m_tabsBefore)
                        .arg(m_prompts.Accepted().isEmpty() ? QString() : QStringLiteral(" after the question"))
                        .arg(tree.join(QStringLiteral(", "))));
                m_switchPhase = 0;
                return Outcome::kDone;
            }
        }
    }

    // Empty when there is no monitor page or no tree shown in it. If that was so before the
    // switch, any tree with entries counts as a new one.
    static QStringList LiveTree(MainFrame* window)
    {
        ::Monitor* monitor = window->MonitorPage();
        if (!monitor)
            return {};
        const QAbstractItemView* tree = ProgramDriver::ShownTree(monitor);
        return tree ? ProgramDriver::DepartmentsOf(tree->model()) : QStringList();
    }

    // ---- sign-out ----
    Outcome SignOut(const QString&, QString* why)
    {
        if (!m_signOutAsked) {
            if (!Main())
                return Outcome::kWait;
            // Installed once, and only when a real restart was not asked for. The services get the
            // address of a member, so this object must live as long as they may use it.
            if (!m_restartNoted && !m_driver.GetOptions().restartForReal) {
                DesktopServices::Install(&m_restart);
                m_restartNoted = true;
            }
            // The question the menu asks, in the program's language.
            m_prompts.ExpectQuestion(QCoreApplication::translate("UserInfoDlg", "Are you sure to logout?"));
            // Until the menu is up each call arms the question again and comes back here; the flag
            // below is set only once the entry was clicked.
            if (!OpenAccountMenuEntry("btnLogout", why))
                return why->isEmpty() ? Outcome::kWait : Outcome::kFail;
            m_signOutAsked = true;
        }
        // Checked in the same call as the click, without waiting: a question asked by the entry
        // has been answered by now.
        if (m_prompts.Accepted() != QCoreApplication::translate("UserInfoDlg", "Are you sure to logout?")) {
            *why = QStringLiteral("Logout asked no question to answer");
            return Outcome::kFail;
        }
        Say(QStringLiteral("signing out"));
        return Outcome::kDone;
    }

    // ---- auto-sign-in ----
    Outcome AutoSignIn(const QString&, QString* why)
    {
        QWidget* login = ProgramDriver::ShownWindow(QStringLiteral("LoginDlg"));
        // With no sign-in window this lookup gives null and the test is skipped; an empty tip is
        // no failure either.
        if (auto* tip = Child<QLabel>(login, "labTip")) {
            if (!tip->text().isEmpty()) {
                *why = QStringLiteral("the sign-in window stays with \"%1\"").arg(tip->text());
                return Outcome::kFail;
            }
        }
        MainFrame* window = Main();
        if (!window || (!IsOffscreen() && (!window->windowHandle() || !window->windowHandle()->isExposed())))
            return Outcome::kWait;
        // A time of zero or more means that the driver's own sign-in led here, which is not what
        // this step is to prove.
        if (m_driver.SignInToMainWindowMs() >= 0) {
            *why = QStringLiteral("the sign-in was clicked");
            return Outcome::kFail;
        }
        auto* user = Child<QLabel>(window->m_pTitleBarWidget, "labUsrName");
        if (!user || user->text().isEmpty())
            return Outcome::kWait;
        Say(QStringLiteral("signed in by itself as \"%1\"").arg(user->text()));
        return Outcome::kDone;
    }

    ProgramDriver& m_driver;
    PromptTap m_prompts;
    RestartNoted m_restart;
    bool m_restartNoted = false;
    QNetworkAccessManager* m_network = nullptr;
    // Set from the request until its reply has been read, null otherwise.
    QNetworkReply* m_codeReply = nullptr;
    int m_wrongDone = 0;
    bool m_wrongWaiting = false;
    bool m_codeTyped = false;
    // Shared by image-code and update-refused; each sets it just before its own click.
    int m_toastsBefore = 0;
    bool m_aboutAsked = false;
    bool m_aboutClosing = false;
    bool m_updateClicked = false;
    bool m_updateFinished = false;
    bool m_updateLaunched = false;
    QString m_updateReason;
    // A QPointer because the installer belongs to the dialog's object tree: it turns null when the
    // installer is deleted.
    QPointer<UpdateInstaller> m_installer;
    int m_switchPhase = 0;
    int m_tabsBefore = 0;
    QStringList m_treeBefore;
    bool m_signOutAsked = false;
};

}  // namespace

// The steps object is never deleted here: the driver, its QObject parent, owns it, and it must
// stay because the registered steps call into it.
void AddAccountSteps(ProgramDriver& driver)
{
    (new AccountSteps(driver))->Register();
}
