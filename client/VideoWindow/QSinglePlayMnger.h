#pragma once
// QSinglePlayMnger: one play cell of the video-window grid. It holds the render surface (the
// media SDK's sink, sized and centred by the cell's aspect mode) and the state mask above it,
// and turns every mouse, wheel, drag and drop event and every mask click into one report
// sgnChildActive(cell, kind, payload) to the grid (kinds and payloads: ActiveType.h).
//
// Drags start in the cell format "VideoWindow-Dragdrop" (the cell's index as decimal digits)
// once the cursor has moved more than 30 pixels from where the left button was pressed. Drops
// of the cell format and of the device tree's "Channel-DragDrop" and "Group-DragDrop" are
// accepted while the drop flag is set; the tree's bytes are passed on unchanged.
//
// A player must be destroyed before the cell (its render surface goes with it).
// GUI thread only.
#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QVariant>
#include <QWidget>

#include "VideoWindow/ActiveType.h"

class QDrag;
class QDropEvent;
class QPlayWndVideoDraw;
class QPlayWndVideoNo;
class QRegionSelDlg;

class QSinglePlayMnger : public QWidget {
    Q_OBJECT
public:
    // Distance (pixels, either axis) the cursor moves from the press before a drag starts.
    static constexpr int kDragDistance = 30;

    // The bytes of the cell format for a cell index ("12" for cell 12).
    static QByteArray CellBytes(int iIndex) { return QByteArray::number(iIndex); }
    // The notches of a wheel turn (angle delta / 8 / 15, truncating towards zero).
    static int WheelSteps(int iAngleDelta) { return iAngleDelta / 8 / 15; }
    // The one selection frame the cells share (created hidden by the first cell, deleted with
    // the last one); null while no cell exists.
    static QRegionSelDlg* SelectionFrame();

    QSinglePlayMnger(QWidget* parent, int iIndex);
    ~QSinglePlayMnger() override;

    int GetIndex() const { return m_iIndex; }
    void SetIndex(int iIndex) { m_iIndex = iIndex; }
    // The handle a video player draws into: the render surface's sink.
    void* GetWndHandle();
    QPlayWndVideoDraw* GetDrawWnd() const { return m_pDraw; }
    QPlayWndVideoNo* GetMask() const { return m_pMask; }
    // The render surface's rectangle in screen coordinates.
    bool GetGlobalDrawRect(QRect& rect) const;
    // On: the surface paints its own look and drops the kept picture; off: it paints video.
    void SetDrawUpdatesEnabled(bool bEnabled);
    // True when the render surface was moved or resized.
    bool SetScaleMode(int iMode, int iWidth, int iHeight);
    int GetScaleMode() const { return m_iScaleMode; }
    int GetScaleWidth() const { return m_iScaleWidth; }
    int GetScaleHeight() const { return m_iScaleHeight; }
    // State 1 shows the render surface, every other state the mask with the state's look.
    void SetVideoState(int iState, const QString& strText = QString());
    int GetVideoState() const;
    void SetDragEnable(bool bEnable) { m_bDragEnable = bEnable; }
    void SetDropEnable(bool bEnable) { m_bDropEnable = bEnable; }
    bool IsDragEnable() const { return m_bDragEnable; }
    bool IsDropEnable() const { return m_bDropEnable; }
    void EmitDoubleClick();
    QRect RangeRect() const { return m_rcRange; }

Q_SIGNALS:
    void sgnChildActive(QSinglePlayMnger* pCell, _ActiveType eType, QVariant payload);
    void sgnBtnBuyUnlimit(int iIndex);
    void sgnBtnBuyCloud(int iIndex);
    void sgnBtnOpenAlarm(int iIndex);

public Q_SLOTS:
    void OnVideoEvent(int iValue);
    void OnBtnBuyUnlimit();
    void OnBtnBuyCloud();
    void OnBtnOpenAlarm();

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    // Seams for tests: running the drag (its nested loop) and the source of a drop.
    virtual void ExecDrag(QDrag* pDrag);
    virtual QObject* DropSource(const QDropEvent* event) const;

private:
    void EmitChildActive(_ActiveType eType, const QVariant& payload);
    void StartDrag();

    int m_iIndex;
    QPlayWndVideoDraw* m_pDraw = nullptr;
    QPlayWndVideoNo* m_pMask = nullptr;
    int m_iScaleMode = 1;
    int m_iScaleWidth = 0;
    int m_iScaleHeight = 0;
    QRect m_rcRange;
    bool m_bDropEnable = true;
    bool m_bDragEnable = true;
    QPoint m_ptDrag;
};
