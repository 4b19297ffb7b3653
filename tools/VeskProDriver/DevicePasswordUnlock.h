#pragma once
// The device password given to a player that asks for it, as a person does: a click on the
// player's picture opens the prompt, the password read from a file is typed in and OK clicked.
// Driven one tick at a time from a driver step. GUI thread only.
#include <QString>

#include "ProgramDriver.h"

class QObject;
class RtspPasswordVerifyDlg;
class SinglePlayerDlg;

namespace driversteps {

class MovingVideo;

class DevicePasswordUnlock {
public:
    // The clicks run from `context`'s event loop after the step (the prompt is modal).
    explicit DevicePasswordUnlock(QObject* context) : m_context(context) {}

    // One tick of the unlock of the record in `dialog`, whose prompt is `prompt` (null while
    // there is none): kDone once the prompt has closed and the player no longer asks (the record
    // is being opened with the password; *video was reset when OK was clicked), kWait until then,
    // kFail with *why when `file` cannot be read (`step` names the step in the reason) or when
    // the player does not ask for the password (`notAsking` is the reason).
    ProgramDriver::Outcome Step(SinglePlayerDlg* dialog, RtspPasswordVerifyDlg* prompt, const QString& file,
                                const QString& step, const QString& notAsking, MovingVideo* video, QString* why);
    // Back to the start, for the next unlock.
    void Reset() { m_phase = 0; }

private:
    QObject* m_context;
    int m_phase = 0;  // 0 to click the picture, 1 to type the password, 2 to see the prompt close
    QString m_password;
};

}  // namespace driversteps
