#pragma once
// SingleCalendarWidget: the popup for picking one day and a time range of that day: a month
// grid of 6 x 7 days (Sunday first) between January 1989 and December 2048, a year-and-month
// header, start and end time edits, Today, OK and Cancel. Days the owner marks (days with
// records) are highlighted; the selected day is a filled circle (CalendarItemDelegate).
// "Today" comes from the program's clock (AppClock). SignalDateChanged and SignalGoToday are
// declared for the owners that connect them; nothing here emits them. GUI thread only.
#include <QDate>
#include <QDateTime>
#include <QFrame>
#include <QTime>
#include <QVector>

namespace Ui {
class SingleCalendarWidget;
}

class CalendarItemDelegate;
class QTableWidgetItem;

class SingleCalendarWidget : public QFrame {
    Q_OBJECT
public:
    static constexpr int kYearRole = 200;
    static constexpr int kMonthRole = 201;

    explicit SingleCalendarWidget(QWidget* parent = nullptr);
    ~SingleCalendarWidget() override;

    void SetDate(const QDate& date);
    int GetDate(QDate& date) const;
    // 0 and the first selected cell's date, or -1 (date unchanged) when no cell is selected.
    int GetSelectedDate(QDate& date) const;
    void GetDateTimeRange(QDateTime& start, QDateTime& end) const;
    // The begin and end time edits.
    void SetTimeRange(const QTime& start, const QTime& end);
    void GetShownMonth(int& year, int& month) const;
    void GetShownRange(QDate& first, QDate& last) const;
    void GetSelectedWeek(QVector<QDate>& week) const;
    void GetSevenDaysUntil(const QDate& date, QVector<QDate>* days) const;
    bool SetDayMark(int year, int month, int day, bool mark);
    void ClearDayMark(int year, int month, int day);
    void ClearDayMarks();
    void SetFutureDateEnabled(bool enabled);
    void SetEmitMonthChanged(bool emitChanged);
    bool IsEmitMonthChanged() const { return m_bEmitMonthChanged; }
    void SetReservedFlag(bool flag);

Q_SIGNALS:
    void SignalMonthChanged(int iYear, int iMonth);
    void SignalDateChanged();
    void SignalDateTimeRangeChanged();
    void SignalGoToday();

public Q_SLOTS:
    void OnSelectionChanged();
    void OnNextMonth();
    void OnPreviewMonth();
    void OnGoToday();
    void OnBtnOK();
    void OnBtnCancel();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    static QDate Today();
    QTableWidgetItem* Cell(int index) const;
    QDate CellDate(const QTableWidgetItem* item) const;
    void Refresh();
    void ConnectSelection(bool on);
    void AfterNavigation();

    Ui::SingleCalendarWidget* ui;
    CalendarItemDelegate* m_pDelegate = nullptr;
    int m_iShownYear = 0;
    int m_iShownMonth = 0;
    int m_iCommittedDay = 0;
    int m_iSelYear = 0;
    int m_iSelMonth = 0;
    int m_iSelDay = 0;
    QTime m_timeStart{0, 0, 0};
    QTime m_timeEnd{23, 59, 59};
    bool m_bEmitMonthChanged = false;
    bool m_bFutureDateEnabled = true;
    bool m_bReserved = false;
};
