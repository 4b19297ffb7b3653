/*
 * Registers eight driver steps that bring windows of the live view, the notification card and the
 * device-configuration page on the screen. The driver asks a step again for as long as it answers
 * kWait, so each handler is a small state machine that does its one-time action, moves m_phase on
 * and then only looks at what is shown. All steps share m_phase, m_window and m_channelId, so just
 * one step can be under way, and every kDone or kFail goes through Finish, which clears them for
 * the next. Handlers fill in *why before waiting, to name what is still missing.
 */
#include "GalleryWindowSteps.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <vector>

#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeDefine.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeView.h"
#include "Common/LoadingLayer.h"
#include "Common/Notify/MessageNotification.h"
#include "Common/WndSplitDlg.h"
#include "MainFrame/MainFrame.h"
#include "MainFrame/QGRTClientApp.h"
#include "Monitor/DeferredDeviceConfigPage.h"
#include "Monitor/Monitor.h"
#include "Monitor/RealMonitor/LiveViewRules.h"
#include "Monitor/RealMonitor/PTZBtns.h"
#include "Monitor/RealMonitor/RealBottomBar.h"
#include "Monitor/RealMonitor/RealLeftBar.h"
#include "Monitor/RealMonitor/RealMonitor.h"
#include "Monitor/RealMonitor/RealPlayFunction.h"
#include "Monitor/RealMonitor/RealPlayWndInfo.h"
#include "Monitor/RealMonitor/RtspPasswordVerifyDlg.h"
#include "ProgramDriver.h"
#include "StepSupport.h"
#include "VideoWindow/QPlayWndVideoNo.h"
#include "VideoWindow/QSinglePlayMnger.h"
#include "VideoWindow/QVideoWindow.h"
#include "VideoWindow/QWndManager.h"

namespace {

using Outcome = ProgramDriver::Outcome;

// Cell states (QPlayWndVideoNo): still on its way (initial, loading), playing, and waiting for
// the channel's own key.
constexpr int kStateInitial = 0;
// Compared with QVideoWindow::GetVideoState, not with iPlayState, which has numbers of its own: 0
// is the initial state here but an opening request there.
constexpr int kStatePlaying = 1;
constexpr int kStateLoading = 2;
constexpr int kStateKeyWaited = 13;
// RealPlayWndInfo_t::iPlayState: playing, opening, no request.
constexpr int kPlayPlaying = -1;
constexpr int kPlayOpening = 0;
// A window in this state counts as free: WindowOf and split-all pass over it whatever channel id
// its info holds.
constexpr int kPlayNone = -4;

// The notification card of a finished download (MessageInfo_t::iMsgKind).
constexpr int kKindRecording = 2;
// A page counts as drawn when this share of its sampled pixels differs from its corner's, and
// as settled when it looks the same at this many asks in a row (a second or more: its script
// fills in what it asks of the program and the cloud after the page has loaded).
constexpr double kDrawnShare = 0.05;
// Counted in m_phase by device-config-shown; one differing picture starts the count again from 0.
constexpr int kSettledAsks = 50;

// Share of sampled pixels (every fourth of every fourth row) that differ from the top-left one.
double DrawnShare(const QImage& picture)
{
    // A null picture has no pixel to read as the corner, so it counts as blank.
    if (picture.isNull())
        return 0.0;
    // Measuring against the corner makes a page of one flat colour score 0 whatever that colour
    // is, so a white blank and a dark blank are both taken as not drawn.
    const QRgb corner = picture.pixel(0, 0);
    int samples = 0;
    int drawn = 0;
    // For example, a 100x100 picture gives 25 x 25 = 625 samples; 31 differing ones are 0.0496,
    // still under kDrawnShare, and 32 are 0.0512, enough.
    for (int y = 0; y < picture.height(); y += 4) {
        for (int x = 0; x < picture.width(); x += 4) {
            ++samples;
            drawn += picture.pixel(x, y) != corner ? 1 : 0;
        }
    }
    // The cast comes before the division, as a division of two ints would give 0 for every picture
    // that is not wholly different.
    return samples ? static_cast<double>(drawn) / samples : 0.0;
}

QString Rect(const QRect& rect)
{
    return QStringLiteral("%1x%2 at (%3, %4)").arg(rect.width()).arg(rect.height()).arg(rect.x()).arg(rect.y());
}

// Qt reports a widget visible as soon as it is shown, before the window system has put it up, so
// the native window must be exposed as well. A widget with no native window of its own is never on
// the screen by this test, except on the offscreen platform, where visibility alone decides.
bool OnScreen(QWidget* window)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return window->isVisible();
    return window->isVisible() && window->windowHandle() && window->windowHandle()->isExposed();
}

