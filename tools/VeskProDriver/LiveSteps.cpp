/*
 * Drives the live page as a person would, with clicks, drags and drops on its tree, grid, bar and
 * pad, and reports the result. Each longer step is a small state machine: m_phase tells which
 * action comes next, a call does one action and answers kWait, and a later call checks what came
 * of it. The steps share m_phase and the other progress members, so their ends go through Finish,
 * which clears them for the next step. Page, buttons and window data are looked up again on each
 * call. Tour also needs the steppable clock installed by the constructor.
 */
#include "LiveSteps.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMetaObject>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVariant>
#include <cmath>

#include "Common/AppClock.h"
#include "Common/DeviceListPanel/DeviceListPanel.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeCtrl.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeDefine.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeDrag.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeLook.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeRules.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeView.h"
#include "Common/WndSplitDlg.h"
#include "Common/Notify/MessageNotification.h"
#include "MainFrame/QGRTClientApp.h"
#include "Monitor/RealMonitor/DeviceOperation.h"
#include "Monitor/RealMonitor/LiveViewRules.h"
#include "Monitor/RealMonitor/PTZBtns.h"
#include "Monitor/RealMonitor/RealBottomBar.h"
#include "Monitor/RealMonitor/RealLeftBar.h"
#include "Monitor/RealMonitor/RealMonitor.h"
#include "Monitor/RealMonitor/RealPlayFunction.h"
#include "Monitor/RealMonitor/RealPlayWndInfo.h"
#include "Monitor/RealMonitor/TourRules.h"
#include "Monitor/RealMonitor/TourSetting.h"
#include "StepSupport.h"
#include "SteppableClock.h"
#include "System/QSystem.h"
#include "VideoWindow/QPlayWndVideoDraw.h"
#include "VideoWindow/QSinglePlayMnger.h"
#include "VideoWindow/QVideoWindow.h"
#include "VideoWindow/QWndManager.h"

namespace {

// The play states of a cell that end an open (offline, failed, refused ...).
bool FailedState(int state)
{
    return state == 4 || state == 12 || state == 13 || state == 14 || state == 17;
}

using driversteps::ShowsPicture;

void Click(QWidget* target, const QPoint& at)
{
    ProgramDriver::SendLeftMouse(target, QEvent::MouseButtonPress, at);
    ProgramDriver::SendLeftMouse(target, QEvent::MouseButtonRelease, at);
}

// The value is written even when the answer is false: text that is no number leaves 0, and "-3"
// leaves -3. Empty text is refused as well.
bool Positive(const QString& text, int* value)
{
    bool ok = false;
    *value = text.toInt(&ok);
    return ok && *value > 0;
}

// CanMove and CanTalk are plain functions because WorkingWindow takes a function pointer as its
// filter.
bool CanMove(const RealPlayWndInfo_t& info)
{
    return info.bSupportPTZ;
}

bool CanTalk(const RealPlayWndInfo_t& info)
{
    return info.bSupportTalk;
}

// Depth first: the channel rows below `parent` (the model fetches rows as a view asks).
void ChannelRows(const QAbstractItemModel* model, const QModelIndex& parent, QModelIndexList* rows)
{
    // The test of model inside the condition makes a null model give an empty list, which
    // ChannelName relies on when no tree is shown.
    for (int row = 0; model && row < model->rowCount(parent); ++row) {
        const QModelIndex at = model->index(row, 0, parent);
        if (at.data(RoleNodeType).toInt() == NodeChannel)
            rows->append(at);
        else if (at.data(RoleNodeType).toInt() == NodeGroup)
            ChannelRows(model, at, rows);
    }
}

}  // namespace

// The clock is replaced only for a script that has a tour step; other scripts leave the program's
// clock as it is. It is installed before any step can run, so one step cannot begin on one clock
// and end on another.
LiveSteps::LiveSteps(ProgramDriver* driver, bool tourClock) : QObject(driver), m_driver(driver)
{
    if (tourClock) {
        m_clock = std::make_unique<SteppableClock>();
        m_clock->Install();
    }
    driver->AddStep("tree-counts", [this](const QString& arg, QString* why) { return TreeCounts(arg, why); });
    driver->AddStep("split", [this](const QString& arg, QString* why) { return Split(arg, why); });
    driver->AddStep("ptz", [this](const QString& arg, QString* why) { return Ptz(arg, why); });
    driver->AddStep("snapshot", [this](const QString&, QString* why) { return Snapshot(why); });
    driver->AddStep("record", [this](const QString& arg, QString* why) { return Record(arg, why); });
    driver->AddStep("snapshot-links", [this](const QString& arg, QString* why) { return SnapshotLinks(arg, why); });
    // The same method as snapshot-links: an empty folder tells it to plant nothing and to use the
    // other wording.
    driver->AddStep("snapshot-told", [this](const QString&, QString* why) { return SnapshotLinks(QString(), why); });
    driver->AddStep("capture-folder", [](const QString& arg, QString* why) {
        if (!QFileInfo(arg).isDir()) {
            *why = QStringLiteral("capture-folder takes a folder, not \"%1\"").arg(arg);
            return Outcome::kFail;
        }
        // The snapshot steps read this path on every call, so the change holds for the steps that
        // follow in the script.
        QSystem::Instance()->strCurCapPath = arg;
        return Outcome::kDone;
    });
    driver->AddStep("record-links", [this](const QString& arg, QString* why) { return RecordLinks(arg, why); });
    driver->AddStep("talk", [this](const QString& arg, QString* why) { return Talk(arg, why); });
    driver->AddStep("tour", [this](const QString& arg, QString* why) { return Tour(arg, why); });
}

