/*
 * Connects a device tree model to painting, mouse input, layout and drag and drop. Rows are told
 * apart by the node type read from the model, and most handlers branch on it. A left press on a
 * channel remembers the row and position, a later move past the threshold starts the drag, and the
 * drag events then reuse the hover row and two timers to expand, scroll and take the drop. The
 * hover row also feeds the row painting, so handlers that change it repaint the viewport. The
 * insertion and reset hooks act for search trees only, where departments are opened without a
 * layout for each one.
 */
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeView.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QImage>
#include <QLinearGradient>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <deque>

#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeDefine.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeDrag.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeLook.h"
#include "Common/QCommon.h"
#include "DeviceManager/IDeviceManager.h"
#include "MainFrame/QGRTClientApp.h"
#include "System/QSystem.h"
#include "vtl/DPrintLog.h"

namespace {

constexpr int kFadeHeight = 50;
// The class of a video window cell: over it the cursor label gives way to the drag picture.
constexpr const char* kVideoCellClass = "QSinglePlayMnger";

// An invalid index yields an empty variant, which reads as 0, so callers may pass the result of a
// missed hit test.
int NodeType(const QModelIndex& index)
{
    return index.data(RoleNodeType).toInt();
}

}  // namespace

GroupTreeView::GroupTreeView(QWidget* parent) : KTGUI::KTTreeView(parent)
{
    // Both timers are children of the view and are deleted with it. They stay idle until a drag
    // move starts them.
    m_pScrollTimer = new QTimer(this);
    m_pScrollTimer->setInterval(kScrollStepMs);
    m_pExpandTimer = new QTimer(this);
    m_pExpandTimer->setInterval(kExpandDelayMs);
    connect(m_pScrollTimer, &QTimer::timeout, this, &GroupTreeView::OnTimeoutScrollItem);
    connect(m_pExpandTimer, &QTimer::timeout, this, &GroupTreeView::OnTimeoutExpandItem);
    connect(this, &GroupTreeView::SignalDropEvent, this, &GroupTreeView::OnDropEvent);
    connect(this, &KTGUI::KTBaseView::SignalClicked, this, &GroupTreeView::OnViewItemClicked);
    horizontalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    // Without tracking, move events come only while a button is held, and the hover background
    // would not follow the pointer.
    setMouseTracking(true);
}

GroupTreeView::~GroupTreeView() = default;

void GroupTreeView::SetTreeMode(int iTreeMode, int iTreeKind)
{
    m_iTreeMode = iTreeMode;
    m_iTreeKind = iTreeKind;
    setSelectionMode(iTreeMode == GroupTree::kModeLive ? QAbstractItemView::MultiSelection
                                                       : QAbstractItemView::SingleSelection);
}

void GroupTreeView::SetDelayedLayout(bool bDelay)
{
    if (bDelay)
        scheduleDelayedItemsLayout();
    else
        executeDelayedItemsLayout();
}

void GroupTreeView::LocateItem(const QModelIndex& row)
{
    if (!row.isValid()) {
        // -1 stands for no located row. The repaint removes the mark from the row that had it.
        m_iLocatedId = -1;
        viewport()->update();
        return;
    }
    m_iLocatedId = row.data(RoleId).toLongLong();
    scrollTo(row, QAbstractItemView::EnsureVisible);
    viewport()->update();
}

void GroupTreeView::SelectChannels(const std::vector<int64_t>& ids)
{
    for (int64_t id : ids) {
        // The selection is read again for each id because setCurrentIndex changes it. The inner
        // loop walks a copy, so those changes do not disturb it.
        const QModelIndexList selected = selectedIndexes();
        for (const QModelIndex& row : selected) {
            if (NodeType(row) == NodeChannel && row.data(RoleId).toLongLong() == id)
                setCurrentIndex(row);
        }
    }
}

// ---- Rows under the pointer ----

QModelIndex GroupTreeView::RowAt(int y) const
{
    // y is in viewport coordinates. Where no row lies at that height the result is invalid, and
    // callers must cope with that.
    return indexAt(QPoint(1, y));
}

QModelIndex GroupTreeView::RowUnderCursor() const
{
    // For slots that get no event position: the pointer is read when the slot runs, not when the
    // click happened.
    return RowAt(viewport()->mapFromGlobal(QCursor::pos()).y());
}

// ---- Painting ----

