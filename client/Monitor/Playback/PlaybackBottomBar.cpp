/*
 * Drives the control strip below the playback windows: it turns button clicks into signals and
 * shows the state that its owner pushes back. The day in m_date is the centre of it; the axes, the
 * previous and next buttons and the calendar all follow it, and a change made by the user ends in
 * SignalQueryRecord. The owner then supplies the records, which are converted to millisecond
 * intervals and drawn on the axis of one window. Play state arrives through UpdatePlayState, which
 * decides what buttons can be used.
 */
#include "Monitor/Playback/PlaybackBottomBar.h"

#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QPushButton>

#include "Common/AppClock.h"
#include "Common/PlayBackSpeed.h"
#include "Common/QCommon.h"
#include "Common/SingleCalendarWidget.h"
#include "DeviceManager/ChannelInfo.h"
#include "DeviceManager/IDeviceManager.h"
#include "KTGui/KTTimeAxis.h"
#include "KTGui/KTTimeAxisScale.h"
#include "MainFrame/QGRTClientApp.h"
#include "Monitor/Playback/RecordDayMarks.h"
#include "System/QSystem.h"
#include "ui_PlaybackBottomBar.h"
#include "vtl/DPrintLog.h"

namespace {

// The last number is alpha, so both colours are translucent. This one is inserted as level 0 and
// the next as level 1; the level numbers in SetCloudRecords and SetLocalRecords refer to that.
const QColor kDeviceNormalColor(0, 102, 245, 102);
const QColor kOtherRecordColor(229, 124, 0, 114);

bool ValidWindow(int window)
{
    // Guards each access by window index. Callers with an index out of range get no effect, a null
    // pointer or -1.
    return window >= 0 && window < PlaybackBottomBar::kWindows;
}

// Both times are read as local time. From T080000 to T081500 on one day gives an interval of
// 900000 ms. Unreadable text or an end before its begin returns false and leaves out untouched;
// equal times pass as an interval of zero length.
bool ToInterval(const std::string& begin, const std::string& end, KTGUI::Interval& out)
{
    const QString format = QStringLiteral("yyyyMMddTHHmmss");
    const QDateTime b = QDateTime::fromString(QString::fromStdString(begin), format);
    const QDateTime e = QDateTime::fromString(QString::fromStdString(end), format);
    if (!b.isValid() || !e.isValid() || e < b)
        return false;
    out = KTGUI::Interval(b.toMSecsSinceEpoch(), e.toMSecsSinceEpoch());
    return true;
}

}  // namespace

