/*
 * Offers the window splits as radio buttons in a pop-up and reports the chosen count by signal.
 * The buttons, glyphs, tips and kCounts are parallel arrays: one index means the same split in
 * each, so an entry added or moved in one must be in the others too. SetCurrentSplit marks the
 * present split, and a click hides the pop-up and sends the count.
 */
#include "Common/WndSplitDlg.h"

#include <QEvent>
#include <QGridLayout>
#include <QRadioButton>

#include "Common/ClassShadow.h"
#include "Common/TranslucentWindow.h"
#include "ui_WndSplitDlg.h"

namespace {

const std::array<char16_t, 9> kGlyphs{0xE6D1, 0xE6CA, 0xE6CE, 0xE6CD, 0xE6CC, 0xE6D2, 0xE6D0, 0xE6CB, 0xE6CF};
// Only marked for translation here; the constructor looks the texts up, so they follow the
// language in force when the pop-up is made.
const std::array<const char*, 9> kTips{
    QT_TRANSLATE_NOOP("QObject", "Split 1"),  QT_TRANSLATE_NOOP("QObject", "Split 4"),
    QT_TRANSLATE_NOOP("QObject", "Split 6"),  QT_TRANSLATE_NOOP("QObject", "Split 7"),
    QT_TRANSLATE_NOOP("QObject", "Split 9"),  QT_TRANSLATE_NOOP("QObject", "Split 10"),
    QT_TRANSLATE_NOOP("QObject", "Split 13"), QT_TRANSLATE_NOOP("QObject", "Split 16"),
    QT_TRANSLATE_NOOP("QObject", "Split 25"),
};

bool g_bShadowRemoved = false;  // once per process for this class

}  // namespace

WndSplitDlg::WndSplitDlg(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::WndSplitDlg)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    TranslucentWindow::Apply(this);
    TranslucentWindow::GiveShadow(ui->wgtBG, 8);
    m_buttons = {ui->btnSplit_1, ui->btnSplit_4,  ui->btnSplit_6,  ui->btnSplit_7, ui->btnSplit_9,
                 ui->btnSplit_10, ui->btnSplit_13, ui->btnSplit_16, ui->btnSplit_25};
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        m_buttons[i]->setText(QString(QChar(kGlyphs[i])));
        m_buttons[i]->setToolTip(QObject::tr(kTips[i]));
        // The clicked signal comes from the user's click and not from setChecked, so
        // SetCurrentSplit does not send a split change.
        connect(m_buttons[i], &QRadioButton::clicked, this, &WndSplitDlg::OnWndSplitNumChanged);
        // Each button stands centred in its column, over its number, however wide the card.
        for (int item = 0; item < ui->gridLayout->count(); ++item) {
            // A grid item that is no layout gives null here, and setAlignment does nothing in a
            // column that does not hold the button, so trying each column is harmless.
            if (QLayout* column = ui->gridLayout->itemAt(item)->layout())
                column->setAlignment(m_buttons[i], Qt::AlignHCenter);
        }
    }
}

WndSplitDlg::~WndSplitDlg()
{
    delete ui;
}

QRadioButton* WndSplitDlg::Button(int count) const
{
    for (std::size_t i = 0; i < kCounts.size(); ++i) {
        if (kCounts[i] == count)
            return m_buttons[i];
    }
    return nullptr;
}

// A count without a button leaves the present mark as it is.
void WndSplitDlg::SetCurrentSplit(int count)
{
    if (QRadioButton* button = Button(count))
        button->setChecked(true);
}

void WndSplitDlg::OnWndSplitNumChanged()
{
    // Stands for the last button: the loop stops one short of the end, and 25 remains when no
    // earlier button is checked.
    int count = 25;
    for (std::size_t i = 0; i + 1 < kCounts.size(); ++i) {
        if (m_buttons[i]->isChecked()) {
            count = kCounts[i];
            break;
        }
    }
    // Hidden before the signal, so directly connected receivers run with the pop-up already
    // closed.
    hide();
    Q_EMIT SignalWndSplitNumChanged(count);
}

bool WndSplitDlg::event(QEvent* event)
{
    // Sent when the widget's native window is created or replaced, the point from which there is a
    // window to act on.
    if (event->type() == QEvent::WinIdChange)
        ClassShadow::RemoveOnce(this, g_bShadowRemoved);
    return QWidget::event(event);
}
