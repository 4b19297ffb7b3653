/*
 * Signs the user in and ends with accept() once the account's organisations are known. Requests go
 * to the user manager and are remembered by number in m_listRequestSeq under m_mutex; OnLogicEvent
 * matches an answer to that list and passes it by signal to a slot, which picks the next page or
 * request. The usual path is OnBtnLogin, OnDealLoginResult, OnGetCorpMiniAppList; a login answered
 * with 6 adds an image code check before the next try. The remembered login is read into the form
 * as it is built and written back after a successful login.
 */
#include "MainFrame/LoginDlg.h"

#include <QAction>
#include <QCheckBox>
#include <QCompleter>
#include <QDateTime>
#include <QFile>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMargins>
#include <QMetaType>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRegExpValidator>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QStringListModel>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <algorithm>

#include "Common/AppClock.h"
#include "Common/DeviceListPanel/ItemNoFocusDelegate.h"
#include "Common/DesktopServices.h"
#include "Common/LinkOpener.h"
#include "Common/PasswordFieldEvents.h"
#include "Common/PictureDecoder.h"
#include "Common/PopupClickPassThrough.h"
#include "Common/TextCut.h"
#include "desktop/SystemTray.h"
#include "desktop/SystemTrayMaker.h"
#include "Common/ModalPrompts.h"
#include "Common/QCommon.h"
#include "Common/TranslucentWindow.h"
#include "MainFrame/AppWindowFactory.h"
#include "MainFrame/LoginIdentity.h"
#include "MainFrame/LoginingIconLabel.h"
#include "MainFrame/QGRTClientApp.h"
#include "MainFrame/WindowShownNotice.h"
#include "System/QSystem.h"
#include "System/VersionUpdateDlg.h"
#include "UserManager/IUserManager.h"
#include "UserManagerEvents.h"
#include "desktop/MachineId.h"
#include "desktop/WindowStacking.h"
#include "vtl/DPrintLog.h"

namespace {

// The message line's height when its text takes one line (or none).
constexpr int kTipLineHeight = 24;

// Turns a 16-bit code into a one-character string. The codes used here lie in Unicode's private
// use area, so they show as a picture only in a font that defines them.
QString Glyph(ushort code)
{
    return QString(QChar(code));
}

// The button comes back without text and outside any layout. `parent` may be null when the caller
// adds the button to a row's layout next, which gives it the row widget as parent and owner.
QPushButton* Button(QWidget* parent, const char* name, int w, int h)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setFixedSize(w, h);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// A link button at least `minWidth` wide and as wide as its text (longer translations).
void FitLinkToText(QPushButton* button, int minWidth)
{
    // Polishing first applies the style sheet's font, so the text is measured as it will be drawn.
    // With a minimum of 64, a text of 50 pixels needs 54 and the button stays at 64; a text of 90
    // needs 94 and the button grows to 94.
    button->ensurePolished();
    const int text = button->fontMetrics().horizontalAdvance(button->text()) + 4;
    button->setFixedWidth(std::max(minWidth, text));
}

// Makes a widget with a horizontal layout in it and hands back both: the widget as the result, for
// the caller to place, and the layout through `out`, for the caller to fill. A height of zero or
// less leaves the height to the layout. `out` must point to a variable, as it is written without a
// test.
QWidget* Row(QWidget* parent, const char* name, int height, int spacing, const QMargins& margins, QHBoxLayout** out)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QLatin1String(name));
    if (height > 0)
        w->setFixedHeight(height);
    auto* l = new QHBoxLayout(w);
    l->setSpacing(spacing);
    l->setContentsMargins(margins);
    *out = l;
    return w;
}

}  // namespace

// The order matters. BuildForm makes m_pWgtBG, which the shadow call takes. The machine id is read
// before InitUI, because RestoreLoginInfo, called from there, decrypts the password with it.
// InitUI comes after BuildForm since it works on the widgets made there.
LoginDlg::LoginDlg(QWidget* parent) : QDlgSkin(parent)
{
    BuildForm();
    SetDrawBorder(false);
    TranslucentWindow::Apply(this);
    TranslucentWindow::GiveShadow(m_pWgtBG, 14);

    if (theClientApp.m_pUserManager)
        theClientApp.m_pUserManager->AddObserver(this);
    // When OnLogicEvent runs outside the dialog's thread, Qt queues the signal and has to copy its
    // arguments. For the vector this works only if its type is registered under the name the
    // signal uses.
    qRegisterMetaType<std::vector<ZRLogic::CorpInfo_t>>("std::vector<ZRLogic::CorpInfo_t>");
    connect(this, &LoginDlg::SignalNotifyLoginResult, this, &LoginDlg::OnDealLoginResult);
    connect(this, &LoginDlg::SignalGetImageCode, this, &LoginDlg::OnDealGetImageCode);
    connect(this, &LoginDlg::SignalVerifyImageCode, this, &LoginDlg::OnDealVerifyImageCode);
    connect(this, &LoginDlg::SignalGetCorpMiniAppList, this, &LoginDlg::OnGetCorpMiniAppList);

    // The machine's id is key material of the remembered password.
    m_strMachineUuid = DesktopServices::MachineId().Id();

    // The answer to this query decides how the dialog starts: OnQueryInfoCallback offers a forced
    // update or goes on to CheckAutoLogin. The slot is connected before the query is sent, so that
    // an early answer is not lost.
    m_pVersionUpdateDlg = new VersionUpdateDlg(this);
    connect(m_pVersionUpdateDlg, &VersionUpdateDlg::SignalQueryInfoCallback, this, &LoginDlg::OnQueryInfoCallback);
    m_pVersionUpdateDlg->QueryUpgradeInfo(true);

    // Without a tray (no status notifier on the desktop) no icon shows; the dialog stays usable.
    // The desktop opens the menu on its own gesture; it is filled just before it opens.
    m_pSystemTray = desktop::SystemTrayMaker::Instance().Make(this);
    m_pSystemTray->SetIcon(QIcon(QStringLiteral("./Skin/theme1/main/vesk.ico")));
    m_pSystemTray->SetToolTip(tr("veskPro"));
    m_pSystemTray->SetMenu(TrayMenu(!isMinimized() && isVisible()));
    connect(m_pSystemTray, &desktop::SystemTray::Activated, this, &LoginDlg::OnSystemTrayActivated);
    connect(m_pSystemTray, &desktop::SystemTray::MenuAboutToShow, this,
            [this] { m_pSystemTray->SetMenu(TrayMenu(!isMinimized() && isVisible())); });
    connect(m_pSystemTray, &desktop::SystemTray::MenuEntryTriggered, this, &LoginDlg::RunTrayAction);
    m_pSystemTray->Show();

    InitUI();
}

