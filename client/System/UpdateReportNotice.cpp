#include "System/UpdateReportNotice.h"

#include <QCoreApplication>
#include <QFile>

#include "Common/ModalPrompts.h"
#include "UpdateReport.h"
#include "vtl/DPrintLog.h"

QString UpdateReportNotice::TakeOver(const QString& reportFile)
{
    if (reportFile.isEmpty() || !QFile::exists(reportFile))
        return QString();
    updater::UpdateReport report;
    const bool read = updater::ReadReport(QFile::encodeName(reportFile).toStdString(), &report);
    QFile::remove(reportFile);
    if (!read) {
        VTL_LOG("UpdateReportNotice::TakeOver", 5, "the update report could not be read");
        return QString();
    }
    if (report.installed) {
        VTL_LOG("UpdateReportNotice::TakeOver", 4, "update to version %s installed", report.version.c_str());
        return QString();
    }
    VTL_LOG("UpdateReportNotice::TakeOver", 6, "update to version %s not installed: %s", report.version.c_str(),
            report.reason.c_str());
    const QString text = QCoreApplication::translate("VersionUpdateDlg", "The update could not be installed: %1")
                             .arg(QString::fromStdString(report.reason));
    ModalPrompts::ShowMsgBox(nullptr, text, ModalPrompts::kOk, -1);
    return text;
}
