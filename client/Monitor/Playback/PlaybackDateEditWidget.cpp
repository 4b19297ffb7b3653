/*
 * Keeps a text field and a pop-up calendar in step. The calendar holds the selected day and the
 * begin and end times, while m_date holds the day last shown in the field. Setting a day writes
 * the label and then the calendar; confirming in the calendar runs the other way, reading the day
 * back before the signal goes out. Record marks, month and week queries are answered by the
 * calendar alone.
 */
#include "Monitor/Playback/PlaybackDateEditWidget.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QVector>
#include <algorithm>

#include "Common/AppClock.h"
#include "Common/SingleCalendarWidget.h"
#include "Monitor/Playback/RecordDayMarks.h"
#include "System/QSystem.h"
#include "ui_PlaybackDateEditWidget.h"

PlaybackDateEditWidget::PlaybackDateEditWidget(QWidget* parent)
    : QFrame(parent), ui(new Ui::PlaybackDateEditWidget)
{
    ui->setupUi(this);
    ui->labelIcon->setText(QString(QChar(0xE6C3)));
    m_pCalendar = new SingleCalendarWidget(this);
    m_pCalendar->SetEmitMonthChanged(true);
    m_pCalendar->hide();
    // As a pop-up the calendar is a window of its own that may reach beyond the field, yet the
    // field stays its parent and deletes it.
    m_pCalendar->setWindowFlags(Qt::Popup);
    m_pCalendar->SetFutureDateEnabled(false);
    connect(m_pCalendar, &SingleCalendarWidget::SignalDateTimeRangeChanged, this,
            &PlaybackDateEditWidget::OnCalendarDateTimeRangeChanged);
    connect(m_pCalendar, &SingleCalendarWidget::SignalMonthChanged, this, &PlaybackDateEditWidget::SignalMonthChanged);
}

PlaybackDateEditWidget::~PlaybackDateEditWidget()
{
    delete ui;
}

void PlaybackDateEditWidget::SetDate(const QDate& date)
{
    ShowDate(date);
    m_pCalendar->SetDate(date);
}

// The times go in first, because SetDate rewrites the label from the times the calendar holds at
// that moment.
void PlaybackDateEditWidget::SetDateTimeRange(const QDateTime& begin, const QDateTime& end)
{
    m_pCalendar->SetTimeRange(begin.time(), end.time());
    SetDate(begin.date());
}

// GetSelectedDate returns 0 when a day is selected; any other result falls back to the shown day.
QDate PlaybackDateEditWidget::GetDate() const
{
    QDate selected;
    if (m_pCalendar->GetSelectedDate(selected) == 0)
        return selected;
    return m_date;
}

void PlaybackDateEditWidget::GetDateTimeRange(QDateTime& begin, QDateTime& end) const
{
    m_pCalendar->GetDateTimeRange(begin, end);
}

void PlaybackDateEditWidget::UpdateRecordDate(const std::map<std::string, std::string>& bitmaps)
{
    RecordDayMarks::Apply(bitmaps, m_pCalendar);
}

void PlaybackDateEditWidget::ClearRecordDate()
{
    m_pCalendar->ClearDayMarks();
}

void PlaybackDateEditWidget::GetShownMonth(int& year, int& month) const
{
    m_pCalendar->GetShownMonth(year, month);
}

void PlaybackDateEditWidget::GetShownRange(QDate& first, QDate& last) const
{
    m_pCalendar->GetShownRange(first, last);
}

// The days are appended without clearing the list, so a caller that wants exactly these days
// passes an empty one.
void PlaybackDateEditWidget::GetSevenDaysUntil(const QDate& date, QList<QDate>& days) const
{
    QVector<QDate> seven;
    m_pCalendar->GetSevenDaysUntil(date, &seven);
    for (const QDate& d : seven)
        days.append(d);
}

void PlaybackDateEditWidget::GetSelectedWeek(QList<QDate>& days) const
{
    QVector<QDate> week;
    m_pCalendar->GetSelectedWeek(week);
    for (const QDate& d : week)
        days.append(d);
}

