#pragma once
// ImageSelectArea: the crop area of the picture dialog. Until a file is chosen it shows the
// current picture (round, in the 200 x 200 choice square) and a press in that square opens the
// file chooser (through ModalPrompts). A chosen picture is fitted into the area, and a square
// frame (by the aspect ratio) can be moved inside the picture and resized by its corners, from
// the minimum side up to the widest frame that still fits. SaveSelection writes the framed part,
// at its size on screen, as "ImageSelectArea.jpg" in the account's temporary folder.
//
// The geometry is pure (FitPicture, MoveFrame, DragCorner, KeepRatio) so it is tested without a
// window. GUI thread only.
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

class ImageSelectArea : public QWidget {
    Q_OBJECT
public:
    // Parts of the frame a press grabs.
    enum Region { kNone = 0, kInside = 1, kTopLeft = 2, kTopRight = 3, kBottomLeft = 4, kBottomRight = 5 };

    // Where a picture of `picture` size goes in an area of `area` size with ratio r (height /
    // width): the picture area, the starting frame and the largest frame width.
    struct Fit {
        QRect pictureArea;
        QRect frame;
        int maxSide = 0;
    };
    static Fit FitPicture(const QSize& picture, const QSize& area, float ratio);
    // The frame moved by (dx, dy) from `frame`, kept inside `area`.
    static QRect MoveFrame(const QRect& frame, const QRect& area, int dx, int dy);
    // The frame after dragging corner `region` (2-5) of `frame` (the frame at the press) with the
    // mouse from `press` to `pos`; *ignored is set (and `frame` returned) when the corner would
    // leave `area`, and the caller keeps its current frame.
    static QRect DragCorner(const QRect& frame, const QRect& area, int region, const QPoint& press,
                            const QPoint& pos, int minSide, int maxSide, float ratio, bool* ignored = nullptr);
    // The frame brought back to the ratio, keeping its top-left corner.
    static QRect KeepRatio(const QRect& frame, float ratio);
    // The part of the frame at `pos`: one of the four 40 x 40 corner squares, inside, or none.
    static Region HitTest(const QRect& frame, const QPoint& pos);
    // The choice square (no picture chosen).
    static QRect ChoiceSquare() { return QRect(70, 0, 200, 200); }

    explicit ImageSelectArea(QWidget* parent);

    void SetAspectRatio(int iWidth, int iHeight);
    void SetMinSide(int iSide);
    // The round current picture shown until a file is chosen.
    void SetImage(QString path);
    // Lets the user choose a file (through ModalPrompts) and loads it.
    void SelectPicture();
    // Loads and checks a picture file and sets up the picture area and the frame.
    bool LoadPicture(QString path);
    // Writes the framed part; its path, or empty when there is nothing to write or it failed.
    QString SaveSelection();
    // Back to the state before a choice.
    void Reset();

    // Inspection.
    bool HasPicture() const { return m_bPictureChosen; }
    QRect PictureArea() const { return m_rcPicture; }
    QRect Frame() const { return m_rcFrame; }
    int MinSide() const { return m_iMinSide; }
    int MaxSide() const { return m_iMaxSide; }
    int GrabbedRegion() const { return m_iRegion; }
    bool IsHover() const { return m_bHover; }
    const QPixmap& ShownPicture() const { return m_pixShown; }

Q_SIGNALS:
    void SignalPictureSelected();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    float m_fRatio = 1.0f;
    bool m_bPictureChosen = false;
    bool m_bDragging = false;
    bool m_bHover = false;
    QImage m_imgMask;
    QPixmap m_pixShown;
    QString m_strShownPath;  // the picture asked for last by SetImage
    QImage m_imgHoverHint;
    QImage m_imgChosen;
    QRect m_rcPicture;
    QRect m_rcPressFrame;
    QRect m_rcFrame;
    int m_iRegion = kNone;
    QPoint m_ptPress;
    int m_iMinSide = 50;
    int m_iMaxSide = 50;
};
