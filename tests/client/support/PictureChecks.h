#pragma once
// What a person would tell from a picture of a video cell: how much of it is coloured, as a
// camera's picture is, rather than the grey of a cell at rest. Header only; any thread.
#include <QColor>
#include <QImage>
#include <cstdlib>

// Share of sampled pixels (every 4th in both directions) clearly away from mid grey.
inline double ColouredShare(const QImage& image)
{
    if (image.isNull())
        return 0.0;
    int coloured = 0;
    int total = 0;
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) {
            const QColor c = image.pixelColor(x, y);
            ++total;
            if (std::abs(c.red() - c.green()) > 12 || std::abs(c.green() - c.blue()) > 12 ||
                std::abs(c.red() - 128) > 40)
                ++coloured;
        }
    }
    return total ? double(coloured) / total : 0.0;
}