LoginDlg::~LoginDlg()
{
    // Leaves the observer list first, so that the manager no longer calls an object that is being
    // taken apart.
    if (theClientApp.m_pUserManager)
        theClientApp.m_pUserManager->RemoveObserver(this);
    if (m_pLabVerifyCode)
        m_pLabVerifyCode->removeEventFilter(this);
    delete m_pSystemTray;
    m_pSystemTray = nullptr;
    // The model was made without a parent, so no Qt object owns it and it is deleted by hand.
    delete m_pAccountModel;
}

void LoginDlg::showEvent(QShowEvent* event)
{
    QDlgSkin::showEvent(event);
    // A later showing, such as a restore from the tray, leaves the window order alone. The flag is
    // set before the wait begins, so a second showing in the meantime does not ask for the notice
    // again.
    if (m_bBroughtToFront)
        return;
    m_bBroughtToFront = true;
    // Comes to the front once, when its window is first on the screen (before that the window
    // system has nothing to raise): into the stay-on-top band, back to the normal order, raised.
    QPointer<LoginDlg> self(this);
    WindowShownNotice::AfterFirstShow(this, [self] {
        // The notice can come after the dialog has been deleted; the guarded pointer is null then
        // and nothing is touched.
        if (!self)
            return;
        desktop::WindowStacking& stacking = desktop::WindowStacking::Instance();
        stacking.SetStayOnTop(self.data(), true);
        stacking.SetStayOnTop(self.data(), false);
        stacking.BringToFront(self.data());
    });
}

