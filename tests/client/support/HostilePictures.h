#pragma once
// Pictures a hostile cloud serves: real PNG and JPEG files whose header declares a size far
// beyond what they hold (a few hundred bytes on the wire that would make a decoder allocate
// gigabytes), and plain pictures of a size and colour. Header only; any thread.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QtEndian>
#include <cstdint>

namespace hostile {

// A plain picture in the format ("PNG", "JPG").
inline QByteArray Picture(const QSize& size, const QColor& colour, const char* format = "PNG")
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

inline uint32_t Crc32(const char* data, int size)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (int i = 0; i < size; ++i) {
        crc ^= static_cast<unsigned char>(data[i]);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

// A 16 x 16 PNG whose header (IHDR, with its checksum made right) declares width x height.
// `tail` bytes of zeros follow the end of the file (a reader that reads on reads them).
inline QByteArray PngDeclaring(int width, int height, int tail = 0)
{
    QByteArray png = Picture(QSize(16, 16), QColor(10, 200, 10), "PNG");
    // Signature (8), IHDR length (4), "IHDR" (4), width (4), height (4) ... CRC after 13 bytes.
    char* ihdr = png.data() + 12;
    qToBigEndian<quint32>(static_cast<quint32>(width), ihdr + 4);
    qToBigEndian<quint32>(static_cast<quint32>(height), ihdr + 8);
    qToBigEndian<quint32>(Crc32(ihdr, 4 + 13), ihdr + 4 + 13);
    return png + QByteArray(tail, '\0');
}

// A 64 x 64 baseline JPEG whose frame header (SOF0) declares width x height (at most 65535).
inline QByteArray JpegDeclaring(int width, int height, int tail = 0)
{
    QByteArray jpeg = Picture(QSize(64, 64), QColor(10, 10, 200), "JPG");
    for (int i = 2; i + 9 < jpeg.size();) {
        if (static_cast<unsigned char>(jpeg[i]) != 0xFF)
            break;
        const unsigned char marker = static_cast<unsigned char>(jpeg[i + 1]);
        const int length = (static_cast<unsigned char>(jpeg[i + 2]) << 8) | static_cast<unsigned char>(jpeg[i + 3]);
        if (marker == 0xC0) {
            // FF C0, length (2), precision (1), height (2), width (2).
            qToBigEndian<quint16>(static_cast<quint16>(height), jpeg.data() + i + 5);
            qToBigEndian<quint16>(static_cast<quint16>(width), jpeg.data() + i + 7);
            break;
        }
        i += 2 + length;
    }
    return jpeg + QByteArray(tail, '\0');
}

}  // namespace hostile
