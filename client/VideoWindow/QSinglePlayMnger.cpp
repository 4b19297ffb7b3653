/*
 * Joins a render surface and a state mask in one cell and shows one of them at a time, as
 * SetVideoState decides. Input handlers and mask clicks end in EmitChildActive, which adds the
 * cell pointer and a kind; the three purchase and alarm clicks go out as signals with the cell's
 * index instead. m_rcRange links press, move and release: the press sets its start and the move
 * measures the drag distance from it. A drag runs inside StartDrag, while dragMoveEvent reports
 * its steps. The cells share one selection frame, kept alive by a count of cells.
 */
#include "VideoWindow/QSinglePlayMnger.h"

#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QWheelEvent>
#include <cstdlib>

#include "VideoWindow/AspectFit.h"
#include "VideoWindow/QPlayWndVideoDraw.h"
#include "VideoWindow/QPlayWndVideoNo.h"
#include "VideoWindow/QRegionSelDlg.h"
#include "vtl/DPrintLog.h"

namespace {

// A QPointer turns null by itself if the frame is destroyed elsewhere, so the checks below stay
// valid.
QPointer<QRegionSelDlg> g_selectionFrame;
int g_cells = 0;

}  // namespace

QRegionSelDlg* QSinglePlayMnger::SelectionFrame()
{
    return g_selectionFrame.data();
}

QSinglePlayMnger::QSinglePlayMnger(QWidget* parent, int iIndex) : QWidget(parent), m_iIndex(iIndex)
{
    m_pMask = new QPlayWndVideoNo(this);
    m_pDraw = new QPlayWndVideoDraw(this);
    connect(m_pMask, &QPlayWndVideoNo::SignalVideoEvent, this, &QSinglePlayMnger::OnVideoEvent);
    connect(m_pMask, &QPlayWndVideoNo::sgnBtnBuyUnlimit, this, &QSinglePlayMnger::OnBtnBuyUnlimit);
    connect(m_pMask, &QPlayWndVideoNo::sgnBtnBuyCloud, this, &QSinglePlayMnger::OnBtnBuyCloud);
    connect(m_pMask, &QPlayWndVideoNo::sgnBtnOpenAlarm, this, &QSinglePlayMnger::OnBtnOpenAlarm);
    setAcceptDrops(true);
    // Without tracking, moves would arrive only while a button is held and hovering would not be
    // reported.
    setMouseTracking(true);
    ++g_cells;
    if (!g_selectionFrame) {
        // Created without a parent, so that the cell which happens to make it does not take it
        // along when destroyed.
        g_selectionFrame = new QRegionSelDlg(nullptr);
        g_selectionFrame->hide();
    }
}

QSinglePlayMnger::~QSinglePlayMnger()
{
    // Detaches the frame in case it was placed under a widget, so that this cell's child cleanup
    // cannot delete it while other cells remain.
    if (g_selectionFrame)
        g_selectionFrame->setParent(nullptr);
    delete m_pDraw;
    m_pDraw = nullptr;
    // With three cells the count goes 2, 1, 0, and only the last destructor deletes the frame. A
    // cell made afterwards creates a new one.
    if (--g_cells == 0)
        delete g_selectionFrame.data();
}

void* QSinglePlayMnger::GetWndHandle()
{
    return m_pDraw ? m_pDraw->Handle() : nullptr;
}

bool QSinglePlayMnger::GetGlobalDrawRect(QRect& rect) const
{
    if (!m_pDraw)
        return false;
    // The surface's position is relative to the cell, so the cell does the mapping. On false the
    // caller's rect is left untouched.
    rect = QRect(mapToGlobal(m_pDraw->pos()), m_pDraw->size());
    return true;
}

void QSinglePlayMnger::SetDrawUpdatesEnabled(bool bEnabled)
{
    if (m_pDraw)
        m_pDraw->SetOwnLook(bEnabled);
}

