#pragma once
// A window's side of the picture downloader in tests: hears both answers (to askers without a
// size, and within a size) queued on the thread it lives on, as every listener of the program
// does, and keeps them.
#include <QObject>
#include <QString>
#include <vector>

#include "Common/DownloadManager/PictureDownloader.h"

class DownloadListener : public QObject {
    Q_OBJECT
public:
    struct Answer {
        int iError;
        QString strUrl;
        QString strFilePath;
        qint64 iWithin;  // the size asked for; -1 for an answer to askers without one
    };

    explicit DownloadListener(PictureDownloader* downloader)
    {
        connect(downloader, &PictureDownloader::SignalDownloadFinish, this,
                &DownloadListener::PictureDownloadFinishByPath, Qt::QueuedConnection);
        connect(downloader, &PictureDownloader::SignalDownloadWithinFinish, this,
                &DownloadListener::PictureDownloadWithinFinish, Qt::QueuedConnection);
    }

    std::vector<Answer> answers;

    // The answers for one address.
    std::vector<Answer> For(const QString& strUrl) const
    {
        std::vector<Answer> found;
        for (const Answer& a : answers) {
            if (a.strUrl == strUrl) {
                found.push_back(a);
            }
        }
        return found;
    }

public Q_SLOTS:
    void PictureDownloadFinishByPath(int iError, QString strUrl, QString strFilePath)
    {
        answers.push_back({iError, strUrl, strFilePath, -1});
    }
    void PictureDownloadWithinFinish(int iError, QString strUrl, QString strFilePath, qint64 iMaxBytes)
    {
        answers.push_back({iError, strUrl, strFilePath, iMaxBytes});
    }
};
