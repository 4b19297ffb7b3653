#pragma once
// QDlgSkin: the frameless skinned base of every dialog of the program and of the main window.
//
// The window's outline comes from one shared skin picture ("./Skin/theme1/main/maindlg.png"):
// on every resize its fitted alpha becomes the window mask (worked out from the skin's rows,
// SkinFitting::FitMask); the fitted picture itself is drawn when first asked for after a resize. It adds
// optional one-pixel border lines, dragging by the mouse (a left press in the drag area arms it;
// it ends with that press: at its release, at a move without the left button, when the window
// hides or stops being the active one, or at the next press), a maximised/normal switch, size limits
// given as text, placement on a screen, and a dark layer laid over the main window while the
// dialog is shown. Every key press that reaches the dialog itself is swallowed (Escape closes
// nothing, Return presses no default button); a close request hides the dialog without reject().
//
// Modal runs go through ModalPrompts::Exec, so tests answer any skinned dialog by object name
// and button. Screens: -1 is the primary screen; n >= 0 is QGuiApplication::screens()[n], the
// primary one when out of range.
//
// GUI thread only.
#include <QDialog>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>

#include "Common/DialogLayer.h"

class PixmapButtonEx;
class QLabel;

class QDlgSkin : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kDefaultSkin = "./Skin/theme1/main/maindlg.png";

    explicit QDlgSkin(QWidget* parent = nullptr);
    ~QDlgSkin() override;

    // Toggles between maximised and normal.
    virtual void SwitchSize();
    // The point dividing the skin into its nine patches; by default the skin's middle.
    virtual void GetNinePatchCenter(QPoint& centre);

    // Shows the dialog layer and runs the dialog modally: centred on the available area of
    // `screen` (-1 the primary screen), or left to Qt's placement for 0. Returns exec's result.
    int ExecOnScreen(int screen);
    // Shows the layer, optionally clears Qt::WA_Moved, centres on `screen` unless it is -1,
    // shows, and records position and size as the normal geometry.
    void ShowOnScreen(bool clearMoved, int screen);
    // Show (or run modally) centred within the area at `topLeft` of `size`.
    void ShowInRect(const QPoint& topLeft, const QSize& size);
    int ExecInRect(const QPoint& topLeft, const QSize& size);

    void ShowMaximized(bool fullScreen);
    void ShowNormalSize();
    bool IsMaximized() const { return m_bMaximized; }
    void SetNormalGeometry(const QRect& rect);
    // Position and size to return to from the maximised state; the position is
    // (INT_MAX, INT_MAX) until one was recorded.
    QPoint NormalPos() const { return m_ptNormalPos; }
    QSize NormalSize() const { return m_sizeNormal; }
    void DefaultNormalPos(QPoint& pos);
    QSize AdjustSizeToScreen();
    void SetSizeLimits(const QString& preferred, const QString& minimum);
    static QSize ParseSize(const QString& text);

    void SetMoveTarget(QDlgSkin* target, bool movable);
    void SetDragAreaHeight(int height);
    void SetDrawBorder(bool on);
    void SetShowDialogLayer(bool on);

    // A centred title label "DlgTiTle" in a 30-pixel band at the top; also the window title.
    void SetTitle(const QString& text);
    // Takes another cached skin (the previous one is given back).
    void SetSkin(const QString& path);
    // Window mask from a rounded rectangle over the dialog.
    void SetRoundRectMask(int xRadius, int yRadius);

    // Picture buttons with five state pictures (normal, hover, pressed, disabled, checked), cut
    // from one picture by five rectangles (an invalid rectangle takes the whole picture) or given.
    static PixmapButtonEx* CreatePixmapButton(const QString& text, QWidget* parent, const QPixmap& picture,
                                              const QRect& normal, const QRect& hover, const QRect& pressed,
                                              const QRect& disabled, const QRect& checked);
    static PixmapButtonEx* CreatePixmapButton(const QString& text, QWidget* parent, const QPixmap& normal,
                                              const QPixmap& hover, const QPixmap& pressed,
                                              const QPixmap& disabled, const QPixmap& checked);

    // The available area of screen number `screen` (see above).
    static QRect ScreenAvailableGeometry(int screen);

    // The skin fitted to the current size (its alpha mask is the window mask); null until the
    // first resize with a skin.
    const QPixmap& ComposedPixmap() const;
    // Inspection: the shared skin (null when it failed to load) and the dialog layer (null
    // until first shown).
    const QPixmap* SkinPixmap() const { return m_skin.pSkin; }
    DialogLayer* Layer() const { return m_pDialogLayer.data(); }

public Q_SLOTS:
    void OnSwitchSize();

protected:
    // Shows the dark layer over the main window (when the switch is on and a main window exists).
    void ShowDialogLayer();

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct SkinRecord {
        QPixmap* pSkin = nullptr;  // shared through SkinPixmapCache
        QSize sizePreferred;
        QSize sizeMinimum;
    };

    void AcquireSkin(const QString& path);
    void ReleaseSkin();
    void PlaceTitle();

    SkinRecord m_skin;
    QImage m_imgSkin;  // the skin as an image, for fitting
    mutable QPixmap m_pixComposed;
    mutable bool m_bComposedStale = false;  // drawn again for the current size when asked for
    QPoint m_ptNinePatchCentre;
    bool m_bMaximized = false;
    QLabel* m_pTitle = nullptr;
    bool m_bMovable = false;
    QPoint m_ptDragOffset;
    QPoint m_ptNormalPos;
    QSize m_sizeNormal;
    QDlgSkin* m_pMoveTarget = nullptr;
    // A child of the main window: guarded, since the main window may go first at shutdown.
    QPointer<DialogLayer> m_pDialogLayer;
    bool m_bDragging = false;
    bool m_bDrawBorder = true;
    bool m_bShowDialogLayer = true;
    int m_iDragAreaHeight = -1;
};
