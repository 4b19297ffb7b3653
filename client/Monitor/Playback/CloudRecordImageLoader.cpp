/*
 * Gives the shared picture loader thread what cloud record thumbnails need: the limits, passed
 * once through the base constructor, and the decryption of one picture. Decrypt collects the
 * channel's serial and spare text from the device manager, lets DevicePasswordText choose the
 * password, and hands picture, key and password to the video player. The overlay pictures are read
 * in the constructor.
 */
#include "Monitor/Playback/CloudRecordImageLoader.h"

#include "Common/QCommon.h"
#include "DeviceManager/ChannelInfo.h"
#include "DeviceManager/IDeviceManager.h"
#include "MainFrame/QGRTClientApp.h"
#include "VideoPlayer/IVideoPlayer.h"

namespace {
// A free function, as the base class needs the options before any member of the loader exists.
PictureLoaderThread::Options ThumbnailOptions()
{
    PictureLoaderThread::Options options;
    options.cacheCapacity = CloudRecordImageLoader::kCacheCapacity;
    options.placeholderSize = QSize(CloudRecordImageLoader::kThumbWidth, CloudRecordImageLoader::kThumbHeight);
    options.fullSizeLimit =
        QSize(CloudRecordImageLoader::kFullSizeMaxWidth, CloudRecordImageLoader::kFullSizeMaxHeight);
    return options;
}
}  // namespace

CloudRecordImageLoader* CloudRecordImageLoader::GetInstance()
{
    // Made on first use, after the program has chosen its folder (the pictures are read
    // relative to it); never deleted, as the thread may still be running when the process ends.
    static CloudRecordImageLoader* const instance = new CloudRecordImageLoader;
    return instance;
}

CloudRecordImageLoader::CloudRecordImageLoader(QObject* parent) : PictureLoaderThread(ThumbnailOptions(), parent)
{
    m_fileBackground.load(QStringLiteral("./Skin/theme1/localresource/file_background.png"));
    m_roundRect.load(QStringLiteral("./Skin/theme1/playback/roundRect.png"));
}

CloudRecordImageLoader::~CloudRecordImageLoader() = default;

// With tcm set, key "K1" and serial "S1" give "K1"; with key and serial both "S1", or tcm unset,
// the spare text is used.
std::string CloudRecordImageLoader::DevicePasswordText(bool tcm, const QString& key, const std::string& serial,
                                                       const std::string& spare)
{
    const std::string keyText = key.toStdString();
    return tcm && keyText != serial ? keyText : spare;
}

PictureLoaderThread::Decryption CloudRecordImageLoader::Decrypt(const ImageLoadInfo_t& info,
                                                                const std::string& base64)
{
    Decryption out;
    // An unknown channel keeps the record's defaults: empty serial and texts.
    ZRLogic::ChannelInfo_t channel;
    // Without a device manager the lookup is skipped and the defaults stand, so the decryption is
    // still tried.
    if (ZRLogic::IDeviceManager* devices = theClientApp.m_pDeviceManager)
        devices->GetChannelInfo(info.iChannelUID, &channel);
    const std::string password = DevicePasswordText(QCommon::IsSupportTCM(info.iChannelUID), info.strDeviceId,
                                                    channel.strDeviceId, channel.strSpare4);
    ZRLogic::IVideoPlayer* player = theClientApp.m_pVideoPlayer;
    if (!player) {
        // This method's own result for a missing player; the other results come from
        // DecryptPicture.
        out.result = -1;
        return out;
    }
    const std::string key = info.strDeviceId.toStdString();
    out.result = player->DecryptPicture(base64.c_str(), key.c_str(), password.c_str(), 0, &out.plain);
    return out;
}