// Defined here, where SteppableClock is a complete type, as destroying the clock through its owner
// requires.
LiveSteps::~LiveSteps() = default;

bool LiveSteps::NeedsClock(const QString& script)
{
    for (const QString& item : script.split(QLatin1Char(','))) {
        // The part before the first colon is compared as a whole. A script "tree-counts, tour:3"
        // gives "tree-counts" and "tour" and so needs the clock; a name that merely begins with
        // "tour" does not match.
        if (item.section(QLatin1Char(':'), 0, 0).trimmed() == QLatin1String("tour"))
            return true;
    }
    return false;
}

int LiveSteps::DirectionOfName(const QString& name)
{
    // The order is clockwise from up in steps of 45 degrees, and Ptz computes its angle from the
    // index: "right" is 2, so 90 degrees. The digits 0 to 7 are accepted too, and other text gives
    // -1.
    static const char* const kNames[] = {"up", "up-right", "right", "down-right", "down", "down-left", "left", "up-left"};
    for (int i = 0; i < 8; ++i) {
        if (name == QLatin1String(kNames[i]) || name == QString::number(i))
            return i;
    }
    return -1;
}

// Hands the outcome back so that a step can clear up and return in one statement. A progress
// member left out here would carry its value into the next step. Planted links are removed here as
// well, so a step that fails midway leaves none behind.
ProgramDriver::Outcome LiveSteps::Finish(Outcome outcome)
{
    m_phase = 0;
    m_window = -1;
    m_count = 0;
    m_since = 0;
    m_clicked = 0;
    m_text.clear();
    m_before.clear();
    m_channels.clear();
    m_visited.clear();
    RemovePlanted();
    return outcome;
}

void LiveSteps::Say(const QString& line) const
{
    m_driver->Report(line);
}

QAbstractItemView* LiveSteps::LiveTree()
{
    RealMonitor* page = ProgramDriver::ShownLivePage();
    if (!page || !page->isVisible())
        return nullptr;
    return ProgramDriver::ShownTree(page);
}

QString LiveSteps::ChannelName(int channelId)
{
    QAbstractItemView* tree = LiveTree();
    QModelIndexList rows;
    ChannelRows(tree ? tree->model() : nullptr, QModelIndex(), &rows);
    for (const QModelIndex& row : rows) {
        // The tree's ids are wider than the engine's channel ids, so their low 32 bits are
        // compared. A channel whose row is not loaded falls through to a plain "channel N".
        if (LiveViewRules::ChannelLow32(row.data(RoleId).toLongLong()) == channelId)
            return row.data(RoleName).toString();
    }
    return QStringLiteral("channel %1").arg(channelId);
}

bool LiveSteps::WindowInfo(int window, RealPlayWndInfo_t* info)
{
    RealMonitor* page = ProgramDriver::ShownLivePage();
    return page && page->Engine()->GetWndInfo(window, info) == 0;
}

int LiveSteps::PlayingWindow(bool (*wanted)(const RealPlayWndInfo_t&))
{
    RealMonitor* page = ProgramDriver::ShownLivePage();
    if (!page)
        return -1;
    // The selected window first, as a person uses the window in front of them.
    const int selected = page->VideoWindow()->GetSelectedWnd();
    // With window 2 selected out of four, the order tried is 2, 0, 1, 3.
    std::vector<int> order{selected};
    for (int w = 0; w < page->VideoWindow()->GetWndNum(); ++w) {
        if (w != selected)
            order.push_back(w);
    }
    for (int w : order) {
        RealPlayWndInfo_t info;
        // Play state -1 is the one these steps take as playing. A null filter accepts any playing
        // window.
        if (WindowInfo(w, &info) && info.iPlayState == -1 && (!wanted || wanted(info)))
            return w;
    }
    return -1;
}

QPushButton* LiveSteps::ClickableOnPlayingWindow(const char* objectName)
{
    // The window is chosen anew on each call, so this belongs to a step's first phase; later
    // phases rely on the m_window it leaves. Null means not ready yet, and the caller waits and
    // calls again.
    m_window = PlayingWindow();
    QPushButton* button = BarButton(objectName);
    if (m_window < 0 || !SelectWindow(m_window) || !button || !button->isEnabled())
        return nullptr;
    return button;
}

bool LiveSteps::StepWindowInfo(RealPlayWndInfo_t* info, QString* why) const
{
    if (WindowInfo(m_window, info))
        return true;
    *why = QStringLiteral("window %1 is gone").arg(m_window);
    return false;
}

bool LiveSteps::SelectWindow(int window)
{
    RealMonitor* page = ProgramDriver::ShownLivePage();
    QSinglePlayMnger* cell = page ? page->VideoWindow()->Manager()->Cell(window) : nullptr;
    if (!cell)
        return false;
    // Clicked only when another window is selected; a repeated call while the bar catches up sends
    // no further click.
    if (page->VideoWindow()->GetSelectedWnd() != window)
        Click(cell, cell->rect().center());
    RealPlayWndInfo_t info;
    // Selection alone is not enough: the bottom bar has to carry this window's channel too, or a
    // click on its buttons could act on the channel it showed before.
    return page->VideoWindow()->GetSelectedWnd() == window && WindowInfo(window, &info) &&
           page->BottomBar()->WndInfo().iChannelId == info.iChannelId;
}

