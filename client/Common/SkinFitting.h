#pragma once
// How a skin picture is fitted to a window's size, as pure functions over images and sizes.
// QDlgSkin runs them on every resize (the composed picture shapes the window through its
// alpha mask); the picture buttons stretch and crop their state pictures with the same rules.
// Any thread: nothing here touches a widget.
#include <QImage>
#include <QPoint>
#include <QRegion>
#include <QSize>

namespace SkinFitting {

// Which of the four fitting rules applies to a window of `window` size and a skin of `skin` size.
enum class Fit {
    AsIs,         // same size: the skin itself
    WholeSkin,    // smaller one way and larger the other: the whole, unscaled skin
    TopLeftPart,  // smaller in one way and not larger in the other: the top-left part
    NinePatch,    // at least as large both ways and larger in one: stretched by nine patches
};
Fit Choose(const QSize& window, const QSize& skin);

// The default point dividing a picture into its nine patches: the middle, halves truncated.
QPoint DefaultCentre(const QSize& picture);

// The nine-patch stretch of `picture` to `target` around `centre`: the four corners unscaled,
// the edges repeated from the column and row just before the centre, the middle filled with
// the single pixel at (centre.x - 1, centre.y - 1). Outside everything it draws: transparent.
QImage NinePatch(const QImage& picture, const QSize& target, const QPoint& centre);

// The picture a window of `size` takes from `skin` (the four rules of Choose); `centre` is the
// nine-patch point. A null skin gives a null image.
QImage Compose(const QImage& skin, const QSize& size, const QPoint& centre);

// The window mask of a window of `size` fitted from `skin`: the same region as
// AlphaMask(Compose(skin, size, centre)), worked out from the skin's rows without drawing the
// window-sized picture (a resize of a full-screen window costs a few skin rows, not 8 MB).
QRegion FitMask(const QImage& skin, const QSize& size, const QPoint& centre);

// A picture cut down to `target` by keeping its four corners: the top-left W/2 x H/2 of the
// picture at (0, 0), the top-right (W - W/2) x H/2 at (W/2, 0), and so on; the middle is dropped.
QImage CornerCrop(const QImage& picture, const QSize& target);

// The window mask an image gives: every pixel whose alpha is at least 128. An image without
// an alpha channel gives the empty region, which leaves a window unmasked.
QRegion AlphaMask(const QImage& image);

}  // namespace SkinFitting
