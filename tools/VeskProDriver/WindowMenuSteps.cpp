/*
 * Registers two driver steps: one loads a key from a file, the other opens a channel in the live
 * view, right-clicks its window and reports each entry of the menu. The second is a state machine
 * that does one phase per call and answers kWait in between, with m_phase, m_channelId, m_window
 * and m_keyGiven carrying its place. The path is find, opening, right click, menu; a channel
 * waiting for a key detours through the prompt and comes back to opening. Such a channel needs the
 * key step to have run earlier.
 */
#include "WindowMenuSteps.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeDefine.h"
#include "Monitor/RealMonitor/LiveViewRules.h"
#include "Monitor/RealMonitor/RealLeftBar.h"
#include "Monitor/RealMonitor/RealMonitor.h"
#include "Monitor/RealMonitor/RealPlayFunction.h"
#include "Monitor/RealMonitor/RealPlayWndInfo.h"
#include "Monitor/RealMonitor/UnlockVideoDlg.h"
#include "ProgramDriver.h"
#include "StepSupport.h"
#include "VideoWindow/QPlayWndVideoNo.h"
#include "VideoWindow/QSinglePlayMnger.h"
#include "VideoWindow/QVideoWindow.h"
#include "VideoWindow/QWndManager.h"

namespace {

constexpr qint64 kMaxKeyFileBytes = 256;
constexpr int kKeyWaited = 13;  // the cell's state while its channel waits for a key

class WindowMenuSteps : public QObject {
public:
    // The step callbacks capture `this`, so the object must live as long as the driver can call
    // them; being the driver's child gives it that life.
    explicit WindowMenuSteps(ProgramDriver* driver) : QObject(driver), m_driver(driver)
    {
        driver->AddStep("stream-key-file", [this](const QString& arg, QString* why) { return KeyFile(arg, why); });
        driver->AddStep("window-menu", [this](const QString& arg, QString* why) { return WindowMenu(arg, why); });
    }

private:
    using Outcome = ProgramDriver::Outcome;
    enum Phase { kFind, kOpening, kKeyPrompt, kRightClick, kMenu };

    Outcome KeyFile(const QString& path, QString* why)
    {
        QFile file(path);
        // A file over the limit is refused, not cut short; one of exactly 256 bytes passes. A
        // failure here leaves the key loaded before in place.
        if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxKeyFileBytes) {
            *why = QStringLiteral("no readable key file of at most %1 bytes at \"%2\"").arg(kMaxKeyFileBytes).arg(path);
            return Outcome::kFail;
        }
        // Only the first line counts, trimmed, so a line end in the file does not become part of
        // the key: "abc\r\nnote" gives "abc". A blank first line counts as empty even when text
        // follows.
        m_key = QString::fromUtf8(file.read(kMaxKeyFileBytes)).section(QLatin1Char('\n'), 0, 0).trimmed();
        if (m_key.isEmpty()) {
            *why = QStringLiteral("the key file is empty");
            return Outcome::kFail;
        }
        return Outcome::kDone;
    }

    Outcome WindowMenu(const QString& channel, QString* why)
    {
        RealMonitor* page = ProgramDriver::ShownLivePage();
        // Checked ahead of every phase: while the live view is hidden the sequence pauses where it
        // is and later goes on from there.
        if (!page || !page->isVisible()) {
            *why = QStringLiteral("the live view");
            return Outcome::kWait;
        }
        switch (m_phase) {
        case kFind:
            return Find(page, channel, why);
        case kOpening:
            return Opening(page, channel, why);
        case kKeyPrompt:
            return KeyPrompt(channel, why);
        case kRightClick:
            return RightClick(page, why);
        case kMenu:
        default:
            return Menu(channel, why);
        }
    }

    // The channel's row; a window that shows it already is taken as it is.
    Outcome Find(RealMonitor* page, const QString& channel, QString* why)
    {
        QAbstractItemView* tree = driversteps::TreeOf(page->LeftBar());
        const QModelIndex row = tree ? driversteps::FindChannel(tree->model(), [&channel](const QModelIndex& at) {
            return at.data(RoleName).toString() == channel;
        })
                                     : QModelIndex();
        if (!row.isValid()) {
            *why = QStringLiteral("\"%1\" in the live tree").arg(channel);
            return Outcome::kWait;
        }
        // The row's id is read as 64 bits, but the windows' records are compared by an int, so the
        // reduced id is kept for WindowOf.
        m_channelId = LiveViewRules::ChannelLow32(row.data(RoleId).toLongLong());
        m_keyGiven = false;
        // The double-click is sent only when no window holds the channel. If the row is not in
        // view yet, the phase stays kFind and the next call looks the row up afresh.
        if (WindowOf(page) < 0 && !driversteps::ClickRow(tree, row, true))
            return Outcome::kWait;
        m_phase = kOpening;
        return Outcome::kWait;
    }