QPushButton* LiveSteps::BarButton(const char* objectName)
{
    RealMonitor* page = ProgramDriver::ShownLivePage();
    return page ? page->BottomBar()->findChild<QPushButton*>(QLatin1String(objectName)) : nullptr;
}

QSet<QString> LiveSteps::Files(const QString& folder, const QString& suffix)
{
    QSet<QString> files;
    // The paths are absolute so that two listings can be compared. The pattern is matched against
    // the whole name, so ".jpg" does not find "x.jpg.part". QDir leaves out links whose target
    // does not exist when asked for plain files.
    for (const QFileInfo& file : QDir(folder).entryInfoList({QStringLiteral("*") + suffix}, QDir::Files))
        files.insert(file.absoluteFilePath());
    return files;
}

QStringList LiveSteps::NewFiles(const QString& folder, const QString& suffix, const QSet<QString>& before)
{
    QStringList found;
    for (const QString& path : Files(folder, suffix)) {
        if (!before.contains(path))
            found << path;
    }
    // A QSet has no order of its own; sorting makes the callers' files.first() the lowest name and
    // the reports repeatable.
    found.sort();
    return found;
}

// ---- tree-counts ----

ProgramDriver::Outcome LiveSteps::TreeCounts(const QString& argument, QString* why) {
    // Stays 0 when no number is asked for; then any non-zero sum of channels ends the wait.
    int expected = 0;
    if (!argument.isEmpty() && !Positive(argument, &expected)) {
        *why =
            QStringLiteral("tree-counts takes the number of channels to wait for, not \"%1\"").arg(argument);
        return Finish(Outcome::kFail);
    }
    auto* tree = qobject_cast<GroupTreeView*>(LiveTree());
    const QAbstractItemModel* model = tree ? tree->model() : nullptr;
    if (!model)
        return Outcome::kWait;
    // A role of 0 means that the tree's mode has no such figure, and the count below is then taken
    // as 0.
    const int onlineRole = GroupTreeRules::OnlineRoleOfMode(tree->TreeMode());
    const int countRole = GroupTreeRules::CountRoleOfMode(tree->TreeMode());
    QStringList shown;
    int channels = 0;
    // The departments as the delegate paints them: the name, then "(online/count)".
    std::vector<QModelIndex> queue;
    for (int row = 0; row < model->rowCount(); ++row)
        queue.push_back(model->index(row, 0));
    // The queue grows while it is walked, so it is indexed and the entry is copied: push_back may
    // move the vector and would leave an iterator or reference dangling.
    for (size_t i = 0; i < queue.size(); ++i) {
        const QModelIndex at = queue[i];
        if (at.data(RoleNodeType).toInt() != NodeGroup)
            continue;
        const int online = onlineRole ? at.data(onlineRole).toInt() : 0;
        const int count = countRole ? at.data(countRole).toInt() : 0;
        channels += count;
        shown << at.data(RoleName).toString() + QLatin1Char(' ') + GroupTreeLook::CountText(online, count);
        for (int row = 0; row < model->rowCount(at); ++row)
            queue.push_back(model->index(row, 0, at));
    }
    // Before the channels are in, every department still shows (0/0); the departments load
    // their pages side by side, so a count asked for is waited for whole.
    if (shown.isEmpty() || channels == 0 || (expected > 0 && channels < expected))
        return Outcome::kWait;
    for (const QString& line : shown)
        Say(QStringLiteral("tree-counts: ") + line);
    return Finish(Outcome::kDone);
}

// ---- split:N ----

