#pragma once
// Test double of desktop::CrashHandler: installs no signal handler; records what Install was
// given and counts the reports asked for (WriteReport answers the result the test set and
// writes nothing). GUI thread.
#include "desktop/CrashHandler.h"

#include <QString>

namespace desktop {

class CrashHandlerDouble : public CrashHandler {
public:
    bool Install(const QString& folder, const QString& baseName, const QString& headline) override;
    void Uninstall() override { m_bInstalled = false; }
    bool IsInstalled() const override { return m_bInstalled; }
    bool WriteReport(char* path = nullptr, size_t size = 0) override;

    QString Folder() const { return m_folder; }
    QString BaseName() const { return m_baseName; }
    QString Headline() const { return m_headline; }
    int Installs() const { return m_installs; }
    int Reports() const { return m_reports; }
    void SetReportResult(bool result) { m_bReportResult = result; }

private:
    bool m_bInstalled = false;
    bool m_bReportResult = true;
    int m_installs = 0;
    int m_reports = 0;
    QString m_folder;
    QString m_baseName;
    QString m_headline;
};

}  // namespace desktop