    // Until the channel plays; a lock on its cell is opened with the key once.
    Outcome Opening(RealMonitor* page, const QString& channel, QString* why)
    {
        // Looked up on each call, because the window may take the channel only some time after the
        // double-click.
        const int window = WindowOf(page);
        if (window < 0) {
            *why = QStringLiteral("a window with \"%1\"").arg(channel);
            return Outcome::kWait;
        }
        RealPlayWndInfo_t info;
        page->Engine()->GetWndInfo(window, &info);
        if (info.iPlayState == -1) {
            m_window = window;
            m_driver->Report(QStringLiteral("window-menu: %1: plays in window %2").arg(channel).arg(window));
            m_phase = kRightClick;
            return Outcome::kWait;
        }
        if (page->VideoWindow()->GetVideoState(window) != kKeyWaited) {
            *why = QStringLiteral("\"%1\" to play (cell state %2)").arg(channel).arg(page->VideoWindow()->GetVideoState(window));
            return Outcome::kWait;
        }
        // A cell still waiting for a key after the prompt was answered counts as a refusal, so the
        // key is entered at most once per run.
        if (m_keyGiven || m_key.isEmpty()) {
            *why = m_key.isEmpty() ? QStringLiteral("\"%1\" waits for a key: give stream-key-file first").arg(channel)
                                   : QStringLiteral("\"%1\" refused the key").arg(channel);
            return Outcome::kFail;
        }
        QSinglePlayMnger* cell = page->VideoWindow()->Manager()->Cell(window);
        auto* lock = cell ? cell->GetMask()->findChild<QPushButton*>(QStringLiteral("btnPixmap")) : nullptr;
        if (!lock || !lock->isVisible()) {
            *why = QStringLiteral("the lock on the cell");
            return Outcome::kWait;
        }
        // The prompt runs modally: the click comes from the event loop, after this step.
        QTimer::singleShot(0, lock, &QPushButton::click);
        m_phase = kKeyPrompt;
        return Outcome::kWait;
    }

    Outcome KeyPrompt(const QString& channel, QString* why)
    {
        auto* prompt = qobject_cast<UnlockVideoDlg*>(ProgramDriver::ShownWindow(QStringLiteral("UnlockVideoDlg")));
        if (!prompt) {
            *why = QStringLiteral("the key prompt");
            return Outcome::kWait;
        }
        prompt->PasswordEdit()->setText(m_key);
        prompt->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        // Set before going back to kOpening, which reads it to tell a first request for the key
        // from a refusal.
        m_keyGiven = true;
        m_driver->Report(QStringLiteral("window-menu: %1: the key prompt answered").arg(channel));
        m_phase = kOpening;
        return Outcome::kWait;
    }

    // A right click on the cell, the pointer over it (the menu opens where the pointer is).
    Outcome RightClick(RealMonitor* page, QString* why)
    {
        QSinglePlayMnger* cell = page->VideoWindow()->Manager()->Cell(m_window);
        if (!cell || !cell->isVisible()) {
            *why = QStringLiteral("the cell of window %1").arg(m_window);
            return Outcome::kWait;
        }
        driversteps::RightClick(cell, cell->rect().center());
        m_phase = kMenu;
        return Outcome::kWait;
    }

    Outcome Menu(const QString& channel, QString* why)
    {
        // Matched by object name too, so another pop-up that happens to be open is not reported as
        // the window's menu.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || menu->objectName() != QLatin1String("RealMonitorMenu")) {
            *why = QStringLiteral("the window menu");
            return Outcome::kWait;
        }
        // The list includes separators, which get a line as well. A disabled "Close" on channel
        // "Gate" reads "window-menu: Gate: Close off".
        for (const QAction* action : menu->actions()) {
            m_driver->Report(QStringLiteral("window-menu: %1: %2 %3")
                                 .arg(channel, action->text(), action->isEnabled() ? QStringLiteral("on")
                                                                                     : QStringLiteral("off")));
        }
        menu->close();  // nothing chosen
        // Back to the start so the step can run again for another channel; the key is kept.
        m_phase = kFind;
        m_window = -1;
        return Outcome::kDone;
    }

    // The window whose record holds the channel; -1 when none.
    int WindowOf(RealMonitor* page) const
    {
        // The lowest-numbered match wins. A record in play state -4 is passed over even when its
        // channel id matches, so Find then double-clicks the row.
        for (int window = 0; window < page->VideoWindow()->GetWndNum(); ++window) {
            RealPlayWndInfo_t info;
            if (page->Engine()->GetWndInfo(window, &info) == 0 && info.iChannelId == m_channelId &&
                info.iPlayState != -4)
                return window;
        }
        return -1;
    }

    ProgramDriver* m_driver;
    QString m_key;
    Phase m_phase = kFind;
    int m_channelId = -1;
    int m_window = -1;
    bool m_keyGiven = false;
};

}  // namespace

void AddWindowMenuSteps(ProgramDriver* driver)
{
    new WindowMenuSteps(driver);  // the driver owns it
}
