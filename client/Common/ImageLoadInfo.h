#pragma once
// ImageLoadInfo_t: one request to a picture loader thread: the downloaded (still encrypted)
// file, the picture's URL (the key of the loader's cache and of its finished signal), a further
// text whose use is the loader's (the record's key for record thumbnails, the device serial for
// alarm pictures), and the channel whose record gives the device's serial and secrets.
// A plain value copied into the loader's queue; any thread.
#include <QMetaType>
#include <QString>
#include <cstdint>

struct ImageLoadInfo_t {
    QString strFilePath;
    QString strUrl;
    QString strDeviceId;
    int64_t iChannelUID = -1;
};

Q_DECLARE_METATYPE(ImageLoadInfo_t)
