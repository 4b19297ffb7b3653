#pragma once
// FFmpeg's view of a file the program wrote (a downloaded record): whether it opens with a
// video stream, and its duration. Header only; the test links libavformat. Any thread.
#include <QByteArray>
#include <QFile>
#include <QString>

extern "C" {
#include <libavformat/avformat.h>
}

// True when the file at path opens with a video stream; seconds gets its duration (0 when
// unknown) once the stream information was read.
inline bool OpensAsVideo(const QString& path, double* seconds)
{
    AVFormatContext* format = nullptr;
    const QByteArray name = QFile::encodeName(path);
    if (avformat_open_input(&format, name.constData(), nullptr, nullptr) != 0)
        return false;
    bool video = false;
    if (avformat_find_stream_info(format, nullptr) >= 0) {
        for (unsigned i = 0; i < format->nb_streams; ++i)
            video = video || format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
        *seconds = format->duration > 0 ? double(format->duration) / AV_TIME_BASE : 0.0;
    }
    avformat_close_input(&format);
    return video;
}