void GroupTreeView::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!index.isValid()) {
        VTL_LOG("GroupTreeView::drawRow", 6, "%s", "");
        return;
    }
    const QRect rect = option.rect;
    if (NodeType(index) == NodePlaceholder) {
        const QScrollBar* bar = verticalScrollBar();
        // Only the placeholder with id 1 carries the text, and only while the vertical bar shows,
        // that is when the list is longer than the view. Other placeholders stay blank.
        if (index.data(RoleId).toLongLong() != 1 || !bar || !bar->isVisible())
            return;
        painter->save();
        painter->setClipRect(rect);
        painter->setRenderHint(QPainter::Antialiasing, true);
        QFont font = painter->font();
        font.setPixelSize(11);
        painter->setFont(font);
        painter->drawText(rect, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine, tr("No More Content"));
        painter->restore();
        return;
    }
    const bool bSelected = selectionModel() && selectionModel()->isSelected(index);
    painter->save();
    painter->setClipRect(rect);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->setBrush(GroupTreeLook::RowBrush(bSelected, index == m_hoverIndex));
    // The 9 pixels taken off the width leave a gap at the right. Relative radii are percentages of
    // half the width and height: a row 209 wide and 40 high gives a background 200 wide, with
    // radii of 6 and 5 pixels.
    painter->drawRoundedRect(QRect(rect.left(), rect.top(), rect.width() - 9, rect.height()), 6, 25,
                             Qt::RelativeSize);
    painter->restore();
    // The contents come after the background, or it would cover them. The painter is restored
    // first so that the clip and the missing pen do not reach the base.
    KTGUI::KTBaseView::drawRow(painter, option, index);
}

void GroupTreeView::paintEvent(QPaintEvent* event)
{
    // The base paints the rows first; the fade has to lie over them.
    KTGUI::KTTreeView::paintEvent(event);
    const int width = viewport()->width();
    if (width <= 0)
        return;
    // Every hover move repaints the view: the fade is made again only when the width changes.
    if (m_fade.width() != width) {
        m_fade = QImage(width, kFadeHeight, QImage::Format_ARGB32);
        // A new QImage holds undefined pixels, and the gradient is blended onto what is there, so
        // the image is cleared first.
        m_fade.fill(Qt::transparent);
        QPainter p(&m_fade);
        // The colour stays the same and only its alpha rises, from 0 at the top through 150
        // halfway to 255, so the rows fade out completely at the bottom edge.
        QLinearGradient gradient(0, 0, 0, kFadeHeight);
        gradient.setColorAt(0, QColor(245, 248, 255, 0));
        gradient.setColorAt(0.5, QColor(245, 248, 255, 150));
        gradient.setColorAt(1, QColor(245, 248, 255, 255));
        p.fillRect(m_fade.rect(), gradient);
    }
    QPainter painter(viewport());
    // In a viewport 400 high the fade starts at y 350. In one lower than 50 the start is negative
    // and the top of the image is cut off.
    painter.drawImage(0, viewport()->height() - kFadeHeight, m_fade);
}

// ---- Mouse ----

void GroupTreeView::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex row = RowAt(event->pos().y());
    // A press below the last row clears the selection and arms no drag.
    if (!row.isValid()) {
        VTL_LOG("GroupTreeView::mousePressEvent", 2, "empty region pressed");
        clearSelection();
        return;
    }
    if (QSystem::Instance()->TestVersion) {
        const QString trace = QStringLiteral("%1\nTestVersonOnly:").arg(row.data(RoleName).toString()) +
                              QStringLiteral("\nALARM_NUM = ") + row.data(RoleNewAlarm).toString() +
                              QStringLiteral("\nALARM_LASTTIME = ") + row.data(RoleLastAlarmTime).toString() +
                              QStringLiteral("\nSN = ") + row.data(RoleSerial).toString();
        VTL_LOG("GroupTreeView::mousePressEvent", 2, "%s", trace.toUtf8().constData());
    }
    // A left press on a department toggles it and passes its id to the device manager as the
    // priority. It neither selects the row nor arms a drag.
    if (NodeType(row) == NodeGroup) {
        if (event->button() != Qt::LeftButton)
            return;
        setExpanded(row, !isExpanded(row));
        if (ZRLogic::IDeviceManager* pDevice = theClientApp.m_pDeviceManager)
            pDevice->SetPriority(row.data(RoleId).toLongLong());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // In the live tree this toggles, so pressing a selected channel takes it out of the selection.
    // mouseMoveEvent puts it back if the press turns into a drag.
    setCurrentIndex(row);
    m_bPressed = true;
    m_pressPos = event->pos();
    // Kept as a persistent index, so it follows the row when the model changes and turns invalid
    // if the row is removed before the drag starts.
    m_pressIndex = row;
}

