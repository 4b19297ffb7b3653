/*
 * Switches one nickname between a read-only label and a line edit, with m_bEditing telling which
 * is shown. The edit button loads the name into the line edit; Return and Escape both end in
 * Commit, which brings the label back before it emits anything. An edit does not change the
 * label's text: a new name appears only once the owner answers the signal with SetText.
 */
#include "Common/EditTextBox.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegExpValidator>

#include "Common/NameRules.h"
#include "Common/QCommon.h"
#include "Common/ToastParam.h"
#include "ui_EditTextBox.h"

EditTextBox::EditTextBox(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::EditTextBox)
    , m_pParent(parent)
{
    ui->setupUi(this);
    ui->btnBtn_1->setToolTip(QObject::tr("Modify Nickname"));
    ui->btnBtn_2->setToolTip(QObject::tr("Clear"));
    ui->edtTextEdit->setValidator(new QRegExpValidator(NameRules::AdmissibleExpression(), ui->edtTextEdit));
    ui->edtTextEdit->setMaxLength(NameRules::kMaxDisplayLength);
    EnterDisplayState();
    connect(ui->btnBtn_1, &QPushButton::clicked, this, &EditTextBox::OnBtnEdit);
    connect(ui->btnBtn_2, &QPushButton::clicked, this, &EditTextBox::OnBtnClear);
    connect(ui->edtTextEdit, &QLineEdit::textChanged, this, &EditTextBox::OnTextChanged);
}

EditTextBox::~EditTextBox()
{
    delete ui;
}

void EditTextBox::SetText(const QString& text)
{
    // The visible text may be cut to the label's present width, so the tooltip holds the full
    // name, and OnBtnEdit reads it back from there.
    ui->lblTextLabel->setText(
        ui->lblTextLabel->fontMetrics().elidedText(text, Qt::ElideRight, ui->lblTextLabel->width()));
    ui->lblTextLabel->setToolTip(text);
}

void EditTextBox::EnterDisplayState()
{
    ui->lblTextLabel->show();
    ui->edtTextEdit->hide();
    ui->btnBtn_1->show();
    ui->btnBtn_2->hide();
    m_bEditing = false;
    update();
}

void EditTextBox::OnBtnEdit()
{
    m_bEditing = true;
    ui->edtTextEdit->setText(ui->lblTextLabel->toolTip());
    ui->edtTextEdit->selectAll();
    ui->edtTextEdit->setFocus();
    ui->lblTextLabel->hide();
    ui->edtTextEdit->show();
    ui->btnBtn_1->hide();
    ui->btnBtn_2->show();
    update();
}

void EditTextBox::OnBtnClear()
{
    ui->edtTextEdit->setText(QString());
}

void EditTextBox::OnTextChanged(const QString& /*text*/)
{
}

void EditTextBox::Commit()
{
    const QString text = ui->edtTextEdit->text();
    // On refusal the widget stays in edit mode with the typed text kept, so it can be shortened
    // and committed again.
    if (NameRules::DisplayLength(text) > NameRules::kMaxDisplayLength) {
        ToastParam_t toast;
        toast.parent = m_pParent.data();
        toast.text = tr("Can't be more than 20 characters.");
        toast.success = false;
        QCommon::ShowToast(toast);
        return;
    }
    EnterDisplayState();
    const QString trimmed = text.trimmed();
    // A text of blanks alone ends the edit without a signal.
    if (!trimmed.isEmpty())
        Q_EMIT SignalTextModify(trimmed);
}

void EditTextBox::keyPressEvent(QKeyEvent* event)
{
    QWidget::keyPressEvent(event);
    if (!m_bEditing)
        return;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Commit();
        break;
    case Qt::Key_Escape:
        // Emptying the text first lets Commit pass the length check and find nothing to report,
        // which is how Escape cancels.
        OnBtnClear();
        Commit();
        break;
    default:
        break;
    }
}

void EditTextBox::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (!m_bEditing)
        return;
    // Both ends are mapped into this widget's coordinates: a button at x 180 that is 20 wide ends
    // the line at 199.
    const int left = ui->edtTextEdit->mapTo(this, QPoint(0, 0)).x();
    const int right = ui->btnBtn_2->mapTo(this, QPoint(ui->btnBtn_2->width() - 1, 0)).x();
    QPainter painter(this);
    painter.drawLine(left, height() - 1, right, height() - 1);
}
