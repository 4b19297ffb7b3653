/*
 * Runs the tour form around one table, kSplits, whose index is also the id of the split buttons.
 * The settings object supplies the initial values through LoadSetting, and each edit of the
 * interval passes through OnTextChanged, which rewrites the text and switches the begin button.
 * OnBtnOK checks the range, writes both values back and only then emits the signal. The dialog is
 * hidden rather than destroyed, so the form keeps its state between uses.
 */
#include "Monitor/RealMonitor/TourSetting.h"

#include <QButtonGroup>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>

#include "Common/QCommon.h"
#include "Common/ToastParam.h"
#include "Common/TranslucentWindow.h"
#include "System/QSystem.h"
#include "ui_TourSetting.h"

namespace {

constexpr ushort kGlyphClose = 0xE696;
constexpr int kShadowBlur = 14;

struct SplitEntry {
    int iSplit;
    ushort uGlyph;
    // QT_TRANSLATE_NOOP only marks the text for translation; the constructor passes it through
    // tr() when it sets the tooltip.
    const char* szTip;
};

// By button id.
const SplitEntry kSplits[TourSetting::kSplitButtons] = {
    {1, 0xE6D1, QT_TRANSLATE_NOOP("TourSetting", "Split 1")},   {4, 0xE6CA, QT_TRANSLATE_NOOP("TourSetting", "Split 4")},
    {6, 0xE6CE, QT_TRANSLATE_NOOP("TourSetting", "Split 6")},   {7, 0xE6CD, QT_TRANSLATE_NOOP("TourSetting", "Split 7")},
    {9, 0xE6CC, QT_TRANSLATE_NOOP("TourSetting", "Split 9")},   {10, 0xE6D2, QT_TRANSLATE_NOOP("TourSetting", "Split 10")},
    {13, 0xE6D0, QT_TRANSLATE_NOOP("TourSetting", "Split 13")}, {16, 0xE6CB, QT_TRANSLATE_NOOP("TourSetting", "Split 16")},
};

}  // namespace

TourSetting::TourSetting(QWidget* parent)
    : QDlgSkin(parent)
    , ui(new Ui::TourSetting)
{
    ui->setupUi(this);
    SetMoveTarget(this, true);
    setWindowFlags(windowFlags() | Qt::Dialog);
    SetDrawBorder(false);
    TranslucentWindow::Apply(this);
    TranslucentWindow::GiveShadow(ui->wgtBG, kShadowBlur);

    m_pButtonGroup = new QButtonGroup(this);
    m_pButtonGroup->setExclusive(true);
    for (int id = 0; id < kSplitButtons; ++id) {
        QPushButton* button = SplitButton(id);
        m_pButtonGroup->addButton(button, id);
        button->setText(QString(QChar(kSplits[id].uGlyph)));
        button->setToolTip(tr(kSplits[id].szTip));
    }

    ui->btnClose->setText(QString(QChar(kGlyphClose)));
    ui->btnClose->setToolTip(tr("Close"));

    // The validator blocks letters but lets unfinished numbers such as 5 stand while the user
    // types, so OnBtnOK has to check the range again.
    ui->leTourTime->setValidator(new QIntValidator(kMinInterval, kMaxInterval, ui->leTourTime));
    ui->leTourTime->setPlaceholderText(tr("Value between 20 to 1500"));

    connect(ui->btnBeginTour, &QPushButton::clicked, this, &TourSetting::OnBtnOK);
    connect(ui->btnClose, &QPushButton::clicked, this, &TourSetting::OnBtnClose);
    connect(ui->btnCancel, &QPushButton::clicked, this, &TourSetting::OnBtnClose);
    connect(ui->leTourTime, &QLineEdit::textChanged, this, &TourSetting::OnTextChanged);

    // Comes after the connections, so the text set here already passes through OnTextChanged.
    LoadSetting();
}

TourSetting::~TourSetting()
{
    // Deleting the group early is fine although the dialog is its parent: a QObject leaves its
    // parent's child list when it is destroyed, so it is not deleted twice.
    delete m_pButtonGroup;
    delete ui;
}

int TourSetting::SplitOfButton(int iButtonId)
{
    if (iButtonId < 0 || iButtonId >= kSplitButtons)
        return 0;
    return kSplits[iButtonId].iSplit;
}

