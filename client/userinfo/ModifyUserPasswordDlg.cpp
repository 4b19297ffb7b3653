/*
 * Checks an old and a new password typed by the user and hands them on through
 * SignalModifyPassword; the password itself is not changed here. Typing runs UpdateButtons, which
 * lets the confirm button work once both fields hold text. Leaving a field or confirming runs
 * CheckOld or CheckNew, which show the message of the static checks in the tip of that field. The
 * new password is also held against a weak list shared by all instances, read from disk once
 * unless SetSharedWeakList has put another in its place. Hiding the dialog wipes both fields.
 */
#include "userinfo/ModifyUserPasswordDlg.h"

#include <QEvent>
#include <QFile>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegExp>
#include <QRegExpValidator>
#include <algorithm>

#include "Common/PasswordFieldEvents.h"
#include "MainFrame/QGRTClientApp.h"
#include "System/QSystem.h"
#include "ui_ModifyUserPasswordDlg.h"
#include "vtl/DPrintLog.h"

namespace {

// The characters a password field takes: U+0000 to U+007E.
const char* const kFieldPattern = "^[\\x0000-\\x007e]*$";
// The upper limit is kept only by the fields' maximum length; CheckOldPassword and
// CheckNewPassword do not test it.
const int kMaxLength = 32;

// Gives the helpers and checks the dialog's own translation context.
QString Tr(const char* text)
{
    return ModifyUserPasswordDlg::tr(text);
}

// ASCII digits only, whereas QChar::isDigit also accepts those of other scripts.
bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool IsLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// Visible ASCII that is neither digit nor letter. Space and control characters lie outside the
// range and count as no kind at all.
bool IsSymbol(QChar c)
{
    return c.unicode() >= 0x21 && c.unicode() <= 0x7e && !IsDigit(c) && !IsLetter(c);
}

// At least two of the three kinds are needed: eight letters are too simple, seven letters and a
// digit are not. Upper and lower case are one kind.
bool TooSimpleKinds(const QString& text)
{
    const bool digit = std::any_of(text.begin(), text.end(), IsDigit);
    const bool letter = std::any_of(text.begin(), text.end(), IsLetter);
    const bool symbol = std::any_of(text.begin(), text.end(), IsSymbol);
    return int(digit) + int(letter) + int(symbol) < 2;
}

// Some character seven or more times in a row.
bool HasLongRun(const QString& text)
{
    int run = 0;
    for (int i = 0; i < text.size(); ++i) {
        // The count starts again at 1 with each different character, so seven equal ones in a row
        // reach the limit and six do not. An empty text has no run.
        run = (i > 0 && text.at(i) == text.at(i - 1)) ? run + 1 : 1;
        if (run >= 7)
            return true;
    }
    return false;
}

// The list beside the program, read on first use and kept for the run.
const ModifyUserPasswordDlg::WeakList& ProgramList()
{
    // A failed read is kept as well: if the file cannot be opened on first use, the list stays
    // unloaded until the program ends.
    static const ModifyUserPasswordDlg::WeakList list =
        ModifyUserPasswordDlg::LoadWeakList(ModifyUserPasswordDlg::WeakListPath());
    return list;
}

// A flag of its own, so that a replacement which is empty or not loaded still takes the place of
// the program's list.
bool g_bListReplaced = false;
ModifyUserPasswordDlg::WeakList g_replacement;

}  // namespace

QString ModifyUserPasswordDlg::WeakListPath()
{
    return QSystem::ProgramFolder() + QStringLiteral("/resources/WeakPwdLib");
}

// One entry per line in UTF-8. Trimming removes the line ends, and blank lines are skipped.
ModifyUserPasswordDlg::WeakList ModifyUserPasswordDlg::LoadWeakList(const QString& path)
{
    WeakList list;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        VTL_LOG("ModifyUserPasswordDlg::LoadWeakList", 6, "weak password list not readable: %s",
                path.toUtf8().constData());
        return list;
    }
    // Opening the file is what counts as loaded: an empty file gives a loaded list without
    // entries, which CheckNewPassword accepts, unlike one that could not be opened.
    list.loaded = true;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (!line.isEmpty())
            list.lines.insert(line);
    }
    return list;
}

// The program's list is not read from disk as long as a replacement is in force.
const ModifyUserPasswordDlg::WeakList& ModifyUserPasswordDlg::SharedWeakList()
{
    if (g_bListReplaced)
        return g_replacement;
    return ProgramList();
}