// Builds the widget tree with names and sizes; texts, pictures, validators and most connections
// follow in InitUI. The pages go into m_pStkLogin in the order form, signing in, prompt, and the
// kPage constants used elsewhere must match that order.
void LoginDlg::BuildForm()
{
    setObjectName(QStringLiteral("LoginDlg"));
    setWindowTitle(tr("Tarvolin"));
    resize(320, 470);
    // This range holds only until InitUI. From there on the dialog uses setFixedSize, which makes
    // minimum and maximum equal.
    setMinimumSize(320, 420);
    setMaximumSize(320, 470);

    auto* outer = new QHBoxLayout(this);
    outer->setObjectName(QStringLiteral("horizontalLayout_2"));
    outer->setContentsMargins(10, 10, 10, 10);
    outer->setSpacing(0);
    m_pWgtBG = new QWidget(this);
    m_pWgtBG->setObjectName(QStringLiteral("wgtBG"));
    outer->addWidget(m_pWgtBG);
    auto* card = new QVBoxLayout(m_pWgtBG);
    card->setContentsMargins(0, 0, 0, 0);
    card->setSpacing(0);

    // Title row.
    auto* title = new QWidget(m_pWgtBG);
    title->setObjectName(QStringLiteral("wgtTitle"));
    title->setFixedHeight(60);
    auto* titleLayout = new QHBoxLayout(title);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    QHBoxLayout* operate = nullptr;
    QWidget* wgtOperate = Row(title, "wgtOperate", 60, 6, QMargins(15, 20, 20, 20), &operate);
    titleLayout->addWidget(wgtOperate);
    m_pBtnBack = Button(wgtOperate, "btnBack", 20, 20);
    m_pBtnMin = Button(wgtOperate, "btnMin", 20, 20);
    m_pBtnClose = Button(wgtOperate, "btnClose", 20, 20);
    operate->addWidget(m_pBtnBack);
    operate->addStretch();
    operate->addWidget(m_pBtnMin);
    operate->addWidget(m_pBtnClose);
    card->addWidget(title);

    auto* wgtLogin = new QWidget(m_pWgtBG);
    wgtLogin->setObjectName(QStringLiteral("wgtLogin"));
    auto* loginLayout = new QVBoxLayout(wgtLogin);
    loginLayout->setContentsMargins(0, 0, 0, 0);
    m_pStkLogin = new QStackedWidget(wgtLogin);
    m_pStkLogin->setObjectName(QStringLiteral("stkLogin"));
    loginLayout->addWidget(m_pStkLogin);
    card->addWidget(wgtLogin);

    // The pages are made in the stacks that hold them, so each widget is styled once, in its
    // place (a page handed to its stack afterwards is styled again there).
    // Page 0: the account form.
    auto* pgLogin = new QWidget(m_pStkLogin);
    pgLogin->setObjectName(QStringLiteral("pgLogin"));
    auto* pgLoginLayout = new QVBoxLayout(pgLogin);
    pgLoginLayout->setContentsMargins(0, 0, 0, 17);
    // A second stack inside page 0, with the password form as its one page. The register link is
    // laid out below this stack, so it is not part of the form's own page.
    m_pStkLoginMode = new QStackedWidget(pgLogin);
    m_pStkLoginMode->setObjectName(QStringLiteral("stkLoginMode"));
    pgLoginLayout->addWidget(m_pStkLoginMode);
    auto* registerRow = new QHBoxLayout;
    m_pBtnRegister = Button(pgLogin, "btnRegister", 60, 17);
    registerRow->addStretch();
    registerRow->addWidget(m_pBtnRegister);
    registerRow->addStretch();
    pgLoginLayout->addLayout(registerRow);

    auto* pgPwdMode = new QWidget(m_pStkLoginMode);
    pgPwdMode->setObjectName(QStringLiteral("pgPwdMode"));
    auto* form = new QVBoxLayout(pgPwdMode);
    form->setSpacing(7);
    form->setContentsMargins(20, 0, 20, 7);
    auto* logoRow = new QWidget(pgPwdMode);
    logoRow->setObjectName(QStringLiteral("widget"));
    logoRow->setFixedHeight(56);
    auto* logoLayout = new QHBoxLayout(logoRow);
    m_pLabLogo = new QLabel(logoRow);
    m_pLabLogo->setObjectName(QStringLiteral("labLogo"));
    m_pLabLogo->setFixedSize(150, 26);
    logoLayout->addStretch();
    logoLayout->addWidget(m_pLabLogo);
    logoLayout->addStretch();
    form->addWidget(logoRow);
    m_pLabTip = new QLabel(pgPwdMode);
    m_pLabTip->setObjectName(QStringLiteral("labTip"));
    // setFixedHeight sets minimum and maximum alike. That lets FitMessage and FormHeight read the
    // present height back from minimumHeight(), even before a layout has run.
    m_pLabTip->setFixedHeight(kTipLineHeight);
    m_pLabTip->setAlignment(Qt::AlignCenter);
    m_pLabTip->setWordWrap(true);
    form->addWidget(m_pLabTip);

    QHBoxLayout* usr = nullptr;
    form->addWidget(Row(pgPwdMode, "wgtUsr", 45, 10, QMargins(19, 1, 10, 1), &usr));
    m_pLeUser = new QLineEdit;
    m_pLeUser->setObjectName(QStringLiteral("leUser"));
    m_pLeUser->setFixedHeight(45);
    m_pBtnUserNameClear = Button(nullptr, "btnUserNameClear", 20, 20);
    usr->addWidget(m_pLeUser);
    usr->addWidget(m_pBtnUserNameClear);

    QHBoxLayout* pwd = nullptr;
    form->addWidget(Row(pgPwdMode, "wgtPwd", 45, 10, QMargins(19, 0, 10, 0), &pwd));
    m_pLePwd = new QLineEdit;
    m_pLePwd->setObjectName(QStringLiteral("lePwd"));
    m_pLePwd->setFixedHeight(45);
    m_pBtnPwdClear = Button(nullptr, "btnPwdClear", 20, 20);
    m_pBtnPwdVisible = Button(nullptr, "btnPwdVisible", 20, 20);
    m_pBtnPwdVisible->setCheckable(true);
    pwd->addWidget(m_pLePwd);
    pwd->addWidget(m_pBtnPwdClear);
    pwd->addWidget(m_pBtnPwdVisible);

    QHBoxLayout* code = nullptr;
    // Kept as a member because the row comes and goes as a whole: InitUI hides it,
    // EnterImageCodeMode shows it and a verified code hides it again.
    m_pWgtImgCode = Row(pgPwdMode, "wgtImgCode", 45, 10, QMargins(19, 0, 5, 0), &code);
    form->addWidget(m_pWgtImgCode);
    m_pLeVerifyCode = new QLineEdit;
    m_pLeVerifyCode->setObjectName(QStringLiteral("leVerifyCode"));
    m_pLeVerifyCode->setMinimumWidth(120);
    m_pLeVerifyCode->setFixedHeight(45);
    m_pLabVerifyCode = new QLabel;
    m_pLabVerifyCode->setObjectName(QStringLiteral("labVerifyCode"));
    m_pLabVerifyCode->setFixedSize(51, 34);
    m_pLabVerifyCode->setScaledContents(true);
    code->addWidget(m_pLeVerifyCode);
    code->addWidget(m_pLabVerifyCode);

    QHBoxLayout* options = nullptr;
    form->addWidget(Row(pgPwdMode, "widget_3", 46, 6, QMargins(0, 13, 0, 13), &options));
    m_pCbAutoLogin = new QCheckBox;
    m_pCbAutoLogin->setObjectName(QStringLiteral("cbAutoLogin"));
    m_pCbAutoLogin->setFixedSize(90, 20);
    m_pBtnForgetPwd = Button(nullptr, "btnForgetPwd", 64, 20);
    options->addWidget(m_pCbAutoLogin);
    options->addStretch();
    options->addWidget(m_pBtnForgetPwd);
    // The stretch takes the spare height, so the fields stay at the top and the Login button at
    // the foot when the message line or the code row changes the window's height.
    form->addStretch();
    QHBoxLayout* loginRow = nullptr;
    form->addWidget(Row(pgPwdMode, "widget_2", 40, 0, QMargins(0, 0, 0, 0), &loginRow));
    m_pBtnLogin = Button(nullptr, "btnLogin", 120, 40);
    loginRow->addStretch();
    loginRow->addWidget(m_pBtnLogin);
    loginRow->addStretch();
    m_pStkLoginMode->addWidget(pgPwdMode);
    m_pStkLogin->addWidget(pgLogin);

    // Page 1: signing in.
    auto* pgLoging = new QWidget(m_pStkLogin);
    pgLoging->setObjectName(QStringLiteral("pgLoging"));
    auto* pgLogingLayout = new QVBoxLayout(pgLoging);
    pgLogingLayout->setContentsMargins(0, 0, 0, 0);
    auto* w6 = new QWidget(pgLoging);
    w6->setObjectName(QStringLiteral("widget_6"));
    pgLogingLayout->addWidget(w6);
    auto* v7 = new QVBoxLayout(w6);
    v7->setSpacing(17);
    v7->setContentsMargins(0, 0, 0, 30);
    m_pLabLogingIcon = new LoginingIconLabel(w6);
    m_pLabLogingIcon->setObjectName(QStringLiteral("labLogingIcon"));
    m_pLabLogingIcon->setFixedSize(175, 175);
    v7->addWidget(m_pLabLogingIcon, 0, Qt::AlignHCenter);
    m_pLabLoging = new QLabel(w6);
    m_pLabLoging->setObjectName(QStringLiteral("labLoging"));
    m_pLabLoging->setFixedHeight(25);
    m_pLabLoging->setAlignment(Qt::AlignCenter);
    v7->addWidget(m_pLabLoging);
    v7->addStretch();
    m_pBtnCancelLogin = Button(w6, "btnCancelLogin", 120, 40);
    v7->addWidget(m_pBtnCancelLogin, 0, Qt::AlignHCenter);
    m_pStkLogin->addWidget(pgLoging);

    // Page 2: no organisation yet.
    auto* pgPrompt = new QWidget(m_pStkLogin);
    pgPrompt->setObjectName(QStringLiteral("pgPrompt"));
    auto* pgPromptLayout = new QVBoxLayout(pgPrompt);
    pgPromptLayout->setContentsMargins(0, 0, 0, 0);
    auto* w7 = new QWidget(pgPrompt);
    w7->setObjectName(QStringLiteral("widget_7"));
    pgPromptLayout->addWidget(w7);
    auto* v9 = new QVBoxLayout(w7);
    v9->setContentsMargins(0, 48, 0, 30);
    m_pLabPromptIcon = new QLabel(w7);
    m_pLabPromptIcon->setObjectName(QStringLiteral("labPromptIcon"));
    m_pLabPromptIcon->setFixedSize(180, 129);
    v9->addWidget(m_pLabPromptIcon, 0, Qt::AlignHCenter);
    v9->addSpacing(24);
    m_pLabPrompt = new QLabel(w7);
    m_pLabPrompt->setObjectName(QStringLiteral("labPrompt"));
    m_pLabPrompt->setFixedHeight(20);
    m_pLabPrompt->setAlignment(Qt::AlignCenter);
    v9->addWidget(m_pLabPrompt);
    v9->addStretch();
    m_pBtnCreate = Button(w7, "btnCreate", 120, 40);
    v9->addWidget(m_pBtnCreate, 0, Qt::AlignHCenter);
    m_pStkLogin->addWidget(pgPrompt);
}