void GroupTreeView::mouseReleaseEvent(QMouseEvent* /*event*/)
{
    m_bPressed = false;
}

void GroupTreeView::mouseMoveEvent(QMouseEvent* event)
{
    m_hoverIndex = RowAt(event->pos().y());
    if (m_bPressed && GroupTreeLook::DragThresholdReached(m_pressPos, event->pos())) {
        // The press may just have toggled this row out of a multiple selection. It is selected
        // again so that the drag includes the row under the pointer.
        if (!selectedIndexes().contains(m_pressIndex))
            setCurrentIndex(m_pressIndex);
        StartDrag();
        // StartDrag returns only when the drag is over, and the drag loop takes the button
        // release, so mouseReleaseEvent cannot be relied on here. Left set, the flag would start
        // another drag on the next move.
        m_bPressed = false;
    }
    viewport()->update();
}

void GroupTreeView::leaveEvent(QEvent* event)
{
    m_hoverIndex = QModelIndex();
    QWidget::leaveEvent(event);
    viewport()->update();
}

void GroupTreeView::mouseDoubleClickEvent(QMouseEvent* /*event*/)
{
    // The id is ignored by the slot, which finds the row from the pointer.
    OnItemDblClicked(-1);
}

void GroupTreeView::OnItemDblClicked(int64_t /*iUniqueID*/)
{
    const QModelIndex row = RowUnderCursor();
    if (NodeType(row) == NodeChannel) {
        const QModelIndexList selected = selectedIndexes();
        // In the live tree each call toggles a row out, and the last call selects the
        // double-clicked row alone. With A, B and C selected and a double click on B, all three
        // are dropped and then B is added.
        for (const QModelIndex& other : selected)
            setCurrentIndex(other);
        setCurrentIndex(row);
    }
    // Sent for any node type, and with an invalid index when the pointer is over no row, so
    // receivers must check it.
    emit doubleClicked(row);
}

void GroupTreeView::OnItemClicked(int64_t /*iUniqueID*/, int button)
{
    emit SignalClicked(RowUnderCursor(), button);
}

void GroupTreeView::OnViewItemClicked(QModelIndex /*index*/, int /*button*/) {}

void GroupTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QScrollBar* bar = horizontalScrollBar();
    // The base may scroll sideways to show the new current row. The horizontal position is saved
    // before the call and put back after it, so the tree does not jump.
    const int position = bar ? bar->sliderPosition() : 0;
    KTGUI::KTTreeView::currentChanged(current, previous);
    if (bar)
        bar->setSliderPosition(position);
    emit SignalItemChanged(current);
}

void GroupTreeView::rowsInserted(const QModelIndex& parent, int start, int end)
{
    // No relayout of their own: the model's batch markers lay the view out once per batch.
    if (m_iTreeKind != GroupTree::kKindSearch)
        return;
    if (m_bPreparing) {
        // A department's first channels: it opens at once, its rows laid out alone (with a whole
        // layout pending, opening only marks it). Anything else waits for the next layout.
        if (parent.isValid() && NodeType(parent) == NodeGroup && !isExpanded(parent))
            setExpanded(parent, true);
        else
            scheduleDelayedItemsLayout();
        return;
    }
    // A search tree also gets rows outside the model's batches (a keystroke lists channels in a
    // department that listed none): the next layout places them.
    scheduleDelayedItemsLayout();
    if (parent.isValid()) {
        if (NodeType(parent) == NodeGroup)
            setExpanded(parent, true);
        return;
    }
    // New departments of the search tree open at once: their channels are listed when the
    // view first asks for them, which announces no insertion of its own.
    const QAbstractItemModel* tree = model();
    // end is inclusive, as in every Qt row insertion.
    for (int row = start; tree && row <= end; ++row) {
        const QModelIndex department = tree->index(row, 0);
        if (NodeType(department) == NodeGroup)
            setExpanded(department, true);
    }
}

