/*
 * Fits a ratio into a cell: Ratio turns the mode into two numbers, and SurfaceRect tries the full
 * width first, then the full height.
 */
#include "VideoWindow/AspectFit.h"

#include <cstdint>

bool AspectFit::Ratio(int iMode, int iCustomWidth, int iCustomHeight, int* piRatioW, int* piRatioH)
{
    // Indexed by mode minus 2, so mode 7 reads entry 5, 16:9.
    static constexpr int kRatios[][2] = {{1, 1}, {4, 3}, {3, 4}, {5, 4}, {4, 5}, {16, 9}, {9, 16}, {64, 9}, {9, 64}};
    int w = 0;
    int h = 0;
    if (iMode == 0) {
        if (iCustomWidth > 0 && iCustomHeight > 0) {
            w = iCustomWidth;
            h = iCustomHeight;
        }
    } else if (iMode >= 2 && iMode <= 10) {
        w = kRatios[iMode - 2][0];
        h = kRatios[iMode - 2][1];
    }
    if (piRatioW)
        *piRatioW = w;
    if (piRatioH)
        *piRatioH = h;
    return w > 0;
}

QRect AspectFit::SurfaceRect(int iMode, int iCustomWidth, int iCustomHeight, const QSize& cell)
{
    const int64_t W = cell.width();
    const int64_t H = cell.height();
    int rw = 0;
    int rh = 0;
    int64_t width = W;
    int64_t height = H;
    if (Ratio(iMode, iCustomWidth, iCustomHeight, &rw, &rh)) {
        // For 16:9, a 400x400 cell gives 400x225 at y 87. In 400x200 the height 225 is too much,
        // so the width becomes 355 at x 22.
        height = W * rh / rw;
        if (height > H) {
            width = H * rw / rh;
            height = H;
        }
    }
    return QRect(static_cast<int>((W - width) / 2), static_cast<int>((H - height) / 2), static_cast<int>(width),
                 static_cast<int>(height));
}
