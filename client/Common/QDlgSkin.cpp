/*
 * Shapes a frameless dialog from a cached skin picture, places it on a screen and lets the mouse
 * drag it. The constructor takes the skin; each resize with a loaded skin works out the nine-patch
 * centre, sets the window mask and marks the fitted picture stale, and ComposedPixmap builds that
 * picture on demand. The Exec and Show placement methods lay the dialog layer first, then position
 * the dialog, then show or run it, and closing or hiding takes the layer down. The mouse handlers
 * share one drag flag and one offset, armed by the press and used by the moves.
 */
#include "Common/QDlgSkin.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QBitmap>
#include <climits>

#include "Common/DialogGeometry.h"
#include "Common/DialogLayer.h"
#include "MainFrame/IMainWindow.h"
#include "MainFrame/QGRTClientApp.h"
#include "Common/ModalPrompts.h"
#include "Common/PixmapButtonEx.h"
#include "Common/SkinFitting.h"
#include "Common/SkinPixmapCache.h"

namespace {

// Marks a normal position not recorded yet; ShowMaximized compares with it to choose between a
// computed default and the current position.
const QPoint kNoPosition(INT_MAX, INT_MAX);

QScreen* ScreenByNumber(int screen)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screen >= 0 && screen < screens.size())
        return screens[screen];
    return QGuiApplication::primaryScreen();
}

QRect AvailableOf(const QWidget* widget)
{
    QScreen* screen = widget->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all the result is an empty rectangle, so callers get zero-sized geometry,
    // not a null pointer.
    return screen ? screen->availableGeometry() : QRect();
}

}  // namespace

QDlgSkin::QDlgSkin(QWidget* parent)
    : QDialog(parent, Qt::WindowFlags())
    , m_ptNormalPos(kNoPosition)
{
    m_pMoveTarget = this;
    m_bMovable = false;
    // This replaces the whole flag set, including the Qt::Dialog type that QDialog gave itself; a
    // subclass that needs it adds it back afterwards, as QGRTMsgBox does.
    setWindowFlags(Qt::FramelessWindowHint);
    AcquireSkin(QString::fromLatin1(kDefaultSkin));
}

QDlgSkin::~QDlgSkin()
{
    ReleaseSkin();
    delete m_pTitle;
    // The layer is a child of the main window, not of this dialog, so it has to be deleted here.
    // If the main window has already destroyed it, the pointer reads null and the delete does
    // nothing.
    delete m_pDialogLayer.data();
}

void QDlgSkin::AcquireSkin(const QString& path)
{
    QPixmap* skin = nullptr;
    SkinPixmapCache::AcquireSkinPixmap(path, skin);
    m_skin.pSkin = skin;
    m_imgSkin = skin ? skin->toImage() : QImage();
}

void QDlgSkin::ReleaseSkin()
{
    SkinPixmapCache::ReleaseSkinPixmap(m_skin.pSkin);
    m_skin.pSkin = nullptr;
    m_imgSkin = QImage();
}

// Rebuilds the fitted picture at most once per resize, however many resizes came before the call.
// The cached members are mutable so that this can happen in a const getter.
const QPixmap& QDlgSkin::ComposedPixmap() const
{
    if (m_bComposedStale) {
        m_pixComposed = QPixmap::fromImage(SkinFitting::Compose(m_imgSkin, size(), m_ptNinePatchCentre));
        m_bComposedStale = false;
    }
    return m_pixComposed;
}

void QDlgSkin::SwitchSize()
{
    if (m_bMaximized)
        ShowNormalSize();
    else
        ShowMaximized(false);
}

void QDlgSkin::GetNinePatchCenter(QPoint& centre)
{
    centre = m_skin.pSkin ? SkinFitting::DefaultCentre(m_skin.pSkin->size()) : QPoint();
}

void QDlgSkin::OnSwitchSize()
{
    SwitchSize();
}

