#pragma once
// Small pieces the driver's steps share: the monitor's pages brought up by their buttons, rows
// of the device tree found and clicked as a person's hand does (the pointer over the row first),
// a check that a video surface shows moving pictures, the one message box a click raises
// answered OK, and the live grid worked as a person does (the split picked, channels dropped on
// a cell, a cell right-clicked), an alarm tile's record button pressed and the alarm record player
// watched until it plays. GUI thread only.
#include <QElapsedTimer>
#include <QImage>
#include <QModelIndex>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

#include "Common/ModalPrompts.h"
#include "ProgramDriver.h"

class AlarmGraphicsView;
class AlarmMsgItem;
class AlarmRecordPlayer;
class QAbstractItemModel;
class QAbstractItemView;
class Monitor;
class QPoint;
class QSinglePlayMnger;
class QWidget;
class RealLeftBar;
class RealMonitor;

namespace driversteps {

// The monitor page of the program's shown main window; null while there is none.
Monitor* ShownMonitor();
// Brings the monitor's page `view` (Monitor::kLive .. kMonitorConfig), which is `page`, to the
// front by clicking its button as a person does: kDone once it shows, kWait until then (and
// while the monitor is not up), kFail with *why when the monitor has no such page or button
// (`name` names it there).
ProgramDriver::Outcome ShowMonitorView(Monitor* monitor, int view, const QWidget* page, const QString& name,
                                       QString* why);

// The device tree view of a page's left bar; null while there is none.
QAbstractItemView* TreeOf(const RealLeftBar* bar);
// The first channel row, depth first, that `match` accepts; invalid when none does.
QModelIndex FindChannel(const QAbstractItemModel* model, const std::function<bool(const QModelIndex&)>& match,
                        const QModelIndex& parent = {});
// Scrolls the row into view, moves the pointer over it and clicks it (twice: double-clicks);
// false when the row is not yet in view (ask again later).
bool ClickRow(QAbstractItemView* tree, const QModelIndex& row, bool twice);

// Whether the live grid's window shows a camera's picture: its state is "playing" and its
// pixels are clearly coloured.
bool ShowsPicture(int window);
// Picks `count` in the live view's split pop-up as a person does: the bottom bar's split button
// (stage 0), then the count in the pop-up (stage 1). Asked again until it answers true (the
// pick made); *stage, 0 at the start, keeps where it is.
bool PickSplit(RealMonitor* page, int count, int* stage);
// Begins a tour as a person does: the left bar's tour button (stage 0; the dialog runs modally
// and the driver's ticks go on inside its loop), then in the tour's dialog the split of `split`
// windows, the shortest interval and Begin (stage 1). Asked again until it answers true (Begin
// clicked); *stage, 0 at the start, keeps where it is.
bool BeginTour(RealMonitor* page, int split, int* stage);
// Drops channels (their 64-bit ids, in order) on a cell of the live grid as the device tree's
// drag ends there; false with the reason when the cell does not take the tree's channels.
bool DropChannels(QSinglePlayMnger* cell, const std::vector<int64_t>& ids, QString* why);
// A right-button click (press and release) at `at` (the target's coordinates), the pointer
// moved there first (a menu opens where the pointer is).
void RightClick(QWidget* target, const QPoint& at);

class MovingVideo;

// Presses a tile's record button on the alarm grid as a person's hand does (the tile scrolled
// into view, the pointer over the button first); false while the button is not yet in view.
bool PressTileRecordButton(AlarmGraphicsView* grid, AlarmMsgItem* tile);
// Where the alarm record player stands: kDone once its dialog shows moving video (*record then
// names the record: "cloud record <id>" or "device record <begin time>"), kFail with *why when
// the player shows that the record cannot play, kWait until then.
ProgramDriver::Outcome AlarmRecordPlays(AlarmRecordPlayer* player, MovingVideo* video, QString* record,
                                        QString* why);

// Whether a video surface shows moving pictures: a coloured picture, then a different one.
class MovingVideo {
public:
    void Reset();
    // True once the surface has shown a coloured picture and later a different one.
    bool Check(QWidget* surface);
    // Milliseconds from Reset to the first coloured picture and to the first change (-1 before).
    qint64 FirstPictureMs() const { return m_firstAt; }
    qint64 MovingMs() const { return m_movingAt; }

private:
    QElapsedTimer m_clock;
    QImage m_first;
    qint64 m_firstAt = -1;
    qint64 m_movingAt = -1;
};

// While it lives, the message boxes asked for are answered OK (as a person clicks it), and each
// is printed; every other prompt goes to the presenter that was installed before.
class AcceptMessageBoxes : public ModalPrompts::Presenter {
public:
    explicit AcceptMessageBoxes(std::function<void(const QString&)> report);
    ~AcceptMessageBoxes() override;
    AcceptMessageBoxes(const AcceptMessageBoxes&) = delete;
    AcceptMessageBoxes& operator=(const AcceptMessageBoxes&) = delete;

    int ShowMsgBox(QWidget* parent, const QString& text, int buttons, int screen) override;
    void ShowToast(const ToastParam_t& param) override;
    int Exec(QDialog* dialog) override;
    QString ChooseOpenFile(QWidget* parent, const QString& caption, const QString& folder,
                           const QString& filter) override;
    QString ChooseFolder(QWidget* parent, const QString& caption, const QString& folder) override;
    int Accepted() const { return m_accepted; }

private:
    ModalPrompts::Presenter* m_previous = nullptr;
    std::function<void(const QString&)> m_report;
    int m_accepted = 0;
};

}  // namespace driversteps
