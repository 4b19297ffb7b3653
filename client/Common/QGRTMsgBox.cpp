#include "Common/QGRTMsgBox.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QScreen>

#include "Common/TranslucentWindow.h"
#include "ui_QGRTMsgBox.h"

QGRTMsgBox::QGRTMsgBox(QWidget* parent)
    : QDlgSkin(parent)
    , ui(new Ui::QGRTMsgBox)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::Dialog);
    setModal(true);
    SetMoveTarget(this, true);
    SetDrawBorder(false);
    TranslucentWindow::Apply(this);
    TranslucentWindow::GiveShadow(ui->wgtBG, 8);
    ui->chkNeverNotify->hide();
    connect(ui->btnOK, &QPushButton::clicked, this, &QGRTMsgBox::OnExit);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QGRTMsgBox::OnExit);
    connect(ui->btnClose, &QPushButton::clicked, this, &QGRTMsgBox::OnExit);
}

QGRTMsgBox::~QGRTMsgBox()
{
    delete ui;
}

int QGRTMsgBox::ShowMessage(const QString& text, int buttons, int /*screen*/)
{
    FitText(text);
    ui->wgtBG->show();
    setWindowOpacity(1.0);
    ui->btnOK->hide();
    ui->btnCancel->hide();
    if (buttons & 1)
        ui->btnOK->show();
    if (buttons & 2)
        ui->btnCancel->show();
    return ExecOnScreen(-1);
}

void QGRTMsgBox::FitText(const QString& text)
{
    QLabel* label = ui->lblStr;
    QWidget* card = ui->wgtBG;
    // Where nothing composites, the card has no size of its own: it fills the box.
    const bool cardSized = card->maximumWidth() < QWIDGETSIZE_MAX;
    // Back to the box's own size first: a box run again with a shorter message shrinks.
    if (m_iGrown > 0 || m_iWidened > 0) {
        label->setFixedHeight(label->maximumHeight() - m_iGrown);
        if (cardSized)
            card->setFixedSize(card->maximumWidth() - m_iWidened, card->maximumHeight() - m_iGrown);
        setFixedSize(maximumWidth() - m_iWidened, maximumHeight() - m_iGrown);
        m_iGrown = 0;
        m_iWidened = 0;
    }
    // A path has no spaces to break at: a zero-width space after each "/" lets it break there.
    QString shown = text;
    shown.replace(QLatin1Char('/'), QStringLiteral("/\u200B"));
    label->setText(shown);
    const int labelHeight = label->maximumHeight();
    // The height the message needs at the label's width: the card's less its margins.
    const QMargins margins = card->layout() ? card->layout()->contentsMargins() : QMargins();
    auto needed = [&] {
        const int cardWidth = cardSized ? qMin(card->maximumWidth(), maximumWidth()) : maximumWidth();
        return label->heightForWidth(cardWidth - margins.left() - margins.right());
    };
    int need = needed();
    if (need <= labelHeight)
        return;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const int room = qMax(0, area.height() - maximumHeight() - 40);
    // Too tall for the screen: wider first, up to the screen's width.
    if (need - labelHeight > room) {
        m_iWidened = qBound(0, area.width() - 40 - maximumWidth(), kMaxWiden);
        if (m_iWidened > 0) {
            if (cardSized)
                card->setFixedWidth(card->maximumWidth() + m_iWidened);
            setFixedWidth(maximumWidth() + m_iWidened);
            need = needed();
        }
    }
    m_iGrown = qBound(0, need - labelHeight, room);
    if (m_iGrown == 0)
        return;
    label->setFixedHeight(labelHeight + m_iGrown);
    if (cardSized)
        card->setFixedHeight(card->maximumHeight() + m_iGrown);
    setFixedHeight(maximumHeight() + m_iGrown);
}

void QGRTMsgBox::SetNoPromptVisible(bool visible)
{
    ui->chkNeverNotify->setVisible(visible);
}

bool QGRTMsgBox::IsNoPromptChecked() const
{
    return ui->chkNeverNotify->isChecked();
}

void QGRTMsgBox::SetTextSize(int width, int height)
{
    // Where the desktop composites the background keeps the shadow's room of 10 pixels round
    // it; where nothing does there is no room (TranslucentWindow) and it fills the box.
    const int room = property("translucent").toBool() ? 20 : 0;
    if (width != -1) {
        setFixedWidth(width + 20);
        ui->wgtBG->setFixedWidth(width + 20 - room);
    }
    if (height != -1) {
        setFixedHeight(height + 20);
        ui->wgtBG->setFixedHeight(height + 20 - room);
    }
}

void QGRTMsgBox::OnExit()
{
    ui->wgtBG->hide();
    if (sender() == ui->btnOK)
        accept();
    else
        reject();
}

void QGRTMsgBox::paintEvent(QPaintEvent* /*event*/)
{
}