QRect QDlgSkin::ScreenAvailableGeometry(int screen)
{
    QScreen* chosen = ScreenByNumber(screen);
    return chosen ? chosen->availableGeometry() : QRect();
}

int QDlgSkin::ExecOnScreen(int screen)
{
    ShowDialogLayer();
    // QDialog picks its own position at show time only while this attribute is clear, which is
    // what screen 0 relies on. For other screens the move below sets it again, so Qt keeps the
    // position chosen here.
    setAttribute(Qt::WA_Moved, false);
    if (screen != 0)
        move(DialogGeometry::CentreOnScreen(ScreenAvailableGeometry(screen), size()));
    return ModalPrompts::Exec(this);
}

void QDlgSkin::ShowOnScreen(bool clearMoved, int screen)
{
    ShowDialogLayer();
    if (clearMoved)
        setAttribute(Qt::WA_Moved, false);
    // Here -1 means "do not move", while ExecOnScreen reads -1 as the primary screen and 0 as "do
    // not move".
    if (screen != -1)
        move(DialogGeometry::CentreOnScreen(ScreenAvailableGeometry(screen), size()));
    show();
    // Recorded after show(), because Qt may still place the dialog while showing it.
    SetNormalGeometry(QRect(pos(), size()));
}

void QDlgSkin::ShowInRect(const QPoint& topLeft, const QSize& size)
{
    ShowDialogLayer();
    // The parameter hides the method size(), so this->size() is needed to get the dialog's own
    // size.
    move(DialogGeometry::CentreOnScreen(QRect(topLeft, size), this->size()));
    show();
}

int QDlgSkin::ExecInRect(const QPoint& topLeft, const QSize& size)
{
    ShowDialogLayer();
    setAttribute(Qt::WA_Moved, false);
    move(DialogGeometry::CentreOnScreen(QRect(topLeft, size), this->size()));
    return ModalPrompts::Exec(this);
}

void QDlgSkin::ShowMaximized(bool fullScreen)
{
    m_bMaximized = true;
    // The normal position and size are taken before the window state changes; afterwards pos() and
    // size() would describe the maximised window.
    if (m_ptNormalPos == kNoPosition)
        DefaultNormalPos(m_ptNormalPos);
    else
        m_ptNormalPos = pos();
    m_sizeNormal = m_sizeNormal == QSize(0, 0) ? AdjustSizeToScreen() : size();
    if (fullScreen)
        showFullScreen();
    else
        showMaximized();
    if (isHidden())
        show();
}

void QDlgSkin::ShowNormalSize()
{
    m_bMaximized = false;
    // The recorded normal position and size are not applied here: showNormal() returns to the
    // geometry Qt kept itself.
    showNormal();
    if (isHidden())
        show();
}

void QDlgSkin::SetNormalGeometry(const QRect& rect)
{
    m_ptNormalPos = rect.topLeft();
    m_sizeNormal = rect.size();
}

void QDlgSkin::DefaultNormalPos(QPoint& pos)
{
    pos = DialogGeometry::DefaultNormalPos(AvailableOf(this), size());
}

QSize QDlgSkin::AdjustSizeToScreen()
{
    return DialogGeometry::AdjustSize(m_skin.sizePreferred, m_skin.sizeMinimum, AvailableOf(this).size());
}

void QDlgSkin::SetSizeLimits(const QString& preferred, const QString& minimum)
{
    if (!preferred.isEmpty())
        m_skin.sizePreferred = ParseSize(preferred);
    // An empty minimum takes the preferred size, so a call with only a preferred size makes both
    // equal. This must come before AdjustSizeToScreen, which reads both. With only a minimum
    // given, the dialog is not resized.
    m_skin.sizeMinimum = minimum.isEmpty() ? m_skin.sizePreferred : ParseSize(minimum);
    if (!preferred.isEmpty()) {
        const QSize fitted = AdjustSizeToScreen();
        resize(fitted);
        m_sizeNormal = fitted;
    }
}

QSize QDlgSkin::ParseSize(const QString& text)
{
    return DialogGeometry::ParseSize(text);
}

