#pragma once
// PictureDecoder: turns the bytes of a picture that came from the network (banner, avatar,
// organisation logo, application icons, alarm pictures, thumbnails) into a picture of the size
// of the place that shows it, without ever decoding more than the limits allow.
//
// The declared size is read from the picture's header first (QImageReader::size); a picture
// that declares no size, more than 8,192 pixels on a side or more than 64 MiB of decoded pixels
// (4 bytes a pixel) is refused before anything is decoded, and so is a file of more than
// 64 MiB (PictureLimits). A picture within the limits is decoded straight to the place's size
// where the format can (JPEG scales while decoding), else decoded and then scaled once.
//
// Pure functions on their arguments: any thread (the program calls them on worker threads
// only, through ScaledPictureLoader and the picture loader threads).
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QtGlobal>

class QIODevice;

// The limits of one picture (PictureDecoder::Limits).
struct PictureLimits {
    int iMaxSide = 8192;                       // pixels on either side
    qint64 iMaxPixelBytes = qint64{64} << 20;  // width x height x 4 of the declared size
    qint64 iMaxFileBytes = qint64{64} << 20;   // bytes of the encoded picture
};

class PictureDecoder {
public:
    using Limits = PictureLimits;

    struct Result {
        QImage image;       // null when refused or not a picture
        QSize declared;     // the size the header declares (invalid when there was none)
        QString strWhy;     // why no picture came out; empty on success
        bool bOverLimit = false;  // refused for its declared size or its length, before decoding
    };

    // Why a picture of this declared size is refused (empty when it is within the limits).
    static QString CheckDeclared(const QSize& declared, const Limits& limits = Limits());
    // The size to decode a picture of `declared` at for a place of `place`: declared scaled to
    // the place, but never enlarged (an invalid or empty place, or a place the picture fits in
    // whole: the declared size).
    static QSize TargetSize(const QSize& declared, const QSize& place, Qt::AspectRatioMode mode);

    // Decodes from a device open for reading. `place` as for TargetSize; the picture comes out
    // at exactly TargetSize.
    static Result Decode(QIODevice* device, const QSize& place, Qt::AspectRatioMode mode,
                         const Limits& limits = Limits());
    static Result DecodeFile(const QString& strPath, const QSize& place, Qt::AspectRatioMode mode,
                             const Limits& limits = Limits());
    static Result DecodeBytes(const QByteArray& bytes, const QSize& place, Qt::AspectRatioMode mode,
                              const Limits& limits = Limits());
};