class GalleryWindowSteps : public QObject {
public:
    // The lambdas hold a bare this, which stays valid because the object is a child of the driver
    // that keeps them. Steps without an argument ignore the one they are given.
    explicit GalleryWindowSteps(ProgramDriver* driver) : QObject(driver), m_driver(driver)
    {
        driver->AddStep("edge-ptz", [this](const QString&, QString* why) { return EdgePtz(why); });
        driver->AddStep("unlock-prompt", [this](const QString& arg, QString* why) { return UnlockPrompt(arg, why); });
        driver->AddStep("device-password-prompt", [this](const QString&, QString* why) { return DevicePassword(why); });
        driver->AddStep("split-all", [this](const QString& arg, QString* why) { return SplitAll(arg, why); });
        driver->AddStep("window-menu-open", [this](const QString&, QString* why) { return WindowMenuOpen(why); });
        driver->AddStep("download-notice", [this](const QString&, QString* why) { return DownloadNotice(why); });
        driver->AddStep("notice-dismiss", [this](const QString&, QString* why) { return NoticeDismiss(why); });
        driver->AddStep("device-config-shown", [this](const QString&, QString* why) { return DeviceConfigShown(why); });
    }

private:
    // Null both when there is no live page and when it is hidden; the steps then wait rather than
    // fail, since the page may still come up.
    static RealMonitor* Page()
    {
        RealMonitor* page = ProgramDriver::ShownLivePage();
        return page && page->isVisible() ? page : nullptr;
    }
    // True when the engine answers 0; callers test this before they read info.
    static bool Info(RealMonitor* page, int window, RealPlayWndInfo_t* info)
    {
        return page->Engine()->GetWndInfo(window, info) == 0;
    }
    // The live tree's row of a channel (by the 32-bit id windows keep); invalid when none.
    static QModelIndex RowOf(RealMonitor* page, int channelId)
    {
        QAbstractItemView* tree = driversteps::TreeOf(page->LeftBar());
        return tree ? driversteps::FindChannel(tree->model(),
                                               [channelId](const QModelIndex& at) {
                                                   return LiveViewRules::ChannelLow32(at.data(RoleId).toLongLong()) ==
                                                          channelId;
                                               })
                    : QModelIndex();
    }
    // Falls back to "channel N" when the tree has no such row, so reports and wait messages stay
    // readable.
    static QString NameOf(RealMonitor* page, int channelId)
    {
        const QModelIndex row = RowOf(page, channelId);
        return row.isValid() ? row.data(RoleName).toString() : QStringLiteral("channel %1").arg(channelId);
    }
    // The window that holds the channel (playing or on its way); -1 when none.
    static int WindowOf(RealMonitor* page, int channelId)
    {
        // The lowest window number wins when a channel is in several. A window still opening the
        // channel counts too, so a caller that needs a picture has to check ShowsPicture as well.
        for (int window = 0; window < page->VideoWindow()->GetWndNum(); ++window) {
            RealPlayWndInfo_t info;
            if (Info(page, window, &info) && info.iChannelId == channelId && info.iPlayState != kPlayNone)
                return window;
        }
        return -1;
    }
    // A press and release on the window's cell, as a person selects it; true once it is the
    // selected one.
    static bool Select(RealMonitor* page, int window)
    {
        QVideoWindow* video = page->VideoWindow();
        QSinglePlayMnger* cell = video->Manager()->Cell(window);
        if (!cell || !cell->isVisible())
            return false;
        // No click is sent when the cell is already selected, so a step may call this at each ask.
        // The selection is read again afterwards instead of being assumed; on false the callers
        // wait and try once more.
        if (video->GetSelectedWnd() != window) {
            ProgramDriver::SendLeftMouse(cell, QEvent::MouseButtonPress, cell->rect().center());
            ProgramDriver::SendLeftMouse(cell, QEvent::MouseButtonRelease, cell->rect().center());
        }
        return video->GetSelectedWnd() == window;
    }
    // The cast gives null both for no pop-up and for one of another type. download-notice fails on
    // that, while notice-dismiss takes it as nothing left to close.
    static MessageNotification* Notice()
    {
        return dynamic_cast<MessageNotification*>(theClientApp.m_pMessageNotification);
    }
    // The step under way is over: its state goes.
    Outcome Finish(Outcome outcome)
    {
        // m_lastPicture is not cleared here; device-config-shown drops it itself.
        m_phase = 0;
        m_window = -1;
        m_channelId = -1;
        return outcome;
    }

