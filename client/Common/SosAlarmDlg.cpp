/*
 * Works through a queue of SOS alarms in which the front one is always the one on display. The
 * three button slots act on that front alarm and then call Next, which removes it and shows
 * another or hides the dialog. The frame timer starts when an alarm enters an empty queue and
 * stops when the dialog hides for lack of alarms. The moving picture is painted from an event
 * filter on a child widget, the band behind it in the dialog's own paintEvent.
 */
#include "Common/SosAlarmDlg.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>

#include "Common/NoticeRules.h"
#include "Common/QCommon.h"
#include "MainFrame/ILiveView.h"
#include "MainFrame/IMainWindow.h"
#include "MainFrame/QGRTClientApp.h"
#include "ZRLogicInterface.h"
#include "ui_SosAlarmDlg.h"

SosAlarmDlg::SosAlarmDlg(QWidget* parent)
    : QDlgSkin(parent)
    , ui(new Ui::SosAlarmDlg)
{
    ui->setupUi(this);
    m_pTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &SosAlarmDlg::OnLoadPicTimeOut);
    ui->labTitle->setText(tr("warning"));
    ui->labIgnore->setText(tr("ignore"));
    ui->labReal->setText(tr("real"));
    ui->labEvacuate->setText(tr("evacuate"));
    ui->btnIgnore->setText(QString(QChar(0xE642)));
    ui->btnReal->setText(QString(QChar(0xE641)));
    ui->btnEvacuate->setText(QString(QChar(0xE643)));
    connect(ui->btnIgnore, &QPushButton::clicked, this, &SosAlarmDlg::OnBtnIgnoreClicked);
    connect(ui->btnReal, &QPushButton::clicked, this, &SosAlarmDlg::OnBtnRealClicked);
    connect(ui->btnEvacuate, &QPushButton::clicked, this, &SosAlarmDlg::OnBtnEvacuateClicked);
    QCommon* common = QCommon::Instance();
    // The number is padded to four digits, so the files run from SOS0001.png to SOS0017.png.
    for (int i = 0; i < kFrameCount; ++i)
        m_frames[i] = common->GetLocalPic(QStringLiteral("./Skin/theme1/common/sosAlarm/SOS%1.png")
                                              .arg(i + 1, 4, 10, QLatin1Char('0')));
    m_pBand = common->GetLocalPic(QStringLiteral("./Skin/theme1/common/sos_bg.png"));
    // The filter lets this dialog paint the picture widget without a subclass for it.
    ui->wgtSosAlarmPic->installEventFilter(this);
    SetMoveTarget(this, true);
    setModal(true);
    setWindowFlags(windowFlags() | Qt::Dialog);
}

SosAlarmDlg::~SosAlarmDlg()
{
    delete ui;
}

bool SosAlarmDlg::IsAnimating() const
{
    return m_pTimer->isActive();
}

void SosAlarmDlg::AddSosAlarm(const MessageInfo_t& alarm)
{
    show();
    m_vecAlarms.push_back(alarm);
    // Only an alarm that finds the queue empty is displayed and starts the timer; a later one must
    // not replace the text of the alarm the buttons still act on.
    if (m_vecAlarms.size() == 1) {
        DisplayFront();
        m_pTimer->start(kFrameMs);
    }
}

void SosAlarmDlg::DisplayFront()
{
    // Needs a non-empty queue, as front() of an empty vector is undefined; both callers make sure
    // of it.
    const MessageInfo_t& alarm = m_vecAlarms.front();
    ui->btnReal->setEnabled(!alarm.vecRelated.empty());
    ui->labMsg->setText(tr("receive %1 SOS alarm").arg(alarm.strChannelName));
    ui->labTime->setText(NoticeRules::TimeText(alarm.iMsgTime));
}

void SosAlarmDlg::ShowCurrentAlarm()
{
    // This can empty the queue, so the check for a remaining alarm has to come after it.
    NoticeRules::DropStale(&m_vecAlarms, NoticeRules::NowSeconds());
    if (!m_vecAlarms.empty()) {
        DisplayFront();
        return;
    }
    hide();
    m_pTimer->stop();
}

void SosAlarmDlg::Next(bool enableTitleBar)
{
    // Needs a non-empty queue, which each button slot checks first.
    m_vecAlarms.erase(m_vecAlarms.begin());
    if (!m_vecAlarms.empty()) {
        // The alarms left may have gone stale while they waited, so this path can also end with
        // the dialog hidden.
        ShowCurrentAlarm();
        return;
    }
    hide();
    m_pTimer->stop();
    IMainWindow* mainWindow = theClientApp.m_pMainFrame;
    if (enableTitleBar && mainWindow && !mainWindow->IsTitleBarEnabled())
        mainWindow->SetTitleBarEnabled(true);
}

void SosAlarmDlg::OnBtnIgnoreClicked()
{
    // The slot is public and may be called with nothing queued; Next would then erase from an
    // empty vector.
    if (m_vecAlarms.empty())
        return;
    Next(false);
}

void SosAlarmDlg::OnBtnRealClicked()
{
    if (m_vecAlarms.empty())
        return;
    ZRLogic::IDeviceManager* devices = theClientApp.m_pDeviceManager;
    ILiveView* liveView = theClientApp.m_pMainFrame ? theClientApp.m_pMainFrame->GetRealMonitor() : nullptr;
    // This refers into the front alarm, which Next destroys, so Next has to come after the loop.
    const auto& channels = m_vecAlarms.front().vecLinkChannels;
    // Linked channel i opens in window i, the first in window 0. Without a device manager or live
    // view nothing is opened, yet the alarm is still dropped.
    for (std::size_t i = 0; i < channels.size() && devices && liveView; ++i) {
        const int number = QString::fromStdString(channels[i].strChannelId).toInt();
        const int64_t uid = devices->GetChannelUID(channels[i].strDeviceId.c_str(), number);
        liveView->PlayChannelInWnd(uid, static_cast<int>(i), true);
    }
    Next(true);
}

void SosAlarmDlg::OnBtnEvacuateClicked()
{
    if (m_vecAlarms.empty())
        return;
    if (ZRLogic::IDeviceManager* devices = theClientApp.m_pDeviceManager)
        devices->SetDefenceSceneMode(m_vecAlarms.front().strDeviceId.toUtf8().constData(), "Disarm");
    Next(false);
}

void SosAlarmDlg::OnLoadPicTimeOut()
{
    // Wraps from 16 to 0, so 17 frames of 40 ms make a cycle of 680 ms. The update only schedules
    // the paint event that eventFilter then draws in.
    m_iFrame = (m_iFrame + 1) % kFrameCount;
    ui->wgtSosAlarmPic->update();
}

bool SosAlarmDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->wgtSosAlarmPic && event->type() == QEvent::Paint) {
        const QImage* frame = m_frames[m_iFrame];
        // A frame whose picture is missing is skipped and the animation goes on.
        if (frame && !frame->isNull()) {
            QPainter painter(ui->wgtSosAlarmPic);
            painter.drawImage(ui->wgtSosAlarmPic->rect(), *frame);
        }
    }
    return QDlgSkin::eventFilter(watched, event);
}

void SosAlarmDlg::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (m_pBand && !m_pBand->isNull()) {
        QPainter painter(this);
        // The band is stretched to the dialog's width and a fixed height of 200 pixels.
        painter.drawImage(QRect(0, 0, width(), 200), *m_pBand);
    }
}
