/*
 * Crops a picture in widget coordinates: the chosen image is kept at full size, while the picture
 * area and the frame are rectangles on screen. LoadPicture checks the file and takes both from
 * FitPicture. A press then records the frame and the grabbed part, and each move works out a new
 * frame from that record through MoveFrame or DragCorner, then KeepRatio. paintEvent draws from
 * the same rectangles that SaveSelection cuts by, so the file matches what is seen.
 * m_bPictureChosen switches the mouse and paint handlers between the choice square and the crop
 * view.
 */
#include "userinfo/ImageSelectArea.h"

#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "Common/ModalPrompts.h"
#include "Common/QCommon.h"
#include "Common/ScaledPictureLoader.h"
#include "MainFrame/CorpListDlg.h"
#include "System/QSystem.h"
#include "vtl/DPrintLog.h"

namespace {

// The name is fixed, so each save replaces the file of the one before.
const char* const kSaveName = "ImageSelectArea.jpg";

}  // namespace

// The picture must have a positive width and height, since one of them is a divisor; LoadPicture
// checks this first. An 800 x 400 picture in a 340 x 200 area at ratio 1 is shown 340 x 170 at y =
// 15, with an 85 x 85 frame in its middle and a maxSide of 170.
ImageSelectArea::Fit ImageSelectArea::FitPicture(const QSize& picture, const QSize& area, float ratio)
{
    Fit fit;
    const int w = picture.width();
    const int h = picture.height();
    const int W = area.width();
    const int H = area.height();
    int shownW = W;
    int shownH = H;
    int frameW = 0;
    // The side that needs the stronger shrinking fills the area: 800 / 340 is more than 400 / 200,
    // so the width does. The other side follows in proportion and is centred.
    if (static_cast<double>(w) / W > static_cast<double>(h) / H) {
        shownH = W * h / w;
        fit.pictureArea = QRect(0, (H - shownH) / 2, W, shownH);
        frameW = shownH / 2;
    } else {
        shownW = H * w / h;
        fit.pictureArea = QRect((W - shownW) / 2, 0, shownW, H);
        frameW = shownW / 2;
    }
    fit.frame = QRect(0, 0, frameW, static_cast<int>(frameW * ratio));
    fit.frame.moveCenter(fit.pictureArea.center());
    // The widest frame is bound by the height when a full-width frame would be taller than the
    // picture, otherwise by the width: a picture shown 100 x 200 gives 100 at ratio 1.
    fit.maxSide = shownW * ratio >= shownH ? static_cast<int>(shownH / ratio) : shownW;
    return fit;
}

// Each axis is cut separately, so a frame stopped at one edge still slides along it. With 100 px
// free on the left, a dx of -150 becomes -100. The frame must start inside the area, as the limits
// are the distances left to its edges.
QRect ImageSelectArea::MoveFrame(const QRect& frame, const QRect& area, int dx, int dy)
{
    if (dx < 0)
        dx = std::max(dx, area.left() - frame.left());
    else
        dx = std::min(dx, area.right() - frame.right());
    if (dy < 0)
        dy = std::max(dy, area.top() - frame.top());
    else
        dy = std::min(dy, area.bottom() - frame.bottom());
    return frame.translated(dx, dy);
}

// Only the horizontal mouse travel counts; the vertical one is derived from it. The work starts
// from the frame at the press, so the result does not depend on the moves in between.
QRect ImageSelectArea::DragCorner(const QRect& frame, const QRect& area, int region, const QPoint& press,
                                  const QPoint& pos, int minSide, int maxSide, float ratio, bool* ignored)
{
    if (ignored)
        *ignored = false;
    int dx = pos.x() - press.x();
    const bool left = region == kTopLeft || region == kBottomLeft;
    // Moving a left corner to the right narrows the frame, moving a right corner to the right
    // widens it, hence the opposite signs.
    const int width = left ? frame.width() - dx : frame.width() + dx;
    if (width < minSide) {
        // The travel is cut back to what gives the limit: for a left corner, a width of 85, a
        // minimum of 50 and a dx of 60, dx becomes 35. The digit in the log tells which side and
        // which limit was met.
        dx = left ? frame.width() - minSide : minSide - frame.width();
        VTL_LOG("ImageSelectArea::DragCorner", 2, "%s", left ? "1" : "3");
    } else if (width > maxSide) {
        dx = left ? frame.width() - maxSide : maxSide - frame.width();
        VTL_LOG("ImageSelectArea::DragCorner", 2, "%s", left ? "2" : "4");
    }
    // The frame keeps its proportions: the corner moves along its diagonal.
    const double slope = (region == kTopLeft || region == kBottomRight) ? ratio : -ratio;
    // Top-left and bottom-right move with x and y in the same direction, the other two corners in
    // opposite ones. The cast drops the fraction, and KeepRatio evens out the difference later.
    const int dy = static_cast<int>(dx * slope);
    const QPoint corner = press + QPoint(dx, dy);
    if (!area.contains(corner)) {
        VTL_LOG("ImageSelectArea::DragCorner", 2, "return");
        if (ignored)
            *ignored = true;
        return frame;
    }
    QRect moved = frame;
    switch (region) {
    case kTopLeft:
        // The QRect corner setters leave the opposite corner in place, so the frame is resized and
        // not moved.
        moved.setTopLeft(corner);
        break;
    case kTopRight:
        moved.setTopRight(corner);
        break;
    case kBottomLeft:
        moved.setBottomLeft(corner);
        break;
    case kBottomRight:
        moved.setBottomRight(corner);
        break;
    default:
        break;
    }
    return moved;
}

