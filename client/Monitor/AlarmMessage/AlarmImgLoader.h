#pragma once
// AlarmImgLoader: the one loader thread of alarm pictures. The alarm list queues each downloaded
// (still encrypted) picture of a tile in view; the loader decrypts it through the video player,
// keeps up to 100 pictures by URL (oldest out first) and reports each request with
// SignalLoadImageFinished(url, result). It also holds the tiles' overlay pictures (lock, replay,
// selection) and the 120 x 68 placeholder.
//
// Key rule: the remembered playback password of the device first, then the device serial as the
// key. A picture that still does not decrypt reports 0 (no lock, the placeholder) when the device
// has a remembered live-view password or its channel is not encrypted (mode 0); otherwise the
// media SDK's code (kKeyRefused for a wrong key). A channel the device manager does not know ends
// the request and the rest of its batch without signals.
//
// Threads: as PictureLoaderThread; the device manager, the remembered keys and the video player
// of the application object are called on the loader thread.
#include "Common/PictureLoaderThread.h"

class AlarmImgLoader : public PictureLoaderThread {
    Q_OBJECT
public:
    static constexpr int kCacheCapacity = 100;
    static constexpr int kThumbWidth = 120;
    static constexpr int kThumbHeight = 68;
    // The media SDK's wrong-key code: the picture stays locked.
    static constexpr int kKeyRefused = -3;

    // The global loader, made on first use and kept until the process ends.
    static AlarmImgLoader* GetInstance();

    explicit AlarmImgLoader(QObject* parent = nullptr);
    ~AlarmImgLoader() override;

    // What a failed decryption reports: 0 when a live-view password is remembered or the
    // channel is not encrypted, else the code.
    static int ResultAfterFailure(int code, bool hasLiveViewPassword, int encryptMode);

protected:
    Decryption Decrypt(const ImageLoadInfo_t& info, const std::string& base64) override;
};