// Gives the built widgets their texts, pictures, input rules and connections and ends on the form
// page. The text slots are connected before RestoreLoginInfo, so that filling in a remembered
// account and password also shows the clear buttons and enables Login. RestoreLoginInfo in turn
// needs the account model, which is made here.
void LoginDlg::InitUI()
{
    m_pBtnMin->setText(Glyph(0xE6A0));
    m_pBtnClose->setText(Glyph(0xE696));
    connect(m_pBtnMin, &QPushButton::clicked, this, &LoginDlg::OnBtnMin);
    connect(m_pBtnClose, &QPushButton::clicked, this, &LoginDlg::OnBtnClose);

    m_pBgLabel = new QLabel(m_pWgtBG);
    m_pBgLabel->setObjectName(QStringLiteral("labBg"));
    m_pBgLabel->setGeometry(0, 0, 300, 220);
    m_pBgLabel->setPixmap(QPixmap(QStringLiteral("./Skin/theme1/login/bg_login.png")));
    // A child made later is stacked above its earlier siblings, so without this the picture would
    // cover the form.
    m_pBgLabel->lower();
    // The band spans the card: 300 pixels inside the shadow's room, the window's whole width
    // where no compositor draws a shadow and the card takes that room (the picture is a
    // top-to-bottom gradient, so it widens without change).
    m_pBgLabel->setScaledContents(true);
    // Installed only after m_pBgLabel exists, because eventFilter resizes that label whenever the
    // card is resized.
    m_pWgtBG->installEventFilter(this);

    m_pLabLogo->setPixmap(QPixmap(QStringLiteral("./Skin/theme1/login/logo.png")));
    m_pBtnUserNameClear->setText(Glyph(0xE6C0));
    m_pBtnPwdClear->setText(Glyph(0xE6C0));
    m_pCbAutoLogin->setText(tr("Auto Login"));
    m_pBtnForgetPwd->setText(tr("Forget Password"));
    m_pBtnLogin->setText(tr("Login"));
    m_pBtnRegister->setText(tr("New User Register"));
    FitLinkToText(m_pBtnForgetPwd, 64);
    FitLinkToText(m_pBtnRegister, 60);
    m_pLabLoging->setText(tr("Loging"));
    m_pBtnCancelLogin->setText(tr("Cancel Login"));
    m_pLabPromptIcon->setPixmap(QPixmap(QStringLiteral("./Skin/theme1/login/addcompany_login.png")));
    m_pLabPrompt->setText(tr("Please create enterprise first"));
    m_pBtnCreate->setText(tr("Create enterprise"));

    m_pLeUser->setPlaceholderText(tr("Please input phone/email"));
    // Takes letters, digits and @ . _ - and, through the star, an empty field; a space is refused
    // while typing. The password's validator takes the codes 0 to 0x7e, so an accented letter
    // cannot be typed there.
    m_pLeUser->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("^[a-zA-Z0-9@._-]*$")), m_pLeUser));
    m_pAccountModel = new QStringListModel;
    m_pCompleter = new QCompleter(m_pAccountModel, m_pLeUser);
    m_pCompleter->popup()->setObjectName(QStringLiteral("loginView"));
    // Three accounts show at a time; a longer list scrolls.
    m_pCompleter->setMaxVisibleItems(3);
    // Account rows never draw a focus frame.
    m_pCompleter->popup()->setItemDelegate(new ItemNoFocusDelegate(m_pCompleter->popup()));
    m_pCompleter->popup()->setStyleSheet(QStringLiteral(
        "QListView#loginView { background: #ffffff; border: 1px solid #dddddd; font-size: 14px; }"
        "QListView#loginView::item { height: 30px; }"
        "QListView#loginView::item:selected, QListView#loginView::item:hover { color: #2354ff; background: #f4f4f4; }"));
    m_pLeUser->setCompleter(m_pCompleter);
    // A click on the password field (or any other part of the form) while the account list is
    // open closes the list and lands where it was aimed. The list hangs over the password field:
    // a click there picks an account, and the password comes next, so the password field takes
    // the keyboard then (after the list has handed it back to the account field).
    new PopupClickPassThrough(m_pCompleter->popup(), m_pLeUser);
    connect(
        m_pCompleter, QOverload<const QString&>::of(&QCompleter::activated), this,
        [this] { m_pLePwd->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
    m_pLeUser->installEventFilter(this);

    m_pLePwd->setPlaceholderText(tr("Please input password"));
    m_pLePwd->setEchoMode(QLineEdit::Password);
    m_pLePwd->setMaxLength(32);
    // Without a context menu there are no Copy and Paste entries beside what the event filter
    // stops. With input methods off, keys go straight to the field and not through a composing
    // editor.
    m_pLePwd->setContextMenuPolicy(Qt::NoContextMenu);
    m_pLePwd->setAttribute(Qt::WA_InputMethodEnabled, false);
    m_pLePwd->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("^[\\x0000-\\x007e]*$")), m_pLePwd));
    m_pLePwd->installEventFilter(this);
    m_pLeVerifyCode->setPlaceholderText(tr("Please input verivication code"));
    m_pLabVerifyCode->installEventFilter(this);
    m_pLabVerifyCode->setAttribute(Qt::WA_Hover, true);

    m_pWgtImgCode->hide();
    // textChanged comes only when a text really changes. Empty restored fields would therefore
    // call no slot, so the disabled Login button and, further down, the hidden clear buttons are
    // set by hand.
    m_pBtnLogin->setEnabled(false);
    m_pBtnPwdVisible->setText(Glyph(0xE6D4));
    m_pBtnPwdVisible->setChecked(false);
    m_pLabTip->clear();

    connect(m_pBtnLogin, &QPushButton::clicked, this, &LoginDlg::OnBtnLogin);
    connect(m_pBtnRegister, &QPushButton::clicked, this, &LoginDlg::OnBtnRegister);
    connect(m_pBtnForgetPwd, &QPushButton::clicked, this, &LoginDlg::OnBtnForgetPwd);
    connect(m_pBtnCreate, &QPushButton::clicked, this, &LoginDlg::OnBtnCreateEnterprise);
    connect(m_pLeUser, &QLineEdit::textChanged, this, &LoginDlg::OnBtnUserNameTextChanged);
    connect(m_pLePwd, &QLineEdit::textChanged, this, &LoginDlg::OnBtnPwdTextChanged);
    connect(m_pLeUser, &QLineEdit::textChanged, this, &LoginDlg::OnBtnLoginEnabled);
    connect(m_pLePwd, &QLineEdit::textChanged, this, &LoginDlg::OnBtnLoginEnabled);
    connect(m_pLeVerifyCode, &QLineEdit::textChanged, this, &LoginDlg::OnBtnLoginEnabled);
    connect(m_pBtnUserNameClear, &QPushButton::clicked, this, &LoginDlg::OnBtnUserNameClear);
    connect(m_pBtnPwdClear, &QPushButton::clicked, this, &LoginDlg::OnBtnPwdClear);
    connect(m_pBtnPwdVisible, &QPushButton::toggled, this, &LoginDlg::OnChangePwdShow);
    connect(m_pBtnCancelLogin, &QPushButton::clicked, this, &LoginDlg::OnBtnCancelLogin);

    m_pBtnUserNameClear->hide();
    m_pBtnPwdClear->hide();
    RestoreLoginInfo();

    m_pBtnBack->setText(Glyph(0xE6C4));
    m_pBtnBack->hide();
    connect(m_pBtnBack, &QPushButton::clicked, this, &LoginDlg::OnBtnBackToLogin);
    m_pStkLogin->setCurrentIndex(kPageForm);
    // This is what FormHeight gives without the code row and with a one-line message: 420 + 24 -
    // 24.
    setFixedSize(320, 420);
    m_pStkLoginMode->setCurrentIndex(0);
}

