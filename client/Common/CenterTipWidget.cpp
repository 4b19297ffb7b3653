/*
 * Shows a picture and a text chosen by a kind number. Each of the two setters holds its own table
 * and passes it to Apply(), which looks up the row, updates the labels and decides whether the
 * refresh button is visible. The same number can mean different things in the two tables: 2 is "no
 * local record" in one and "please select the device first" in the other, so GetTipType() makes
 * sense only together with the setter used.
 */
#include "Common/CenterTipWidget.h"

#include <QCoreApplication>

#include "ui_CenterTipWidget.h"

namespace {

const char* const kFolder = "./Skin/theme1/common/nullpic/";
// Indexed by the Picture enum, so both must keep the same order: kDeviceOffline is 7 and its file
// stands last.
const char* const kFiles[] = {"choosedevice.png", "nonetwork.png", "novideo.png",   "noright.png",
                              "noSDCard.png",     "nomessage.png", "delete.png", "deviceoffline.png"};

// The macro only marks the text for translation; Apply() translates it at each call, under the
// same "CenterTipWidget" context.
const char* const kChooseText = QT_TRANSLATE_NOOP("CenterTipWidget", "please select the device first");
const char* const kNetworkText =
    QT_TRANSLATE_NOOP("CenterTipWidget", "The network is abnormal, please check the network connection");
const char* const kDeletedText = QT_TRANSLATE_NOOP("CenterTipWidget", "Device has been deleted");

}  // namespace

CenterTipWidget::CenterTipWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::CenterTipWidget)
{
    ui->setupUi(this);
    // Loads all eight pictures once, so changing the tip reads no file. The path is relative to
    // the working directory.
    for (std::size_t i = 0; i < m_pictures.size(); ++i)
        m_pictures[i] = QPixmap(QString::fromLatin1(kFolder) + QString::fromLatin1(kFiles[i]));
    connect(ui->btnToRefresh, &QPushButton::clicked, this, &CenterTipWidget::SignalRefresh);
}

CenterTipWidget::~CenterTipWidget()
{
    delete ui;
}

template <std::size_t N>
void CenterTipWidget::Apply(int kind, const std::array<Tip, N>& table, int networkKind)
{
    // Stored even when no row matches, so GetTipType() returns the kind last asked for.
    m_iType = kind;
    for (const Tip& tip : table) {
        if (tip.kind == kind) {
            ui->labelPicture->setPixmap(m_pictures[tip.picture]);
            ui->labelTip->setText(QCoreApplication::translate("CenterTipWidget", tip.text));
            break;
        }
    }
    ui->labelPicture->show();
    ui->labelTip->show();
    ui->btnToRefresh->setVisible(kind == networkKind);
}

void CenterTipWidget::SetTipType(int kind, int /*unused1*/, int /*unused2*/)
{
    static const std::array<Tip, 8> kTable{{
        {0, kChooseDevice, kChooseText},
        {1, kNoVideo, QT_TRANSLATE_NOOP("CenterTipWidget", "no cloud record")},
        {2, kNoVideo, QT_TRANSLATE_NOOP("CenterTipWidget", "no local record")},
        {3, kDeviceOffline, QT_TRANSLATE_NOOP("CenterTipWidget", "Device offline")},
        {4, kNoSDCard, QT_TRANSLATE_NOOP("CenterTipWidget", "No sd card")},
        {7, kNoRight, QT_TRANSLATE_NOOP("CenterTipWidget", "no right")},
        {9, kNoNetwork, kNetworkText},
        {11, kDelete, kDeletedText},
    }};
    Apply(kind, kTable, 9);
}

void CenterTipWidget::SetMessageTipType(int kind)
{
    // The array size must equal the number of rows: a spare row would be zero-filled and match
    // kind 0 with a null text.
    static const std::array<Tip, 4> kTable{{
        {2, kChooseDevice, kChooseText},
        {3, kNoMessage, QT_TRANSLATE_NOOP("CenterTipWidget", "no message")},
        {6, kNoNetwork, kNetworkText},
        {8, kDelete, kDeletedText},
    }};
    Apply(kind, kTable, 6);
}
