#pragma once
// Every line of the program's print log while the object exists (the log level lowered to 0,
// put back afterwards). Header only; lines come from any thread.
#include <QString>
#include <QStringList>
#include <mutex>
#include <string>

#include "vtl/DPrintLog.h"

struct LogLines {
    std::mutex mutex;
    QStringList lines;
    int previousLevel;
    LogLines() : previousLevel(vtl::DPrintLog::instance()->GetLevel())
    {
        vtl::DPrintLog::instance()->SetLevel(0);
        vtl::DPrintLog::instance()->SetCaptureSink([this](int, const std::string& line) {
            std::lock_guard<std::mutex> lock(mutex);
            lines << QString::fromStdString(line);
        });
    }
    ~LogLines()
    {
        vtl::DPrintLog::instance()->SetCaptureSink({});
        vtl::DPrintLog::instance()->SetLevel(previousLevel);
    }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;
    // How many lines hold `text`.
    int Count(const QString& text)
    {
        std::lock_guard<std::mutex> lock(mutex);
        int n = 0;
        for (const QString& line : lines)
            n += line.contains(text) ? 1 : 0;
        return n;
    }
    bool Contains(const QString& text) { return Count(text) > 0; }
};