// Fills the form from the settings. The password is decrypted with the machine id and the account,
// the same two values that SaveLoginInfo encrypts with, and only while AutoLogin is on; otherwise
// the field is left empty.
void LoginDlg::RestoreLoginInfo()
{
    QSystem* system = QSystem::Instance();
    m_pAccountModel->setStringList(system->AccountList);
    const QString account = system->CurrentAccount;
    QString password;
    if (system->AutoLogin)
        password = LoginIdentity::DecryptPassword(m_strMachineUuid, account, system->CurrentPassword);
    m_pLeUser->setText(account);
    m_pLePwd->setText(password);
    m_pCbAutoLogin->setChecked(system->AutoLogin);
}

QString LoginDlg::MaskAccount(const QString& account)
{
    return LoginIdentity::MaskAccount(account);
}

// Called by OnDealLoginResult after a success, so a failed attempt is not remembered. With Auto
// Login off an empty text is stored, which replaces a password remembered earlier.
void LoginDlg::SaveLoginInfo()
{
    QSystem* system = QSystem::Instance();
    system->AutoLogin = m_pCbAutoLogin->isChecked();
    const QString account = m_pLeUser->text();
    QString stored;
    if (system->AutoLogin)
        stored = LoginIdentity::EncryptPassword(m_strMachineUuid, account, m_pLePwd->text());
    system->CurrentAccount = account;
    system->CurrentPassword = stored;
    // Removing before prepending moves the account to the front without a duplicate: the list b,
    // a, c becomes a, b, c when a signs in.
    system->AccountList.removeOne(account);
    system->AccountList.prepend(account);
    // The clock's milliseconds are cut to whole seconds: 5999 becomes 5.
    system->LoginLog[account] = static_cast<uint>(AppClock::Instance().NowMs() / 1000);
    // Written at once and readable by the owner only: the file holds the remembered password.
    system->SaveLoginConfig(true);
    const QString file = QCommon::GetPublicConfigPath() + QStringLiteral("/SystemConfig.ini");
    if (QFile::exists(file))
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
}

// Signs in without a click when AutoLogin is on and both an account and a stored password exist.
// The stored text is encrypted, so the sign-in uses the form's fields, which RestoreLoginInfo has
// filled with the decrypted password.
void LoginDlg::CheckAutoLogin()
{
    QSystem* system = QSystem::Instance();
    if (!system->AutoLogin || system->CurrentAccount.isEmpty() || system->CurrentPassword.isEmpty())
        return;
    // A remembered password that did not decrypt here (another machine, an altered file) leaves
    // the field empty: no sign-in with it.
    if (m_pLePwd->text().isEmpty()) {
        VTL_LOG("LoginDlg::CheckAutoLogin", 4, "remembered password not usable on this machine");
        return;
    }
    m_pBtnLogin->setEnabled(true);
    OnBtnLogin();
}

// Takes the answers to this dialog's own requests. Numbers not in m_listRequestSeq, which are
// those of other callers or of cancelled requests, are dropped, and removing a number means its
// answer is taken once. The texts are copied into Qt strings as the signal is emitted, so the
// slots do not need pEvent afterwards.
int LoginDlg::OnLogicEvent(ZRLogic::ZRLogicEvent* pEvent)
{
    if (!pEvent)
        return 0;
    {
        // The inner block releases the lock before a signal goes out, because slots such as
        // OnDealLoginResult take m_mutex themselves.
        QMutexLocker lock(&m_mutex);
        if (!m_listRequestSeq.removeOne(pEvent->iSeq))
            return 0;
    }
    // iType tells which class pEvent really is, so each cast must stay with its number. 1015
    // answers GetImageValidCode, 1016 VerifyImageValidCode, 1027 LoginAccount and 1032
    // GetCoreMiniAppList.
    switch (pEvent->iType) {
    case 1015: {
        auto* e = static_cast<ZRLogic::UserManagerGetImageValidCodeEvent*>(pEvent);
        Q_EMIT SignalGetImageCode(e->iResult, QString::fromStdString(e->strImageId),
                                  QString::fromStdString(e->strImageData));
        break;
    }
    case 1016:
        Q_EMIT SignalVerifyImageCode(pEvent->iResult);
        break;
    case 1027: {
        auto* e = static_cast<ZRLogic::UserManagerLoginAccountEvent*>(pEvent);
        // The order here fixes what s1 to s7 mean in OnDealLoginResult: user id, uuid, session id,
        // token, URL, nickname and an empty text; bReport is false.
        Q_EMIT SignalNotifyLoginResult(e->iResult, QString::fromStdString(e->strUserId),
                                       QString::fromStdString(e->strUuid), QString::fromStdString(e->strSessionId),
                                       QString::fromStdString(e->strToken), QString::fromStdString(e->strUrl),
                                       QString::fromStdString(e->strNickname), QString(), false);
        break;
    }
    case 1032: {
        auto* e = static_cast<ZRLogic::UserManagerGetCoreMiniAppListEvent*>(pEvent);
        Q_EMIT SignalGetCorpMiniAppList(e->iResult, e->vecCorpInfo);
        break;
    }
    default:
        break;
    }
    return 0;
}

int LoginDlg::OnNotifyEvent(ZRLogic::ZRLogicEvent*)
{
    return 0;
}

void LoginDlg::OnBtnMin()
{
    showMinimized();
}

// The tray's Exit entry comes here too. The password is cleared first, so that the closed dialog
// does not go on holding it in its field.
void LoginDlg::OnBtnClose()
{
    m_pLePwd->clear();
    close();
}

