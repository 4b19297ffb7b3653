/*
 * Feeds Qt's messages into the print log under a line budget that the whole process shares. Handle
 * asks the budget for a verdict under g_lock, releases the lock and then writes; Install and
 * Uninstall swap the handler under the same lock.
 */
#include "DebugTool/QtMessageLog.h"

#include <mutex>

#include "Common/AppClock.h"
#include "Common/LogLineBudget.h"
#include "vtl/DPrintLog.h"

namespace {

std::mutex g_lock;  // guards the budget and the replaced handler
LogLineBudget g_budget;
QtMessageHandler g_replaced = nullptr;
bool g_installed = false;

int LevelOf(QtMsgType type)
{
    switch (type) {
        case QtDebugMsg:
        case QtInfoMsg:
            return 2;
        case QtWarningMsg:
            return 4;
        case QtCriticalMsg:
        case QtFatalMsg:
            break;
    }
    return 6;
}

const char* KindOf(QtMsgType type)
{
    switch (type) {
        case QtDebugMsg:
            return "DEBUG";
        case QtInfoMsg:
            return "INFO";
        case QtWarningMsg:
            return "WARN";
        case QtCriticalMsg:
            return "CRIT";
        case QtFatalMsg:
            break;
    }
    return "FATAL";
}

void LogDropped(qint64 dropped)
{
    if (dropped > 0)
        VTL_LOG("QtMessageLog", 4, "[QT WARN] %lld messages dropped (at most %d a minute are logged)",
                static_cast<long long>(dropped), LogLineBudget::kMaxLines);
}

}  // namespace

void QtMessageLog::Install()
{
    std::lock_guard<std::mutex> lock(g_lock);
    // A second swap would get Handle itself back as the replaced handler, and Uninstall would then
    // restore Handle instead of the real predecessor.
    if (g_installed)
        return;
    g_replaced = qInstallMessageHandler(&QtMessageLog::Handle);
    g_installed = true;
}

void QtMessageLog::Uninstall()
{
    qint64 dropped = 0;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (!g_installed)
            return;
        qInstallMessageHandler(g_replaced);
        g_replaced = nullptr;
        g_installed = false;
        // Carried out of the block so that no line is logged while g_lock is held.
        dropped = g_budget.TakeDropped();
    }
    LogDropped(dropped);
}

void QtMessageLog::Handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    LogLineBudget::Verdict verdict;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        verdict = g_budget.Take(AppClock::Instance().MonotonicMs());
    }
    // Logged outside the lock: a message emitted while the log writes comes back here.
    LogDropped(verdict.dropped);
    if (!verdict.write && type != QtFatalMsg)
        return;
    const char* category = context.category ? context.category : "default";
    // Category and text go in as %s arguments, not as the format, so a percent sign sent by a web
    // page is printed as it stands.
    VTL_LOG("QtMessageLog", LevelOf(type), "[QT %s] %s: %s", KindOf(type),
            LogLineBudget::Cut(QString::fromUtf8(category)).toUtf8().constData(),
            LogLineBudget::Cut(text).toUtf8().constData());
}