PlaybackBottomBar::PlaybackBottomBar(QWidget* parent) : QFrame(parent), ui(new Ui::PlaybackBottomBar)
{
    ui->setupUi(this);
    ui->skTimeAxis->setCurrentIndex(0);
    ui->btnCalendar->setText(QString(QChar(0xE64B)));

    connect(ui->btnPause, &QPushButton::clicked, this, &PlaybackBottomBar::OnPlaybackPauseBtnClicked);
    connect(ui->btnSound, &QPushButton::clicked, this, &PlaybackBottomBar::OnPlaybackSoundBtnClicked);
    connect(ui->btnPrev, &QPushButton::clicked, this, &PlaybackBottomBar::OnPrevBtnClicked);
    connect(ui->btnNext, &QPushButton::clicked, this, &PlaybackBottomBar::OnNextBtnClicked);
    connect(ui->btnCalendar, &QPushButton::clicked, this, &PlaybackBottomBar::OnCalendarBtnClicked);
    connect(ui->btnSpeed, &QPushButton::clicked, this, &PlaybackBottomBar::OnSpeedBtnClicked);
    connect(ui->btnCapture, &QPushButton::clicked, this, &PlaybackBottomBar::OnCaptureBtnClicked);
    connect(ui->btnRecord, &QPushButton::clicked, this, &PlaybackBottomBar::OnPlaybackRecordBtnClicked);
    connect(ui->btnSplit_1, &QPushButton::clicked, this, &PlaybackBottomBar::OnSplitBtnClicked);
    connect(ui->btnSplit_4, &QPushButton::clicked, this, &PlaybackBottomBar::OnSplitBtnClicked);
    connect(ui->btnFullScreen, &QPushButton::clicked, this, &PlaybackBottomBar::SignalFullScreen);

    // Checkable, so that a click flips the state and the slots can read the new one. They stay
    // disabled until UpdatePlayState reports something to control.
    for (QPushButton* b : {ui->btnPause, ui->btnSound, ui->btnRecord}) {
        b->setEnabled(false);
        b->setCheckable(true);
        b->setChecked(false);
    }
    ui->btnSpeed->setEnabled(false);
    ui->btnCapture->setEnabled(false);
    ui->btnSpeed->setText(QStringLiteral("%1X").arg(m_iSpeed));

    m_pCalendar = new SingleCalendarWidget(this);
    m_pCalendar->SetEmitMonthChanged(true);
    m_pCalendar->hide();
    // As a popup the calendar is a window of its own that closes on a click outside it, and its
    // move() takes screen coordinates.
    m_pCalendar->setWindowFlags(Qt::Popup);
    m_pCalendar->SetFutureDateEnabled(false);
    connect(m_pCalendar, &SingleCalendarWidget::SignalDateChanged, this, &PlaybackBottomBar::OnCalendarDateChanged);
    connect(m_pCalendar, &SingleCalendarWidget::SignalMonthChanged, this, &PlaybackBottomBar::SignalMonthChanged);
    connect(m_pCalendar, &SingleCalendarWidget::SignalGoToday, this, &PlaybackBottomBar::OnGoToday);
    connect(m_pCalendar, &SingleCalendarWidget::SignalDateTimeRangeChanged, this,
            &PlaybackBottomBar::OnCalendarDateConfirmed);

    m_pSpeed = new PlayBackSpeed(this);
    m_pSpeed->hide();
    connect(m_pSpeed, &PlayBackSpeed::SignalPlaybackSpeedChanged, this, &PlaybackBottomBar::OnSpeedChanged);

    // Must come before SetUpAxes and SetDateNavigationEnabled, which both read m_date.
    m_date = Today();
    // The position in this list is the window number, and ShowTimeAxis uses the same number as the
    // stack page, so the order has to match the pages.
    m_axes = {ui->wgtTimeAxis, ui->wgtTimeAxis_1, ui->wgtTimeAxis_2, ui->wgtTimeAxis_3};
    SetUpAxes();
    SetDateNavigationEnabled(true);

    ui->btnSplit_1->setToolTip(tr("Split 1"));
    ui->btnSplit_4->setToolTip(tr("Split 4"));
    ui->btnFullScreen->setToolTip(tr("Full Screen"));
    ui->btnPause->setToolTip(tr("Pause"));
    ui->btnSound->setToolTip(tr("Open Audio"));
    ui->btnCapture->setToolTip(tr("Capture"));
    ui->btnRecord->setToolTip(tr("Start Record"));
}

PlaybackBottomBar::~PlaybackBottomBar()
{
    // Deleting a child takes it off its parent's list, so it is not freed twice. The speed popup
    // is left to the parent.
    delete m_pCalendar;
    delete ui;
}

QDate PlaybackBottomBar::Today()
{
    // The one source of the current day here; the limit of the next button and the jump to today
    // both use it.
    return AppClock::Instance().Now().date();
}

void PlaybackBottomBar::SetUpAxes()
{
    const KTGUI::Interval day = KTGUI::TimeAxisScale::LocalDay(m_date);
    for (KTGUI::KTTimeAxis* axis : m_axes) {
        axis->Init(day.begin, day.end, true);
        axis->setCursor(Qt::PointingHandCursor);
        axis->InsertLevelColor(0, kDeviceNormalColor);
        axis->InsertLevelColor(1, kOtherRecordColor);
        // Connected once per axis. Calling SetUpAxes again would double each signal, so a new day
        // goes through InitTimeAxis instead.
        connect(axis, &KTGUI::KTTimeAxis::sgnTimeDbClicked, this, &PlaybackBottomBar::OnProgressDoubleClicked);
        connect(axis, &KTGUI::KTTimeAxis::sgnPlayIndicatorValueChanged, this,
                &PlaybackBottomBar::OnPlayIndicatorValueChanged);
    }
}

KTGUI::KTTimeAxis* PlaybackBottomBar::TimeAxis(int window) const
{
    return ValidWindow(window) ? m_axes.at(window) : nullptr;
}

QPushButton* PlaybackBottomBar::Button(const char* objectName) const
{
    return findChild<QPushButton*>(QLatin1String(objectName));
}

