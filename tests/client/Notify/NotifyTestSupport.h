#pragma once
// What the notification pop-up's tests share: tone players that count their plays, a video
// player that decrypts pictures with a toy cipher on whatever thread asks (and remembers that
// thread and the key), and the pictures and files the cards show. GUI thread unless stated.
#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QString>
#include <QThread>
#include <atomic>
#include <mutex>
#include <string>

#include "Common/TonePreview.h"
#include "FakeVideoPlayer.h"
#include "HostilePictures.h"

namespace notifytest {

// Tone players that count their plays while it exists.
struct ToneCounter {
    int plays = 0;
    QString lastFile;
    TonePreview::Maker previous;
    ToneCounter()
    {
        previous = TonePreview::Install([this](const QString& file, QObject* parent) -> TonePreview* {
            return new Counting(file, parent, this);
        });
    }
    ~ToneCounter() { TonePreview::Install(previous); }
    class Counting : public TonePreview {
    public:
        Counting(const QString& file, QObject* parent, ToneCounter* counter) : TonePreview(file, parent), m_c(counter) {}
        void Play() override
        {
            ++m_c->plays;
            m_c->lastFile = FileName();
        }

    private:
        ToneCounter* m_c;
    };
};

// The toy cipher: every byte XOR the key's bytes in turn.
inline QByteArray ToyCipher(const QByteArray& data, const std::string& key)
{
    QByteArray out(data);
    for (int i = 0; i < out.size() && !key.empty(); ++i)
        out[i] = static_cast<char>(out[i] ^ key[static_cast<size_t>(i) % key.size()]);
    return out;
}

// Decrypts with the toy cipher when the key is the expected one (else the wrong-key answer 7),
// from the calling thread; any thread.
class DecryptingPlayer : public FakeVideoPlayer {
public:
    DecryptingPlayer(FakeJournal* journal, std::string expectedKey)
        : FakeVideoPlayer(journal), m_expected(std::move(expectedKey))
    {
    }
    int DecryptPicture(const char* b64, const char* key, const char* pwd, int u, std::string* out) override
    {
        (void)pwd;
        (void)u;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_thread = QThread::currentThread();
            m_key = key ? key : "";
            ++m_calls;
        }
        if (!b64 || !key || !out)
            return -1;
        if (m_key != m_expected)
            return 7;
        const QByteArray cipher = QByteArray::fromBase64(QByteArray(b64));
        *out = ToyCipher(cipher, m_key).toBase64().toStdString();
        return 0;
    }
    QThread* Thread() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_thread;
    }
    std::string Key() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_key;
    }
    int Calls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }

private:
    std::string m_expected;
    mutable std::mutex m_mutex;
    QThread* m_thread = nullptr;
    std::string m_key;
    int m_calls = 0;
};

// A picture of one colour, as its JPEG or PNG bytes.
inline QByteArray PictureBytes(const QColor& colour, const char* format = "PNG")
{
    return hostile::Picture(QSize(64, 36), colour, format);
}

// The colour in the middle of a picture.
inline QColor MiddleColour(const QImage& image)
{
    if (image.isNull())
        return QColor();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

}  // namespace notifytest
