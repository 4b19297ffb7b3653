/*
 * Takes a player through its password prompt over several calls of Step, with m_phase telling
 * which part the next call does. Phase 0 reads the password and queues a click on the picture,
 * phase 1 fills in the prompt and queues the click on OK, phase 2 waits until the prompt is gone
 * and the player has left the asking state. Failures come only from phase 0 and leave it there.
 * kDone does not set the phase back, so Reset has to come before the next unlock.
 */
#include "DevicePasswordUnlock.h"

#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "Common/SinglePlayerDlg.h"
#include "Common/SinglePlayerWindow.h"
#include "Common/SingleVideoWidget.h"
#include "Monitor/RealMonitor/RtspPasswordVerifyDlg.h"
#include "StepSupport.h"

namespace driversteps {

namespace {

// The player's state while it asks for the device password.
constexpr int kStateDevicePassword = 14;

}  // namespace

ProgramDriver::Outcome DevicePasswordUnlock::Step(SinglePlayerDlg* dialog, RtspPasswordVerifyDlg* prompt,
                                                  const QString& file, const QString& step,
                                                  const QString& notAsking, MovingVideo* video, QString* why)
{
    using Outcome = ProgramDriver::Outcome;
    if (m_phase == 0) {
        QFile text(file);
        if (!text.open(QIODevice::ReadOnly)) {
            *why = QStringLiteral("%1 needs a file with the device password").arg(step);
            return Outcome::kFail;
        }
        // Only the first line counts, at most 256 bytes of it; trimming takes off the line end and
        // also any spaces around the password.
        m_password = QString::fromUtf8(text.readLine(256)).trimmed();
        SinglePlayerWindow* picture = dialog->VideoWidget()->PlayWindow();
        if (dialog->GetVideoState() != kStateDevicePassword || !picture->IsPictureShown()) {
            *why = notAsking;
            return Outcome::kFail;
        }
        // The click runs from the event loop after this step: the prompt it opens is modal.
        QPointer<SinglePlayerWindow> guarded(picture);
        QTimer::singleShot(0, m_context, [guarded] {
            if (!guarded)
                return;
            const QPoint at = guarded->PictureRect().center();
            ProgramDriver::SendLeftMouse(guarded, QEvent::MouseButtonPress, at);
            // The press may have destroyed the picture, so it is checked again.
            if (guarded)
                ProgramDriver::SendLeftMouse(guarded, QEvent::MouseButtonRelease, at);
        });
        m_phase = 1;
        return Outcome::kWait;
    }
    if (m_phase == 1) {
        if (!prompt || !prompt->isVisible()) {
            *why = QStringLiteral("the device-password prompt");
            return Outcome::kWait;
        }
        prompt->PasswordEdit()->setFocus();
        prompt->PasswordEdit()->setText(m_password);
        m_password.clear();
        m_phase = 2;
        video->Reset();
        // Queued like the first click, so that what OK sets off does not run inside this step.
        QPointer<QPushButton> ok(prompt->OkButton());
        QTimer::singleShot(0, m_context, [ok] {
            if (ok)
                ok->click();
        });
        return Outcome::kWait;
    }
    // Closed, and the record opened again with the password (the prompt's own loop may still be
    // on its way out when it hides).
    if ((prompt && prompt->isVisible()) || dialog->GetVideoState() == kStateDevicePassword) {
        *why = QStringLiteral("the record to be opened with the password");
        return Outcome::kWait;
    }
    return Outcome::kDone;
}

}  // namespace driversteps
