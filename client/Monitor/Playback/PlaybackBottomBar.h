#pragma once
// PlaybackBottomBar: the 60-pixel strip under the time-axis page's video windows: pause, sound,
// speed, capture and local recording for the selected window, one day time axis per window
// (0-3) on a stacked widget, previous day / next day / calendar, the 1- and 4-window split
// buttons and full screen. It holds no play logic: buttons and axes emit signals, and the page
// hands back what to show (UpdatePlayState, the record lists, the play time).
//
// Axis bars: level 0 (translucent blue) device records of type "normal"; level 1 (translucent
// orange) every cloud record and device records of any other type.
//
// GUI thread only. Operations taking a window or axis index do nothing outside 0-3.
#include <QDate>
#include <QFrame>
#include <QList>
#include <map>
#include <string>
#include <vector>

#include "Common/PlaybackWndInfo.h"
#include "KTGui/Interval.h"
#include "ZRLogicRecords.h"

namespace Ui {
class PlaybackBottomBar;
}
namespace KTGUI {
class KTTimeAxis;
}
class PlayBackSpeed;
class QPushButton;
class SingleCalendarWidget;

class PlaybackBottomBar : public QFrame {
    Q_OBJECT
public:
    static constexpr int kWindows = 4;

    explicit PlaybackBottomBar(QWidget* parent = nullptr);
    ~PlaybackBottomBar() override;

    // The selected window's play record: pause, sound, record, capture and speed buttons.
    void UpdatePlayState(const PlaybackWndInfo_t& record);
    // A window's cloud records replace all its axis showed.
    void SetCloudRecords(int window, const std::vector<ZRLogic::CloudRecordInfo_t>& records);
    // A window's device records are added to what its axis shows.
    void SetLocalRecords(int window, const std::vector<ZRLogic::LocalRecordInfo_t>& records);
    // Moves a window's indicator to a time in seconds since 1970 (no signal).
    void SetPlayTime(int window, qint64 seconds);
    // A window's indicator in ms since 1970; -1 for a window outside 0-3.
    qint64 GetPlayIndicatorTime(int window) const;
    void GetShownMonth(int& year, int& month) const;
    QDate GetDate() const { return m_date; }
    // Sets the bar's day without a query: every axis is cleared and spans the new day.
    void SetDate(const QDate& date);
    void SetDateNavigationEnabled(bool on);
    // Clears an axis and sets its range to the bar's day.
    void InitTimeAxis(int axis);
    // Shows a window's axis; date changes then re-initialise that axis.
    void ShowTimeAxis(int window);
    void ResetSpeed();
    int GetSpeed() const { return m_iSpeed; }
    void SetSpeedButtonVisible(bool visible);
    void SetFullScreenState(bool on);
    void SetCalendarMarks(const std::map<std::string, std::string>& bitmaps);
    void ClearCalendarMarks();

    KTGUI::KTTimeAxis* TimeAxis(int window) const;
    QPushButton* Button(const char* objectName) const;
    SingleCalendarWidget* Calendar() const { return m_pCalendar; }
    PlayBackSpeed* SpeedPopup() const { return m_pSpeed; }
    const PlaybackWndInfo_t& PlayRecord() const { return m_record; }

    // The axis spans of records: begin and end texts "yyyyMMddTHHmmss" (local time) in ms;
    // records whose times do not parse or end before they begin are left out.
    static QList<KTGUI::Interval> CloudIntervals(const std::vector<ZRLogic::CloudRecordInfo_t>& records);
    // Device records split by type: "normal" ones first, all others second.
    static std::pair<QList<KTGUI::Interval>, QList<KTGUI::Interval>> LocalIntervals(
        const std::vector<ZRLogic::LocalRecordInfo_t>& records);

signals:
    void SignalPlayBackPause();
    void SignalPlayBackResume();
    void SignalPlaybackOpenSound();
    void SignalPlaybackCloseSound();
    void SignalPlayBackCapture();
    void SignalPlayBackStartRecord();
    void SignalPlayBackStopRecord();
    void SignalPlayBackSetSpeed(int speed);
    void SignalSplitChanged(int split);
    void SignalFullScreen();
    void SignalQueryRecord(QDate& date);
    void SignalMonthChanged(int year, int month);
    void SignalProgressDoubleClicked(qint64 ms);
    void SignalPlayIndicatorValueChanged(qint64 ms);

public slots:
    void OnPlaybackPauseBtnClicked();
    void OnPlaybackSoundBtnClicked();
    void OnPrevBtnClicked();
    void OnNextBtnClicked();
    void OnCalendarBtnClicked();
    void OnSpeedBtnClicked();
    void OnCaptureBtnClicked();
    void OnPlaybackRecordBtnClicked();
    void OnSplitBtnClicked();
    void OnCalendarDateChanged();
    // The calendar's OK: its confirmed day becomes the bar's day.
    void OnCalendarDateConfirmed();
    void OnGoToday();
    void OnSpeedChanged();
    void OnProgressDoubleClicked(qint64 ms);
    void OnPlayIndicatorValueChanged(qint64 ms);

protected:
    bool event(QEvent* event) override;
    void enterEvent(QEvent* event) override;

private:
    void SetUpAxes();
    void ChangeDate(const QDate& date);
    static QDate Today();

    Ui::PlaybackBottomBar* ui;
    QList<KTGUI::KTTimeAxis*> m_axes;
    PlaybackWndInfo_t m_record;
    QDate m_date;
    SingleCalendarWidget* m_pCalendar = nullptr;
    PlayBackSpeed* m_pSpeed = nullptr;
    int m_iSpeed = 1;
    int m_iAxisPage = 0;
};