// The side that is too long is cut, so the frame does not grow out of the picture: 100 x 80 at
// ratio 1 becomes 80 x 80, and 100 x 90 at ratio 0.75 becomes 100 x 75.
QRect ImageSelectArea::KeepRatio(const QRect& frame, float ratio)
{
    // Adding a half rounds to the nearest pixel; at ratio 1 the sides are whole numbers already
    // and need none.
    const double a = std::fabs(ratio - 1.0) > 0.001 ? 0.5 : 0.0;
    QRect kept = frame;
    if (frame.width() * ratio > frame.height())
        kept.setWidth(static_cast<int>(frame.height() / ratio + a));
    else if (frame.width() * ratio < frame.height())
        kept.setHeight(static_cast<int>(frame.width() * ratio + a));
    return kept;
}

// Corners are tested before the inside because their squares reach 20 px into the frame. In a
// frame so small that the squares overlap, the first in the list wins, top-left foremost.
ImageSelectArea::Region ImageSelectArea::HitTest(const QRect& frame, const QPoint& pos)
{
    const QPoint corners[] = {frame.topLeft(), frame.topRight(), frame.bottomLeft(), frame.bottomRight()};
    const Region regions[] = {kTopLeft, kTopRight, kBottomLeft, kBottomRight};
    for (int i = 0; i < 4; ++i) {
        if (QRect(corners[i] - QPoint(20, 20), QSize(40, 40)).contains(pos))
            return regions[i];
    }
    return frame.contains(pos) ? kInside : kNone;
}

ImageSelectArea::ImageSelectArea(QWidget* parent) : QWidget(parent)
{
    // Without tracking, Qt sends moves only while a button is held, and the hover hint would not
    // appear.
    setMouseTracking(true);
    m_imgMask.load(QStringLiteral("./Skin/theme1/common/modify_mask.png"));
    m_pixShown.load(QStringLiteral("./Skin/theme1/common/modifyImage.png"));
    // For other languages the hint image stays null and paintEvent leaves it out.
    if (QSystem::Instance()->LanguageCode == QLatin1String("zh_CN"))
        m_imgHoverHint.load(QStringLiteral("./Skin/theme1/common/modifyImageNotify2.png"));
}

// The ratio is height by width, so 4 and 3 give 0.75. A width of zero or less keeps the former
// ratio.
void ImageSelectArea::SetAspectRatio(int iWidth, int iHeight)
{
    if (iWidth > 0)
        m_fRatio = static_cast<float>(iHeight) / static_cast<float>(iWidth);
}

// Reset puts the minimum back to 50, so any other value has to be set again after it.
void ImageSelectArea::SetMinSide(int iSide)
{
    m_iMinSide = iSide;
}

void ImageSelectArea::SetImage(QString path)
{
    // The picture shown stays until the new one, decoded off the GUI thread at the square's
    // size, arrives; a picture that is refused or not a picture is not shown.
    m_strShownPath = path;
    ScaledPictureLoader::Instance()->Load(path, QSize(200, 200), Qt::IgnoreAspectRatio, this,
                                          [this, path](const QImage& picture) {
                                              // A slower load of an earlier path may finish after
                                              // a newer request; its picture is dropped.
                                              if (path != m_strShownPath)
                                                  return;
                                              m_pixShown = GetRoundPixmap(QPixmap::fromImage(picture), 200);
                                              update();
                                          });
}

