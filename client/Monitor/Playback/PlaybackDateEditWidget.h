#pragma once
// PlaybackDateEditWidget: a one-line field with a calendar glyph and the chosen day with its time
// range ("2024/05/03 08:00-17:30"). A click opens the month calendar (SingleCalendarWidget) as a
// pop-up below the field, or above it / aligned to its right edge where the screens end. The
// calendar carries the record-day marks and the begin and end times; confirming a range there
// shows the day here and emits SignalDateTimeRangeChanged; its month navigation is passed on as
// SignalMonthChanged(year, month). GUI thread only.
#include <QDate>
#include <QDateTime>
#include <QFrame>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <map>
#include <string>

namespace Ui {
class PlaybackDateEditWidget;
}
class SingleCalendarWidget;

class PlaybackDateEditWidget : public QFrame {
    Q_OBJECT
public:
    explicit PlaybackDateEditWidget(QWidget* parent = nullptr);
    ~PlaybackDateEditWidget() override;

    // Shows the day and makes it the calendar's date (its month shown, the day selected).
    void SetDate(const QDate& date);
    // The same with the begin's day and the begin's and end's times of day.
    void SetDateTimeRange(const QDateTime& begin, const QDateTime& end);
    // The calendar's selected day, or the shown day when none is selected.
    QDate GetDate() const;
    void GetDateTimeRange(QDateTime& begin, QDateTime& end) const;
    // Marks the calendar's days from month bitmaps ("yyyyMM" -> one '1' per day with records).
    void UpdateRecordDate(const std::map<std::string, std::string>& bitmaps);
    void ClearRecordDate();
    void GetShownMonth(int& year, int& month) const;
    void GetShownRange(QDate& first, QDate& last) const;
    // Appends the day and the six days before it, latest first.
    void GetSevenDaysUntil(const QDate& date, QList<QDate>& days) const;
    void GetSelectedWeek(QList<QDate>& days) const;
    void SetFutureDateEnabled(bool enabled);
    SingleCalendarWidget* GetCalendar() const { return m_pCalendar; }
    QString DateText() const;

    // Where a pop-up of `popup` size opens for a field whose bottom-left and top-right corners
    // stand at `bottomLeft` and `topRight` (global), with the screens' available areas reaching
    // `limits` (right and bottom): 2 px below the field's left edge, else above it, and moved
    // left to end at the field's right edge when it would pass the right limit.
    static QPoint PopupPosition(const QPoint& bottomLeft, const QPoint& topRight, const QSize& popup,
                                const QPoint& limits);

signals:
    void SignalDateTimeRangeChanged();
    void SignalMonthChanged(int year, int month);
    void SignalDateChanged(QDate date);
    void SignalGoToday();

public slots:
    void OnCalendarDateTimeRangeChanged();
    // For a pop-up used as a plain day chooser; nothing here connects them.
    void OnCalendarDateChanged();
    void OnGoToday();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void ShowDate(const QDate& date);

    Ui::PlaybackDateEditWidget* ui;
    SingleCalendarWidget* m_pCalendar = nullptr;
    QDate m_date;
};
