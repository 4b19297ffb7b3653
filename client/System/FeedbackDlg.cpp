/*
 * Holds the feedback to its byte limit while it is typed and checks both fields on submit. A
 * change of the text runs OnTextChanged, which measures the trimmed text and either updates the
 * counter or writes a shortened text back. OnBtnSubmit accepts the dialog once the feedback is not
 * blank and the address is empty or matches the pattern.
 */
#include "System/FeedbackDlg.h"

#include <QRegExp>
#include <QRegExpValidator>
#include <QTextCursor>

#include "Common/QCommon.h"
#include "ui_FeedbackDlg.h"

namespace {

QString Counter(int remaining)
{
    return FeedbackDlg::tr("You can input %1 characters").arg(remaining);
}

}  // namespace

FeedbackDlg::FeedbackDlg(QWidget* parent) : QDlgSkin(parent), ui(new Ui::FeedbackDlg)
{
    ui->setupUi(this);
    SetMoveTarget(this, true);
    setModal(true);
    setWindowFlags(windowFlags() | Qt::Dialog);
    ui->labelTitle->setText(tr("Feedback"));
    ui->edtFeedback->setPlaceholderText(tr("Our progress is inseparable from your help!"));
    ui->edtEmail->setPlaceholderText(tr("Email Address(Optional)"));
    // The validator lets a half-typed address stand, so OnBtnSubmit still has to test the whole of
    // it with IsEmail.
    ui->edtEmail->setValidator(new QRegExpValidator(QRegExp(EmailPattern(), Qt::CaseSensitive), this));
    ui->labelTip->setText(Counter(kMaxFeedbackBytes));
    connect(ui->btnClose, &QToolButton::clicked, this, &QDialog::reject);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->btnSubmit, &QPushButton::clicked, this, &FeedbackDlg::OnBtnSubmit);
    connect(ui->edtFeedback, &QTextEdit::textChanged, this, &FeedbackDlg::OnTextChanged);
}

FeedbackDlg::~FeedbackDlg()
{
    delete ui;
}

QString FeedbackDlg::GetFeedback() const
{
    return ui->edtFeedback->toPlainText();
}

QString FeedbackDlg::GetEmail() const
{
    return ui->edtEmail->text();
}

QString FeedbackDlg::TrimBlank(const QString& text)
{
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    int begin = 0;
    int end = text.size();
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

int FeedbackDlg::ByteLength(const QString& text)
{
    return text.toUtf8().size();
}

QString FeedbackDlg::CutToByteLength(const QString& text, int limit)
{
    // One UTF-16 unit takes at least one byte, so more than limit units cannot fit. For 100 CJK
    // characters and a limit of 240 this keeps all 100 (300 bytes), and the loop stops at 80.
    QString cut = text.left(limit);
    // Whole characters only: a surrogate pair goes as one.
    while (!cut.isEmpty() && ByteLength(cut) > limit) {
        cut.chop(1);
        if (!cut.isEmpty() && cut.at(cut.size() - 1).isHighSurrogate())
            cut.chop(1);
    }
    return cut;
}

QString FeedbackDlg::EmailPattern()
{
    return QStringLiteral("[a-z0-9]+([._\\-]*[a-z0-9])*@([a-z0-9]+[-a-z0-9]*[a-z0-9]+\\.){1,63}[a-z0-9]+$");
}

bool FeedbackDlg::IsEmail(const QString& text)
{
    QRegExp pattern(EmailPattern(), Qt::CaseSensitive);
    return pattern.exactMatch(text);
}

void FeedbackDlg::OnTextChanged()
{
    const QString text = TrimBlank(ui->edtFeedback->toPlainText());
    const int bytes = ByteLength(text);
    if (bytes > kMaxFeedbackBytes) {
        const QString cut = CutToByteLength(text, kMaxFeedbackBytes);
        // Read before setPlainText, which moves the cursor to the start.
        const int position = ui->edtFeedback->textCursor().position();
        // Sets the counter for the shortened text through this slot again.
        ui->edtFeedback->setPlainText(cut);
        if (position <= cut.size()) {
            QTextCursor cursor = ui->edtFeedback->textCursor();
            cursor.setPosition(position);
            ui->edtFeedback->setTextCursor(cursor);
        }
        // The nested call has set the counter already; going on with the old count of, say, 243
        // bytes would show -3.
        return;
    }
    ui->labelTip->setText(Counter(kMaxFeedbackBytes - bytes));
}

void FeedbackDlg::OnBtnSubmit()
{
    if (TrimBlank(ui->edtFeedback->toPlainText()).isEmpty()) {
        QCommon::ShowToast({this, tr("Please input feedback!"), false, -1, -1});
        return;
    }
    const QString email = ui->edtEmail->text();
    if (!email.isEmpty() && !IsEmail(email)) {
        QCommon::ShowToast({this, tr("Please input right email!"), false, -1, -1});
        return;
    }
    accept();
}
