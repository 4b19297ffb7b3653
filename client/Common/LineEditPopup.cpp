/*
 * A line edit with a clear button that keeps its text within NameRules. The validator limits what
 * is typed, while OnTextChanged trims what still breaks the rules, such as text set by code.
 * m_bEdited records changes made by the user.
 */
#include "Common/LineEditPopup.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegExpValidator>
#include <QSignalBlocker>

#include "Common/NameRules.h"
#include "ui_LineEditPopup.h"

LineEditPopup::LineEditPopup(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::LineEditPopup)
    , m_pParent(parent)
{
    ui->setupUi(this);
    ui->btnClear->setToolTip(QObject::tr("Clear"));
    ui->edtTextEdit->setValidator(new QRegExpValidator(NameRules::AdmissibleExpression(), ui->edtTextEdit));
    ui->edtTextEdit->installEventFilter(this);
    connect(ui->btnClear, &QPushButton::clicked, this, &LineEditPopup::OnBtnClear);
    connect(ui->edtTextEdit, &QLineEdit::textChanged, this, &LineEditPopup::OnTextChanged);
    // textEdited is not emitted for setText(), so SetText does not count as an edit and OnBtnClear
    // has to set the flag itself.
    connect(ui->edtTextEdit, &QLineEdit::textEdited, this, [this] { m_bEdited = true; });
    m_bInitialised = true;
}

LineEditPopup::~LineEditPopup()
{
    delete ui;
}

void LineEditPopup::SetText(const QString& text)
{
    ui->edtTextEdit->setText(text);
    ui->edtTextEdit->selectAll();
    ui->edtTextEdit->setFocus();
    m_bEdited = false;
}

QString LineEditPopup::GetText() const
{
    return ui->edtTextEdit->text().trimmed();
}

void LineEditPopup::OnBtnClear()
{
    ui->edtTextEdit->setText(QString());
    m_bEdited = true;
}

void LineEditPopup::OnTextChanged(const QString& text)
{
    if (!NameRules::BreaksRules(text))
        return;
    // Characters go as backspace would take them, in one pass: a long name from the cloud
    // costs one change, not one nested change per surplus character.
    QLineEdit* edit = ui->edtTextEdit;
    const NameRules::Fitted fitted =
        NameRules::Fit(text, edit->cursorPosition(), edit->selectionStart(), edit->selectedText().size());
    // Without the blocker, setText() would call this slot again. It also moves the cursor to the
    // end, so the fitted position is restored afterwards.
    const QSignalBlocker blocker(edit);
    edit->setText(fitted.text);
    edit->setCursorPosition(fitted.cursor);
}

bool LineEditPopup::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true swallows the key press before the line edit sees it.
    if (watched == ui->edtTextEdit && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->text() == QString(QChar(0x3010)))
        return true;
    return QWidget::eventFilter(watched, event);
}

void LineEditPopup::keyPressEvent(QKeyEvent* event)
{
    QWidget::keyPressEvent(event);
}

void LineEditPopup::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    const QRect area = ui->wgtLineEditArea->geometry();
    QPainter painter(this);
    // QRect::bottom() is top + height - 1, so + 1 draws just below the area: top 10 and height 30
    // give y = 40.
    painter.drawLine(area.left(), area.bottom() + 1, area.right(), area.bottom() + 1);
}