void GroupTreeView::reset()
{
    // The base reset forgets which rows were expanded, so the departments have to be opened again
    // below.
    KTGUI::KTTreeView::reset();
    if (m_iTreeKind != GroupTree::kKindSearch || m_bPreparing)
        return;
    // With the layout pending (it follows every reset), opening only marks the departments; one
    // layout then places every row.
    scheduleDelayedItemsLayout();
    const QAbstractItemModel* tree = model();
    const int rows = tree ? tree->rowCount() : 0;
    // Only top-level departments are opened; nested ones stay closed.
    for (int row = 0; row < rows; ++row) {
        const QModelIndex department = tree->index(row, 0);
        if (NodeType(department) == NodeGroup)
            setExpanded(department, true);
    }
}

// ---- Drag side ----

int GroupTreeView::CollectDragChannels(std::vector<int64_t>& ids) const
{
    GroupTreeDrag::UniqueIds unique;
    // Ids already in the caller's list go in first, so they keep their place ahead of the selected
    // ones.
    for (int64_t id : ids)
        unique.Add(id);
    const QAbstractItemModel* tree = model();
    const QModelIndexList selected = selectedIndexes();
    for (const QModelIndex& row : selected) {
        const int type = NodeType(row);
        if (type == NodeChannel) {
            unique.Add(row.data(RoleId).toLongLong());
            continue;
        }
        if (type != NodeGroup || !tree)
            continue;
        // The queue takes the channels of one level before those of the next. A department holding
        // channel 1, a sub-department with channel 3, and channel 2 gives 1, 2, 3. A channel that
        // is also selected itself is still listed once.
        std::deque<QModelIndex> queue{row};
        while (!queue.empty()) {
            const QModelIndex group = queue.front();
            queue.pop_front();
            const int count = tree->rowCount(group);
            for (int r = 0; r < count; ++r) {
                const QModelIndex child = tree->index(r, 0, group);
                const int childType = NodeType(child);
                if (childType == NodeGroup)
                    queue.push_back(child);
                else if (childType == NodeChannel)
                    unique.Add(child.data(RoleId).toLongLong());
            }
        }
    }
    ids = unique.Ids();
    return static_cast<int>(ids.size());
}

void GroupTreeView::StartDrag()
{
    // The row may have been removed from the model since the press.
    if (!m_pressIndex.isValid()) {
        VTL_LOG("GroupTreeView::StartDrag", 6, "invalid");
        return;
    }
    const int type = NodeType(m_pressIndex);
    // A placeholder row can be pressed but carries nothing to drag.
    if (type != NodeChannel && type != NodeGroup)
        return;
    std::vector<int64_t> ids;
    CollectDragChannels(ids);
    auto* pMime = new QMimeData();
    pMime->setData(QString::fromLatin1(GroupTree::kChannelDragFormat), GroupTreeDrag::Encode(ids));

    auto* pDrag = new QDrag(this);
    // Qt deletes the drag object itself once the drag is done. The guarded pointer then turns
    // null, which is why its users test it.
    m_pCurrentDrag = pDrag;
    connect(pDrag, &QDrag::targetChanged, this, &GroupTreeView::OnDragTargetChanged);
    // The drag takes ownership of the mime data.
    pDrag->setMimeData(pMime);
    const QImage* picture = QCommon::Instance()->GetLocalPic(QString::fromLatin1(kDragPicturePath));
    // A missing picture gives a null pixmap, and the drag runs without one.
    m_dragPixmap = picture && !picture->isNull() ? QPixmap::fromImage(*picture) : QPixmap();
    pDrag->setPixmap(m_dragPixmap);
    pDrag->setHotSpot(QPoint(35, 30));
    // The flag must cover exactly the blocking call: the drag events that test it are delivered
    // inside ExecDrag.
    m_bOwnDrag = true;
    ExecDrag(pDrag);
    m_bOwnDrag = false;
}

Qt::DropAction GroupTreeView::ExecDrag(QDrag* pDrag)
{
    return pDrag->exec(Qt::MoveAction);
}

bool GroupTreeView::CarriesChannels(const QMimeData* pMime) const
{
    // The format alone is not enough. Data in the same format dragged from another tree is
    // refused, because this view's flag is then false.
    return m_bOwnDrag && pMime && pMime->hasFormat(QString::fromLatin1(GroupTree::kChannelDragFormat));
}

bool GroupTreeView::IsScrollTimerActive() const
{
    return m_pScrollTimer->isActive();
}

bool GroupTreeView::IsExpandTimerActive() const
{
    return m_pExpandTimer->isActive();
}

