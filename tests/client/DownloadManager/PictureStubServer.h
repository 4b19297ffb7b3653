#pragma once
// A picture server on a free loopback port for the downloader's tests, counting the requests
// it receives per path:
//   /pic/<name>      a small picture whose bytes depend on the name
//   /size/<n>        n bytes with a Content-Length
//   /chunked/<n>     n bytes sent in chunks, without a length
//   /cipher/<n>      the cipher text (GCM form, CipherKey) of a picture of n bytes (ClearPicture)
//   /slow/<ms>       a small picture after ms milliseconds
//   /paced/<n>/<r>   n bytes of PacedByte(offset) with a Content-Length, sent at r bytes a
//                    second (a slow host); with ?wait=<ms> the answer starts only then
//   anything else    404
// Threads: the server runs on its own threads; every member may be called from any thread.
#include <httplib.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>

class PictureStubServer {
public:
    PictureStubServer();
    ~PictureStubServer();

    int Port() const { return m_port; }
    std::string Url(const std::string& path) const;
    // The bytes /pic/<name> answers.
    static std::string PictureBytes(const std::string& name);
    // The clear bytes of the picture /cipher/<n> encrypts, and the key text it uses.
    static std::string ClearPicture(size_t bytes);
    static const char* CipherKey() { return "thumbnail-key"; }
    // The byte at `offset` of every /paced/ body.
    static char PacedByte(size_t offset) { return static_cast<char>((offset * 7 + offset / 65536) % 251); }
    // Requests received for a path; all paths together for "".
    int Count(const std::string& path = std::string()) const;

private:
    void Counted(const httplib::Request& req);

    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_lock;
    std::map<std::string, int> m_counts;
};
