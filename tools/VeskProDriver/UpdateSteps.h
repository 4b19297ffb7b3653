#pragma once
// The driver's update step and the update helper's start as the driver sees it.
//
//   update-install[:SHOT]
//                    the update dialog the main window showed for an offered update: clicks
//                    "Update version" (and saves the screen as SHOT.png first) and waits until
//                    the package was downloaded, checked and handed to the update helper; the
//                    program then ends by itself (the helper starts it again)
//
// With UpdateRestart options the helper is started through a launcher of the driver's, which
// appends the driver's options for the start after the update (the steps to run there, the
// shots folder, the file its output goes to), and, for a test of the helper's own check, can
// spoil the signature it hands on while the program's own check saw the right one.
//
// GUI thread only.
#include <QString>

class ProgramDriver;

struct UpdateRestart {
    QString steps;          // the steps of the start after the update; empty: the launcher stays the program's
    QString outFile;        // where that start writes its output
    bool spoilSignature = false;
};

// Adds the update step to `driver`; installs the driver's launcher when `restart` has steps
// (it stays installed for the process's life).
void AddUpdateSteps(ProgramDriver& driver, const UpdateRestart& restart);