// Sends one of two requests. In image code mode it sends only the code; the login follows when
// OnDealVerifyImageCode has left that mode and calls here again. Otherwise it logs in with the
// form's texts. The Return key and CheckAutoLogin call this directly, so the checks below do not
// count on the button being enabled.
void LoginDlg::OnBtnLogin()
{
    ZRLogic::IUserManager* user = theClientApp.m_pUserManager;
    if (m_bImageCodeMode) {
        const QByteArray key = m_strImageCodeKey.toUtf8();
        const QByteArray code = m_pLeVerifyCode->text().toUtf8();
        // The lock covers the call as well as the append. An answer that arrives on another thread
        // then waits in OnLogicEvent until its number is in the list; without that, a quick answer
        // would be dropped as unknown. The login request below follows the same rule.
        QMutexLocker lock(&m_mutex);
        m_listRequestSeq.append(user ? user->VerifyImageValidCode(key.constData(), code.constData()) : -1);
        return;
    }
    // Return on the signing-in or the prompt page must not sign in a second time.
    if (m_pStkLogin->currentIndex() != kPageForm)
        return;
    if (m_pLeUser->text().isEmpty() || m_pLePwd->text().isEmpty()) {
        ShowMessage(tr("Please enter account or password!"));
        return;
    }
    ClearMessage();
    const QByteArray account = m_pLeUser->text().toUtf8();
    QByteArray password = m_pLePwd->text().toUtf8();
    int seq = -1;
    {
        QMutexLocker lock(&m_mutex);
        seq = user ? user->LoginAccount("", account.constData(), password.constData()) : -1;
        if (seq != -1)
            m_listRequestSeq.append(seq);
    }
    // Overwrites this byte copy as soon as the call is done. The field keeps its text, because
    // SaveLoginInfo reads it after a success.
    password.fill('\0');
    if (seq == -1) {
        // Nothing was posted: no answer will come, so the form stays.
        ShowMessage(tr("Network is abnormal,please check network!"));
        return;
    }
    // The signing-in page has neither message line nor code row, so the window goes back to the
    // plain height. repaint() draws the new page at once instead of at the next paint event.
    setFixedSize(320, 420);
    m_pStkLogin->setCurrentIndex(kPageSigningIn);
    repaint();
}

// An empty text is how a message is cleared: the line stays in the layout at its height of 24, so
// the fields below it go back to their usual place.
void LoginDlg::ShowMessage(const QString& text)
{
    m_pLabTip->setText(text);
    FitMessage();
    update();
}

void LoginDlg::FitMessage()
{
    // The line wraps at word boundaries and is as tall as its text needs, one line at least, so
    // every answer is read whole in either language; the form grows by what it takes beyond one
    // line. Its width is the window's less the room round the card and the form's margins.
    m_pLabTip->ensurePolished();
    // With the margins from BuildForm this gives 320 - 10 - 10 - 20 - 20 = 260 pixels. Calculating
    // it works even before a layout has given the label a width of its own.
    const QMargins outer = layout()->contentsMargins();
    const QMargins form = m_pLabTip->parentWidget()->layout()->contentsMargins();
    const int lineWidth = width() - outer.left() - outer.right() - form.left() - form.right();
    const int needed = m_pLabTip->text().isEmpty()
                           ? kTipLineHeight
                           : std::max(kTipLineHeight, m_pLabTip->heightForWidth(lineWidth));
    // minimumHeight() is the height set last, so a message that needs the same room changes
    // nothing.
    if (needed == m_pLabTip->minimumHeight())
        return;
    m_pLabTip->setFixedHeight(needed);
    // On another page only the label changes; ShowFormPage brings the window to the right height
    // when the form comes back.
    if (m_pStkLogin->currentIndex() == kPageForm)
        setFixedSize(320, FormHeight());
}

// The window's height for the form page: 420, or 470 with the code row, plus what the message
// takes beyond its first line. A message 40 pixels high in image code mode gives 470 + 40 - 24 =
// 486.
int LoginDlg::FormHeight() const
{
    return (m_bImageCodeMode ? 470 : 420) + m_pLabTip->minimumHeight() - kTipLineHeight;
}

void LoginDlg::ClearMessage()
{
    ShowMessage(QString());
}

// The other pages use a plain 420, so the height has to be worked out again from the mode and the
// message on the way back.
void LoginDlg::ShowFormPage()
{
    m_pStkLogin->setCurrentIndex(kPageForm);
    setFixedSize(320, FormHeight());
}

void LoginDlg::OnBtnRegister()
{
    OpenAccountPage(QStringLiteral("/sign-up"));
}

void LoginDlg::OnBtnForgetPwd()
{
    OpenAccountPage(QStringLiteral("/reset-pwd"));
}

void LoginDlg::OpenAccountPage(const QString& path)
{
    // The account service and the enterprise site are the cloud's own web root.
    QSystem* system = QSystem::Instance();
    // A port of zero or less is left out, so the scheme's default applies. With Https on and
    // ServerPort 8443, "/sign-up" becomes an https address with that port, that path and the query
    // client=pro; the root path gets no query.
    QUrl url;
    url.setScheme(system->Https ? QStringLiteral("https") : QStringLiteral("http"));
    url.setHost(system->ServerAddress);
    if (system->ServerPort > 0)
        url.setPort(system->ServerPort);
    url.setPath(path);
    if (path != QLatin1String("/"))
        url.setQuery(QStringLiteral("client=pro"));
    LinkOpener::OpenWebAddress(url);
}

void LoginDlg::OnBtnCreateEnterprise()
{
    OpenAccountPage(QStringLiteral("/"));
}

void LoginDlg::OnBtnUserNameTextChanged(const QString& text)
{
    m_pBtnUserNameClear->setVisible(!text.isEmpty());
}

void LoginDlg::OnBtnPwdTextChanged(const QString& text)
{
    m_pBtnPwdClear->setVisible(!text.isEmpty());
}

void LoginDlg::OnBtnLoginEnabled(const QString&)
{
    // Runs on every change of the three text fields and tests all of them afresh, so it does not
    // matter which one changed.
    bool enabled = !m_pLeUser->text().isEmpty() && !m_pLePwd->text().isEmpty();
    // isHidden() tells whether the row itself was hidden. isVisible() would not do here: it is
    // also false while the dialog is not yet on the screen or another page is up.
    if (!m_pWgtImgCode->isHidden())
        enabled = enabled && !m_pLeVerifyCode->text().isEmpty();
    m_pBtnLogin->setEnabled(enabled);
}

void LoginDlg::OnBtnUserNameClear()
{
    m_pLeUser->clear();
}

void LoginDlg::OnBtnPwdClear()
{
    m_pLePwd->clear();
}

// toggled comes only on a change of state, which is why InitUI sets the glyph for the unchecked
// start by hand.
void LoginDlg::OnChangePwdShow(bool bChecked)
{
    m_pLePwd->setEchoMode(bChecked ? QLineEdit::Normal : QLineEdit::Password);
    m_pBtnPwdVisible->setText(Glyph(bChecked ? 0xE6D3 : 0xE6D4));
}

