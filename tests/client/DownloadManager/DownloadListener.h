#pragma once
// A window's side of the picture downloader in tests: hears SignalDownloadFinish queued on
// the thread it lives on, as every listener of the program does, and keeps the answers.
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
    };

    explicit DownloadListener(PictureDownloader* downloader)
    {
        connect(downloader, &PictureDownloader::SignalDownloadFinish, this,
                &DownloadListener::PictureDownloadFinishByPath, Qt::QueuedConnection);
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
        answers.push_back({iError, strUrl, strFilePath});
    }
};