QList<KTGUI::Interval> PlaybackBottomBar::CloudIntervals(const std::vector<ZRLogic::CloudRecordInfo_t>& records)
{
    QList<KTGUI::Interval> spans;
    for (const auto& r : records) {
        KTGUI::Interval span;
        // Records with unusable times are skipped; the others keep their order.
        if (ToInterval(r.strBeginTime, r.strEndTime, span))
            spans.append(span);
    }
    return spans;
}

std::pair<QList<KTGUI::Interval>, QList<KTGUI::Interval>> PlaybackBottomBar::LocalIntervals(
    const std::vector<ZRLogic::LocalRecordInfo_t>& records)
{
    std::pair<QList<KTGUI::Interval>, QList<KTGUI::Interval>> spans;
    for (const auto& r : records) {
        KTGUI::Interval span;
        if (!ToInterval(r.strBeginTime, r.strEndTime, span))
            continue;
        (r.strType == "normal" ? spans.first : spans.second).append(span);
    }
    return spans;
}

void PlaybackBottomBar::UpdatePlayState(const PlaybackWndInfo_t& record)
{
    // Stored before the lookup, so m_record changes even when the method returns early.
    m_record = record;
    // The lookup only tests that the channel still exists; info is not used. If it fails, the
    // buttons keep their state. With -1 there is no channel to look up and the buttons are set
    // from the record alone.
    if (record.llChannelId != -1) {
        ZRLogic::ChannelInfo_t info;
        ZRLogic::IDeviceManager* devices = theClientApp.m_pDeviceManager;
        if (!devices || devices->GetChannelInfo(record.llChannelId, &info) != 0)
            return;
    }
    const bool playing = record.iPlayState == PlaybackWndInfo_t::kPlaying;
    const bool paused = record.iPlayState == PlaybackWndInfo_t::kPaused;
    // Capture and recording need normal speed. Playing at speed 4 leaves pause, sound and speed
    // usable; paused at speed 1 leaves only pause and speed.
    const bool normalSpeed = record.iSpeed == 1;

    // setChecked emits no clicked, so showing a state never sends a command back.
    ui->btnPause->setChecked(paused);
    ui->btnPause->setToolTip(paused ? tr("Resume") : tr("Pause"));
    ui->btnPause->setEnabled(playing || paused);

    ui->btnSound->setChecked(record.bAudioOpen);
    ui->btnSound->setToolTip(record.bAudioOpen ? tr("Close Audio") : tr("Open Audio"));
    // Sound also stays blocked while m_bTalking is set.
    ui->btnSound->setEnabled(playing && !theClientApp.m_bTalking);

    ui->btnRecord->setChecked(record.bRecording);
    ui->btnRecord->setToolTip(record.bRecording ? tr("Stop Record") : tr("Start Record"));
    ui->btnRecord->setEnabled(playing && normalSpeed);

    ui->btnCapture->setEnabled(playing && normalSpeed);
    // The speed can be chosen while a record plays or is paused (the device bar hides it).
    ui->btnSpeed->setEnabled(playing || paused);
}

void PlaybackBottomBar::SetCloudRecords(int window, const std::vector<ZRLogic::CloudRecordInfo_t>& records)
{
    if (!ValidWindow(window))
        return;
    const QList<KTGUI::Interval> spans = CloudIntervals(records);
    // Cleared first, so a new list replaces the old one. Cloud records share level 1 with the
    // device records that are not "normal".
    m_axes[window]->ClearTimeList(-1);
    m_axes[window]->InsertTimeList(1, spans);
}

void PlaybackBottomBar::SetLocalRecords(int window, const std::vector<ZRLogic::LocalRecordInfo_t>& records)
{
    if (!ValidWindow(window))
        return;
    const auto spans = LocalIntervals(records);
    // No clearing here, unlike the cloud version, so the spans are added to what the axis holds.
    // InitTimeAxis clears it when the day changes.
    m_axes[window]->InsertTimeList(0, spans.first);
    m_axes[window]->InsertTimeList(1, spans.second);
}

void PlaybackBottomBar::SetPlayTime(int window, qint64 seconds)
{
    if (ValidWindow(window))
        m_axes[window]->UpdatePlayIndicator(seconds * 1000);
}

qint64 PlaybackBottomBar::GetPlayIndicatorTime(int window) const
{
    // Passed on as the axis gives it, with no conversion back to seconds.
    return ValidWindow(window) ? m_axes[window]->GetPlayIndicatorTime() : -1;
}

void PlaybackBottomBar::GetShownMonth(int& year, int& month) const
{
    m_pCalendar->GetShownMonth(year, month);
}