// The picture size is remembered for mode 0 only; other modes reset it to 0. resizeEvent does not
// move the surface, so this has to be called again after the cell changes size.
bool QSinglePlayMnger::SetScaleMode(int iMode, int iWidth, int iHeight)
{
    if (iMode != 0) {
        m_iScaleWidth = 0;
        m_iScaleHeight = 0;
    }
    m_iScaleMode = iMode;
    if (iMode == 0 && iWidth > 0 && iHeight > 0) {
        m_iScaleWidth = iWidth;
        m_iScaleHeight = iHeight;
    }
    const QRect target = AspectFit::SurfaceRect(iMode, iWidth, iHeight, size());
    // An unchanged rectangle returns early, which spares the surface a needless size notice.
    if (!m_pDraw || m_pDraw->geometry() == target)
        return false;
    m_pDraw->setGeometry(target);
    // A hidden surface gets its resize event only when shown; players ask for the size now.
    m_pDraw->SetFrameSize(target.size());
    return true;
}

void QSinglePlayMnger::SetVideoState(int iState, const QString& strText)
{
    if (iState == 1) {
        m_pMask->hide();
        m_pDraw->show();
    } else {
        m_pMask->show();
        m_pDraw->hide();
    }
    // State 1 is passed to the hidden mask as well: it stops the loading timer there and keeps
    // GetVideoState correct, since the mask is the only place the state is stored.
    m_pMask->SetVideoState(iState, strText);
}

int QSinglePlayMnger::GetVideoState() const
{
    return m_pMask->GetVideoState();
}

// Reports a double click without a mouse event, hence the fixed position (0, 0).
void QSinglePlayMnger::EmitDoubleClick()
{
    EmitChildActive(ActiveDoubleClick, QPoint(0, 0));
}

void QSinglePlayMnger::EmitChildActive(_ActiveType eType, const QVariant& payload)
{
    emit sgnChildActive(this, eType, payload);
}

void QSinglePlayMnger::OnVideoEvent(int iValue)
{
    EmitChildActive(ActiveVideoEvent, iValue);
}

// The index is read at the time of the click, so a later SetIndex is respected. The next two slots
// do the same.
void QSinglePlayMnger::OnBtnBuyUnlimit()
{
    emit sgnBtnBuyUnlimit(m_iIndex);
}

void QSinglePlayMnger::OnBtnBuyCloud()
{
    emit sgnBtnBuyCloud(m_iIndex);
}

void QSinglePlayMnger::OnBtnOpenAlarm()
{
    emit sgnBtnOpenAlarm(m_iIndex);
}

bool QSinglePlayMnger::event(QEvent* event)
{
    if (event->type() == QEvent::ZOrderChange)
        VTL_LOG("QSinglePlayMnger::event", 2, "QEvent::ZOrderChange");
    return QWidget::event(event);
}

void QSinglePlayMnger::mousePressEvent(QMouseEvent* event)
{
    // The drag distance is measured from the press.
    m_rcRange.setTopLeft(event->pos());
    // Both corners start at the press, so the measured distance begins at zero.
    m_rcRange.setBottomRight(event->pos());
    EmitChildActive(ActivePress, m_rcRange);
}

void QSinglePlayMnger::mouseReleaseEvent(QMouseEvent* event)
{
    setCursor(Qt::ArrowCursor);
    const QPoint p = m_pDraw->mapFrom(this, event->pos());
    if (g_selectionFrame)
        g_selectionFrame->hide();
    // Clamped to the surface: with a surface 320 wide, a release at x 400 gives 319. The inner
    // qMax keeps the upper bound from falling below 0 when the surface is empty.
    m_rcRange.setRight(qBound(0, p.x(), qMax(0, m_pDraw->width() - 1)));
    m_rcRange.setBottom(qBound(0, p.y(), qMax(0, m_pDraw->height() - 1)));
    // The right click is reported before the release, with the position unclamped.
    if (event->button() == Qt::RightButton)
        EmitChildActive(ActiveRightClick, p);
    EmitChildActive(ActiveRelease, 0);
}

void QSinglePlayMnger::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = m_pDraw->mapFrom(this, event->pos());
    // Only negative positions are raised to 0; one beyond the right or bottom edge is passed on as
    // it is.
    EmitChildActive(ActiveDoubleClick, QPoint(qMax(0, p.x()), qMax(0, p.y())));
}

void QSinglePlayMnger::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    if ((event->buttons() & Qt::LeftButton) && m_bDropEnable && m_bDragEnable) {
        m_rcRange.setBottomRight(event->pos());
        const QPoint moved = m_rcRange.bottomRight() - m_rcRange.topLeft();
        // The axes are tested separately: 31 pixels along one starts a drag, while 30, or 25 along
        // both, does not.
        if (std::abs(moved.x()) > kDragDistance || std::abs(moved.y()) > kDragDistance) {
            StartDrag();
            // A new drag needs a new press.
            m_rcRange.setTopLeft(m_rcRange.bottomRight());
        }
        // While the left button is held with both flags set, moves serve the drag only and
        // ActiveMove is not sent.
        return;
    }
    EmitChildActive(ActiveMove, m_rcRange);
}

