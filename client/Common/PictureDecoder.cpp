/*
 * Decodes pictures in a fixed order: length of the data, declared size, target size, and only then
 * the pixels. DecodeFile and DecodeBytes merely open a device and pass it to Decode, so the same
 * checks hold for every source. The result's reason text doubles as the success mark, and its
 * over-limit flag tells callers a refused picture from data that is no picture at all.
 */
#include "Common/PictureDecoder.h"

#include <QBuffer>
#include <QFile>
#include <QImageIOHandler>
#include <QImageReader>

QString PictureDecoder::CheckDeclared(const QSize& declared, const Limits& limits)
{
    if (!declared.isValid() || declared.isEmpty())
        return QStringLiteral("the picture declares no size");
    if (declared.width() > limits.iMaxSide || declared.height() > limits.iMaxSide)
        return QStringLiteral("the picture declares %1 x %2 pixels, more than %3 on a side")
            .arg(declared.width())
            .arg(declared.height())
            .arg(limits.iMaxSide);
    // Computed in 64 bits so that the product cannot overflow an int. With the default limits 8192
    // x 2048 gives exactly 67,108,864 bytes and passes; one more row is refused.
    const qint64 bytes = qint64{declared.width()} * declared.height() * 4;
    if (bytes > limits.iMaxPixelBytes)
        return QStringLiteral("the picture declares %1 x %2 pixels, %3 bytes decoded, more than %4")
            .arg(declared.width())
            .arg(declared.height())
            .arg(bytes)
            .arg(limits.iMaxPixelBytes);
    return QString();
}

QSize PictureDecoder::TargetSize(const QSize& declared, const QSize& place, Qt::AspectRatioMode mode)
{
    if (!place.isValid() || place.isEmpty())
        return declared;
    // Keeping the ratio, 4000 x 3000 in a 200 x 200 place gives 200 x 150. A very flat picture,
    // 5000 x 10 in 100 x 100, would come out 0 high, so each side is raised to at least 1.
    const QSize target = declared.scaled(place, mode).expandedTo(QSize(1, 1));
    // Never enlarged: a picture smaller than its place comes as it is.
    if (target.width() >= declared.width() && target.height() >= declared.height())
        return declared;
    return target;
}

PictureDecoder::Result PictureDecoder::Decode(QIODevice* device, const QSize& place, Qt::AspectRatioMode mode,
                                              const Limits& limits)
{
    Result result;
    if (!device || !device->isReadable()) {
        result.strWhy = QStringLiteral("the picture cannot be read");
        return result;
    }
    // A sequential device cannot tell its whole length, so only the declared size is checked for
    // it.
    if (!device->isSequential() && device->size() > limits.iMaxFileBytes) {
        result.bOverLimit = true;
        result.strWhy = QStringLiteral("the picture file holds %1 bytes, more than %2")
                            .arg(device->size())
                            .arg(limits.iMaxFileBytes);
        return result;
    }
    QImageReader reader(device);
    // Keeps the stored orientation, so the sides of the decoded image agree with the declared size
    // the target was computed from.
    reader.setAutoTransform(false);
    result.declared = reader.size();
    result.strWhy = CheckDeclared(result.declared, limits);
    if (!result.strWhy.isEmpty()) {
        // Data without a readable size is not over the limit; NotifyPictureLoader relies on this
        // to go on and try a decryption.
        result.bOverLimit = result.declared.isValid() && !result.declared.isEmpty();
        return result;
    }
    const QSize target = TargetSize(result.declared, place, mode);
    const bool shrinking = target.width() < result.declared.width() || target.height() < result.declared.height();
    if (shrinking && reader.supportsOption(QImageIOHandler::ScaledSize))
        reader.setScaledSize(target);
    QImage image = reader.read();
    if (image.isNull()) {
        result.strWhy = QStringLiteral("not a picture: %1").arg(reader.errorString());
        return result;
    }
    // Needed when the format could not scale while decoding. The target already reflects the
    // aspect mode, so it is met exactly here.
    if (image.size() != target)
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    result.image = image;
    return result;
}

PictureDecoder::Result PictureDecoder::DecodeFile(const QString& strPath, const QSize& place,
                                                  Qt::AspectRatioMode mode, const Limits& limits)
{
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly)) {
        Result result;
        result.strWhy = QStringLiteral("the picture file cannot be opened");
        return result;
    }
    return Decode(&file, place, mode, limits);
}

PictureDecoder::Result PictureDecoder::DecodeBytes(const QByteArray& bytes, const QSize& place,
                                                   Qt::AspectRatioMode mode, const Limits& limits)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return Decode(&buffer, place, mode, limits);
}
