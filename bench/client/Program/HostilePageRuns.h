#pragma once
// The runs of hostile_cloud_bench for a hostile page in the device-configuration place, floods
// of device messages into that place, and an organisation with the longest list of
// applications. Each prints the longest GUI-thread gap and the peak resident memory of the
// program while the hostile part runs, beside their aims, and what it found:
//   page-query        20 queries of 10 MB ("transformInformation"), each once the one before was
//                     answered
//   page-print        200 prints of 5 MB at once
//   page-transparent  3,000 pass-through requests of 1 MB at once; the watch goes on for 60 s
//   page-lasting      100 values of 60 KB kept ("setLastingMap"); the size of Settings.ini after
//                     (the settings are written again afterwards for the next run)
//   device-statuses   100,000 on-line and off-line messages (1,000 a delivery) while the
//                     device-configuration page shows devcloud's device list; the memory held
//                     5 s after the last
//   device-messages-1mib  40 device messages with a body of 900 KB
//   tiles-3, tiles-200, tiles-1000  sign-in of an account whose organisation has that many
//                     applications (a devcloud of its own), from the sign-in window to the tiles;
//                     with a shots folder, a picture of the main window afterwards
//                     ("tiles-N.png")
// The program runs under VeskProDriver (HostilePageSteps, HostileSteps). The bench's thread.
#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

namespace devcloudtest {
class DevCloudFixture;
}

// What the runs need of the bench that starts devcloud and the program's settings.
struct HostileBenchContext {
    devcloudtest::DevCloudFixture* cloud = nullptr;
    std::string account;
    // The driver's arguments for a script (account, password file, step time).
    std::function<QStringList(const QString& script)> driverArgs;
    // Writes the program's settings again (pointed at devcloud), as the bench began with them.
    std::function<void()> resetSettings;
    // Where the driver saves pictures (--shots); empty: none are taken.
    QString shotsFolder;
    // Prints the report LABEL of the driver's output as "NAME ...: value (aim ...)".
    std::function<void(const QString& out, const QString& label, const char* name)> figures;
};

// runs(name): whether the run of that name is wanted.
void RunHostilePages(const HostileBenchContext& bench, const std::function<bool(const char*)>& runs);

// The devcloud arguments for a demo cloud whose first organisation has `apps` applications
// (a fixture file written below `folder`); empty when it cannot be written.
std::vector<std::string> ManyTilesCloudArgs(int apps, const QString& folder);
// The sign-in of ManyTilesCloudArgs's cloud, as tiles-<apps>.
void RunManyTiles(const HostileBenchContext& bench, int apps);