// The list is emptied before the manager is told, so an answer that reaches OnLogicEvent from then
// on finds its number gone and cannot move the dialog away from the form. OnBtnBackToLogin uses
// the same way back.
void LoginDlg::OnBtnCancelLogin()
{
    {
        QMutexLocker lock(&m_mutex);
        m_listRequestSeq.clear();
    }
    if (theClientApp.m_pUserManager)
        theClientApp.m_pUserManager->Logout();
    ShowFormPage();
    repaint();
}

// Leaves the prompt page. The login has already succeeded there, so going back has to call Logout
// just as a cancel does. The button is hidden again because only the prompt page shows it.
void LoginDlg::OnBtnBackToLogin()
{
    m_pBtnBack->hide();
    OnBtnCancelLogin();
}

// A success is not yet the end: the session's data goes to the application object, the login is
// saved and the organisations are requested, while the signing-in page stays up until
// OnGetCorpMiniAppList. Any other result returns to the form with a message.
void LoginDlg::OnDealLoginResult(int iResult, QString s1, QString s2, QString s3, QString s4, QString s5, QString s6,
                                 QString s7, bool bReport)
{
    if (iResult == 0) {
        ClearMessage();
        // The names on the two sides differ, so keep to the positions: the event's user id goes to
        // m_strPushParam, its uuid to m_strUserName and its token to m_strPassword. The uuid is
        // also what the organisation request below is made with.
        theClientApp.m_strPushParam = s1;
        theClientApp.m_strUserName = s2;
        theClientApp.m_strPassword = s4;
        theClientApp.m_strSessionId = s3;
        theClientApp.m_strIconUrl = s5;
        theClientApp.m_bLogin = true;
        theClientApp.m_bBeforeLogin = false;
        theClientApp.m_bLogReport = bReport;
        // Taken from the form, because the answer does not carry the account. The masked text and
        // the hash are derived from it and have to be set along with it.
        theClientApp.m_strAccount = m_pLeUser->text();
        theClientApp.m_strShowAccount = MaskAccount(theClientApp.m_strAccount);
        theClientApp.m_strAccountHash = LoginIdentity::AccountHash(theClientApp.m_strAccount);
        theClientApp.m_strNickName = TextCut::Cut(s6, TextCut::kName);
        theClientApp.m_strCountry = s7;
        SaveLoginInfo();
        const QByteArray uuid = s2.toUtf8();
        QMutexLocker lock(&m_mutex);
        m_listRequestSeq.append(theClientApp.m_pUserManager
                                    ? theClientApp.m_pUserManager->GetCoreMiniAppList(uuid.constData())
                                    : -1);
        return;
    }
    // The form must be the current page before ShowMessage, because FitMessage resizes the window
    // only there.
    ShowFormPage();
    QString message;
    // The results 3 to 7 empty the password field, which also disables Login through textChanged.
    // Any other failure is reported as a network problem and keeps the password, so that the user
    // can try again at once.
    bool clearPassword = true;
    switch (iResult) {
    case 3:
        message = tr("Username or password is error!");
        break;
    case 4:
        message = tr("Login failed, please modify password!");
        break;
    case 5:
        message = tr("Frequent operation. Please try again later!");
        break;
    case 6:
        message = tr("Client IP is locked.");
        break;
    case 7:
        message = tr("You have tried error password too many times,the account will be locked 5 minutes!");
        break;
    default:
        message = tr("Network is abnormal,please check network!");
        clearPassword = false;
        break;
    }
    ShowMessage(message);
    if (clearPassword)
        m_pLePwd->clear();
    if (iResult == 6)
        EnterImageCodeMode();
    repaint();
}

// The flag and the row go together: the flag turns Login into a code check and adds 50 to
// FormHeight, and the shown row makes OnBtnLoginEnabled ask for a code. Text left in the field
// belongs to an earlier picture, so it is cleared before a new one is requested.
void LoginDlg::EnterImageCodeMode()
{
    m_bImageCodeMode = true;
    m_pLeVerifyCode->clear();
    m_pWgtImgCode->show();
    setFixedSize(320, FormHeight());
    RequestImageCode();
}

// Asks for a picture in the label's own size, 51 by 34. Used when the mode starts, when a check
// fails and when the user clicks the picture.
void LoginDlg::RequestImageCode()
{
    ZRLogic::IUserManager* user = theClientApp.m_pUserManager;
    QMutexLocker lock(&m_mutex);
    m_listRequestSeq.append(user ? user->GetImageValidCode(m_pLabVerifyCode->width(), m_pLabVerifyCode->height())
                                 : -1);
}

void LoginDlg::OnDealGetImageCode(int iResult, QString strKey, QString strPicture)
{
    if (iResult != 0) {
        ModalPrompts::ShowToast({this, tr("Failed to get image code!"), false, -1, -1});
        return;
    }
    // The key belongs to this picture, and OnBtnLogin sends it with the typed code, so the two
    // must change together. After a failed request the former key and picture stay in use.
    m_strImageCodeKey = strKey;
    // A small picture made for the label: checked against the limits before it is decoded, so
    // a picture declaring a huge size is refused (and logged) at once.
    const PictureDecoder::Result code =
        PictureDecoder::DecodeBytes(QByteArray::fromBase64(strPicture.toUtf8()), m_pLabVerifyCode->size(),
                                    Qt::KeepAspectRatio);
    if (code.bOverLimit)
        VTL_LOG("LoginDlg::OnDealGetImageCode", 6, "image code not shown: %s", code.strWhy.toUtf8().constData());
    m_pLabVerifyCode->setPixmap(QPixmap::fromImage(code.image));
}

void LoginDlg::OnDealVerifyImageCode(int iResult)
{
    if (iResult == 0) {
        ClearMessage();
        // The mode must end before OnBtnLogin is called, or that call would send the code again
        // instead of the login. Hiding the row also takes the code out of OnBtnLoginEnabled's
        // test.
        m_bImageCodeMode = false;
        m_pWgtImgCode->hide();
        OnBtnLogin();
        return;
    }
    QString message;
    if (iResult == 13)
        message = tr("Image code is error,please enter again!");
    else if (iResult == 14)
        message = tr("Image code expired,please enter again!");
    else
        message = tr("Failed to verify image code!");
    // Whatever the reason for the failure, a new picture is requested and the text typed for the
    // old one is removed.
    RequestImageCode();
    m_pLeVerifyCode->clear();
    ModalPrompts::ShowToast({this, message, false, -1, -1});
}

