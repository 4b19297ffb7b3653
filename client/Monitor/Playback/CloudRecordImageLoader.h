#pragma once
// CloudRecordImageLoader: the one loader thread of cloud record thumbnails. The file list
// queues each downloaded thumbnail with the record's key in strDeviceId; the loader decrypts it
// once through the video player with that key and the channel's device-password text, keeps up
// to 50 thumbnails by URL at their full size (the tiles draw them scaled; the picture saved
// beside a downloaded record is the one kept) and reports each request with
// SignalLoadImageFinished(url, result) (0 decrypted, else the media SDK's code). A thumbnail
// larger than 1920 x 1080 is kept fitted to that size, so 50 held stay within about 400 MiB.
// It also holds the tiles' overlay pictures (lock, replay, selection, file background, rounded
// frame) and the 192 x 108 placeholder.
//
// Threads: as PictureLoaderThread; the device manager and the video player of the application
// object are called on the loader thread.
#include "Common/PictureLoaderThread.h"

class CloudRecordImageLoader : public PictureLoaderThread {
    Q_OBJECT
public:
    static constexpr int kCacheCapacity = 50;
    static constexpr int kThumbWidth = 192;
    static constexpr int kThumbHeight = 108;
    // The largest thumbnail kept whole.
    static constexpr int kFullSizeMaxWidth = 1920;
    static constexpr int kFullSizeMaxHeight = 1080;

    // The global loader, made on first use and kept until the process ends.
    static CloudRecordImageLoader* GetInstance();

    explicit CloudRecordImageLoader(QObject* parent = nullptr);
    ~CloudRecordImageLoader() override;

    QImage GetFileBackgroundImage() const { return m_fileBackground; }
    QImage GetRoundRectImage() const { return m_roundRect; }

    // The device-password text the decryption gets: the channel's fourth spare text, but the
    // request's key on a channel with the "TCM" ability whose key is not its device serial.
    static std::string DevicePasswordText(bool tcm, const QString& key, const std::string& serial,
                                          const std::string& spare);

protected:
    Decryption Decrypt(const ImageLoadInfo_t& info, const std::string& base64) override;

private:
    QImage m_fileBackground;
    QImage m_roundRect;
};