int TourSetting::ButtonOfSplit(int iSplitNum)
{
    for (int id = 0; id < kSplitButtons; ++id) {
        if (kSplits[id].iSplit == iSplitNum)
            return id;
    }
    return -1;
}

int TourSetting::SplitOfChecked(int iCheckedId)
{
    // The last button and "none checked" share the fallback: id 6 gives 13, while id 7 and -1 both
    // give 16.
    if (iCheckedId >= 0 && iCheckedId < kSplitButtons - 1)
        return kSplits[iCheckedId].iSplit;
    return kSplits[kSplitButtons - 1].iSplit;
}

QString TourSetting::NormalisedIntervalText(const QString& strText)
{
    // "020" becomes "20", while "0", an empty text and a number too large for int all become
    // empty.
    const int n = strText.toInt(nullptr, 10);  // 0 when it is not a number
    return n != 0 ? QString::number(n) : QString();
}

bool TourSetting::IsValidInterval(int iSeconds)
{
    return iSeconds >= kMinInterval && iSeconds <= kMaxInterval;
}

void TourSetting::LoadSetting()
{
    const QSystem* settings = QSystem::Instance();
    const int id = ButtonOfSplit(settings->TourSplitNum);
    // An unknown split count leaves the interval untouched as well, not just the buttons.
    if (id < 0)
        return;
    SplitButton(id)->setChecked(true);
    ui->leTourTime->setText(QString::number(settings->TourIntervalTime));
    // setText emits textChanged only when the text differs, so the button's state can't be left to
    // OnTextChanged alone.
    ui->btnBeginTour->setEnabled(true);
}

void TourSetting::OnTextChanged(QString strText)
{
    const QString normalised = NormalisedIntervalText(strText);
    // setText enters this slot again through textChanged. The nested call finds the text already
    // normalised and stops there; without the comparison the field would also be rewritten on each
    // keystroke.
    if (normalised != ui->leTourTime->text())
        ui->leTourTime->setText(normalised);
    ui->btnBeginTour->setEnabled(!ui->leTourTime->text().isEmpty());
}

void TourSetting::OnBtnOK()
{
    const int interval = ui->leTourTime->text().toInt(nullptr, 10);
    const int split = SplitOfChecked(m_pButtonGroup->checkedId());
    if (!IsValidInterval(interval)) {
        ToastParam_t toast;
        toast.parent = this;
        toast.text = tr("Setting value is wrong! The value must between 20 and 1500.");
        toast.success = false;
        QCommon::ShowToast(toast);
        ui->leTourTime->setFocus();
        return;
    }
    QSystem* settings = QSystem::Instance();
    // Stored before the signal goes out, so a directly connected receiver that reads QSystem sees
    // the same values as the signal's arguments.
    settings->TourSplitNum = split;
    settings->TourIntervalTime = interval;
    emit SignalBeginTour(split, interval);
    hide();
}

void TourSetting::OnBtnClose()
{
    // Throws away unconfirmed edits, so the next opening starts from the stored values.
    LoadSetting();
    close();
}

void TourSetting::paintEvent(QPaintEvent* event)
{
    QDlgSkin::paintEvent(event);
}

QLineEdit* TourSetting::IntervalEdit() const
{
    return ui->leTourTime;
}

QPushButton* TourSetting::BeginButton() const
{
    return ui->btnBeginTour;
}

QPushButton* TourSetting::CancelButton() const
{
    return ui->btnCancel;
}

QPushButton* TourSetting::CloseButton() const
{
    return ui->btnClose;
}

QPushButton* TourSetting::SplitButton(int iButtonId) const
{
    // The order must match kSplits, because the constructor gives each button the glyph, tooltip
    // and id of the same index.
    QPushButton* const buttons[kSplitButtons] = {ui->btnSplit_1, ui->btnSplit_4,  ui->btnSplit_6,  ui->btnSplit_7,
                                                 ui->btnSplit_9, ui->btnSplit_10, ui->btnSplit_13, ui->btnSplit_16};
    if (iButtonId < 0 || iButtonId >= kSplitButtons)
        return nullptr;
    return buttons[iButtonId];
}
