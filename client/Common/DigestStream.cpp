/*
 * Computes one digest in pieces, with the context pointer as the only state: non-null means a
 * computation is running. A failing step drops the context, so later Add calls do nothing and
 * Finish writes zeros.
 */
#include "Common/DigestStream.h"

#include <cstring>

#include <openssl/crypto.h>
#include <openssl/evp.h>

DigestStream::~DigestStream()
{
    Drop();
}

void DigestStream::Start(const EVP_MD* algorithm)
{
    if (m_context == nullptr) {
        m_context = EVP_MD_CTX_new();
    }
    if (m_context != nullptr && EVP_DigestInit_ex(m_context, algorithm, nullptr) != 1) {
        Drop();
    }
}

void DigestStream::Add(const void* data, size_t length)
{
    if (m_context != nullptr && length > 0 && EVP_DigestUpdate(m_context, data, length) != 1) {
        Drop();
    }
}

void DigestStream::Finish(unsigned char* out, size_t size)
{
    unsigned char digest[EVP_MAX_MD_SIZE] = {0};
    unsigned int written = 0;
    // The caller's size must match exactly: asking 20 bytes of a 32-byte digest gives 20 zeros,
    // not a truncated digest.
    const bool done = m_context != nullptr && size <= sizeof digest &&
                      EVP_DigestFinal_ex(m_context, digest, &written) == 1 && written == size;
    if (done) {
        std::memcpy(out, digest, size);
    } else {
        std::memset(out, 0, size);
    }
    OPENSSL_cleanse(digest, sizeof digest);
    Drop();
}

void DigestStream::Drop()
{
    EVP_MD_CTX_free(m_context);
    m_context = nullptr;
}