void ModifyUserPasswordDlg::SetSharedWeakList(const WeakList& list)
{
    g_replacement = list;
    g_bListReplaced = true;
}

// Returns to the program's list, which is not read again if it was already in use.
void ModifyUserPasswordDlg::ResetSharedWeakList()
{
    g_replacement = WeakList();
    g_bListReplaced = false;
}

// Only the length is tested, with a minimum of 6 when bNative is set and 8 otherwise. An empty
// result means the password passes.
QString ModifyUserPasswordDlg::CheckOldPassword(const QString& strPassword, bool bNative)
{
    if (bNative && strPassword.size() < 6)
        return Tr("Password length can not be less than 6.");
    if (!bNative && strPassword.size() < 8)
        return Tr("Password length can not be less than 8.");
    return QString();
}

// The first rule broken decides the message, and an empty string means that all are met. Eight
// characters with a space among them, for instance, get the message about symbols before their
// kinds are counted.
QString ModifyUserPasswordDlg::CheckNewPassword(const QString& strPassword, const QString& strNickName,
                                                const WeakList& weak)
{
    if (strPassword.size() < 8)
        return Tr("Password length can not be less than 8.");
    // Being static, the string can be used in the lambda without a capture.
    static const QString forbidden = QStringLiteral("';:&\" ");
    if (std::any_of(strPassword.begin(), strPassword.end(), [](QChar c) { return forbidden.contains(c); }))
        return Tr("Password contains not support symbol.");
    const QString tooSimple = Tr("The password is too simple!");
    if (TooSimpleKinds(strPassword) || HasLongRun(strPassword))
        return tooSimple;
    // Without a loaded list no new password is accepted. The test stands after the rules that need
    // no list, so their messages still appear.
    if (!weak.loaded)
        return Tr("The weak password check is unavailable, the password cannot be changed now.");
    // The password is looked up as a whole; one that merely contains a listed entry is not refused
    // for it.
    if (weak.lines.contains(strPassword))
        return tooSimple;
    // The copy is reversed and the nickname itself stays as it is. Both comparisons are exact and
    // respect case, so a password that only contains the nickname passes.
    QString reversed = strNickName;
    std::reverse(reversed.begin(), reversed.end());
    if (strPassword == strNickName || strPassword == reversed)
        return tooSimple;
    return QString();
}

ModifyUserPasswordDlg::ModifyUserPasswordDlg(QWidget* parent) : QDlgSkin(parent), ui(new Ui::ModifyUserPasswordDlg)
{
    ui->setupUi(this);
    ui->wgtOldTip->hide();
    ui->wgtNewTip->hide();
    ui->lbTip->setText(tr("Please input a password combined with 8-32 letters, numbers or symbols!"));

    // Both fields get the same limits. The validator is a child of its field and is deleted with
    // it; the event filter lets this dialog see the field's events first.
    for (QLineEdit* field : {ui->leOld, ui->leNew}) {
        field->setValidator(new QRegExpValidator(QRegExp(QString::fromLatin1(kFieldPattern), Qt::CaseSensitive), field));
        field->setContextMenuPolicy(Qt::NoContextMenu);
        field->setMaxLength(kMaxLength);
        field->setEchoMode(QLineEdit::Password);
        field->setAttribute(Qt::WA_InputMethodEnabled, false);
        field->installEventFilter(this);
    }
    ui->leOld->setPlaceholderText(tr("Please input the old password"));
    ui->leNew->setPlaceholderText(tr("Please input the new password"));
    connect(ui->leOld, &QLineEdit::textChanged, this, &ModifyUserPasswordDlg::OnEdtOldTextChanged);
    connect(ui->leNew, &QLineEdit::textChanged, this, &ModifyUserPasswordDlg::OnEdtNewTextChanged);

    // Both fields start empty; UpdateButtons enables the button later.
    ui->btnConfirm->setEnabled(false);
    connect(ui->btnConfirm, &QPushButton::clicked, this, &ModifyUserPasswordDlg::OnBtnConfirm);
    connect(ui->btnCancel, &QPushButton::clicked, this, &ModifyUserPasswordDlg::OnBtnCancel);

    m_btnClose = new QPushButton(this);
    m_btnClose->setObjectName(QStringLiteral("btnClose"));
    m_btnClose->setGeometry(390, 23, 20, 20);
    m_btnClose->setCursor(Qt::PointingHandCursor);
    m_btnClose->setToolTip(tr("Close"));
    connect(m_btnClose, &QPushButton::clicked, this, &ModifyUserPasswordDlg::OnBtnClose);

    // The buttons sit inside the field as its children and get their places in resizeEvent.
    // Without NoFocus, a click on one could take the focus from the field and set off the check in
    // eventFilter.
    auto makeButton = [](QLineEdit* field, const char* name, const QString& tip) {
        auto* button = new QPushButton(field);
        button->setObjectName(QString::fromLatin1(name));
        button->setToolTip(tip);
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::NoFocus);
        return button;
    };
    m_pBtnVisibleOld = makeButton(ui->leOld, "btnVisibleOld", tr("Show Password"));
    m_pBtnVisibleNew = makeButton(ui->leNew, "btnVisibleNew", tr("Show Password"));
    m_pBtnClearOld = makeButton(ui->leOld, "btnClearOld", tr("Clear"));
    m_pBtnClearNew = makeButton(ui->leNew, "btnClearNew", tr("Clear"));
    for (QPushButton* button : {m_pBtnVisibleOld, m_pBtnVisibleNew}) {
        button->setCheckable(true);
        button->setChecked(false);
        // Both buttons share one slot, which tells them apart by sender(); the clear buttons below
        // work the same way.
        connect(button, &QPushButton::clicked, this, &ModifyUserPasswordDlg::OnPasswordVisible);
    }
    for (QPushButton* button : {m_pBtnClearOld, m_pBtnClearNew}) {
        button->hide();
        connect(button, &QPushButton::clicked, this, &ModifyUserPasswordDlg::OnClearPassword);
    }

    SetMoveTarget(this, true);
    setModal(true);
    setWindowFlags(windowFlags() | Qt::Dialog);
    m_imgTitle.load(QStringLiteral("./Skin/theme1/common/titleBg.png"));
}

