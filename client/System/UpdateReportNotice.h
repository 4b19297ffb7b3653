#pragma once
// The end of an update as the next start sees it: the update helper leaves a report file
// (installed or failed, the version, the reason); the program takes it over once its log is
// open: logs it (a failure at level 6 with its reason), tells the user when the update failed,
// and removes the file so that it is told once. GUI thread.
#include <QString>

class UpdateReportNotice {
public:
    // Takes the report at `reportFile` over; returns the text shown to the user (empty when
    // there was no report, a malformed one, or the update was installed).
    static QString TakeOver(const QString& reportFile);
};