    // ---- edge-ptz ----

    Outcome EdgePtz(QString* why)
    {
        RealMonitor* page = Page();
        if (!page) {
            *why = QStringLiteral("the live view");
            return Outcome::kWait;
        }
        QVideoWindow* video = page->VideoWindow();
        // Windows count from 0, so a grid of 4 has its last cell at 3. A single cell gives 0 and
        // fails at once, as waiting would not change the grid.
        const int last = video->GetWndNum() - 1;
        if (last < 1) {
            *why = QStringLiteral("the grid has a single cell: pick a split first");
            return Finish(Outcome::kFail);
        }
        if (m_phase == 0) {
            // Stops at the first match in window order, as m_channelId is then no longer negative.
            // Only a window that is playing now is considered, not one still opening.
            for (int window = 0; window <= last && m_channelId < 0; ++window) {
                RealPlayWndInfo_t info;
                if (Info(page, window, &info) && info.iPlayState == kPlayPlaying && info.bSupportPTZ)
                    m_channelId = info.iChannelId;
            }
            if (m_channelId < 0) {
                *why = QStringLiteral("no playing channel has PTZ");
                return Finish(Outcome::kFail);
            }
            // The drop is left out when the channel already sits in the last cell. Otherwise the
            // tree row supplies the full 64-bit id, which the window's info does not have.
            if (WindowOf(page, m_channelId) != last) {
                const QModelIndex row = RowOf(page, m_channelId);
                if (!row.isValid()) {
                    *why = QStringLiteral("channel %1 is not in the live tree").arg(m_channelId);
                    return Finish(Outcome::kFail);
                }
                if (!driversteps::DropChannels(video->Manager()->Cell(last), {row.data(RoleId).toLongLong()}, why))
                    return Finish(Outcome::kFail);
            }
            // Set whether or not a drop was needed, so that later asks never drop the channel a
            // second time.
            m_phase = 1;
            return Outcome::kWait;
        }
        if (m_phase == 1) {
            // WindowOf is already satisfied while the channel is opening, hence the separate check
            // for a picture.
            if (WindowOf(page, m_channelId) != last || !driversteps::ShowsPicture(last)) {
                *why = QStringLiteral("%1 to play in the last cell").arg(NameOf(page, m_channelId));
                return Outcome::kWait;
            }
            auto* button = page->BottomBar()->findChild<QPushButton*>(QStringLiteral("btnPtz"));
            // The bottom bar has to show this channel before its button is used, or the click
            // would act for whichever window the bar still describes. A disabled button ignores
            // click(), so pressing it early would leave the next phase waiting for a pad that
            // never opens.
            if (!Select(page, last) || page->BottomBar()->WndInfo().iChannelId != m_channelId || !button ||
                !button->isEnabled()) {
                *why = QStringLiteral("the last cell selected and the PTZ button on");
                return Outcome::kWait;
            }
            // A pad that is already open is left alone, and the phase moves on either way, so the
            // button is pressed at most once.
            if (!page->PtzPad()->isVisible())
                button->click();
            m_phase = 2;
            return Outcome::kWait;
        }
        PTZBtns* pad = page->PtzPad();
        if (!OnScreen(pad)) {
            *why = QStringLiteral("the PTZ pad on the screen");
            return Outcome::kWait;
        }
        QSinglePlayMnger* cell = video->Manager()->Cell(last);
        // The cell's corner is mapped to screen coordinates, since its own geometry is relative to
        // its parent and could not be compared with where the pad stands.
        m_driver->Report(QStringLiteral("edge-ptz: %1 in window %2 of %3, cell %4, pad %5")
                             .arg(NameOf(page, m_channelId))
                             .arg(last)
                             .arg(last + 1)
                             .arg(Rect(QRect(cell->mapToGlobal(QPoint(0, 0)), cell->size())))
                             .arg(Rect(pad->frameGeometry())));
        return Finish(Outcome::kDone);
    }

