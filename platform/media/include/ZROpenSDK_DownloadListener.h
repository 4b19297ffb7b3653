#pragma once
// Events of the downloads of ZROpenSDK_Download, called on the download threads.
// onDownloadState codes (iType 1): "1" started, "2" finished (file complete), "0" failed,
// "11" key refused, "12" out of space on the file's disk (no file left). onDownloadReceiveData: bytes written since the previous call.
class ZROpenSDK_DownloadListener {
public:
    virtual ~ZROpenSDK_DownloadListener() = default;
    virtual void onDownloadReceiveData(int iIndex, int iDataLen) = 0;
    virtual void onDownloadState(int iIndex, const char* code, int iType) = 0;
};