void GroupTreeView::dragEnterEvent(QDragEnterEvent* event)
{
    // Only a drag pressed on a channel row is let in. After an ignored enter event Qt sends the
    // view no moves or drop for that drag.
    if (CarriesChannels(event->mimeData()) && NodeType(m_pressIndex) == NodeChannel)
        event->acceptProposedAction();
    else
        event->ignore();
}

void GroupTreeView::dragMoveEvent(QDragMoveEvent* event)
{
    // Each move stops both timers and starts again only those that fit the new position, so the
    // 500 ms before a department opens count from the last move event.
    m_pScrollTimer->stop();
    m_pExpandTimer->stop();
    m_hoverIndex = RowAt(event->pos().y());
    const bool bOverGroup = NodeType(m_hoverIndex) == NodeGroup;
    if (bOverGroup)
        m_pExpandTimer->start(kExpandDelayMs);

    const QRect area = rect();
    const QScrollBar* hbar = horizontalScrollBar();
    // rect() includes the horizontal bar, so its height is passed along when it shows and the
    // lower edge can be judged without it.
    const int hbarHeight = hbar && hbar->isVisible() ? hbar->height() : 0;
    const int direction = GroupTreeLook::EdgeScrollDirection(event->pos().y(), area.top(), area.bottom(), hbarHeight);
    // A negative direction means the pointer is at neither edge, and the scroll timer stays
    // stopped.
    if (direction >= 0) {
        m_iScrollDirection = direction;
        m_pScrollTimer->start(kScrollStepMs);
    }

    if (CarriesChannels(event->mimeData()) && bOverGroup) {
        m_cursorLabel =
            GroupTreeDrag::MoveToLabel(GroupTreeDrag::MoveToText(m_hoverIndex.data(RoleName).toString()), font());
        // The label replaces the move cursor only while the drag object still exists.
        if (m_pCurrentDrag)
            m_pCurrentDrag->setDragCursor(m_cursorLabel, Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
    viewport()->update();
}

void GroupTreeView::dragLeaveEvent(QDragLeaveEvent* event)
{
    // Otherwise the tree would go on scrolling or open a department after the pointer has left.
    m_pScrollTimer->stop();
    m_pExpandTimer->stop();
    KTGUI::KTTreeView::dragLeaveEvent(event);
}

void GroupTreeView::dropEvent(QDropEvent* event)
{
    m_pScrollTimer->stop();
    m_pExpandTimer->stop();
    // The target is taken from the drop position itself, not from the last move.
    m_hoverIndex = RowAt(event->pos().y());
    if (CarriesChannels(event->mimeData()) && NodeType(m_hoverIndex) == NodeGroup) {
        event->accept();
        // Only the target department's id is sent. The view moves nothing itself; that is left to
        // the signal's receivers.
        emit SignalDropEvent(m_hoverIndex.data(RoleId).toLongLong());
    } else {
        event->ignore();
    }
}

void GroupTreeView::OnTimeoutScrollItem()
{
    // Scrolling puts another row under a still pointer while the hover row stays the old one. The
    // pending expansion is cancelled so that it does not toggle a row that has moved away. The
    // first scroll step, at 100 ms, comes before the 500 ms expansion.
    m_pExpandTimer->stop();
    QScrollBar* bar = verticalScrollBar();
    if (!bar || !bar->isVisible())
        return;
    // Direction 0 scrolls up, any other value down.
    bar->triggerAction(m_iScrollDirection == 0 ? QAbstractSlider::SliderSingleStepSub
                                               : QAbstractSlider::SliderSingleStepAdd);
}

void GroupTreeView::OnTimeoutExpandItem()
{
    // The timer repeats, so without this stop the department would open and close every 500 ms.
    m_pExpandTimer->stop();
    if (m_hoverIndex.isValid() && NodeType(m_hoverIndex) == NodeGroup)
        setExpanded(m_hoverIndex, !isExpanded(m_hoverIndex));
}

void GroupTreeView::OnDropEvent(int64_t /*iUniqueID*/) {}

void GroupTreeView::OnDragTargetChanged(QObject* pNewTarget)
{
    // Qt reports a null target when the drag is over none of the application's widgets. The class
    // is compared by name, so its header is not needed here.
    if (!pNewTarget || !pNewTarget->inherits(kVideoCellClass) || !m_pCurrentDrag)
        return;
    // A transparent pixel hides the label. A null pixmap would bring back the platform's own
    // cursor instead.
    QPixmap blank(1, 1);
    blank.fill(QColor(255, 255, 255, 0));
    m_pCurrentDrag->setDragCursor(blank, Qt::MoveAction);
}