    // ---- unlock-prompt:CHANNEL ----

    Outcome UnlockPrompt(const QString& channel, QString* why)
    {
        RealMonitor* page = Page();
        if (!page) {
            *why = QStringLiteral("the live view");
            return Outcome::kWait;
        }
        if (m_phase == 0) {
            // A missing row means wait, not failure, because the tree may still be filling. The
            // name must match the row's text exactly.
            QAbstractItemView* tree = driversteps::TreeOf(page->LeftBar());
            const QModelIndex row =
                tree ? driversteps::FindChannel(tree->model(),
                                                [&channel](const QModelIndex& at) {
                                                    return at.data(RoleName).toString() == channel;
                                                })
                     : QModelIndex();
            if (!row.isValid()) {
                *why = QStringLiteral("\"%1\" in the live tree").arg(channel);
                return Outcome::kWait;
            }
            // Remembered in the windows' 32-bit form, so that the next phase can find the cell
            // without the tree.
            m_channelId = LiveViewRules::ChannelLow32(row.data(RoleId).toLongLong());
            // A channel that is already in a window is used where it is; a second double-click
            // would be pointless.
            if (WindowOf(page, m_channelId) < 0) {
                // Into an empty cell, so that what plays stays.
                std::vector<int> empty;
                page->VideoWindow()->GetEmptyWnds(empty, 0);
                if (empty.empty()) {
                    *why = QStringLiteral("no empty cell for \"%1\"").arg(channel);
                    return Finish(Outcome::kFail);
                }
                // The cell is selected first because the double-click plays into the selected one;
                // while Select fails, the row is not touched. The phase stays 0 on failure, so the
                // next ask looks for an empty cell afresh.
                if (!Select(page, empty.front()) || !driversteps::ClickRow(tree, row, true)) {
                    *why = QStringLiteral("an empty cell selected and \"%1\" in view").arg(channel);
                    return Outcome::kWait;
                }
            }
            m_phase = 1;
            return Outcome::kWait;
        }
        if (m_phase == 1) {
            // Just after the double-click no window may hold the channel yet. The state is then
            // -1, which matches no cell state, and the step goes on waiting.
            const int window = WindowOf(page, m_channelId);
            const int state = window < 0 ? -1 : page->VideoWindow()->GetVideoState(window);
            // A channel that plays will never ask for a key, so the step ends here instead of
            // waiting for a lock that cannot appear.
            if (state == kStatePlaying) {
                *why = QStringLiteral("\"%1\" plays without a key").arg(channel);
                return Finish(Outcome::kFail);
            }
            QSinglePlayMnger* cell = window < 0 ? nullptr : page->VideoWindow()->Manager()->Cell(window);
            auto* lock = cell ? cell->GetMask()->findChild<QPushButton*>(QStringLiteral("btnPixmap")) : nullptr;
            if (state != kStateKeyWaited || !lock || !lock->isVisible()) {
                *why = QStringLiteral("\"%1\" to wait for its key (cell state %2)").arg(channel).arg(state);
                return Outcome::kWait;
            }
            // The prompt runs modally: the click comes from the event loop, after this step.
            QTimer::singleShot(0, lock, &QPushButton::click);
            // The phase moves on before the queued click has run, so the next ask does not queue
            // another. With the lock button as the timer's context, the click is dropped if the
            // button is destroyed first.
            m_phase = 2;
            return Outcome::kWait;
        }
        if (!ProgramDriver::ShownWindow(QStringLiteral("UnlockVideoDlg"))) {
            *why = QStringLiteral("the key prompt");
            return Outcome::kWait;
        }
        m_driver->Report(QStringLiteral("unlock-prompt: the key prompt of \"%1\" is shown").arg(channel));
        return Finish(Outcome::kDone);
    }

    // ---- device-password-prompt ----

