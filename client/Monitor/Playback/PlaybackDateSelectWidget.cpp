/*
 * Drives a strip of seven day buttons from one date edit. A day set from outside or reported by
 * the edit lays the strip out again, refreshes the marks and is announced by
 * SignalSelectDateChanged; a click on a button announces its day but leaves the strip where it is.
 * m_monthMarks keeps the record bitmaps by month, so marks can be worked out again whenever the
 * buttons change their days.
 */
#include "Monitor/Playback/PlaybackDateSelectWidget.h"

#include "Common/AppClock.h"
#include "Common/SingleCalendarWidget.h"
#include "Monitor/Playback/PlaybackButtonDay.h"
#include "Monitor/Playback/PlaybackDateEditWidget.h"
#include "Monitor/Playback/RecordDayMarks.h"
#include "ui_PlaybackDateSelectWidget.h"

PlaybackDateSelectWidget::PlaybackDateSelectWidget(QWidget* parent)
    : QFrame(parent), ui(new Ui::PlaybackDateSelectWidget)
{
    ui->setupUi(this);
    connect(ui->dateTimeEdit, &PlaybackDateEditWidget::SignalDateChanged, this,
            &PlaybackDateSelectWidget::OnCalendarDateChanged);
    connect(ui->dateTimeEdit, &PlaybackDateEditWidget::SignalMonthChanged, this,
            &PlaybackDateSelectWidget::SignalMonthChanged);
    connect(ui->dateTimeEdit, &PlaybackDateEditWidget::SignalGoToday, this, &PlaybackDateSelectWidget::OnGoToday);
    // List order is day order: LayOut gives the first entry the chosen day and each next one the
    // day before.
    m_buttons = {ui->btnFirst, ui->btnSecond, ui->btnThird, ui->btnForth,
                 ui->btnFifth, ui->btnSixth,  ui->btnSeventh};
    // All buttons draw this one image through a pointer. If loading fails it stays null and the
    // buttons paint no mark.
    m_markImage.load(QString::fromLatin1(kMarkPicture));
    for (PlaybackButtonDay* button : m_buttons) {
        button->SetMarkImage(&m_markImage);
        connect(button, &PlaybackButtonDay::SignalClicked, this, &PlaybackDateSelectWidget::OnButtonDayClicked);
    }
}

PlaybackDateSelectWidget::~PlaybackDateSelectWidget()
{
    delete ui;
}

PlaybackDateEditWidget* PlaybackDateSelectWidget::DateEdit() const
{
    return ui->dateTimeEdit;
}

// Also emits SignalSelectDateChanged, even when the day is the one already shown.
void PlaybackDateSelectWidget::SetDate(const QDate& date)
{
    ui->dateTimeEdit->SetDate(date);
    OnCalendarDateChanged(date);
}

QDate PlaybackDateSelectWidget::GetDate() const
{
    return ui->dateTimeEdit->GetDate();
}

void PlaybackDateSelectWidget::GetShownMonth(int& year, int& month) const
{
    ui->dateTimeEdit->GetShownMonth(year, month);
}

void PlaybackDateSelectWidget::GetShownRange(QDate& first, QDate& last) const
{
    ui->dateTimeEdit->GetShownRange(first, last);
}

// For 3 May 2024 the buttons run from 3 May back to 27 April, so one strip can span two months.
void PlaybackDateSelectWidget::LayOut(const QDate& date)
{
    const QDate today = AppClock::Instance().Now().date();
    QList<QDate> days;
    ui->dateTimeEdit->GetSevenDaysUntil(date, days);
    for (int i = 0; i < m_buttons.size() && i < days.size(); ++i) {
        m_buttons[i]->SetDate(days[i]);
        m_buttons[i]->setEnabled(days[i] <= today);
        m_buttons[i]->SetChecked(days[i] == date);
    }
}

void PlaybackDateSelectWidget::OnCalendarDateChanged(QDate date)
{
    // The layout comes first because the marks are looked up by the dates the buttons hold.
    LayOut(date);
    UpdateDayMarks();
    emit SignalSelectDateChanged(date);
}

void PlaybackDateSelectWidget::OnGoToday()
{
    LayOut(AppClock::Instance().Now().date());
    emit SignalGoToday();
}

void PlaybackDateSelectWidget::OnButtonDayClicked()
{
    auto* clicked = qobject_cast<PlaybackButtonDay*>(sender());
    // A click on the checked button has just unchecked it, so the state is set again on every
    // button. When sender() is not a day button, all end up unchecked and no day is announced.
    for (PlaybackButtonDay* button : m_buttons)
        button->SetChecked(button == clicked);
    if (clicked && m_buttons.contains(clicked)) {
        // Goes to the edit directly, since this widget's own SetDate would lay the strip out anew.
        ui->dateTimeEdit->SetDate(clicked->GetDate());
        emit SignalSelectDateChanged(clicked->GetDate());
    }
}

void PlaybackDateSelectWidget::LoadRecordDate(const std::map<std::string, std::string>& bitmaps)
{
    // The new bitmaps replace the kept ones, so months absent from this call are forgotten.
    m_monthMarks = RecordDayMarks::ToMonths(bitmaps);
    RecordDayMarks::Apply(bitmaps, ui->dateTimeEdit->GetCalendar());
}

void PlaybackDateSelectWidget::UpdateRecordDate(const std::map<std::string, std::string>& bitmaps)
{
    LoadRecordDate(bitmaps);
    UpdateDayMarks();
}

void PlaybackDateSelectWidget::ClearRecordDate()
{
    m_monthMarks.clear();
    ui->dateTimeEdit->GetCalendar()->ClearDayMarks();
    for (PlaybackButtonDay* button : m_buttons)
        button->SetMarked(false);
}

// The kept month marks and the buttons' marks stay as they are.
void PlaybackDateSelectWidget::ClearCalendarRecordDate()
{
    ui->dateTimeEdit->GetCalendar()->ClearDayMarks();
}

void PlaybackDateSelectWidget::UpdateDayMarks()
{
    for (PlaybackButtonDay* button : m_buttons)
        button->SetMarked(RecordDayMarks::IsMarked(m_monthMarks, button->GetDate()));
}
