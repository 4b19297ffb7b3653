#pragma once
// Loads the picture of the notification pop-up's shown message away from the GUI thread: the
// file as a picture, else (cameras store their pictures encrypted) its content decrypted
// through the video player with the key the pop-up chose, then decoded (PictureDecoder: the
// declared size checked against its limits first, decoded straight to the size of the place
// that shows it). Each request carries a
// ticket; the answer comes back to the GUI thread by SignalLoaded with the same ticket, so the
// pop-up keeps only the answer of its latest request. No key reaches a log.
//
// Threads: Load, the destructor and the signal's receivers on the GUI thread; Decode on the
// worker (any thread). The destructor waits for a load in progress.
#include <QImage>
#include <QSize>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <string>

namespace ZRLogic {
class IVideoPlayer;
}

class NotifyPictureLoader : public QObject {
    Q_OBJECT
public:
    // What one load gave.
    struct Result {
        QImage image;            // null when neither the file nor its decryption was a picture
        bool decrypted = false;  // the picture came out of the decryption
        int decryptResult = 0;   // the video player's answer when it was asked (0: decrypted)
    };

    explicit NotifyPictureLoader(QObject* parent = nullptr);
    ~NotifyPictureLoader() override;

    // Queues the load of strPath; strKey and strSerial are what the decryption is
    // given; the picture comes at the size `place` (an empty place: its own size).
    void Load(int iTicket, const QString& strPath, const std::string& strKey, const std::string& strSerial,
              ZRLogic::IVideoPlayer* pPlayer, const QSize& place = QSize());
    // Waits until every queued load has answered (its signal is queued to the receivers).
    void WaitIdle();

    // The load itself: the file as a picture, else decrypted with strKey (and the
    // device serial strSerial). A picture past PictureDecoder's limits is refused with a log
    // line (and not tried as an encrypted one), and so is a file that is no picture and longer
    // than any the video player decrypts (PictureLoaderThread::MaxFileBytes): it is never read
    // whole. Any thread.
    static Result Decode(const QString& strPath, const std::string& strKey, const std::string& strSerial,
                         ZRLogic::IVideoPlayer* pPlayer, const QSize& place = QSize());

Q_SIGNALS:
    // From the worker thread; receivers connect it queued.
    void SignalLoaded(int iTicket, QString strPath, QImage image, bool bDecrypted);

private:
    QThreadPool m_pool;
};
