#pragma once
// PlaybackDateSelectWidget: the week strip: a date edit followed by seven day buttons showing
// the chosen day (left, checked) and the six days before it, each with its record mark. Days
// after today are disabled. A click on a day button selects that day without moving the strip.
// GUI thread only.
#include <QDate>
#include <QFrame>
#include <QImage>
#include <QList>
#include <QMap>
#include <QString>
#include <map>
#include <string>

namespace Ui {
class PlaybackDateSelectWidget;
}
class PlaybackButtonDay;
class PlaybackDateEditWidget;

class PlaybackDateSelectWidget : public QFrame {
    Q_OBJECT
public:
    static constexpr const char* kMarkPicture = "./Skin/theme1/playback/newrecord.png";

    explicit PlaybackDateSelectWidget(QWidget* parent = nullptr);
    ~PlaybackDateSelectWidget() override;

    void SetDate(const QDate& date);
    QDate GetDate() const;
    void GetShownMonth(int& year, int& month) const;
    void GetShownRange(QDate& first, QDate& last) const;
    // Keeps the month marks, marks the calendar and the buttons.
    void UpdateRecordDate(const std::map<std::string, std::string>& bitmaps);
    // The same without refreshing the buttons' marks.
    void LoadRecordDate(const std::map<std::string, std::string>& bitmaps);
    void ClearRecordDate();
    void ClearCalendarRecordDate();

    PlaybackDateEditWidget* DateEdit() const;
    // The seven day buttons, btnFirst first.
    const QList<PlaybackButtonDay*>& DayButtons() const { return m_buttons; }

signals:
    void SignalSelectDateChanged(QDate date);
    void SignalMonthChanged(int year, int month);
    void SignalGoToday();

public slots:
    void OnCalendarDateChanged(QDate date);
    void OnGoToday();
    void OnButtonDayClicked();

private:
    void LayOut(const QDate& date);
    void UpdateDayMarks();

    Ui::PlaybackDateSelectWidget* ui;
    QList<PlaybackButtonDay*> m_buttons;
    QMap<QDate, QString> m_monthMarks;
    QImage m_markImage;
};
