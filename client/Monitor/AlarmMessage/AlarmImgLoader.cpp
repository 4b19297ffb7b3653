/*
 * Supplies the alarm-specific part of the picture loader: its cache and placeholder sizes, and how
 * one downloaded picture is decrypted. Decrypt finds the device of the picture's channel, tries up
 * to two keys and lets ResultAfterFailure decide which code the view gets to see.
 */
#include "Monitor/AlarmMessage/AlarmImgLoader.h"

#include "Common/KeyMemory/KeyMemory.h"
#include "DeviceManager/ChannelInfo.h"
#include "DeviceManager/IDeviceManager.h"
#include "MainFrame/QGRTClientApp.h"
#include "VideoPlayer/IVideoPlayer.h"

namespace {
PictureLoaderThread::Options AlarmOptions()
{
    PictureLoaderThread::Options options;
    options.cacheCapacity = AlarmImgLoader::kCacheCapacity;
    options.placeholderSize = QSize(AlarmImgLoader::kThumbWidth, AlarmImgLoader::kThumbHeight);
    return options;
}
}  // namespace

AlarmImgLoader* AlarmImgLoader::GetInstance()
{
    // Made on first use, after the program has chosen its folder (the pictures are read
    // relative to it); never deleted, as the thread may still be running when the process ends.
    static AlarmImgLoader* const instance = new AlarmImgLoader;
    return instance;
}

AlarmImgLoader::AlarmImgLoader(QObject* parent) : PictureLoaderThread(AlarmOptions(), parent) {}

AlarmImgLoader::~AlarmImgLoader() = default;

// For code -3, no live-view password and mode 1 the answer is -3; mode 0 or a remembered password
// turns it into 0, which the view takes as unlocked.
int AlarmImgLoader::ResultAfterFailure(int code, bool hasLiveViewPassword, int encryptMode)
{
    if (code == 0 || hasLiveViewPassword || encryptMode == 0)
        return 0;
    return code;
}

PictureLoaderThread::Decryption AlarmImgLoader::Decrypt(const ImageLoadInfo_t& info, const std::string& base64)
{
    Decryption out;
    ZRLogic::ChannelInfo_t channel;
    ZRLogic::IDeviceManager* devices = theClientApp.m_pDeviceManager;
    if (!devices || devices->GetChannelInfo(info.iChannelUID, &channel) != 0) {
        out.dropBatch = true;
        return out;
    }
    ZRLogic::IVideoPlayer* player = theClientApp.m_pVideoPlayer;
    if (!player) {
        out.result = -1;
        return out;
    }
    const std::string serial = channel.strDeviceId;
    const QString qSerial = QString::fromStdString(serial);
    KeyMemory* keys = theClientApp.m_pKeyMemory;

    int result = -1;
    bool tried = false;
    QString playbackKey;
    if (keys && keys->GetPassword(qSerial, &playbackKey, 1)) {
        const std::string key = playbackKey.toStdString();
        result = player->DecryptPicture(base64.c_str(), key.c_str(), serial.c_str(), 0, &out.plain);
        tried = true;
    }
    // The serial is tried when no playback password is remembered or it failed; plain is emptied
    // first so that no bytes of a failed attempt remain.
    if (!tried || result != 0) {
        out.plain.clear();
        result = player->DecryptPicture(base64.c_str(), serial.c_str(), serial.c_str(), 0, &out.plain);
    }
    if (result != 0) {
        QString liveKey;
        // The live-view password is only looked up, not tried as a key: its presence alone changes
        // the reported code.
        const bool hasLive = keys && keys->GetPassword(qSerial, &liveKey, 0);
        result = ResultAfterFailure(result, hasLive, channel.iEncryptMode);
        out.plain.clear();
    }
    out.result = result;
    return out;
}