void PlaybackDateEditWidget::SetFutureDateEnabled(bool enabled)
{
    m_pCalendar->SetFutureDateEnabled(enabled);
}

QString PlaybackDateEditWidget::DateText() const
{
    return ui->labelDate->text();
}

// Takes only the day from its argument; the times come from the calendar, so they must be set
// there beforehand.
void PlaybackDateEditWidget::ShowDate(const QDate& date)
{
    m_date = date;
    QDateTime begin;
    QDateTime end;
    m_pCalendar->GetDateTimeRange(begin, end);
    ui->labelDate->setText(date.toString(QStringLiteral("yyyy/MM/dd")) + QLatin1Char(' ') +
                           QString::asprintf("%02d:%02d-%02d:%02d", begin.time().hour(), begin.time().minute(),
                                             end.time().hour(), end.time().minute()));
}

// Example: a field with bottom-left (1700, 1000) and top-right (1899, 971), a 300 by 250 pop-up
// and limits (1919, 1079). Below, it would start at y 1002 and reach 1252, so it opens above at
// 971 - 250 - 2 = 719. From x 1700 it would reach 2000, so x becomes 1899 - 300 = 1599.
QPoint PlaybackDateEditWidget::PopupPosition(const QPoint& bottomLeft, const QPoint& topRight, const QSize& popup,
                                             const QPoint& limits)
{
    int x = bottomLeft.x();
    int y = bottomLeft.y() + 2;
    if (y + popup.height() > limits.y())
        y = topRight.y() - popup.height() - 2;
    if (x + popup.width() > limits.x())
        x = topRight.x() - popup.width();
    return QPoint(x, y);
}

void PlaybackDateEditWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->type() != QEvent::MouseButtonRelease || m_pCalendar->isVisible())
        return;
    QPoint limits(0, 0);
    // The limits are the furthest right and bottom edges over all screens, not those of the
    // field's own screen.
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect area = screen->availableGeometry();
        limits.setX(std::max(limits.x(), area.right()));
        limits.setY(std::max(limits.y(), area.bottom()));
    }
    const QPoint bottomLeft = mapToGlobal(rect().bottomLeft());
    const QPoint topRight = mapToGlobal(rect().topRight());
    m_pCalendar->move(PopupPosition(bottomLeft, topRight, m_pCalendar->size(), limits));
    // Each opening starts from the shown day, so a selection left unconfirmed last time is
    // dropped.
    m_pCalendar->SetDate(m_date);
    m_pCalendar->show();
}

void PlaybackDateEditWidget::OnCalendarDateTimeRangeChanged()
{
    QDate confirmed;
    m_pCalendar->GetDate(confirmed);
    ShowDate(confirmed);
    emit SignalDateTimeRangeChanged();
}

// Unlike a confirmed range, this closes the calendar itself and passes the day along in the
// signal.
void PlaybackDateEditWidget::OnCalendarDateChanged()
{
    QDate selected;
    if (m_pCalendar->GetSelectedDate(selected) != 0)
        selected = m_date;
    ShowDate(selected);
    m_pCalendar->hide();
    emit SignalDateChanged(selected);
}

void PlaybackDateEditWidget::OnGoToday()
{
    const QDate today = AppClock::Instance().Now().date();
    m_date = today;
    if (QSystem::Instance()->LanguageCode == QLatin1String("zh_CN")) {
        // Each arg call fills the lowest marker still left, so the order of the calls puts every
        // number before its unit.
        ui->labelDate->setText(QStringLiteral("%1%2%3%4%5%6")
                                   .arg(today.year())
                                   .arg(tr("Year"))
                                   .arg(today.month())
                                   .arg(tr("Month"))
                                   .arg(today.day())
                                   .arg(tr("Day")));
    } else {
        ui->labelDate->setText(QString::asprintf("%02d-%02d-%02d", today.year(), today.month(), today.day()));
    }
    emit SignalGoToday();
}