// The flag is cleared first, so a cancelled chooser or a refused file leaves the area without a
// chosen picture.
void ImageSelectArea::SelectPicture()
{
    m_bPictureChosen = false;
    const QString file = ModalPrompts::ChooseOpenFile(this, tr("Select User Image"), QStringLiteral("./"),
                                                      tr("Images (*.png *.bmp *.jpg)"));
    if (!file.isEmpty() && LoadPicture(file)) {
        m_bPictureChosen = true;
        update();
    }
}

// The flag m_bPictureChosen is left to SelectPicture, which sets it after the return; slots of
// SignalPictureSelected therefore still see HasPicture() as false.
bool ImageSelectArea::LoadPicture(QString path)
{
    m_imgChosen = QImage(path);
    const QSize size = m_imgChosen.size();
    // A file that cannot be decoded gives a null image of size 0 x 0 and ends here.
    if (size.width() <= 0 || size.height() <= 0) {
        m_imgChosen = QImage();
        QCommon::ShowMsgBox(this, tr("The picture is invalid! "), 1, -1);
        return false;
    }
    // The limit is held against the file's own pixels, not the size on screen: with a minimum of
    // 50 and ratio 1, a 49 x 300 picture is refused. The image is dropped so that SaveSelection
    // finds nothing to write.
    if (size.width() < m_iMinSide || m_iMinSide * m_fRatio > size.height()) {
        m_imgChosen = QImage();
        QCommon::ShowMsgBox(this, tr("The size of the picture is too small! "), 1, -1);
        return false;
    }
    const Fit fit = FitPicture(size, this->size(), m_fRatio);
    m_rcPicture = fit.pictureArea;
    m_rcFrame = fit.frame;
    m_iMaxSide = fit.maxSide;
    Q_EMIT SignalPictureSelected();
    return true;
}

QString ImageSelectArea::SaveSelection()
{
    if (m_imgChosen.isNull() || m_rcPicture.isEmpty())
        return QString();
    // Scaling to the shown size first makes one image pixel one screen pixel, so the frame only
    // needs shifting by the picture's corner: a frame at (127, 57) in a picture at (0, 15) is cut
    // from (127, 42).
    const QImage part = m_imgChosen.scaled(m_rcPicture.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation)
                            .copy(m_rcFrame.left() - m_rcPicture.left(), m_rcFrame.top() - m_rcPicture.top(),
                                  m_rcFrame.width(), m_rcFrame.height());
    if (part.isNull())
        return QString();
    const QString folder = QSystem::Instance()->strCurUserTempPath;
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        VTL_LOG("ImageSelectArea::SaveSelection", 6, "no temporary folder");
        return QString();
    }
    const QString path = QDir(folder).filePath(QString::fromLatin1(kSaveName));
    if (!part.save(path, "JPG")) {
        VTL_LOG("ImageSelectArea::SaveSelection", 6, "cannot write %s", path.toUtf8().constData());
        return QString();
    }
    return path;
}

// m_pixShown is left alone, so the current picture appears again at the next paint.
void ImageSelectArea::Reset()
{
    m_bPictureChosen = false;
    m_bDragging = false;
    m_iRegion = kNone;
    m_iMinSide = 50;
    m_iMaxSide = 50;
    update();
}

void ImageSelectArea::mousePressEvent(QMouseEvent* event)
{
    if (m_bPictureChosen) {
        // A press beside the frame gives kNone and still starts a drag, but one that neither moves
        // nor resizes the frame.
        m_iRegion = HitTest(m_rcFrame, event->pos());
        VTL_LOG("ImageSelectArea::mousePressEvent", 2, "m_iRegion = %d", m_iRegion);
        m_ptPress = event->pos();
        // Moves are measured from this copy; adding them up step by step would gather rounding and
        // clipping errors.
        m_rcPressFrame = m_rcFrame;
        m_bDragging = true;
        return;
    }
    if (ChoiceSquare().contains(event->pos()))
        SelectPicture();
}

void ImageSelectArea::mouseReleaseEvent(QMouseEvent* /*event*/)
{
    if (m_bPictureChosen)
        m_bDragging = false;
}