void QSinglePlayMnger::StartDrag()
{
    // Set before the drag runs, because the first step in dragMoveEvent is measured from here.
    m_ptDrag = QCursor::pos();
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(CellDragFormats::kCell), CellBytes(m_iIndex));
    // The drag takes ownership of the mime data, and Qt deletes the drag object once it is over.
    drag->setMimeData(mime);
    ExecDrag(drag);
}

void QSinglePlayMnger::ExecDrag(QDrag* pDrag)
{
    pDrag->exec(Qt::MoveAction);
}

QObject* QSinglePlayMnger::DropSource(const QDropEvent* event) const
{
    return event->source();
}

void QSinglePlayMnger::wheelEvent(QWheelEvent* event)
{
    // One notch of 120 gives 1 and -240 gives -2; a fine turn of 60 is still reported, as 0.
    EmitChildActive(ActiveWheel, WheelSteps(event->angleDelta().y()));
}

void QSinglePlayMnger::enterEvent(QEvent* event)
{
    Q_UNUSED(event);
    EmitChildActive(ActiveEnter, 0);
}

void QSinglePlayMnger::leaveEvent(QEvent* event)
{
    Q_UNUSED(event);
    EmitChildActive(ActiveLeave, 0);
}

void QSinglePlayMnger::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_pMask->setGeometry(rect());
    m_rcRange.setTopLeft(QPoint(-1, -1));
}

void QSinglePlayMnger::dragEnterEvent(QDragEnterEvent* event)
{
    if (!m_bDropEnable)
        return;
    const QMimeData* mime = event->mimeData();
    for (const char* format : {CellDragFormats::kCell, CellDragFormats::kGroup, CellDragFormats::kChannel}) {
        if (mime && mime->hasFormat(QString::fromLatin1(format))) {
            event->acceptProposedAction();
            EmitChildActive(ActiveDragEnter, 0);
            return;
        }
    }
    event->ignore();
}

// Only a drag begun by this very cell is followed. Each report holds the step since the last one:
// from (100, 100) to (104, 97) it is (4, -3).
void QSinglePlayMnger::dragMoveEvent(QDragMoveEvent* event)
{
    if (DropSource(event) != this)
        return;
    const QPoint cursor = QCursor::pos();
    EmitChildActive(ActiveDragMove, cursor - m_ptDrag);
    m_ptDrag = cursor;
}

void QSinglePlayMnger::dragLeaveEvent(QDragLeaveEvent* event)
{
    Q_UNUSED(event);
}

void QSinglePlayMnger::dropEvent(QDropEvent* event)
{
    QObject* source = DropSource(event);
    // Qt gives no source for a drag that comes from another application, so such drops end here.
    if (!source) {
        VTL_LOG("QSinglePlayMnger::dropEvent", 6, "null");
        return;
    }
    if (!m_bDropEnable) {
        event->ignore();
        return;
    }
    const QMimeData* mime = event->mimeData();
    const QString cell = QString::fromLatin1(CellDragFormats::kCell);
    if (mime->hasFormat(cell)) {
        // The cell format needs the drag flag as well as the drop flag, the tree's formats only
        // the drop flag.
        if (!m_bDragEnable) {
            event->ignore();
            return;
        }
        event->accept();
        if (!qobject_cast<QSinglePlayMnger*>(source))
            EmitChildActive(ActiveCellDrop, mime->data(cell));
    }
    // Group is tested before channel, so data carrying both counts as a group.
    if (mime->hasFormat(QString::fromLatin1(CellDragFormats::kGroup))) {
        event->accept();
        EmitChildActive(ActiveGroupDrop, mime->data(QString::fromLatin1(CellDragFormats::kGroup)));
    } else if (mime->hasFormat(QString::fromLatin1(CellDragFormats::kChannel))) {
        event->accept();
        EmitChildActive(ActiveChannelDrop, mime->data(QString::fromLatin1(CellDragFormats::kChannel)));
    } else {
        event->ignore();
    }
}
