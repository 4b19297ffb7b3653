#pragma once
// MediaServerProcess: runs the devcloud-media program (devcloud's media server on its own) on
// free loopback ports with a catalogue written to a temporary folder, for tests that need
// channels devcloud's fixture does not have (a device password, exact keys). Tests of
// devcloud's own channels start devcloud with its media server instead (DevCloudFixture).
//
// The default catalogue:
//   DEVOPEN channel 1 open;             DEVKEY channel 1 keyed from the typed text "Key-123";
//   DEVPWD  channel 1 device password "Pwd-456";   DEVOFF channel 1, device offline;
//   CAMOPEN channel 1 open;             CAMKEY channel 1 keyed from the typed text "Stream-Key-7".
// A keyed channel's stream key is the one a client makes from the typed text (its MD5 digest
// text): live streams, device records and talk present the stream key, cloud records (and their
// downloads) the typed text.
//
// Threads: the test's thread only.
#include <sys/types.h>

#include <string>

namespace mediatest {

class MediaServerProcess {
public:
    static const char* const kDefaultCatalog;
    // DEVKEY's typed text and stream key; CAMKEY's.
    static constexpr const char* kDevKeyText = "Key-123";
    static constexpr const char* kDevKeyStream = "c7cf4f3e44f5577c093599eb9da12b00";
    static constexpr const char* kCamKeyText = "Stream-Key-7";
    static constexpr const char* kCamKeyStream = "02562613c014c7ea325f8042d10b9cf2";

    // catalogJson: the JSON text devcloud-media reads with --catalog.
    explicit MediaServerProcess(const std::string& catalogJson = kDefaultCatalog);
    ~MediaServerProcess();
    MediaServerProcess(const MediaServerProcess&) = delete;
    MediaServerProcess& operator=(const MediaServerProcess&) = delete;

    bool Started() const { return m_iRtspPort > 0 && m_iHttpPort > 0; }
    const std::string& Error() const { return m_strError; }
    int RtspPort() const { return m_iRtspPort; }
    int HttpPort() const { return m_iHttpPort; }
    std::string Host() const { return "127.0.0.1"; }
    // Ends the server now (its streams die with it); the destructor calls it too.
    void Stop();
    // The folder of the server's cached clips.
    static std::string CacheFolder();
    // A fresh temporary folder for the test's files (removed by the destructor).
    const std::string& TempFolder() const { return m_strTemp; }

private:
    pid_t m_pid = -1;
    int m_iStdin = -1;
    int m_iRtspPort = 0;
    int m_iHttpPort = 0;
    std::string m_strError;
    std::string m_strTemp;
};

}  // namespace mediatest
