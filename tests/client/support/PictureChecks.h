#pragma once
// What a person would tell from a picture of a video cell: how much of it is coloured, as a
// camera's picture is, rather than the grey of a cell at rest. Header only; any thread, but
// MovingPictures (GUI thread).
#include <QColor>
#include <QImage>
#include <QString>
#include <QTest>
#include <QWidget>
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

// What a person sees of a video surface within `waitMs`, twice: first coloured camera pictures
// (over a fifth coloured), then a picture other than that one. Empty when both came, else which
// did not.
inline QString MovingPictures(QWidget* surface, int waitMs)
{
    QImage first;
    if (!QTest::qWaitFor([&] { return ColouredShare(first = surface->grab().toImage()) > 0.2; }, waitMs))
        return QStringLiteral("the pictures are not coloured");
    if (!QTest::qWaitFor([&] { return surface->grab().toImage() != first; }, waitMs))
        return QStringLiteral("the pictures do not change");
    return QString();
}