    Outcome DevicePassword(QString* why)
    {
        RealMonitor* page = Page();
        if (!page) {
            *why = QStringLiteral("the live view");
            return Outcome::kWait;
        }
        // The page hands out its own dialog, so the device, its name and the cleared input are set
        // before it is run, to leave nothing of an earlier prompt in it.
        RtspPasswordVerifyDlg* dialog = page->PasswordDialog();
        if (m_phase == 0) {
            RealPlayWndInfo_t info;
            const int selected = page->VideoWindow()->GetSelectedWnd();
            // Only a window in the playing state will do; one still opening fails too, so the step
            // has to come after the picture.
            if (!Info(page, selected, &info) || info.iPlayState != kPlayPlaying) {
                *why = QStringLiteral("the selected window plays nothing");
                return Finish(Outcome::kFail);
            }
            dialog->SetDevice(info.strDeviceId, info.iChannelNo, true);
            dialog->SetDeviceName(NameOf(page, info.iChannelId));
            dialog->Reset();
            // As the live view runs its prompts: over the page's dimming layer (none in full
            // screen), modally, from the event loop after this step.
            QPointer<RealMonitor> guarded(page);
            // The dialog is the timer's context, so the call is dropped if it is destroyed first.
            // The page is held by a QPointer instead: if it has gone, the pointer is null and the
            // dialog runs without the dimming layer.
            QTimer::singleShot(0, dialog, [dialog, guarded] {
                dialog->SetShowDialogLayer(guarded && !guarded->IsFullScreen());
                dialog->ExecOnScreen(-1);
            });
            // Set before the dialog runs, so later asks only look for it and never run it twice.
            m_phase = 1;
            return Outcome::kWait;
        }
        if (!dialog->isVisible()) {
            *why = QStringLiteral("the device-password prompt");
            return Outcome::kWait;
        }
        m_driver->Report(QStringLiteral("device-password-prompt: shown for %1 channel %2")
                             .arg(dialog->DeviceId())
                             .arg(dialog->ChannelNo()));
        return Finish(Outcome::kDone);
    }

    // ---- split-all:N ----

    Outcome SplitAll(const QString& argument, QString* why)
    {
        bool number = false;
        // The argument is checked before anything else, so a bad one fails even without a live
        // view. For "abc", toInt gives 0 and leaves number false.
        const int split = argument.toInt(&number);
        if (!number || std::find(WndSplitDlg::kCounts.begin(), WndSplitDlg::kCounts.end(), split) ==
                           WndSplitDlg::kCounts.end()) {
            *why = QStringLiteral("split-all takes one of the split pop-up's counts, not \"%1\"").arg(argument);
            return Finish(Outcome::kFail);
        }
        RealMonitor* page = Page();
        if (!page) {
            *why = QStringLiteral("the live view");
            return Outcome::kWait;
        }
        QVideoWindow* video = page->VideoWindow();
        // PickSplit keeps its own progress in m_phase below 2, over as many asks as it needs; this
        // step's own phases therefore begin at 2.
        if (m_phase < 2) {
            if (!driversteps::PickSplit(page, split, &m_phase)) {
                *why = QStringLiteral("the split pop-up");
                return Outcome::kWait;
            }
            m_phase = 2;
            return Outcome::kWait;
        }
        if (m_phase == 2) {
            // The cast is needed for CollectDragChannels, which is the tree class's own. The drop
            // also waits for the grid to reach the new count, so that the channels land in the new
            // layout.
            auto* tree = qobject_cast<GroupTreeView*>(driversteps::TreeOf(page->LeftBar()));
            const QAbstractItemModel* model = tree ? tree->model() : nullptr;
            if (video->GetWndNum() != split || !model || model->rowCount() == 0) {
                *why = QStringLiteral("%1 windows (%2 now) and the live tree").arg(split).arg(video->GetWndNum());
                return Outcome::kWait;
            }
            // The departments of the tree's top level selected together (as a person's
            // Ctrl-clicks do); the tree's drag carries what is selected, collected as the tree
            // collects it.
            tree->selectionModel()->clearSelection();
            // Select adds each row to the selection, which is why it was cleared just before:
            // whatever had been selected would be dragged along. If the step has to wait below,
            // the next ask builds the same selection again.
            for (int row = 0; row < model->rowCount(); ++row)
                tree->selectionModel()->select(model->index(row, 0), QItemSelectionModel::Select);
            std::vector<int64_t> ids;
            tree->CollectDragChannels(ids);
            if (ids.empty()) {
                // Still loading (the departments' channels come after them): the step waits.
                *why = QStringLiteral("channels in the live tree to drop");
                return Outcome::kWait;
            }
            if (!driversteps::DropChannels(video->Manager()->Cell(0), ids, why))
                return Finish(Outcome::kFail);
            m_driver->Report(QStringLiteral("split-all:%1: dropped the %2 top-level rows of the live tree (%3 channels) "
                                            "on window 0")
                                 .arg(split)
                                 .arg(model->rowCount())
                                 .arg(ids.size()));
            // Reached only after a successful drop, so the channels are dropped once; from here on
            // the step only watches the cells.
            m_phase = 3;
            return Outcome::kWait;
        }
        // Every cell the drop filled has settled.
        int filled = 0;
        int playing = 0;
        // Both counts start from 0 at every ask, and the first unsettled cell ends the loop, so
        // the report is made only from a pass in which all filled cells had settled.
        for (int window = 0; window < video->GetWndNum(); ++window) {
            RealPlayWndInfo_t info;
            if (!Info(page, window, &info) || info.iPlayState == kPlayNone)
                continue;
            ++filled;
            const int state = video->GetVideoState(window);
            // Any other state counts as settled, a cell waiting for its key (13) included. With 4
            // windows, 3 of them filled, two playing with a picture and one in state 13, the
            // report says 3 cells filled, 2 playing.
            if (info.iPlayState == kPlayOpening || state == kStateInitial || state == kStateLoading ||
                (state == kStatePlaying && !driversteps::ShowsPicture(window))) {
                *why = QStringLiteral("%1 in window %2 to settle (state %3)")
                           .arg(NameOf(page, info.iChannelId))
                           .arg(window)
                           .arg(state);
                return Outcome::kWait;
            }
            playing += state == kStatePlaying ? 1 : 0;
        }
        m_driver->Report(
            QStringLiteral("split-all:%1: %2 cells filled, %3 playing").arg(split).arg(filled).arg(playing));
        return Finish(Outcome::kDone);
    }

