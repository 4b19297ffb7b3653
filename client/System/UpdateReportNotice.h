#pragma once
// The end of an update as the next start sees it: the update helper leaves a report file
// (installed or failed, the version, a reason code and the helper's own words); the program
// takes it over once its log is open: logs it (a failure at level 6 with the helper's words),
// tells the user in the program's language when the update failed (the reason from the code;
// a code it does not know, or none from an older helper, is told without a reason), and removes
// the file so that it is told once. GUI thread.
#include <QString>
#include <string>

class UpdateReportNotice {
public:
    // Takes the report at `reportFile` over; returns the text shown to the user (empty when
    // there was no report, a malformed one, or the update was installed).
    static QString TakeOver(const QString& reportFile);

    // What the user is told of a failed update with the reason code `code`, translated.
    static QString Text(const std::string& code);
};