void PlaybackBottomBar::SetDate(const QDate& date)
{
    if (!date.isValid())
        return;
    // Resets the axes of all windows and emits no SignalQueryRecord, so the caller has to load the
    // records. ChangeDate is the counterpart for user actions.
    m_date = date;
    for (int i = 0; i < kWindows; ++i)
        InitTimeAxis(i);
    SetDateNavigationEnabled(true);
}

void PlaybackBottomBar::InitTimeAxis(int axis)
{
    if (!ValidWindow(axis))
        return;
    const KTGUI::Interval day = KTGUI::TimeAxisScale::LocalDay(m_date);
    m_axes[axis]->ClearTimeList(-1);
    m_axes[axis]->Init(day.begin, day.end, true);
}

void PlaybackBottomBar::ShowTimeAxis(int window)
{
    if (!ValidWindow(window))
        return;
    m_iAxisPage = window;
    ui->skTimeAxis->setCurrentIndex(window);
}

void PlaybackBottomBar::SetDateNavigationEnabled(bool on)
{
    if (on) {
        // Both are enabled first, then the one at a limit is switched off again: next on today or
        // later, previous on the first day of 1970 or earlier. The result depends on m_date, so
        // this must run after each change of it.
        ui->btnPrev->setEnabled(true);
        ui->btnNext->setEnabled(true);
        if (m_date >= Today())
            ui->btnNext->setEnabled(false);
        else if (m_date <= QDate(1970, 1, 1))
            ui->btnPrev->setEnabled(false);
        ui->btnCalendar->setEnabled(true);
    } else {
        ui->btnPrev->setEnabled(false);
        ui->btnNext->setEnabled(false);
        ui->btnCalendar->setEnabled(false);
    }
}

void PlaybackBottomBar::ChangeDate(const QDate& date)
{
    // The order matters: the axis and the buttons read m_date, and the signal goes last so that a
    // receiver finds the axis already emptied for the new day. Only the axis on show is reset.
    m_date = date;
    InitTimeAxis(m_iAxisPage);
    SetDateNavigationEnabled(true);
    emit SignalQueryRecord(m_date);
}

void PlaybackBottomBar::OnPrevBtnClicked()
{
    if (m_date > QDate(1970, 1, 1))
        ChangeDate(m_date.addDays(-1));
}

void PlaybackBottomBar::OnNextBtnClicked()
{
    // Checked again at the click, because the button state was worked out when the date was last
    // set.
    if (m_date < Today())
        ChangeDate(m_date.addDays(1));
}

void PlaybackBottomBar::OnCalendarBtnClicked()
{
    // Starts from the bar's top right corner on the screen. With that corner at (1000, 700) and a
    // calendar of 300 by 320, it moves to (689, 369), which leaves 11 pixels to the right and
    // below.
    const QPoint p = mapToGlobal(QPoint(width(), 0));
    m_pCalendar->move(p.x() - m_pCalendar->width() - 11, p.y() - m_pCalendar->height() - 11);
    m_pCalendar->SetDate(m_date);
    m_pCalendar->show();
}

void PlaybackBottomBar::OnCalendarDateChanged()
{
    QDate selected;
    // Non-zero means no date was selected; the calendar then stays open and the day is kept.
    if (m_pCalendar->GetSelectedDate(selected) != 0)
        return;
    m_pCalendar->hide();
    ChangeDate(selected);
}

void PlaybackBottomBar::OnCalendarDateConfirmed()
{
    QDate confirmed;
    m_pCalendar->GetDate(confirmed);
    m_pCalendar->hide();
    // Here the calendar closes in either case, and an invalid date just leaves the day as it was.
    if (confirmed.isValid())
        ChangeDate(confirmed);
}

void PlaybackBottomBar::OnGoToday()
{
    ChangeDate(Today());
}

void PlaybackBottomBar::OnPlaybackPauseBtnClicked()
{
    // Qt flips a checkable button before it emits clicked, so checked means the user has just
    // asked for a pause.
    if (ui->btnPause->isChecked()) {
        ui->btnPause->setToolTip(tr("Resume"));
        // Pausing puts the speed label back to 1X. ResetSpeed emits nothing, so the owner learns
        // of it only through the pause signal.
        ResetSpeed();
        emit SignalPlayBackPause();
    } else {
        ui->btnPause->setToolTip(tr("Pause"));
        emit SignalPlayBackResume();
    }
}

