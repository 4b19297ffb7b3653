/*
 * Turns a picture file into an image on a one-thread pool and answers by signal with the ticket of
 * the request. A load first tries the file as a plain picture; only when its bytes declare no
 * usable picture does it go on to decryption by the video player and a second decode. The steps up
 * to there rule out, in order, pictures over the limits, a missing player and overlong files, so
 * the whole file is read into memory only when a decryption will really be tried.
 */
#include "Common/Notify/NotifyPictureLoader.h"

#include <QByteArray>
#include <QFile>

#include "Common/PictureDecoder.h"
#include "Common/PictureLoaderThread.h"
#include "VideoPlayer/IVideoPlayer.h"
#include "vtl/DPrintLog.h"

NotifyPictureLoader::NotifyPictureLoader(QObject* parent) : QObject(parent)
{
    m_pool.setMaxThreadCount(1);  // one picture at a time, in the order asked
}

NotifyPictureLoader::~NotifyPictureLoader()
{
    // Loads not yet started are dropped and never answer. The one in progress must end before the
    // members go, because its task emits through this object.
    m_pool.clear();
    m_pool.waitForDone();
}

void NotifyPictureLoader::Load(int iTicket, const QString& strPath, const std::string& strKey,
                               const std::string& strSerial, ZRLogic::IVideoPlayer* pPlayer, const QSize& place)
{
    // The task keeps its own copies of the texts but only the bare player pointer, so the player
    // has to live until the load has answered.
    m_pool.start([this, iTicket, strPath, strKey, strSerial, pPlayer, place] {
        const Result result = Decode(strPath, strKey, strSerial, pPlayer, place);
        emit SignalLoaded(iTicket, strPath, result.image, result.decrypted);
    });
}

void NotifyPictureLoader::WaitIdle()
{
    m_pool.waitForDone();
}

namespace {

void LogRefusal(const PictureDecoder::Result& decoded, const QString& strPath)
{
    VTL_LOG("NotifyPictureLoader::Decode", 6, "picture not shown, the pop-up keeps its default: %s [%s]",
            decoded.strWhy.toUtf8().constData(), strPath.toUtf8().constData());
}

}  // namespace

NotifyPictureLoader::Result NotifyPictureLoader::Decode(const QString& strPath, const std::string& strKey,
                                                        const std::string& strSerial, ZRLogic::IVideoPlayer* pPlayer,
                                                        const QSize& place)
{
    Result result;
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    PictureDecoder::Result decoded = PictureDecoder::Decode(&file, place, Qt::IgnoreAspectRatio);
    if (!decoded.image.isNull()) {
        result.image = decoded.image;
        return result;
    }
    // A header with a readable but too large size shows that this is a picture, so decrypting it
    // would be pointless.
    if (decoded.bOverLimit) {
        LogRefusal(decoded, strPath);
        return result;
    }
    // The first decode has moved the read position; without going back to the start, readAll would
    // miss the beginning of the content.
    if (!pPlayer || !file.seek(0))
        return result;
    if (file.size() > PictureLoaderThread::MaxFileBytes()) {
        // Longer than any picture the video player decrypts: never read whole for it.
        VTL_LOG("NotifyPictureLoader::Decode", 6,
                "picture not shown, the pop-up keeps its default: not a picture, and %lld bytes are "
                "more than a decryption takes [%s]",
                static_cast<long long>(file.size()), strPath.toUtf8().constData());
        return result;
    }
    const QByteArray content = file.readAll();
    file.close();
    if (content.isEmpty())
        return result;
    // The encrypted form: the file's bytes as Base64 text, decrypted into Base64 text.
    const std::string base64 = content.toBase64().toStdString();
    std::string plain;
    // Any answer other than 0 ends the load with a null image, and the answer stays in the result
    // for the caller.
    result.decryptResult = pPlayer->DecryptPicture(base64.c_str(), strKey.c_str(), strSerial.c_str(), 0, &plain);
    if (result.decryptResult != 0)
        return result;
    decoded = PictureDecoder::DecodeBytes(QByteArray::fromBase64(QByteArray::fromStdString(plain)), place,
                                          Qt::IgnoreAspectRatio);
    if (decoded.bOverLimit)
        LogRefusal(decoded, strPath);
    result.image = decoded.image;
    // A decryption that succeeded but gave no picture leaves decryptResult at 0 and this false,
    // which tells the two cases apart.
    result.decrypted = !result.image.isNull();
    return result;
}