// The last step of a sign-in. A failure returns to the form with a message. An empty list leads to
// the prompt page, with the Back button as the way out. Otherwise the list goes to the application
// object and the dialog ends as accepted.
void LoginDlg::OnGetCorpMiniAppList(int iResult, std::vector<ZRLogic::CorpInfo_t> vecCorp)
{
    if (iResult != 0) {
        ShowFormPage();
        repaint();
        ShowMessage(tr("Network is abnormal,please check network!"));
        return;
    }
    if (vecCorp.empty()) {
        m_pBtnBack->show();
        setFixedSize(320, 420);
        m_pStkLogin->setCurrentIndex(kPagePrompt);
        repaint();
        return;
    }
    // Names and descriptions from the cloud, cut to what the title bar, the organisation list
    // and the workbench tiles can show.
    for (ZRLogic::CorpInfo_t& corp : vecCorp) {
        TextCut::CutInPlace(&corp.strCorpName, TextCut::kName);
        for (ZRLogic::MiniAppInfo_t& app : corp.vecMiniApp) {
            TextCut::CutInPlace(&app.strAppName, TextCut::kName);
            TextCut::CutInPlace(&app.strAppDesc, TextCut::kLine);
        }
    }
    // Moved only after the cutting, so the application object receives the shortened texts;
    // vecCorp is not used afterwards.
    theClientApp.m_vecCorpInfo = std::move(vecCorp);
    // Deleted here so that the sign-in's icon disappears now and not only with the dialog. The
    // pointer is set to null because the destructor deletes it too.
    delete m_pSystemTray;
    m_pSystemTray = nullptr;
    accept();
}

void LoginDlg::OnQueryInfoCallback(bool bQueried, bool, bool bForce)
{
    // Only a forced update stops the start, and no automatic sign-in follows then. A failed query,
    // no update or an optional one all go on to CheckAutoLogin, so a failing update query does not
    // hold up the sign-in.
    if (bQueried && bForce) {
        // Over the sign-in window; while it is minimised the offer waits for its restore (never
        // over another program).
        const auto offer = [this] { m_pVersionUpdateDlg->ShowAtCenter(QRect(mapToGlobal(QPoint(0, 0)), size())); };
        if (isMinimized())
            ModalPrompts::WhenPageShown(this, m_pVersionUpdateDlg, offer);
        else
            offer();
        return;
    }
    CheckAutoLogin();
}

// Each entry pairs its text with an action number. The tray hands the number of the chosen entry
// to RunTrayAction, so both methods must use the same constants.
QList<QPair<QString, int>> LoginDlg::TrayMenuItems(bool bDialogShown)
{
    QList<QPair<QString, int>> items;
    if (bDialogShown)
        items.append({tr("Hide Login"), kTrayHide});
    else
        items.append({tr("Show Login"), kTrayShow});
    items.append({tr("Exit"), kTrayExit});
    return items;
}

void LoginDlg::RunTrayAction(int iAction)
{
    switch (iAction) {
    case kTrayShow:
        showNormal();
        break;
    case kTrayHide:
        showMinimized();
        break;
    case kTrayExit:
        OnBtnClose();
        break;
    default:
        break;
    }
}

void LoginDlg::OnSystemTrayActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::DoubleClick)
        showNormal();
}

desktop::TrayMenu LoginDlg::TrayMenu(bool bDialogShown)
{
    desktop::TrayMenu menu;
    // The pair holds the text first, while Item takes the number first.
    for (const auto& item : TrayMenuItems(bDialogShown))
        menu.append(desktop::TrayMenuEntry::Item(item.second, item.first));
    return menu;
}

// Watches the card, the account field, the password field and the code picture. Returning true
// keeps an event from its widget; whatever is not consumed goes on to the base class.
bool LoginDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Only the width follows the card; the band keeps its height of 220. The event is not
    // consumed, as the card still has to handle its own resize.
    if (watched == m_pWgtBG && event->type() == QEvent::Resize)
        m_pBgLabel->resize(m_pWgtBG->width(), m_pBgLabel->height());
    if (watched == m_pLabVerifyCode) {
        if (event->type() == QEvent::MouseButtonPress) {
            RequestImageCode();
            return true;
        }
        if (event->type() == QEvent::Enter)
            m_pLabVerifyCode->setCursor(Qt::PointingHandCursor);
    }
    // Nothing is copied out of the password field or pasted into it.
    if (watched == m_pLePwd && PasswordFieldEvents::MovesText(event))
        return true;
    if (event->type() == QEvent::KeyPress &&
        (watched == m_pLeUser || watched == m_pLePwd || watched == m_pLabVerifyCode)) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Tab goes from the account to the password and on to Login, passing over the small
        // buttons in between. Returning true stops Qt's own focus change, which would otherwise
        // move the focus as well.
        if (key->key() == Qt::Key_Tab) {
            if (watched == m_pLeUser)
                m_pLePwd->setFocus(Qt::TabFocusReason);
            else if (watched == m_pLePwd)
                m_pBtnLogin->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return QDlgSkin::eventFilter(watched, event);
}

// Opens the test configuration dialog on six quick right clicks, and only when TestVersion is set.
// The first click sets the count to 1, the next four raise it to 5, and the sixth opens the dialog
// and sets the count back to 0. Every release is still passed to the base class.
void LoginDlg::mouseReleaseEvent(QMouseEvent* event)
{
    if (!QSystem::Instance()->TestVersion || event->button() != Qt::RightButton) {
        QDlgSkin::mouseReleaseEvent(event);
        return;
    }
    const QTime now = AppClock::Instance().Now().time();
    // The time kept is that of the first click, so the whole series has to fit in. secsTo counts
    // whole seconds: 1.9 seconds count as 1 and pass, while 2 seconds start a new series at 1.
    if (!m_timeRightClick.isValid() || m_timeRightClick.secsTo(now) >= 2) {
        m_timeRightClick = now;
        m_iRightClickCount = 1;
    } else if (m_iRightClickCount < 5) {
        ++m_iRightClickCount;
    } else {
        m_iRightClickCount = 0;
        // Made at the first use and kept in the application object, so a later series shows the
        // same dialog again.
        if (!theClientApp.m_pTestVersionConfigs)
            theClientApp.m_pTestVersionConfigs = AppWindowFactory::Current().CreateTestVersionConfigs();
        if (auto* dialog = qobject_cast<QDlgSkin*>(theClientApp.m_pTestVersionConfigs))
            dialog->ExecOnScreen(-1);
        else if (theClientApp.m_pTestVersionConfigs)
            ModalPrompts::Exec(theClientApp.m_pTestVersionConfigs);
    }
    QDlgSkin::mouseReleaseEvent(event);
}

// Every key that reaches the dialog is accepted here and does not go on to the base class, so
// Escape does not close the window as it would in a plain QDialog. Return works on any page;
// OnBtnLogin itself decides whether there is something to send.
void LoginDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        OnBtnLogin();
    event->accept();
}