// Lets a press on this widget drag another window: the drag area is measured on this widget, but
// the target is what moves. The target is not owned and must outlive its use here; null turns
// dragging off.
void QDlgSkin::SetMoveTarget(QDlgSkin* target, bool movable)
{
    m_pMoveTarget = target;
    m_bMovable = movable;
}

void QDlgSkin::SetDragAreaHeight(int height)
{
    m_iDragAreaHeight = height;
}

void QDlgSkin::SetDrawBorder(bool on)
{
    m_bDrawBorder = on;
}

void QDlgSkin::SetShowDialogLayer(bool on)
{
    m_bShowDialogLayer = on;
}

void QDlgSkin::SetTitle(const QString& text)
{
    if (!m_pTitle) {
        m_pTitle = new QLabel(this);
        m_pTitle->setObjectName(QStringLiteral("DlgTiTle"));
        // Applies the style sheet now, so that PlaceTitle measures the text with the label's final
        // font.
        m_pTitle->ensurePolished();
    }
    m_pTitle->setText(text);
    PlaceTitle();
    setWindowTitle(text);
}

void QDlgSkin::PlaceTitle()
{
    const QFontMetrics metrics = m_pTitle->fontMetrics();
    const int textWidth = metrics.horizontalAdvance(m_pTitle->text());
    const int textHeight = metrics.height();
    // For a dialog 400 wide and text of 99 by 15 pixels, the label sits at x = (400 - 100) / 2 =
    // 150 and y = (30 - 16) / 2 = 7, and is 101 by 17 in size.
    m_pTitle->setGeometry((width() - (textWidth + 1)) / 2, (30 - (textHeight + 1)) / 2, textWidth + 2,
                          textHeight + 2);
}

void QDlgSkin::SetSkin(const QString& path)
{
    ReleaseSkin();
    AcquireSkin(path);
}

// Pixels drawn in color1 stay visible and those left in color0 are cut away. The mask fits the
// current size, and a later resize with a loaded skin replaces it with the skin's own mask.
void QDlgSkin::SetRoundRectMask(int xRadius, int yRadius)
{
    QBitmap mask(size());
    mask.fill(Qt::color0);
    QPainter painter(&mask);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::color1);
    painter.drawRoundedRect(rect(), xRadius, yRadius, Qt::AbsoluteSize);
    painter.end();
    setMask(mask);
}

PixmapButtonEx* QDlgSkin::CreatePixmapButton(const QString& text, QWidget* parent, const QPixmap& picture,
                                              const QRect& normal, const QRect& hover, const QRect& pressed,
                                              const QRect& disabled, const QRect& checked)
{
    const auto cut = [&picture](const QRect& part) { return part.isValid() ? picture.copy(part) : picture; };
    return CreatePixmapButton(text, parent, cut(normal), cut(hover), cut(pressed), cut(disabled), cut(checked));
}

PixmapButtonEx* QDlgSkin::CreatePixmapButton(const QString& text, QWidget* parent, const QPixmap& normal,
                                              const QPixmap& hover, const QPixmap& pressed,
                                              const QPixmap& disabled, const QPixmap& checked)
{
    auto* button = new PixmapButtonEx(text, parent);
    button->SetPixmaps(normal, hover, pressed, disabled, checked);
    return button;
}

void QDlgSkin::ShowDialogLayer()
{
    if (!m_bShowDialogLayer)
        return;
    QWidget* mainWindow = theClientApp.m_pMainFrame ? theClientApp.m_pMainFrame->Widget() : nullptr;
    // The main window is itself a QDlgSkin, and the last test keeps it from laying a layer over
    // itself. The layer is created on first use and then reused.
    if (!m_pDialogLayer && mainWindow && mainWindow != this)
        m_pDialogLayer = new DialogLayer(mainWindow);
    if (mainWindow && m_pDialogLayer)
        m_pDialogLayer->Cover();
}

