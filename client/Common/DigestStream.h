#pragma once
// One digest computation on OpenSSL's EVP interface: started for an algorithm, fed in pieces,
// finished once. Owns its OpenSSL context and frees it when finished, restarted or destroyed,
// so nothing of the message stays behind. Not copyable. Any thread; one computation belongs
// to one thread.
#include <cstddef>

#include <openssl/types.h>

class DigestStream {
public:
    DigestStream() = default;
    ~DigestStream();
    DigestStream(const DigestStream&) = delete;
    DigestStream& operator=(const DigestStream&) = delete;

    // Starts a new computation of algorithm, dropping any unfinished one.
    void Start(const EVP_MD* algorithm);
    // Adds length bytes at data (data may be null only when length is 0). Does nothing when
    // no computation is running.
    void Add(const void* data, size_t length);
    // Writes the digest (the algorithm's size) to out and ends the computation. Writes zeros
    // when no computation is running, as the digest of nothing started is no digest.
    void Finish(unsigned char* out, size_t size);

private:
    void Drop();

    EVP_MD_CTX* m_context = nullptr;
};
