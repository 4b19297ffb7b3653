#pragma once
// MediaServerRunner: runs devcloud's media server program on free loopback ports for the video
// player's integration tests and stops it in its destructor. Catalog:
//   CAMKEY channel 1 with the stream key "Stream-Key-7"; CAMOPEN channel 1 open.
// Threads: the test's thread only.
#include <sys/types.h>

#include <string>

namespace VideoPlayerTest {

class MediaServerRunner {
public:
    MediaServerRunner();
    // With another catalogue (the JSON text devcloud-media reads with --catalog).
    explicit MediaServerRunner(const std::string& strCatalogJson);
    ~MediaServerRunner();
    MediaServerRunner(const MediaServerRunner&) = delete;
    MediaServerRunner& operator=(const MediaServerRunner&) = delete;

    bool Started() const { return m_iHttpPort > 0; }
    // Ends the server now (its streams die with it); the destructor calls it too.
    void Stop();
    const std::string& Error() const { return m_strError; }
    int HttpPort() const { return m_iHttpPort; }
    const std::string& TempFolder() const { return m_strTemp; }

private:
    pid_t m_pid = -1;
    int m_iStdin = -1;
    int m_iHttpPort = 0;
    std::string m_strError;
    std::string m_strTemp;
};

}  // namespace VideoPlayerTest
