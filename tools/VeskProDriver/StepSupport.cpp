#include "StepSupport.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <cstdio>

#include "Common/DeviceListPanel/DeviceListPanel.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeCtrl.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeDefine.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeDrag.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeView.h"
#include "Common/SinglePlayerDlg.h"
#include "Common/SingleVideoWidget.h"
#include "Common/WndSplitDlg.h"
#include "MainFrame/MainFrame.h"
#include "Monitor/AlarmMessage/AlarmGraphicsView.h"
#include "Monitor/AlarmMessage/AlarmMsgItem.h"
#include "Monitor/AlarmMessage/AlarmRecordPlayer.h"
#include "Monitor/Monitor.h"
#include "Monitor/RealMonitor/RealBottomBar.h"
#include "Monitor/RealMonitor/RealLeftBar.h"
#include "Monitor/RealMonitor/RealMonitor.h"
#include "Monitor/RealMonitor/TourSetting.h"
#include "ProgramDriver.h"
#include "VideoWindow/QPlayWndVideoDraw.h"
#include "VideoWindow/QSinglePlayMnger.h"
#include "VideoWindow/QVideoWindow.h"
#include "VideoWindow/QWndManager.h"

namespace driversteps {

namespace {

// A picture counts as video when this share of its samples is clearly away from grey.
constexpr double kVideoShare = 0.2;

}  // namespace

Monitor* ShownMonitor()
{
    auto* window = qobject_cast<MainFrame*>(ProgramDriver::ShownWindow(QStringLiteral("MainFrame")));
    return window ? window->MonitorPage() : nullptr;
}

ProgramDriver::Outcome ShowMonitorView(Monitor* monitor, int view, const QWidget* page, const QString& name,
                                       QString* why)
{
    if (!monitor || !monitor->isVisible())
        return ProgramDriver::Outcome::kWait;
    QRadioButton* button = monitor->Button(view);
    if (!page || !button) {
        *why = QStringLiteral("the monitor page has no %1 page or no button for it").arg(name);
        return ProgramDriver::Outcome::kFail;
    }
    if (page->isVisible())
        return ProgramDriver::Outcome::kDone;
    if (!button->isChecked())
        button->click();
    return ProgramDriver::Outcome::kWait;
}

QAbstractItemView* TreeOf(const RealLeftBar* bar)
{
    DeviceListPanel* panel = bar ? bar->Panel() : nullptr;
    GroupTreeCtrl* tree = panel ? panel->MainTree() : nullptr;
    return tree ? tree->View() : nullptr;
}

QModelIndex FindChannel(const QAbstractItemModel* model, const std::function<bool(const QModelIndex&)>& match,
                        const QModelIndex& parent)
{
    for (int row = 0; model && row < model->rowCount(parent); ++row) {
        const QModelIndex at = model->index(row, 0, parent);
        if (at.data(RoleNodeType).toInt() == NodeChannel) {
            if (match(at))
                return at;
            continue;
        }
        const QModelIndex below = FindChannel(model, match, at);
        if (below.isValid())
            return below;
    }
    return {};
}

bool ClickRow(QAbstractItemView* tree, const QModelIndex& row, bool twice)
{
    tree->scrollTo(row);
    const QRect rect = tree->visualRect(row);
    if (!rect.isValid() || !tree->viewport()->rect().contains(rect.center()))
        return false;
    // The tree acts on the row under the pointer, so the pointer goes there first.
    const QPoint at = rect.center();
    QCursor::setPos(tree->viewport()->mapToGlobal(at));
    QWidget* viewport = tree->viewport();
    ProgramDriver::SendLeftMouse(viewport, QEvent::MouseButtonPress, at);
    ProgramDriver::SendLeftMouse(viewport, QEvent::MouseButtonRelease, at);
    if (twice) {
        ProgramDriver::SendLeftMouse(viewport, QEvent::MouseButtonDblClick, at);
        ProgramDriver::SendLeftMouse(viewport, QEvent::MouseButtonRelease, at);
    }
    return true;
}

bool ShowsPicture(int window)
{
    RealMonitor* page = ProgramDriver::ShownLivePage();
    QSinglePlayMnger* cell = page ? page->VideoWindow()->Manager()->Cell(window) : nullptr;
    return cell && page->VideoWindow()->GetVideoState(window) == 1 &&
           ProgramDriver::ColouredShareOf(ProgramDriver::SeenPicture(cell->GetDrawWnd())) >= kVideoShare;
}

bool PickSplit(RealMonitor* page, int count, int* stage)
{
    WndSplitDlg* popup = page->BottomBar()->SplitDlg();
    if (*stage == 0) {
        auto* button = page->BottomBar()->findChild<QPushButton*>(QStringLiteral("btnSplit"));
        if (!button || !button->isVisible() || !button->isEnabled())
            return false;
        if (!popup->isVisible())
            button->click();
        *stage = 1;
        return false;
    }
    if (!popup->isVisible()) {
        // Shown at the click, then closed before it could be used: the window system took the
        // program's activation away for a moment (the pop-up of the step before was just
        // closed). A person clicks the button again.
        *stage = 0;
        return false;
    }
    popup->Button(count)->click();
    return true;
}

bool BeginTour(RealMonitor* page, int split, int* stage)
{
    if (*stage == 0) {
        QPushButton* button = page->LeftBar()->TourButton();
        if (!button || !button->isVisible() || !button->isEnabled())
            return false;
        QTimer::singleShot(0, button, &QPushButton::click);
        *stage = 1;
        return false;
    }
    TourSetting* dialog = page->TourDialog();
    if (!dialog->isVisible())
        return false;
    dialog->SplitButton(TourSetting::ButtonOfSplit(split))->click();
    dialog->IntervalEdit()->setText(QString::number(TourSetting::kMinInterval));
    dialog->BeginButton()->click();
    return true;
}

bool DropChannels(QSinglePlayMnger* cell, const std::vector<int64_t>& ids, QString* why)
{
    const QByteArray bytes = GroupTreeDrag::Encode(ids);
    QMimeData mime;
    mime.setData(QString::fromLatin1(GroupTree::kChannelDragFormat), bytes);
    // QDrag::exec runs the platform's drag loop, which follows the real pointer and buttons of
    // a person's hand; nothing a program sends moves it. So the drag's end is delivered as the
    // grid's cell receives it: the same data the tree's drag carries, in a drag-enter, a
    // drag-move and a drop on the cell under the drop point, dispatched by the application as a
    // drag's are. The cell takes a drop only while a drag of this program runs (it asks for the
    // drag's source, which only QDrag::exec sets); when it refuses this drop, the grid gets the
    // report the cell sends for a drop it takes (sgnChildActive, ActiveChannelDrop, the same
    // bytes), and all that follows is the program's own.
    const QPoint at = cell->rect().center();
    QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(cell, &enter);
    if (!enter.isAccepted()) {
        *why = QStringLiteral("the grid's cell does not take the tree's channels");
        return false;
    }
    QDragMoveEvent move(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(cell, &move);
    QDropEvent drop(QPointF(at), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(cell, &drop);
    if (!drop.isAccepted())
        emit cell->sgnChildActive(cell, ActiveChannelDrop, QVariant(bytes));
    return true;
}

void RightClick(QWidget* target, const QPoint& at)
{
    QCursor::setPos(target->mapToGlobal(at));
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, target->mapToGlobal(at), Qt::RightButton,
                          type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
}

void MovingVideo::Reset()
{
    m_clock.start();
    m_first = QImage();
    m_firstAt = -1;
    m_movingAt = -1;
}

bool MovingVideo::Check(QWidget* surface)
{
    if (m_movingAt >= 0)
        return true;
    if (!m_clock.isValid())
        m_clock.start();
    const QImage picture = ProgramDriver::SeenPicture(surface);
    if (picture.isNull() || ProgramDriver::ColouredShareOf(picture) < kVideoShare)
        return false;
    if (m_first.isNull()) {
        m_first = picture;
        m_firstAt = m_clock.elapsed();
        return false;
    }
    if (picture == m_first)
        return false;
    m_movingAt = m_clock.elapsed();
    return true;
}

AcceptMessageBoxes::AcceptMessageBoxes(std::function<void(const QString&)> report)
    : m_previous(ModalPrompts::Current()), m_report(std::move(report))
{
    ModalPrompts::Install(this);
}

AcceptMessageBoxes::~AcceptMessageBoxes()
{
    ModalPrompts::Install(m_previous);
}

int AcceptMessageBoxes::ShowMsgBox(QWidget*, const QString& text, int, int)
{
    ++m_accepted;
    m_report(QStringLiteral("message box accepted: ") + text);
    return ModalPrompts::kAccepted;
}

void AcceptMessageBoxes::ShowToast(const ToastParam_t& param)
{
    m_previous->ShowToast(param);
}

int AcceptMessageBoxes::Exec(QDialog* dialog)
{
    return m_previous->Exec(dialog);
}

QString AcceptMessageBoxes::ChooseOpenFile(QWidget* parent, const QString& caption, const QString& folder,
                                           const QString& filter)
{
    return m_previous->ChooseOpenFile(parent, caption, folder, filter);
}

QString AcceptMessageBoxes::ChooseFolder(QWidget* parent, const QString& caption, const QString& folder)
{
    return m_previous->ChooseFolder(parent, caption, folder);
}

bool PressTileRecordButton(AlarmGraphicsView* grid, AlarmMsgItem* tile)
{
    grid->ensureVisible(tile);
    const QPoint at = grid->mapFromScene(tile->mapToScene(tile->ButtonRect().center()));
    if (!grid->viewport()->rect().contains(at))
        return false;
    QCursor::setPos(grid->viewport()->mapToGlobal(at));
    ProgramDriver::SendLeftMouse(grid->viewport(), QEvent::MouseButtonPress, at);
    ProgramDriver::SendLeftMouse(grid->viewport(), QEvent::MouseButtonRelease, at);
    return true;
}

ProgramDriver::Outcome AlarmRecordPlays(AlarmRecordPlayer* player, MovingVideo* video, QString* record,
                                        QString* why)
{
    SinglePlayerDlg* dialog = player ? player->Dialog() : nullptr;
    if (!dialog || !dialog->isVisible())
        return ProgramDriver::Outcome::kWait;
    // The states the player ends in when the record cannot play.
    const int state = dialog->GetVideoState();
    if (state == 4 || state == 12 || state == 13 || state == 14 || state == 17) {
        *why = QStringLiteral("the alarm's record did not play (player state %1)").arg(state);
        return ProgramDriver::Outcome::kFail;
    }
    if (state != 1 || !video->Check(dialog->VideoWidget()))
        return ProgramDriver::Outcome::kWait;
    *record = player->IsCloud()
                  ? QStringLiteral("cloud record %1").arg(QString::fromStdString(player->CloudRecord().strRecordId))
                  : QStringLiteral("device record %1").arg(QString::fromStdString(player->DeviceRecord().strBeginTime));
    return ProgramDriver::Outcome::kDone;
}

}  // namespace driversteps
