#include "Common/Notify/NotifyPictureLoader.h"

#include <QByteArray>
#include <QFile>

#include "VideoPlayer/IVideoPlayer.h"

NotifyPictureLoader::NotifyPictureLoader(QObject* parent) : QObject(parent)
{
    m_pool.setMaxThreadCount(1);  // one picture at a time, in the order asked
}

NotifyPictureLoader::~NotifyPictureLoader()
{
    m_pool.clear();
    m_pool.waitForDone();
}

void NotifyPictureLoader::Load(int iTicket, const QString& strPath, const std::string& strKey,
                               const std::string& strSerial, ZRLogic::IVideoPlayer* pPlayer)
{
    m_pool.start([this, iTicket, strPath, strKey, strSerial, pPlayer] {
        const Result result = Decode(strPath, strKey, strSerial, pPlayer);
        emit SignalLoaded(iTicket, strPath, result.image, result.decrypted);
    });
}

void NotifyPictureLoader::WaitIdle()
{
    m_pool.waitForDone();
}

NotifyPictureLoader::Result NotifyPictureLoader::Decode(const QString& strPath, const std::string& strKey,
                                                        const std::string& strSerial, ZRLogic::IVideoPlayer* pPlayer)
{
    Result result;
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    const QByteArray content = file.readAll();
    file.close();
    if (result.image.loadFromData(content) && !result.image.isNull())
        return result;
    result.image = QImage();
    if (!pPlayer || content.isEmpty())
        return result;
    // The encrypted form: the file's bytes as Base64 text, decrypted into Base64 text.
    const std::string base64 = content.toBase64().toStdString();
    std::string plain;
    result.decryptResult = pPlayer->DecryptPicture(base64.c_str(), strKey.c_str(), strSerial.c_str(), 0, &plain);
    if (result.decryptResult != 0)
        return result;
    result.image.loadFromData(QByteArray::fromBase64(QByteArray::fromStdString(plain)));
    result.decrypted = !result.image.isNull();
    return result;
}