    // ---- window-menu-open ----

    Outcome WindowMenuOpen(QString* why)
    {
        RealMonitor* page = Page();
        if (!page) {
            *why = QStringLiteral("the live view");
            return Outcome::kWait;
        }
        if (m_phase == 0) {
            // The window found is kept in m_window for the report, as by then the menu is open and
            // the search is over.
            for (int window = 0; window < page->VideoWindow()->GetWndNum() && m_window < 0; ++window) {
                if (driversteps::ShowsPicture(window))
                    m_window = window;
            }
            if (m_window < 0) {
                *why = QStringLiteral("a cell that shows a picture");
                return Outcome::kWait;
            }
            QSinglePlayMnger* cell = page->VideoWindow()->Manager()->Cell(m_window);
            driversteps::RightClick(cell, cell->rect().center());
            m_phase = 1;
            return Outcome::kWait;
        }
        // Any other pop-up that happens to be open is told apart by its object name, and the step
        // goes on waiting for the right one.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || menu->objectName() != QLatin1String("RealMonitorMenu")) {
            *why = QStringLiteral("the window menu");
            return Outcome::kWait;
        }
        m_driver->Report(QStringLiteral("window-menu-open: %1 entries over window %2")
                             .arg(menu->actions().size())
                             .arg(m_window));
        return Finish(Outcome::kDone);
    }

    // ---- download-notice, notice-dismiss ----

    Outcome DownloadNotice(QString* why)
    {
        MessageNotification* notice = Notice();
        if (!notice) {
            *why = QStringLiteral("the program has no notification pop-up");
            return Finish(Outcome::kFail);
        }
        // A card of another kind may be up first; the step waits until the current message is a
        // recording.
        const MessageInfo_t& message = notice->CurrentMessage();
        if (!notice->isVisible() || message.iMsgKind != kKindRecording) {
            *why = QStringLiteral("the notification of a finished download");
            return Outcome::kWait;
        }
        if (m_phase == 0) {
            // Held as a hovering pointer holds it (it would go after a few seconds).
            QEvent enter(QEvent::Enter);
            // sendEvent delivers at once and does not take ownership, so the event can live on the
            // stack; it goes out only once, in phase 0.
            QCoreApplication::sendEvent(notice, &enter);
            // No return here: if the picture is already on the card, this same ask ends the step.
            m_phase = 1;
        }
        // The picture must be loaded and also painted, with no refresh outstanding, or a
        // photograph taken next would show the card without it.
        if (!message.bPicLoaded || notice->RefreshPending()) {
            *why = QStringLiteral("the download's picture on the card");
            return Outcome::kWait;
        }
        m_driver->Report(
            QStringLiteral("download-notice: \"%1\", \"%2\"").arg(notice->CardTitle(), message.strText));
        return Finish(Outcome::kDone);
    }

    Outcome NoticeDismiss(QString* why)
    {
        MessageNotification* notice = Notice();
        // No pop-up or a hidden one is success, so the step may be run when nothing is shown. The
        // same test ends the step at the ask after the close button was clicked.
        if (!notice || !notice->isVisible())
            return Finish(Outcome::kDone);
        if (m_phase == 0) {
            // Undoes the Enter with which download-notice held the card, so the pop-up does not go
            // on believing that the pointer is over it.
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(notice, &leave);
            auto* close = notice->findChild<QPushButton*>(QStringLiteral("btnClose"));
            if (!close) {
                *why = QStringLiteral("the notification has no close button");
                return Finish(Outcome::kFail);
            }
            close->click();
            m_phase = 1;
        }
        *why = QStringLiteral("the notification to go");
        return Outcome::kWait;
    }

    // ---- device-config-shown ----

    Outcome DeviceConfigShown(QString* why)
    {
        auto* window = qobject_cast<MainFrame*>(ProgramDriver::ShownWindow(QStringLiteral("MainFrame")));
        // Each link may be null: the main window, its monitor, the deferred page and the page
        // inside it. Any gap fails the step at once, since nothing here opens the page.
        Monitor* monitor = window ? window->MonitorPage() : nullptr;
        auto* place = monitor ? monitor->findChild<DeferredDeviceConfigPage*>() : nullptr;
        QWidget* page = place && place->Page() ? place->Page()->PageWidget() : nullptr;
        if (!page || !page->isVisible()) {
            *why = QStringLiteral("the device-configuration page is not shown (device-config first)");
            return Finish(Outcome::kFail);
        }
        // While the layer is up, the earlier picture and the count are thrown away, so that
        // stillness is measured only on what comes after loading.
        if (place->Loading()->IsLoading()) {
            m_lastPicture = QImage();
            m_phase = 0;
            *why = QStringLiteral("the loading layer to go (the page's first load to end)");
            return Outcome::kWait;
        }
        const QImage picture = ProgramDriver::SeenPicture(page);
        const double drawn = DrawnShare(picture);
        // The first ask after loading always ends up here, as the kept picture is null. It becomes
        // the reference, and the next 50 asks have to match it: 49 of them wait and the 50th ends
        // the step.
        if (drawn < kDrawnShare || picture != m_lastPicture) {
            m_lastPicture = picture;
            m_phase = 0;
            *why = QStringLiteral("the device-configuration page drawn (%1 of it now) and still")
                       .arg(QString::number(drawn, 'f', 2));
            return Outcome::kWait;
        }
        if (++m_phase < kSettledAsks) {
            *why = QStringLiteral("the device-configuration page still (%1 asks in a row of %2)")
                       .arg(m_phase)
                       .arg(kSettledAsks);
            return Outcome::kWait;
        }
        // Frees the picture and makes the next run start without a reference.
        m_lastPicture = QImage();
        m_driver->Report(QStringLiteral("device-config-shown: %1 of the page drawn")
                             .arg(QString::number(DrawnShare(picture), 'f', 2)));
        return Finish(Outcome::kDone);
    }

    // Not owned: the driver is this object's parent.
    ProgramDriver* m_driver;
    QImage m_lastPicture;  // device-config-shown: the page as it looked at the ask before
    // State of the step under way (reset by Finish).
    int m_phase = 0;
    // Used by window-menu-open only; -1 while no cell has been found.
    int m_window = -1;
    // The 32-bit id that edge-ptz and unlock-prompt follow from ask to ask; -1 when none has been
    // picked.
    int m_channelId = -1;
};

}  // namespace

void AddGalleryWindowSteps(ProgramDriver* driver)
{
    new GalleryWindowSteps(driver);  // the driver owns it
}
