#pragma once
// The checks made before a capture or a recording is asked for: the account's folder must exist
// (else a failure toast), and a recording starts only with enough free space there (else the
// "disk insufficient" notice in the notification pop-up). Stopping a recording is never checked.
// A capture or recording whose file the player could not write is said to the person (and once
// in the log). The account's folder a file goes into is made fresh or taken only when it is the
// person's alone (vtl::OwnFolder): a link or another user's folder planted at its name is refused,
// and nothing is written there. The texts come from the caller, translated in its own context.
// GUI thread only.
#include <QString>

class QWidget;

namespace StorageChecks {

// Makes the account's folder `folder` when it is missing (its last level only: a missing folder
// above it, a drive not mounted, is not made) and looks that it is the person's alone
// (vtl::OwnFolder). True when it is; false with the reason, naming the folder, in *pWhy.
bool AccountFolderReady(const QString& folder, QString* pWhy);
// Before a snapshot, cover picture or recording is written in `folder`: AccountFolderReady, and
// when it refuses one log line and the notice refusedText.arg(reason) in the notification
// pop-up; false then (nothing is to be written).
bool AccountFolderTaken(const QString& folder, const char* szWhat, const QString& refusedText);
// True when `folder` exists; otherwise the failure toast `missingText` on `toastParent`.
bool FolderReady(const QString& folder, QWidget* toastParent, const QString& missingText);
// True when a recording may start in `folder`: it exists (else the toast, as FolderReady) and its
// disk is not nearly full (else the notice `fullText`).
bool RecordingMayStart(const QString& folder, QWidget* toastParent, const QString& missingText,
                       const QString& fullText);
// The "disk insufficient" notice `fullText` in the notification pop-up (also for a download or
// recording that ran out of space while it wrote).
void NotifyDiskFull(const QString& fullText);
// A snapshot, cover picture or recording start the player answered `iResult`: for a file it
// could not write (IVideoPlayer::kCaptureNoSpace: the notice `fullText`; kCaptureFileFailed:
// the notice `failedText`) one log line and the notice, and true; false (nothing done) for any
// other answer.
bool NotifyCaptureFailure(int iResult, const char* szWhat, const QString& path, const QString& fullText,
                          const QString& failedText);

}  // namespace StorageChecks
