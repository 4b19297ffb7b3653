#pragma once
// A video player whose picture decryption is real but a toy: a picture is "TOY1" followed by
// its PNG bytes XOR the key. DecryptPicture tries the key, then the password text, records
// every call, and can hold the first call until the test lets go, so a test sees what a loader
// thread does mid-batch. Any thread.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "FakeVideoPlayer.h"

namespace toy {

const QByteArray kMagic("TOY1");

inline QByteArray Xor(QByteArray data, const QByteArray& key)
{
    for (int i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(data[i] ^ key.at(i % key.size()));
    return data;
}

inline QByteArray Png(const QColor& color, int w = 64, int h = 36)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The encrypted file bytes of a picture of one colour under `key`.
inline QByteArray Encrypted(const QColor& color, const QByteArray& key)
{
    return kMagic + Xor(Png(color), key);
}

// Decrypts "TOY1" + data XOR key; the key is tried first, then the password text. Calls are
// recorded; a test can hold the first call until it lets go.
class ToyVideoPlayer : public FakeVideoPlayer {
public:
    explicit ToyVideoPlayer(FakeJournal* journal) : FakeVideoPlayer(journal) {}

    int DecryptPicture(const char* b64, const char* key, const char* pwd, int, std::string* out) override
    {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_calls.push_back({key, pwd});
            m_entered = true;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return !m_hold; });
        }
        const QByteArray data = QByteArray::fromBase64(QByteArray(b64));
        if (!data.startsWith(kMagic))
            return -2;
        for (const QByteArray& secret : {QByteArray(key), QByteArray(pwd)}) {
            if (secret.isEmpty())
                continue;
            const QByteArray plain = Xor(data.mid(kMagic.size()), secret);
            if (plain.startsWith("\x89PNG")) {
                *out = plain.toBase64().toStdString();
                return 0;
            }
        }
        return -3;
    }

    void Hold()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hold = true;
        m_entered = false;
    }
    bool WaitEntered()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_entered; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hold = false;
        m_changed.notify_all();
    }
    std::vector<std::pair<std::string, std::string>> Calls()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    void ClearCalls()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.clear();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_hold = false;
    bool m_entered = false;
    std::vector<std::pair<std::string, std::string>> m_calls;
};

}  // namespace toy