ModifyUserPasswordDlg::~ModifyUserPasswordDlg()
{
    // Frees only the structure of pointers; the widgets are children of the dialog and go with it.
    delete ui;
}

QLineEdit* ModifyUserPasswordDlg::OldEdit() const
{
    return ui->leOld;
}

QLineEdit* ModifyUserPasswordDlg::NewEdit() const
{
    return ui->leNew;
}

// Lets the owner put a message at the old password field. It lasts until that field is emptied,
// checked again or the dialog is hidden. isHidden() tells whether the tip itself was hidden, even
// while the dialog is not on screen.
void ModifyUserPasswordDlg::ShowTip(QString text)
{
    ui->lbOldTip->setText(text);
    if (ui->wgtOldTip->isHidden())
        ui->wgtOldTip->show();
}

// An emptied field also loses its tip, while a changed but non-empty one keeps it until the next
// check.
void ModifyUserPasswordDlg::UpdateButtons()
{
    const bool hasOld = !ui->leOld->text().isEmpty();
    const bool hasNew = !ui->leNew->text().isEmpty();
    m_pBtnClearOld->setVisible(hasOld);
    m_pBtnClearNew->setVisible(hasNew);
    if (!hasOld)
        ui->wgtOldTip->hide();
    if (!hasNew)
        ui->wgtNewTip->hide();
    ui->btnConfirm->setEnabled(hasOld && hasNew);
}

void ModifyUserPasswordDlg::OnEdtOldTextChanged(QString /*strText*/)
{
    UpdateButtons();
}

void ModifyUserPasswordDlg::OnEdtNewTextChanged(QString /*strText*/)
{
    UpdateButtons();
}

// Shows the message or, when there is none, hides the tip, so an earlier complaint disappears once
// the password passes.
bool ModifyUserPasswordDlg::CheckOld()
{
    const QString message = CheckOldPassword(ui->leOld->text(), QSystem::Instance()->Native);
    ui->lbOldTip->setText(message);
    ui->wgtOldTip->setVisible(!message.isEmpty());
    return message.isEmpty();
}

bool ModifyUserPasswordDlg::CheckNew()
{
    // The nickname and the list are fetched at each check, so a change to either counts from the
    // next one on.
    const QString message = CheckNewPassword(ui->leNew->text(), theClientApp.m_strNickName, SharedWeakList());
    ui->lbNewTip->setText(message);
    ui->wgtNewTip->setVisible(!message.isEmpty());
    return message.isEmpty();
}

void ModifyUserPasswordDlg::OnBtnConfirm()
{
    // Both checks run before the results are joined; calling them inside the && would skip the
    // second after a failure and leave its tip out of date.
    const bool oldPasses = CheckOld();
    const bool newPasses = CheckNew();
    // The dialog stays open after the signal, and closing it is left to whoever receives the
    // result.
    if (oldPasses && newPasses)
        Q_EMIT SignalModifyPassword(ui->leOld->text(), ui->leNew->text());
}

