/*
 * Turns the report left on disk by the update helper into a log entry and, for a failed update,
 * one message box. TakeOver reads the file, deletes it and then sorts the result into unreadable,
 * installed or not installed; only the last goes on to Text, which finds the reason in kReasons
 * and builds the translated sentence. No state is kept between calls: the presence of the file is
 * what says that there is something to tell.
 */
#include "System/UpdateReportNotice.h"

#include <QCoreApplication>
#include <QFile>
#include <QtGlobal>

#include "Common/ModalPrompts.h"
#include "UpdateReport.h"
#include "vtl/DPrintLog.h"

namespace {

// One row of the table. The text stays in its source language here, because QT_TRANSLATE_NOOP only
// marks it for extraction; the translation is looked up in Text at the time of the call.
struct ReasonText {
    const char* code;
    const char* text;
};

// Each reason code of the helper's report and how the user is told it (after "The update could
// not be installed: ").
const ReasonText kReasons[] = {
    {updater::reason::kProgramStillRunning,
     QT_TRANSLATE_NOOP("UpdateReportNotice", "the program did not close in time; nothing was changed")},
    {updater::reason::kPackageUnreadable,
     QT_TRANSLATE_NOOP("UpdateReportNotice", "the update package could not be read")},
    {updater::reason::kNoSigningKey,
     QT_TRANSLATE_NOOP("UpdateReportNotice", "the program's update signing key is missing or damaged")},
    {updater::reason::kPackageUnverified,
     QT_TRANSLATE_NOOP("UpdateReportNotice", "the update package's checksum or signature is not valid")},
    {updater::reason::kPackageNotUnpacked,
     QT_TRANSLATE_NOOP("UpdateReportNotice", "the update package could not be unpacked")},
    {updater::reason::kPackageIncomplete,
     QT_TRANSLATE_NOOP("UpdateReportNotice", "the update package does not hold a complete program")},
    {updater::reason::kFolderNotReplaced,
     QT_TRANSLATE_NOOP("UpdateReportNotice", "the program folder could not be replaced")},
    {updater::reason::kNewVersionFailed,
     QT_TRANSLATE_NOOP("UpdateReportNotice",
                       "the new version did not start properly; the previous version was put back")},
    {updater::reason::kNewVersionEnded,
     QT_TRANSLATE_NOOP("UpdateReportNotice",
                       "the new version closed as soon as it started; the previous version was put back")},
    {updater::reason::kNewVersionStopped,
     QT_TRANSLATE_NOOP("UpdateReportNotice",
                       "the new version stopped while it was starting; the previous version was put back")},
    {updater::reason::kNewVersionUnresponsive,
     QT_TRANSLATE_NOOP("UpdateReportNotice",
                       "the new version did not finish starting in time; the previous version was put back")},
    {updater::reason::kPreviousNotPutBack,
     QT_TRANSLATE_NOOP(
         "UpdateReportNotice",
         "the new version did not start properly, and the previous version could not be put back")},
};

}  // namespace

QString UpdateReportNotice::Text(const std::string& code)
{
    // The comparison is by content, and the first match wins. The context given to translate for
    // the reason must equal the one in the table's QT_TRANSLATE_NOOP marks, or the lookup finds
    // nothing and the source text is shown.
    for (const ReasonText& reason : kReasons) {
        if (code == reason.code)
            return QCoreApplication::translate("VersionUpdateDlg", "The update could not be installed: %1")
                .arg(QCoreApplication::translate("UpdateReportNotice", reason.text));
    }
    return QCoreApplication::translate("VersionUpdateDlg", "The update could not be installed");
}

QString UpdateReportNotice::TakeOver(const QString& reportFile)
{
    // The usual start, with no update behind it, ends here without a log line.
    if (reportFile.isEmpty() || !QFile::exists(reportFile))
        return QString();
    updater::UpdateReport report;
    const bool read = updater::ReadReport(QFile::encodeName(reportFile).toStdString(), &report);
    // Removed before the result is looked at, so that a malformed report goes too and is not met
    // again at the next start.
    QFile::remove(reportFile);
    if (!read) {
        VTL_LOG("UpdateReportNotice::TakeOver", 5, "the update report could not be read");
        return QString();
    }
    if (report.installed) {
        VTL_LOG("UpdateReportNotice::TakeOver", 4, "update to version %s installed", report.version.c_str());
        return QString();
    }
    // The log gets both the helper's words and the code; the user gets only the text that belongs
    // to the code.
    VTL_LOG("UpdateReportNotice::TakeOver", 6, "update to version %s not installed: %s (code \"%s\")",
            report.version.c_str(), report.reason.c_str(), report.code.c_str());
    const QString text = Text(report.code);
    ModalPrompts::ShowMsgBox(nullptr, text, ModalPrompts::kOk, -1);
    return text;
}