void ImageSelectArea::mouseMoveEvent(QMouseEvent* event)
{
    // A move with no button held: the press's release went elsewhere, the drag is over.
    if (event->buttons() == Qt::NoButton)
        m_bDragging = false;
    if (!m_bPictureChosen || !m_bDragging) {
        const bool hover = ChoiceSquare().contains(event->pos());
        // Repainting only on a change keeps plain mouse travel from redrawing the widget each
        // time.
        if (hover != m_bHover) {
            m_bHover = hover;
            update();
        }
        return;
    }
    QPoint pos = event->pos();
    // Past the left edge the position is held at the edge. Beyond the other edges MoveFrame stops
    // the frame, and DragCorner refuses a corner that would leave the picture.
    if (pos.x() < m_rcPicture.left())
        pos.setX(m_rcPicture.left());
    if (m_iRegion == kInside) {
        m_rcFrame = MoveFrame(m_rcPressFrame, m_rcPicture, pos.x() - m_ptPress.x(), pos.y() - m_ptPress.y());
    } else if (m_iRegion != kNone) {
        bool ignored = false;
        const QRect moved = DragCorner(m_rcPressFrame, m_rcPicture, m_iRegion, m_ptPress, pos, m_iMinSide, m_iMaxSide,
                                       m_fRatio, &ignored);
        // The frame of the last accepted move stays; DragCorner's return value here is the frame
        // at the press and would make it jump back.
        if (ignored)
            return;
        m_rcFrame = moved;
    }
    m_rcFrame = KeepRatio(m_rcFrame, m_fRatio);
    update();
}

void ImageSelectArea::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    if (!m_bPictureChosen) {
        const QRect square = ChoiceSquare();
        if (!m_pixShown.isNull())
            painter.drawPixmap(square, m_pixShown);
        if (!m_imgMask.isNull())
            painter.drawImage(square, m_imgMask);
        if (m_bHover && !m_imgHoverHint.isNull())
            painter.drawImage(square, m_imgHoverHint);
        return;
    }
    // The grey fills the bands that the fitted picture leaves free.
    painter.fillRect(rect(), QColor(204, 204, 204));
    const QRect& A = m_rcPicture;
    const QRect& S = m_rcFrame;
    painter.drawImage(A, m_imgChosen);
    const QColor dim(60, 60, 60, 200);
    // Eight strips surround the frame without overlapping, as the dim colour is translucent and
    // would be darker where painted twice. QRect::right() is the last column inside, hence the +
    // 1: a frame from 127 with width 85 ends at 211, and the strip beside it begins at 212.
    painter.fillRect(QRect(A.left(), A.top(), S.left() - A.left(), S.top() - A.top()), dim);
    painter.fillRect(QRect(S.left(), A.top(), S.width(), S.top() - A.top()), dim);
    painter.fillRect(QRect(S.right() + 1, A.top(), A.right() - S.right(), S.top() - A.top()), dim);
    painter.fillRect(QRect(A.left(), S.top(), S.left() - A.left(), S.height()), dim);
    painter.fillRect(QRect(S.right() + 1, S.top(), A.right() - S.right(), S.height()), dim);
    painter.fillRect(QRect(A.left(), S.bottom() + 1, S.left() - A.left(), A.bottom() - S.bottom()), dim);
    painter.fillRect(QRect(S.left(), S.bottom() + 1, S.width(), A.bottom() - S.bottom()), dim);
    painter.fillRect(QRect(S.right() + 1, S.bottom() + 1, A.right() - S.right(), A.bottom() - S.bottom()), dim);

    painter.setPen(QColor(255, 255, 255, 50));
    for (int i = 1; i <= 2; ++i) {
        // Multiplying before dividing keeps the thirds even: a height of 85 gives lines at 28 and
        // 56.
        const int y = S.top() + i * S.height() / 3;
        const int x = S.left() + i * S.width() / 3;
        painter.drawLine(S.left(), y, S.right(), y);
        painter.drawLine(x, S.top(), x, S.bottom());
    }

    painter.setPen(QPen(QColor(35, 84, 255), 2, Qt::SolidLine));
    const int mark = 8;
    painter.drawLine(S.left() + mark, S.top(), S.left(), S.top());
    painter.drawLine(S.left(), S.top() + mark, S.left(), S.top());
    painter.drawLine(S.right() - mark, S.top(), S.right(), S.top());
    painter.drawLine(S.right(), S.top() + mark, S.right(), S.top());
    painter.drawLine(S.left() + mark, S.bottom(), S.left(), S.bottom());
    painter.drawLine(S.left(), S.bottom() - mark, S.left(), S.bottom());
    painter.drawLine(S.right() - mark, S.bottom(), S.right(), S.bottom());
    painter.drawLine(S.right(), S.bottom() - mark, S.right(), S.bottom());
}