void QDlgSkin::mousePressEvent(QMouseEvent* event)
{
    // Every left press decides afresh: one whose release never came here (a filter took it, a
    // dialog ran in between) leaves nothing armed for the next.
    if (event->button() == Qt::LeftButton) {
        m_bDragging = m_bMovable && m_pMoveTarget && !m_pMoveTarget->IsMaximized() &&
                      DialogGeometry::PressStartsDrag(event->pos(), size(), m_iDragAreaHeight);
        // The offset is the cursor's distance from the target's corner: a press at (500, 300) on a
        // window at (400, 280) gives (100, 20), which the moves use to keep the window under the
        // cursor.
        if (m_bDragging)
            m_ptDragOffset = event->globalPos() - m_pMoveTarget->pos();
    }
    QWidget::mousePressEvent(event);
}

void QDlgSkin::mouseMoveEvent(QMouseEvent* event)
{
    // The drag lasts while the left button that armed it is held: a move without it means its
    // release went elsewhere, and the drag is over.
    if (!(event->buttons() & Qt::LeftButton))
        m_bDragging = false;
    if (!m_bDragging || !m_bMovable || !m_pMoveTarget || m_pMoveTarget->IsMaximized())
        return;
    QVector<QRect> areas;
    // Gathered again on every move, so the vertical range follows the screens as they are now.
    for (QScreen* screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    const auto next = DialogGeometry::DragStep(event->globalPos(), m_ptDragOffset, m_pMoveTarget->pos(),
                                               DialogGeometry::DragVerticalRange(areas));
    // An empty step leaves the window where it is.
    if (next)
        m_pMoveTarget->move(*next);
}

void QDlgSkin::mouseReleaseEvent(QMouseEvent* event)
{
    m_bDragging = false;
    QWidget::mouseReleaseEvent(event);
}

void QDlgSkin::keyPressEvent(QKeyEvent* event)
{
    // QDialog's handler is not called, and accepting the event keeps the key from travelling on to
    // a parent widget.
    event->accept();
}

void QDlgSkin::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    if (!m_bDrawBorder)
        return;
    const int w = width();
    const int h = height();
    QPainter painter(this);
    painter.setPen(QColor(238, 238, 238, 255));
    // The last row and column are size - 1: at 300 by 200 the lines run along y = 199 and x = 299.
    // The top and left lines come second, so their colour wins at the two corners they share with
    // these.
    painter.drawLine(0, h - 1, w - 1, h - 1);
    painter.drawLine(w - 1, 0, w - 1, h - 1);
    painter.setPen(QColor(221, 221, 221, 255));
    painter.drawLine(0, 0, w - 1, 0);
    painter.drawLine(0, 0, 0, h - 1);
}

void QDlgSkin::resizeEvent(QResizeEvent* /*event*/)
{
    if (!m_skin.pSkin || m_skin.pSkin->isNull())
        return;
    // The centre comes first: both the mask below and the later composing use it.
    GetNinePatchCenter(m_ptNinePatchCentre);
    m_bComposedStale = true;
    setMask(SkinFitting::FitMask(m_imgSkin, size(), m_ptNinePatchCentre));
    if (m_pTitle)
        PlaceTitle();
}

void QDlgSkin::closeEvent(QCloseEvent* event)
{
    // Accepted without reject(): the dialog hides and exec returns the result it started with.
    event->accept();
    if (m_pDialogLayer)
        m_pDialogLayer->hide();
}

void QDlgSkin::changeEvent(QEvent* event)
{
    // A window that is no longer the active one (a dialog came up over it, the person went to
    // another window) gets no release: the drag ends here.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        m_bDragging = false;
    QDialog::changeEvent(event);
}

void QDlgSkin::hideEvent(QHideEvent* event)
{
    m_bDragging = false;
    // accept(), reject() and close() all hide the dialog, so the layer comes down here whichever
    // way the dialog ends.
    if (m_pDialogLayer)
        m_pDialogLayer->hide();
    QDialog::hideEvent(event);
}