ProgramDriver::Outcome LiveSteps::Split(const QString& argument, QString* why)
{
    int split = 0;
    if (!Positive(argument, &split) || (split != 4 && split != 25)) {
        *why = QStringLiteral("split takes 4 or 25, not \"%1\"").arg(argument);
        return Finish(Outcome::kFail);
    }
    RealMonitor* page = ProgramDriver::ShownLivePage();
    if (!page || !page->isVisible()) {
        *why = QStringLiteral("the live page");
        return Outcome::kWait;
    }
    QVideoWindow* video = page->VideoWindow();
    // Phases 0 and 1 belong to PickSplit, which moves m_phase through the pointer while it works
    // the pop-up. This step's own phases start at 2.
    if (m_phase < 2) {
        if (!driversteps::PickSplit(page, split, &m_phase)) {
            *why = QStringLiteral("the split pop-up");
            return Outcome::kWait;
        }
        m_phase = 2;
        return Outcome::kWait;
    }
    if (m_phase == 2) {
        auto* tree = qobject_cast<GroupTreeView*>(LiveTree());
        // The grid has to have its new number of windows before the drop, since the cell dropped
        // on is taken from it.
        if (video->GetWndNum() != split || !tree) {
            *why = QStringLiteral("%1 windows (%2 now)").arg(split).arg(video->GetWndNum());
            return Outcome::kWait;
        }
        // The first department, in the tree's order, with a channel that plays without a
        // prompt (a key or device password would wait for a person).
        const QAbstractItemModel* model = tree->model();
        QModelIndex department;
        std::vector<QModelIndex> queue;
        for (int row = 0; row < model->rowCount(); ++row)
            queue.push_back(model->index(row, 0));
        // The queue goes level by level. If department A holds nothing but a subdepartment with
        // playable channels and B has playable channels of its own, B is chosen. Only channels
        // directly in a department count for it.
        for (size_t i = 0; i < queue.size() && !department.isValid(); ++i) {
            if (queue[i].data(RoleNodeType).toInt() != NodeGroup)
                continue;
            for (int row = 0; row < model->rowCount(queue[i]); ++row) {
                const QModelIndex child = model->index(row, 0, queue[i]);
                if (child.data(RoleNodeType).toInt() == NodeChannel && ProgramDriver::PlaysAtOnce(child))
                    department = queue[i];
                else if (child.data(RoleNodeType).toInt() == NodeGroup)
                    queue.push_back(child);
            }
        }
        if (!department.isValid()) {
            // Still loading (the departments' channels come after them): the step waits.
            *why = QStringLiteral("a department of the live tree with a channel that plays");
            return Outcome::kWait;
        }
        // The press on the department's row selects it; the tree's drag carries what is
        // selected, collected as the tree collects it.
        tree->scrollTo(department);
        tree->selectionModel()->setCurrentIndex(department, QItemSelectionModel::ClearAndSelect);
        std::vector<int64_t> ids;
        tree->CollectDragChannels(ids);
        // The drag carries whatever the tree collects, while m_channels keeps the direct channels
        // that play at once. Only these are waited for below; a channel that asks for a password
        // would hold the step up.
        for (int row = 0; row < model->rowCount(department); ++row) {
            const QModelIndex child = model->index(row, 0, department);
            if (child.data(RoleNodeType).toInt() == NodeChannel && ProgramDriver::PlaysAtOnce(child))
                m_channels.push_back(child.data(RoleId).toLongLong());
        }
        // The drop on the grid's first cell ends the drag (driversteps::DropChannels).
        if (!driversteps::DropChannels(video->Manager()->Cell(0), ids, why))
            return Finish(Outcome::kFail);
        m_text = QStringLiteral("%1: dragged %2 (%3 channels, %4 that play) onto window 0")
                     .arg(split)
                     .arg(department.data(RoleName).toString())
                     .arg(ids.size())
                     .arg(m_channels.size());
        m_phase = 3;
        return Outcome::kWait;
    }
    // Every channel of the department that plays shows its picture in its cell.
    for (int64_t id : m_channels) {
        // The window is looked up by channel, so the check does not depend on which cell the drop
        // gave it.
        const int window = page->Engine()->FindWindowIndex(LiveViewRules::ChannelLow32(id));
        if (window < 0) {
            *why = ChannelName(LiveViewRules::ChannelLow32(id)) + QStringLiteral(" in a window");
            return Outcome::kWait;
        }
        const int state = video->GetVideoState(window);
        // A play that has ended in one of these states fails the step at once; other states
        // without a picture are waited on.
        if (FailedState(state)) {
            *why = QStringLiteral("%1 did not play in window %2 (state %3)").arg(ChannelName(LiveViewRules::ChannelLow32(id))).arg(window).arg(state);
            return Finish(Outcome::kFail);
        }
        if (!ShowsPicture(window)) {
            *why = QStringLiteral("a picture of %1 in window %2 (state %3)")
                       .arg(ChannelName(LiveViewRules::ChannelLow32(id)))
                       .arg(window)
                       .arg(state);
            return Outcome::kWait;
        }
    }
    // Counts the whole grid, not just m_channels, so other cells with a picture are included.
    int playing = 0;
    for (int w = 0; w < video->GetWndNum(); ++w)
        playing += ShowsPicture(w) ? 1 : 0;
    Say(QStringLiteral("split:%1; cells playing: %2 of %3").arg(m_text).arg(playing).arg(video->GetWndNum()));
    return Finish(Outcome::kDone);
}

// ---- ptz:DIRECTION ----

ProgramDriver::Outcome LiveSteps::WorkingWindow(bool (*wanted)(const RealPlayWndInfo_t&), const QString& none,
                                                RealPlayWndInfo_t* info, QString* why)
{
    if (m_phase == 0) {
        // Chosen once, in phase 0, and kept for the rest of the step, so a change of selection
        // cannot move the step to another window.
        m_window = PlayingWindow(wanted);
        if (m_window < 0) {
            *why = none;
            return Finish(Outcome::kFail);
        }
        m_phase = 1;
    }
    // Checked on every call, in later phases too. A failure has already gone through Finish, so
    // callers return it as it is; kDone here means go on, not that the step has ended.
    if (!WindowInfo(m_window, info) || info->iPlayState != -1) {
        *why = QStringLiteral("window %1 stopped playing").arg(m_window);
        return Finish(Outcome::kFail);
    }
    return Outcome::kDone;
}