void PlaybackBottomBar::OnPlaybackSoundBtnClicked()
{
    if (ui->btnSound->isChecked())
        emit SignalPlaybackOpenSound();
    else
        emit SignalPlaybackCloseSound();
}

void PlaybackBottomBar::OnCaptureBtnClicked()
{
    // The folder is tested at each click, since it can disappear while the program runs.
    if (QDir(QSystem::Instance()->strCurCapPath).exists()) {
        emit SignalPlayBackCapture();
        return;
    }
    QCommon::ShowToast(ToastParam_t{parentWidget(), tr("Storage path does not exist!"), false, -1, -1});
}

void PlaybackBottomBar::OnPlaybackRecordBtnClicked()
{
    if (!QDir(QSystem::Instance()->strCurRecPath).exists()) {
        QCommon::ShowToast(ToastParam_t{parentWidget(), tr("Storage path does not exist!"), false, -1, -1});
        return;
    }
    // This is the state after the click, so checked means start.
    if (ui->btnRecord->isChecked()) {
        ui->btnRecord->setToolTip(tr("Stop Record"));
        emit SignalPlayBackStartRecord();
    } else {
        ui->btnRecord->setToolTip(tr("Start Record"));
        emit SignalPlayBackStopRecord();
    }
}

void PlaybackBottomBar::OnSpeedBtnClicked()
{
    if (m_pSpeed->isHidden()) {
        m_pSpeed->SetSpeed(m_iSpeed);
        const QPoint q = ui->btnSpeed->mapToGlobal(QPoint(0, 0));
        // Centred over the button with a gap of 5 pixels: a button at x 500, 60 wide, and a popup
        // 100 wide give 500 + 30 - 50 = 480.
        m_pSpeed->move(q.x() + ui->btnSpeed->width() / 2 - m_pSpeed->width() / 2, q.y() - m_pSpeed->height() - 5);
        m_pSpeed->show();
        m_pSpeed->activateWindow();
    } else {
        m_pSpeed->hide();
    }
}

void PlaybackBottomBar::OnSpeedChanged()
{
    // The popup's signal carries no value, so the speed is read from the popup. From then on it is
    // also what the popup shows when opened next.
    m_iSpeed = m_pSpeed->GetSpeed();
    ui->btnSpeed->setText(QStringLiteral("%1X").arg(m_iSpeed));
    emit SignalPlayBackSetSpeed(m_iSpeed);
}

void PlaybackBottomBar::ResetSpeed()
{
    m_iSpeed = 1;
    ui->btnSpeed->setText(QStringLiteral("1X"));
}

void PlaybackBottomBar::SetSpeedButtonVisible(bool visible)
{
    ui->btnSpeed->setVisible(visible);
}

void PlaybackBottomBar::SetFullScreenState(bool on)
{
    ui->btnFullScreen->setToolTip(on ? tr("Exit Full Screen") : tr("Full Screen"));
}

void PlaybackBottomBar::SetCalendarMarks(const std::map<std::string, std::string>& bitmaps)
{
    RecordDayMarks::Apply(bitmaps, m_pCalendar);
}

void PlaybackBottomBar::ClearCalendarMarks()
{
    m_pCalendar->ClearDayMarks();
}

void PlaybackBottomBar::OnSplitBtnClicked()
{
    // sender() is set only while a signal is being delivered; a direct call would match neither
    // button and emit nothing.
    if (sender() == ui->btnSplit_1)
        emit SignalSplitChanged(1);
    else if (sender() == ui->btnSplit_4)
        emit SignalSplitChanged(4);
}

void PlaybackBottomBar::OnProgressDoubleClicked(qint64 ms)
{
    // The four axes share this slot and the signal has no window number, so a receiver gets only
    // the time.
    emit SignalProgressDoubleClicked(ms);
}

void PlaybackBottomBar::OnPlayIndicatorValueChanged(qint64 ms)
{
    emit SignalPlayIndicatorValueChanged(ms);
}

bool PlaybackBottomBar::event(QEvent* event)
{
    if (event->type() == QEvent::ZOrderChange)
        VTL_LOG("PlaybackBottomBar::event", 2, "QEvent::ZOrderChange");
    // The event is only logged above and still gets its normal handling.
    return QFrame::event(event);
}

void PlaybackBottomBar::enterEvent(QEvent* event)
{
    // Makes the window that holds the bar active as soon as the pointer enters, before any click.
    activateWindow();
    QFrame::enterEvent(event);
}
