#pragma once
// GroupTreeView: the tree widget of every device tree. It paints the rows (rounded backgrounds,
// the "No More Content" line under the last placeholder, a fade at the bottom) and turns mouse
// input into expansion, selection, the department's loading priority and click signals; its
// drag side writes the selected channels in the drag format "Channel-DragDrop" and handles
// drags of its own that come back over the tree (auto-expand, auto-scroll, the "Move to" label).
//
// The row under the pointer is always the row at x 1 of the pointer's height, so rows are hit
// across their whole width. A drag is the view's own while StartDrag runs it (the flag is set
// there: a drag event's source is only known inside a real platform drag). The platform drag
// loop runs in ExecDrag, which a test replaces.
//
// GUI thread only.
#include <QImage>
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <cstdint>
#include <vector>

#include "KTGui/KTTreeView.h"

class QDrag;
class QTimer;

class GroupTreeView : public KTGUI::KTTreeView {
    Q_OBJECT
public:
    static constexpr int kScrollStepMs = 100;
    static constexpr int kExpandDelayMs = 500;
    static constexpr const char* kDragPicturePath = "./Skin/theme1/grouptree/DragType.png";

    explicit GroupTreeView(QWidget* parent = nullptr);
    ~GroupTreeView() override;

    // Mode 0 (live) selects several channels at once, the others one.
    void SetTreeMode(int iTreeMode, int iTreeKind);
    int TreeMode() const { return m_iTreeMode; }
    int TreeKind() const { return m_iTreeKind; }
    // true: lay out later; false: lay out now.
    void SetDelayedLayout(bool bDelay);
    // A hidden search tree being prepared: a reset opens no department, and a department opens
    // when its first channels are listed, laid out on its own (the rows below it are added to
    // the laid-out rows, no whole layout); other rows wait for the next layout.
    void SetPreparing(bool bPreparing) { m_bPreparing = bPreparing; }
    // Makes the channel row the located one (painted bold) and scrolls to it; an invalid row
    // clears the located id.
    void LocateItem(const QModelIndex& row);
    qint64 GetLocatedId() const { return m_iLocatedId; }
    // For each id, each selected channel row with that id is made current (in the live tree this
    // toggles it out of the selection).
    void SelectChannels(const std::vector<int64_t>& ids);

    // ---- Drag side ----
    // Starts a drag of channels from the press row.
    void StartDrag();
    // The channel ids to drag, each once, in the order they first appear: selected channels, and
    // the shown channels below selected departments, breadth first. Returns their count.
    int CollectDragChannels(std::vector<int64_t>& ids) const;
    bool IsOwnDrag() const { return m_bOwnDrag; }
    QModelIndex HoverIndex() const { return m_hoverIndex; }
    QModelIndex PressIndex() const { return m_pressIndex; }
    int ScrollDirection() const { return m_iScrollDirection; }
    bool IsScrollTimerActive() const;
    bool IsExpandTimerActive() const;
    QPixmap DragPixmap() const { return m_dragPixmap; }
    // The label shown as the drag cursor over a department (null before any).
    QPixmap CursorLabel() const { return m_cursorLabel; }

signals:
    void SignalItemChanged(QModelIndex iIndex);
    void SignalPlaybackClicked(int64_t iUniqueID);
    void SignalMonitorClicked(int64_t iUniqueID);
    void SignalDropEvent(int64_t iUniqueID);

public slots:
    void OnViewItemClicked(QModelIndex index, int button);
    void OnItemClicked(int64_t iUniqueID, int button);
    void OnItemDblClicked(int64_t iUniqueID = -1);
    void OnTimeoutScrollItem();
    void OnTimeoutExpandItem();
    void OnDropEvent(int64_t iUniqueID);
    void OnDragTargetChanged(QObject* pNewTarget);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    // A search tree opens every department of a new listing (one reset of its model).
    void reset() override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Runs the platform's drag loop (a test replaces it).
    virtual Qt::DropAction ExecDrag(QDrag* pDrag);

private:
    QModelIndex RowAt(int y) const;
    QModelIndex RowUnderCursor() const;
    bool CarriesChannels(const QMimeData* pMime) const;

    int m_iTreeMode = 0;
    int m_iTreeKind = 0;
    QPersistentModelIndex m_hoverIndex;
    bool m_bPreparing = false;
    bool m_bPressed = false;
    QPoint m_pressPos;
    QPersistentModelIndex m_pressIndex;
    int m_iScrollDirection = 1;
    QTimer* m_pScrollTimer = nullptr;
    QTimer* m_pExpandTimer = nullptr;
    QPointer<QDrag> m_pCurrentDrag;
    QPixmap m_dragPixmap;
    QPixmap m_cursorLabel;
    qint64 m_iLocatedId = -1;
    bool m_bOwnDrag = false;
    QImage m_fade;  // the fade over the bottom of the viewport, for its current width
};