ProgramDriver::Outcome LiveSteps::Ptz(const QString& argument, QString* why)
{
    const int direction = DirectionOfName(argument);
    if (direction < 0) {
        *why = QStringLiteral("ptz takes up, up-right, right, down-right, down, down-left, left or up-left, not \"%1\"")
                   .arg(argument);
        return Finish(Outcome::kFail);
    }
    RealMonitor* page = ProgramDriver::ShownLivePage();
    if (!page || !page->isVisible())
        return Outcome::kWait;
    PTZBtns* pad = page->PtzPad();
    RealPlayWndInfo_t info;
    const Outcome window = WorkingWindow(&CanMove, QStringLiteral("no playing channel has PTZ"), &info, why);
    if (window != Outcome::kDone)
        return window;
    if (m_phase == 1) {
        if (!SelectWindow(m_window))
            return Outcome::kWait;
        // The button is looked at after SelectWindow has succeeded, so its enabled state belongs
        // to this window's channel.
        QPushButton* button = BarButton("btnPtz");
        if (!button || !button->isEnabled())
            return Outcome::kWait;
        // The button toggles the pad, so a click while the pad is open would close it.
        if (!pad->isVisible())
            button->click();
        m_phase = 2;
        return Outcome::kWait;
    }
    if (m_phase == 2) {
        if (!pad->isVisible())
            return Outcome::kWait;
        if (PTZPadGeometry::IsBlocked(direction, pad->IsFourDirection())) {
            *why = QStringLiteral("the pad of %1 moves in four directions only").arg(ChannelName(info.iChannelId));
            return Finish(Outcome::kFail);
        }
        // A press halfway out on the pad's ring in the direction's sector, then the release.
        const double angle = direction * M_PI / 4.0;
        // Screen y grows downwards, hence the minus before the cosine. Up (0) gives an offset of
        // (0, -45), up-right (1) gives (32, -32) and right (2) gives (45, 0).
        const QPoint at = pad->Center() + QPoint(qRound(45 * std::sin(angle)), -qRound(45 * std::cos(angle)));
        QMouseEvent press(QEvent::MouseButtonPress, at, pad->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(pad, &press);
        // Read while the button is still down, to make sure that the point falls in the sector
        // meant before the line below names that direction.
        if (pad->Direction() != direction) {
            *why = QStringLiteral("the press at (%1, %2) on the pad reads as direction %3")
                       .arg(at.x())
                       .arg(at.y())
                       .arg(pad->Direction());
            return Finish(Outcome::kFail);
        }
        QMouseEvent release(QEvent::MouseButtonRelease, at, pad->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(pad, &release);
        // The text is put together with DeviceOperation's own parameter builder; no answer from
        // the device is read or waited for.
        Say(QStringLiteral("ptz:%1: sent %2 %3 then %4 to %5 channel %6 (%7, window %8)")
                .arg(argument)
                .arg(QLatin1String(DeviceOperation::kMovePtz))
                .arg(QString::fromStdString(DeviceOperation::MovePtzParams(direction)))
                .arg(QString::fromStdString(DeviceOperation::MovePtzParams(DeviceOperation::kPtzStop)))
                .arg(info.strDeviceId)
                .arg(info.iChannelNo)
                .arg(ChannelName(info.iChannelId))
                .arg(m_window));
        // The pad goes again, as a second click on the bar's button does.
        if (QPushButton* button = BarButton("btnPtz"))
            button->click();
        m_phase = 3;
        return Outcome::kWait;
    }
    // The step lasts until the pad has gone, so the next step does not start with it open.
    return pad->isVisible() ? Outcome::kWait : Finish(Outcome::kDone);
}

// ---- snapshot ----

ProgramDriver::Outcome LiveSteps::Snapshot(QString* /*why*/)
{
    const QString folder = QSystem::Instance()->strCurCapPath;
    if (m_phase == 0) {
        QPushButton* button = ClickableOnPlayingWindow("btnCapture");
        if (!button)
            return Outcome::kWait;
        // Listed before the click; a picture saved quickly would otherwise pass for an old one and
        // the step would wait on.
        m_before = Files(folder, QStringLiteral(".jpg"));
        button->click();
        m_phase = 1;
        return Outcome::kWait;
    }
    for (const QString& path : NewFiles(folder, QStringLiteral(".jpg"), m_before)) {
        QImageReader reader(path);
        const QImage picture = reader.read();
        if (picture.isNull())
            continue;  // still being written
        RealPlayWndInfo_t info;
        // A window that has gone by now does not fail the step, since the picture is saved; its
        // channel is then printed as "channel -1".
        const int channel = WindowInfo(m_window, &info) ? info.iChannelId : -1;
        Say(QStringLiteral("snapshot: saved %1 (%2 x %3) of %4")
                .arg(path)
                .arg(picture.width())
                .arg(picture.height())
                .arg(ChannelName(channel)));
        return Finish(Outcome::kDone);
    }
    return Outcome::kWait;
}

// ---- record:SECONDS ----

ProgramDriver::Outcome LiveSteps::HoldThenClick(bool on, int seconds, QPushButton* button, const QString& endedEarly,
                                                QString* why)
{
    if (!on) {
        *why = endedEarly;
        return Finish(Outcome::kFail);
    }
    // The caller has put the start time in m_since. The factor is a long long, so a large number
    // of seconds does not overflow an int.
    if (AppClock::Instance().MonotonicMs() - m_since < seconds * 1000LL)
        return Outcome::kWait;
    // The time is up, but the window may have lost the selection meanwhile. The wait for it
    // lengthens the hold, and the duration below includes that.
    if (!SelectWindow(m_window) || !button)
        return Outcome::kWait;
    button->click();
    // From here on m_since is a duration and no longer a point in time: started at 10000 and
    // clicked at 15003, it becomes 5003. The caller's next phase prints it.
    m_since = AppClock::Instance().MonotonicMs() - m_since;
    ++m_phase;
    return Outcome::kWait;
}

ProgramDriver::Outcome LiveSteps::Record(const QString& argument, QString* why)
{
    int seconds = 0;
    if (!Positive(argument, &seconds)) {
        *why = QStringLiteral("record takes a number of seconds, not \"%1\"").arg(argument);
        return Finish(Outcome::kFail);
    }
    const QString folder = QSystem::Instance()->strCurRecPath;
    QPushButton* button = BarButton("btnRecord");
    RealPlayWndInfo_t info;
    if (m_phase == 0) {
        // Called for choosing and selecting the window and for the test that the button is
        // enabled; button is that same button, found above.
        if (!ClickableOnPlayingWindow("btnRecord"))
            return Outcome::kWait;
        m_before = Files(folder, QStringLiteral(".mp4"));
        m_clicked = AppClock::Instance().MonotonicMs();
        button->click();
        m_phase = 1;
        return Outcome::kWait;
    }
    if (!StepWindowInfo(&info, why))
        return Finish(Outcome::kFail);
    if (m_phase == 1) {
        const QStringList files = NewFiles(folder, QStringLiteral(".mp4"), m_before);
        // Both signs are needed: the flag says that the window records, and the new file gives the
        // path that the last phase checks.
        if (!info.bRecording || files.isEmpty())
            return Outcome::kWait;
        m_text = files.first();
        m_since = AppClock::Instance().MonotonicMs();
        m_clicked = m_since - m_clicked;  // from the click to the file seen
        Say(QStringLiteral("record: started %1 of %2 (window %3)").arg(m_text, ChannelName(info.iChannelId)).arg(m_window));
        m_phase = 2;
        return Outcome::kWait;
    }
    if (m_phase == 2)
        return HoldThenClick(info.bRecording, seconds, button, QStringLiteral("the recording stopped by itself"), why);
    // The stop is complete when the flag is off and the file has content. QFileInfo is built anew
    // on each call, so the size is current.
    if (info.bRecording || QFileInfo(m_text).size() <= 0)
        return Outcome::kWait;
    // Both members are durations by now. With 400 ms from the click to the file and 5003 ms of
    // holding, the line says 5003 and 5403.
    Say(QStringLiteral("record: saved %1 after %2 ms on the program's clock, %3 ms from the click that started it")
            .arg(m_text)
            .arg(m_since)
            .arg(m_clicked + m_since));
    return Finish(Outcome::kDone);
}

// ---- snapshot-links:FOLDER, record-links:FOLDER ----

namespace {

// How far the names planted reach past the program's clock when the planting ends: the click
// comes at once after it, well within that however loaded the machine.
constexpr qint64 kPlantAheadMs = 1500;
// The most milliseconds planted (a clock that ran faster than links are made ends there).
constexpr qint64 kMostPlantedMs = 60000;

}  // namespace

void LiveSteps::PlantLinks(const QString& folder, const QStringList& suffixes,
                           const std::function<QString(const QString&)>& target)
{
    const qint64 start = AppClock::Instance().NowMs();
    // One stamp per millisecond. The end is worked out again on each round, so time spent planting
    // is made up for: if it takes 200 ms, the names reach about 1700 ms past the start.
    for (qint64 at = start; at < AppClock::Instance().NowMs() + kPlantAheadMs && at < start + kMostPlantedMs; ++at) {
        const QString stamp =
            QStringLiteral("L") + QDateTime::fromMSecsSinceEpoch(at).toString(QStringLiteral("yyyyMMddHHmmsszzz"));
        for (const QString& suffix : suffixes) {
            const QString name = stamp + suffix;
            const QString link = folder + QLatin1Char('/') + name;
            // link() fails when the name is taken, so m_planted lists only links made here and
            // RemovePlanted cannot touch a file that was there before.
            if (QFile::link(target(name), link))
                m_planted << link;
        }
    }
}

int LiveSteps::RemovePlanted()
{
    // The number planted is returned, including links that have been replaced or have gone since.
    const int planted = m_planted.size();
    for (const QString& link : m_planted) {
        // The program may have put a real file in a link's place; that file is kept. Removing a
        // link leaves its target alone.
        if (QFileInfo(link).isSymLink())
            QFile::remove(link);
    }
    m_planted.clear();
    return planted;
}

int LiveSteps::NoticesTaken()
{
    const auto* popup = dynamic_cast<MessageNotification*>(theClientApp.m_pMessageNotification);
    // -1 tells a missing pop-up from one that has taken nothing; the steps that count notices wait
    // while it is negative.
    return popup ? popup->MessagesTaken() : -1;
}

QString LiveSteps::LastNotice()
{
    const auto* popup = dynamic_cast<MessageNotification*>(theClientApp.m_pMessageNotification);
    return popup ? popup->CurrentMessage().strText : QString();
}

ProgramDriver::Outcome LiveSteps::SnapshotLinks(const QString& folder, QString* why)
{
    const QString captures = QSystem::Instance()->strCurCapPath;
    const bool plant = !folder.isEmpty();
    if (m_phase == 0) {
        const QString victim = folder + QStringLiteral("/victim.jpg");
        // The file has to exist beforehand, so that the links lead to something that can be
        // overwritten. Without planting, it is not asked for.
        if (plant && !QFileInfo(victim).isFile()) {
            *why = QStringLiteral("snapshot-links needs a file %1 to aim the links at").arg(victim);
            return Finish(Outcome::kFail);
        }
        QPushButton* button = ClickableOnPlayingWindow("btnCapture");
        if (!button || NoticesTaken() < 0)
            return Outcome::kWait;
        m_before = Files(captures, QStringLiteral(".jpg"));
        // Planting comes right before the click, because the names cover only a short time ahead.
        // The links end in ".jpg.part", so they are not taken for new pictures later.
        if (plant)
            PlantLinks(captures, {QStringLiteral(".jpg.part")}, [&](const QString&) { return victim; });
        // Counted after the planting and just before the click, so notices that came earlier do
        // not end the wait.
        m_count = NoticesTaken();
        button->click();
        m_phase = 1;
        return Outcome::kWait;
    }
    // The next notice ends the wait, whatever it says; its text and the new pictures are reported
    // for the script's reader to judge.
    if (NoticesTaken() <= m_count)
        return Outcome::kWait;
    const QStringList pictures = NewFiles(captures, QStringLiteral(".jpg"), m_before);
    const QString seen = pictures.isEmpty() ? QStringLiteral("none") : pictures.join(QLatin1Char(' '));
    if (plant) {
        const int planted = RemovePlanted();
        Say(QStringLiteral("snapshot-links: planted %1 links; told \"%2\"; new pictures: %3").arg(planted).arg(LastNotice(), seen));
    } else {
        Say(QStringLiteral("snapshot-told: told \"%1\"; new pictures: %2").arg(LastNotice(), seen));
    }
    return Finish(Outcome::kDone);
}

ProgramDriver::Outcome LiveSteps::RecordLinks(const QString& folder, QString* why)
{
    const QString records = QSystem::Instance()->strCurRecPath;
    QPushButton* button = BarButton("btnRecord");
    RealPlayWndInfo_t info;
    if (m_phase == 0) {
        if (!ClickableOnPlayingWindow("btnRecord") || NoticesTaken() < 0)
            return Outcome::kWait;
        m_before = Files(records, QStringLiteral(".mp4"));
        // Each link gets a target of its own, FOLDER/made-NAME, so a file written through a link
        // can be told by its name. The targets are not created here, and links without a target do
        // not show up in the listing of new files.
        PlantLinks(records, {QStringLiteral(".jpg"), QStringLiteral(".mp4")},
                   [&](const QString& name) { return folder + QStringLiteral("/made-") + name; });
        m_count = NoticesTaken();
        m_clicked = AppClock::Instance().MonotonicMs();
        button->click();
        m_phase = 1;
        return Outcome::kWait;
    }
    if (!StepWindowInfo(&info, why))
        return Finish(Outcome::kFail);
    // The limit runs from the click that starts the recording in phase 1 and from the stop's click
    // in phase 3. Phase 2 is left out because it holds the recording on purpose.
    if (m_phase != 2 && AppClock::Instance().MonotonicMs() - m_clicked > 40000) {
        *why = QStringLiteral("in phase %1 after 40 s: recording %2, new files %3, notices %4 -> %5 (\"%6\")")
                   .arg(m_phase)
                   .arg(info.bRecording)
                   .arg(NewFiles(records, QStringLiteral(".mp4"), m_before).join(QLatin1Char(' ')))
                   .arg(m_count)
                   .arg(NoticesTaken())
                   .arg(LastNotice());
        return Finish(Outcome::kFail);
    }
    if (m_phase == 1) {
        const QStringList files = NewFiles(records, QStringLiteral(".mp4"), m_before);
        // A notice without a recording means that the program declined to start. That is a result
        // to report, so the step ends with kDone.
        if (!info.bRecording && NoticesTaken() > m_count) {
            const int planted = RemovePlanted();
            Say(QStringLiteral("record-links: planted %1 links; not started, told \"%2\"").arg(planted).arg(LastNotice()));
            return Finish(Outcome::kDone);
        }
        if (!info.bRecording || files.isEmpty())
            return Outcome::kWait;
        m_text = files.first();
        m_since = AppClock::Instance().MonotonicMs();
        m_phase = 2;
        return Outcome::kWait;
    }
    if (m_phase == 2) {
        const Outcome held =
            HoldThenClick(info.bRecording, 2, button, QStringLiteral("the recording stopped by itself"), why);
        // HoldThenClick raises the phase in the very call that clicks, so this runs once. If the
        // recording ended early, Finish has set the phase back to 0 and the time stays cleared.
        if (m_phase == 3)
            m_clicked = AppClock::Instance().MonotonicMs();  // the stop's click
        return held;
    }
    if (info.bRecording || QFileInfo(m_text).size() <= 0)
        return Outcome::kWait;
    const int planted = RemovePlanted();
    Say(QStringLiteral("record-links: planted %1 links; saved %2").arg(planted).arg(m_text));
    return Finish(Outcome::kDone);
}

// ---- talk:SECONDS ----

ProgramDriver::Outcome LiveSteps::Talk(const QString& argument, QString* why)
{
    int seconds = 0;
    if (!Positive(argument, &seconds)) {
        *why = QStringLiteral("talk takes a number of seconds, not \"%1\"").arg(argument);
        return Finish(Outcome::kFail);
    }
    QPushButton* button = BarButton("btnTalk");
    if (!ProgramDriver::ShownLivePage())
        return Outcome::kWait;
    RealPlayWndInfo_t info;
    const Outcome window = WorkingWindow(&CanTalk, QStringLiteral("no playing channel can talk"), &info, why);
    if (window != Outcome::kDone)
        return window;
    // The button may be missing or disabled until the bar has followed the selection, so this
    // waits instead of failing.
    if (m_phase == 1) {
        if (!SelectWindow(m_window) || !button || !button->isEnabled())
            return Outcome::kWait;
        button->click();
        m_phase = 2;
        return Outcome::kWait;
    }
    if (m_phase == 2) {
        if (!info.bTalking)
            return Outcome::kWait;
        // The hold counts from the moment the talk is seen open, not from the click, so the time
        // it takes to open is not part of it.
        m_since = AppClock::Instance().MonotonicMs();
        Say(QStringLiteral("talk: opened on %1 (window %2)").arg(ChannelName(info.iChannelId)).arg(m_window));
        m_phase = 3;
        return Outcome::kWait;
    }
    if (m_phase == 3)
        return HoldThenClick(info.bTalking, seconds, button, QStringLiteral("the talk ended before %1 s").arg(seconds), why);
    if (info.bTalking)
        return Outcome::kWait;
    // m_since is the length of the talk here, set by HoldThenClick when it clicked to close.
    Say(QStringLiteral("talk: closed after %1 ms on the program's clock").arg(m_since));
    return Finish(Outcome::kDone);
}

// ---- tour:CYCLES ----

ProgramDriver::Outcome LiveSteps::Tour(const QString& argument, QString* why)
{
    int cycles = 0;
    if (!Positive(argument, &cycles)) {
        *why = QStringLiteral("tour takes a number of steps, not \"%1\"").arg(argument);
        return Finish(Outcome::kFail);
    }
    // The constructor installs the clock only when the script it was given names a tour step.
    if (!m_clock) {
        *why = QStringLiteral("no steppable clock is installed");
        return Finish(Outcome::kFail);
    }
    RealMonitor* page = ProgramDriver::ShownLivePage();
    if (!page || !page->isVisible())
        return Outcome::kWait;
    constexpr int kTourSplit = 1;
    const QTimer* timer = page->TourTimer();
    if (m_phase < 2) {
        // BeginTour keeps its own progress in m_phase, below 2, until it answers true.
        if (driversteps::BeginTour(page, kTourSplit, &m_phase))
            m_phase = 2;
        return Outcome::kWait;
    }
    // The channel each window of the tour's split holds now, as "window N: name".
    const auto windows = [] {
        QStringList shown;
        for (int w = 0; w < kTourSplit; ++w) {
            RealPlayWndInfo_t info;
            // A window without data and one whose channel is -1 both read as "closed".
            shown << QStringLiteral("window %1: %2")
                         .arg(w)
                         .arg(WindowInfo(w, &info) && info.iChannelId != -1 ? ChannelName(info.iChannelId)
                                                                             : QStringLiteral("closed"));
        }
        return shown.join(QStringLiteral(", "));
    };
    if (m_phase == 2) {
        // The settings dialog has to be gone and the timer running, since the interval read from
        // the timer is used for each step.
        if (page->TourDialog()->isVisible() || !page->IsTouring() || !timer->isActive())
            return Outcome::kWait;
        // The tour's first page is up when its first window holds the tour's first channel.
        RealPlayWndInfo_t first;
        if (page->TourChannels().isEmpty() || !WindowInfo(0, &first) ||
            first.iChannelId != LiveViewRules::ChannelLow32(page->TourChannels().first()))
            return Outcome::kWait;
        m_visited << windows();
        Say(QStringLiteral("tour: began with %1 channels, every %2 ms; step 0 %3")
                .arg(page->TourChannels().size())
                .arg(timer->interval())
                .arg(m_visited.last()));
        // Goes straight on into phase 3 in the same call; the first page has already been checked
        // and reported as step 0.
        m_phase = 3;
    }
    if (m_phase == 3) {
        // The interval passes on the program's clock; the tour's timer fires as it would then
        // (started afresh first, so that its own countdown restarts as after a real timeout).
        const TourRules::Step expected =
            TourRules::Plan(page->TourChannels().size(), kTourSplit, page->TourIndex());
        m_channels.clear();
        // A negative index stands for a window that the step leaves without a channel; -1 is the
        // channel id such a window is compared with.
        for (int index : expected.windows)
            m_channels.push_back(index >= 0 ? LiveViewRules::ChannelLow32(page->TourChannels()[index]) : -1);
        // Taken before the clock is moved, so the time printed for the step includes the interval
        // skipped.
        m_since = AppClock::Instance().NowMs();
        m_clock->Advance(timer->interval());
        QTimer* tourTimer = page->TourTimer();
        tourTimer->start();
        QMetaObject::invokeMethod(tourTimer, "timeout");
        ++m_count;
        m_phase = 4;
        return Outcome::kWait;
    }
    if (m_phase == 4) {
        // Each window of the split holds the channel the tour's plan gives it for this step.
        for (size_t w = 0; w < m_channels.size(); ++w) {
            RealPlayWndInfo_t info;
            if (!WindowInfo(static_cast<int>(w), &info) || info.iChannelId != m_channels[w])
                return Outcome::kWait;
        }
        m_visited << windows();
        Say(QStringLiteral("tour: step %1 at +%2 ms on the program's clock: %3")
                .arg(m_count)
                .arg(AppClock::Instance().NowMs() - m_since)
                .arg(m_visited.last()));
        // Back to phase 3 until the number asked for is reached. tour:3 therefore visits four
        // entries: step 0 and three timeouts.
        if (m_count < cycles) {
            m_phase = 3;
            return Outcome::kWait;
        }
        Say(QStringLiteral("tour: windows visited: ") + m_visited.join(QStringLiteral("; ")));
        page->StopTour();
        m_phase = 5;
        return Outcome::kWait;
    }
    // Stopping takes effect over later calls; the step ends once the page is neither touring nor
    // in its top mode.
    return page->IsTouring() || page->IsTopMode() ? Outcome::kWait : Finish(Outcome::kDone);
}

void RegisterLiveSteps(ProgramDriver& driver, const QString& script)
{
    // The script is passed on because the choice of clock has to be made now, before its first
    // step runs. The driver is the object's parent and deletes it.
    new LiveSteps(&driver, LiveSteps::NeedsClock(script));
}