void ModifyUserPasswordDlg::OnBtnCancel()
{
    close();
}

void ModifyUserPasswordDlg::OnBtnClose()
{
    close();
}

// A checkable button has already switched when clicked arrives, so isChecked() is the new state.
// Any other sender gives a null field and changes nothing.
void ModifyUserPasswordDlg::OnPasswordVisible()
{
    auto* button = qobject_cast<QPushButton*>(sender());
    QLineEdit* field = button == m_pBtnVisibleOld ? ui->leOld : button == m_pBtnVisibleNew ? ui->leNew : nullptr;
    if (field)
        field->setEchoMode(button->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
}

// clear() emits textChanged, so UpdateButtons also runs and disables the confirm button.
void ModifyUserPasswordDlg::OnClearPassword()
{
    auto* button = qobject_cast<QPushButton*>(sender());
    if (button == m_pBtnClearOld) {
        ui->leOld->clear();
        ui->wgtOldTip->hide();
    } else if (button == m_pBtnClearNew) {
        ui->leNew->clear();
        ui->wgtNewTip->hide();
    } else {
        return;
    }
    button->hide();
}

bool ModifyUserPasswordDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->leOld || watched == ui->leNew) {
        // Nothing is copied out of a password field or pasted into one.
        if (PasswordFieldEvents::MovesText(event))
            return true;
        // An empty field is not checked, so merely passing through it raises no complaint. The
        // event still goes on to the base class and the field, which needs it to handle the loss
        // of focus.
        if (event->type() == QEvent::FocusOut) {
            auto* field = static_cast<QLineEdit*>(watched);
            if (!field->text().isEmpty())
                field == ui->leOld ? CheckOld() : CheckNew();
        }
    }
    return QDlgSkin::eventFilter(watched, event);
}

void ModifyUserPasswordDlg::keyPressEvent(QKeyEvent* event)
{
    // Not the skin's: Enter and Escape neither confirm nor close here either way.
    if (event->key() == Qt::Key_Tab && ui->leOld->hasFocus()) {
        // The old field loses the focus here, so its text, if any, is checked through eventFilter.
        ui->leNew->setFocus();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ModifyUserPasswordDlg::paintEvent(QPaintEvent* event)
{
    QDlgSkin::paintEvent(event);
    QPainter painter(this);
    if (!m_imgTitle.isNull())
        painter.drawImage(QRect(0, 0, width(), 66), m_imgTitle);
    QFont font = this->font();
    // QFontInfo gives the pixel size in use; QFont::pixelSize() is -1 for a font set in points.
    // The change is made to a copy, so the dialog's own font stays the same.
    font.setPixelSize(QFontInfo(font).pixelSize() + 2);
    painter.setFont(font);
    painter.drawText(QRect(0, 20, width(), 26), Qt::AlignCenter, tr("Modify Password"));
}

// Places are counted from the right edge: in a field 300 wide the visibility button starts at 274
// and the clear button at 249, which leaves a gap of 5 px between them.
void ModifyUserPasswordDlg::resizeEvent(QResizeEvent* event)
{
    QDlgSkin::resizeEvent(event);
    for (QLineEdit* field : {ui->leOld, ui->leNew}) {
        const int right = field->width() - 1;
        QPushButton* visible = field == ui->leOld ? m_pBtnVisibleOld : m_pBtnVisibleNew;
        QPushButton* clear = field == ui->leOld ? m_pBtnClearOld : m_pBtnClearNew;
        visible->setGeometry(right - 25, 11, 18, 18);
        clear->setGeometry(right - 50, 10, 20, 20);
    }
}

// No typed password outlives the hide, and the next showing starts empty and masked.
void ModifyUserPasswordDlg::hideEvent(QHideEvent* event)
{
    ui->leOld->clear();
    ui->leNew->clear();
    ui->btnConfirm->setEnabled(false);
    // The echo mode has to be set by hand: setChecked(false) does not emit clicked, so
    // OnPasswordVisible does not run.
    ui->leOld->setEchoMode(QLineEdit::Password);
    ui->leNew->setEchoMode(QLineEdit::Password);
    m_pBtnVisibleOld->setChecked(false);
    m_pBtnVisibleNew->setChecked(false);
    ui->wgtOldTip->hide();
    ui->wgtNewTip->hide();
    QDlgSkin::hideEvent(event);
}
