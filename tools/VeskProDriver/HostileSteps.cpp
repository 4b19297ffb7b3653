/*
 * Registers steps that measure how long the GUI thread is held up and read back what the program
 * shows after large or numerous inputs. Watch, Since and Report share one clock and one heartbeat
 * timer: the timer's handler records gaps, Report prints them and starts the next watch. The other
 * steps poll the program's widgets and counters and answer kWait until their condition holds. Some
 * act first, such as clicking a channel, and keep in members what they have done, so that a
 * repeated call goes on from there.
 */
#include "HostileSteps.h"

#include <QAbstractItemView>
#include <QDateTime>
#include <QElapsedTimer>
#include <QGraphicsItem>
#include <QLabel>
#include <QRadioButton>
#include <QSet>
#include <QTextEdit>
#include <QTimer>

#include "BenchSteps.h"
#include "Common/DeviceListPanel/DeviceListPanel.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeCtrl.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeDefine.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeView.h"
#include "Common/QCommon.h"
#include "Common/Notify/MessageNotification.h"
#include "Common/PictureDecoder.h"
#include "Common/ScaledPictureLoader.h"
#include "MainFrame/MainFrame.h"
#include "MainFrame/OperatePlatform/BannerWidget.h"
#include "MainFrame/OperatePlatform/ModuleItem.h"
#include "MainFrame/OperatePlatform/OperatePlatform.h"
#include "MainFrame/OperatePlatform/WorkbenchLayout.h"
#include "MainFrame/QGRTClientApp.h"
#include "Monitor/AlarmMessage/AlarmGraphicsView.h"
#include "Monitor/AlarmMessage/AlarmMessage.h"
#include "Monitor/AlarmMessage/AlarmMsgView.h"
#include "Monitor/Monitor.h"
#include "Monitor/RealMonitor/RealMonitor.h"
#include "ProgramDriver.h"
#include "StepSupport.h"
#include "System/VersionUpdateDlg.h"

namespace {

using Outcome = ProgramDriver::Outcome;

class HostileSteps : public QObject {
public:
    explicit HostileSteps(ProgramDriver* driver) : QObject(driver), m_driver(driver)
    {
        driver->AddStep("gap-watch", [this](const QString&, QString*) { return Watch(); });
        driver->AddStep("gap-since", [this](const QString& name, QString* why) { return Since(name, why); });
        driver->AddStep("gap-report", [this](const QString& label, QString*) { return Report(label); });
        // Text that is no number becomes 0 through toInt, here and in the other counted steps. A
        // count of 0 is reached at once, so such a step does not wait for its counter.
        driver->AddStep("pictures", [this](const QString& n, QString* why) { return Pictures(n.toInt(), why); });
        driver->AddStep("texts", [this](const QString&, QString*) { return Texts(); });
        driver->AddStep("update-detail", [this](const QString&, QString*) { return UpdateDetail(); });
        driver->AddStep("alarm-list", [this](const QString&, QString* why) { return AlarmList(why); });
        driver->AddStep("flood", [this](const QString& n, QString* why) { return Flood(n.toInt(), why); });
        driver->AddStep("popup-text", [this](const QString& n, QString* why) { return PopupText(n.toInt(), why); });
        driver->AddStep("live-switch", [this](const QString& n, QString* why) { return LiveSwitch(n.toInt(), why); });
    }

private:
    static MainFrame* Window() { return qobject_cast<MainFrame*>(ProgramDriver::ShownWindow(QStringLiteral("MainFrame"))); }
    // Null when there is no pop-up or the object is of another class; callers test for it.
    static MessageNotification* Popup() { return dynamic_cast<MessageNotification*>(theClientApp.m_pMessageNotification); }

    Outcome Watch()
    {
        // The timer and its connection are made once and reused. A second connection would run the
        // handler twice for each beat.
        if (!m_heartbeat) {
            m_heartbeat = new QTimer(this);
            m_heartbeat->setInterval(10);
            connect(m_heartbeat, &QTimer::timeout, this, [this] {
                // A timer cannot fire while the GUI thread is busy, so the distance between two
                // beats shows how long it was held. Beats at 100 and 350 ms give a gap of 250; an
                // idle thread shows about 10.
                const qint64 now = m_clock.elapsed();
                // The first beat after a start has no predecessor and just sets the mark.
                if (m_lastBeat >= 0)
                    m_longestGap = qMax(m_longestGap, now - m_lastBeat);
                // The second tally counts from its own start when that is later than the last
                // beat. With a beat at 1000, gap-since at 1040 and the next beat at 1100, the
                // watch records 100 ms and this tally 60.
                if (!m_sinceName.isEmpty())
                    m_sinceLongestGap = qMax(m_sinceLongestGap, now - qMax(m_lastBeat, m_sinceStart));
                m_lastBeat = now;
            });
        }
        // Beat times are readings of this clock, so restarting it makes the old last beat
        // meaningless; it goes back to -1 together with the tallies. A gap-since under way ends
        // here as well.
        m_clock.start();
        m_lastBeat = -1;
        m_longestGap = 0;
        m_sinceName.clear();
        BenchSteps::ResetPeak();
        m_heartbeat->start();
        return Outcome::kDone;
    }

    // A second tally inside the watch, from now to the next report; the watch itself goes on
    // as it was.
    Outcome Since(const QString& name, QString* why)
    {
        // The tally is fed by the heartbeat and timed on its clock, so it needs a running watch.
        // An empty name is refused because an empty m_sinceName stands for no tally.
        if (!m_heartbeat || !m_heartbeat->isActive() || name.isEmpty()) {
            *why = QStringLiteral("gap-since needs a name and a gap-watch before it");
            return Outcome::kFail;
        }
        m_sinceName = name;
        m_sinceStart = m_clock.elapsed();
        m_sinceLongestGap = 0;
        return Outcome::kDone;
    }

    // The figures reach up to the last beat, since gaps are entered by beats alone. Without a
    // watch before it, the report prints a gap of 0 and starts one.
    Outcome Report(const QString& label)
    {
        m_driver->Report(QStringLiteral("%1 longest GUI-thread gap ms: %2").arg(label).arg(m_longestGap));
        if (!m_sinceName.isEmpty())
            m_driver->Report(QStringLiteral("%1 since %2 longest GUI-thread gap ms: %3")
                                 .arg(label, m_sinceName)
                                 .arg(m_sinceLongestGap));
        m_driver->Report(QStringLiteral("%1 peak resident MB: %2").arg(label).arg(BenchSteps::PeakResidentMb(), 0, 'f', 1));
        // This comes after all printing, because Watch clears both tallies and resets the peak
        // memory figure.
        return Watch();
    }

    Outcome Pictures(int refused, QString* why)
    {
        MainFrame* window = Window();
        if (!window || !window->Workbench())
            return Outcome::kWait;
        const ScaledPictureLoader::Counts counts = ScaledPictureLoader::Instance()->GetCounts();
        // The loader's own totals are compared, with no baseline taken at the step's start, so
        // refusals counted before the step also go towards the number.
        if (counts.iRefused < refused)
            return Outcome::kWait;
        // Reaching the number is not enough: pictures still being decoded could yet change the
        // banner and icons compared below.
        if (ScaledPictureLoader::Instance()->Pending() > 0)
            return Outcome::kWait;
        m_driver->Report(QStringLiteral("pictures: decoded %1, refused %2, from the cache %3")
                             .arg(counts.iDecodes)
                             .arg(counts.iRefused)
                             .arg(counts.iCacheHits));
        const BannerWidget* banner = window->Workbench()->Banner();
        const QImage shipped(QString::fromLatin1(WorkbenchLayout::kDefaultBanner));
        // QImage compares contents, so a banner that took another picture reads "no". A missing
        // banner reads "no" too.
        m_driver->Report(QStringLiteral("banner shows its default picture: %1")
                             .arg(banner && banner->BannerImage() == shipped ? "yes" : "no"));
        const QList<ModuleItem*> tiles = ProgramDriver::WorkbenchTiles(window);
        // A failure, not a wait: the workbench exists and the loader has nothing left to do.
        if (tiles.isEmpty()) {
            *why = QStringLiteral("the workbench shows no tile");
            return Outcome::kFail;
        }
        // The default icon is decoded at the size given by the tiles' own kIconSide, because
        // images of different sizes compare as unequal.
        const QImage defaultIcon =
            PictureDecoder::DecodeFile(QString::fromLatin1(WorkbenchLayout::kDefaultIcon),
                                       QSize(ModuleItem::kIconSide, ModuleItem::kIconSide), Qt::IgnoreAspectRatio)
                .image;
        int defaults = 0;
        for (const ModuleItem* tile : tiles)
            defaults += tile->Icon() == defaultIcon ? 1 : 0;
        m_driver->Report(QStringLiteral("tiles with their default icon: %1 of %2").arg(defaults).arg(tiles.size()));
        return Outcome::kDone;
    }

    Outcome Texts()
    {
        MainFrame* window = Window();
        const QList<ModuleItem*> tiles = window ? ProgramDriver::WorkbenchTiles(window) : QList<ModuleItem*>();
        if (tiles.isEmpty())
            return Outcome::kWait;
        const auto* corp = window->findChild<QLabel*>(QStringLiteral("labCorpName"));
        // The length comes from the label's tooltip. A missing label gives -1, which keeps it
        // apart from an empty name's 0.
        m_driver->Report(QStringLiteral("organisation name characters: %1")
                             .arg(corp ? corp->toolTip().size() : -1));
        m_driver->Report(QStringLiteral("first tile name characters: %1, description characters: %2")
                             .arg(tiles.first()->AppInfo().strAppName.size())
                             .arg(tiles.first()->AppInfo().strAppDesc.size()));
        return Outcome::kDone;
    }

    Outcome UpdateDetail()
    {
        MainFrame* window = Window();
        VersionUpdateDlg* dialog = window ? window->GetVersionUpdateDlg() : nullptr;
        const auto* text = dialog ? dialog->findChild<QTextEdit*>(QStringLiteral("textEdit")) : nullptr;
        // A missing window, dialog or text field and an empty text are all waited for. The length
        // reported is that of the plain text, without markup.
        if (!text || text->toPlainText().isEmpty())
            return Outcome::kWait;
        m_driver->Report(QStringLiteral("update detail characters: %1").arg(text->toPlainText().size()));
        return Outcome::kDone;
    }

    Outcome AlarmList(QString* why)
    {
        Monitor* monitor = driversteps::ShownMonitor();
        auto* page = monitor ? dynamic_cast<AlarmMessage*>(monitor->GetAlarmMessage()) : nullptr;
        const Outcome shown = driversteps::ShowMonitorView(monitor, Monitor::kAlarm, page, QStringLiteral("alarm"), why);
        // Until the alarm view is up, the helper's answer is passed on, a wait or a failure alike.
        // The code below uses page without a test, so it relies on kDone coming with a page.
        if (shown != Outcome::kDone)
            return shown;
        AlarmMsgView* view = page->View();
        if (view->GetCurrentChannel() < 0) {
            // The click is made once and then given time to take effect. The flag takes ClickRow's
            // result, so a click that did not succeed is tried again on the next call.
            if (!m_channelClicked) {
                QAbstractItemView* tree = driversteps::TreeOf(page->LeftBar());
                if (!tree)
                    return Outcome::kWait;
                const QModelIndex row = driversteps::FindChannel(tree->model(), [](const QModelIndex&) { return true; });
                if (!row.isValid())
                    return Outcome::kWait;
                m_channelClicked = driversteps::ClickRow(tree, row, false);
            }
            return Outcome::kWait;
        }
        // State 1 is waited out like a pending page, so the figures below describe a list that has
        // settled.
        if (view->IsPagePending() || view->ViewState() == 1)
            return Outcome::kWait;
        m_driver->Report(QStringLiteral("alarm list: state %1, tiles %2, messages %3, paging goes on: %4")
                             .arg(view->ViewState())
                             .arg(view->Grid()->ItemList().size())
                             .arg(view->MessageCount())
                             .arg(view->NoMore() ? "no" : "yes"));
        return Outcome::kDone;
    }

    Outcome Flood(int messages, QString* why)
    {
        MessageNotification* popup = Popup();
        if (!popup) {
            *why = QStringLiteral("the program has no alarm pop-up");
            return Outcome::kFail;
        }
        // The counters' values are taken on the first call, before "ready" is printed, so messages
        // from before it do not count. With 12 taken earlier, flood:1000 waits until the pop-up
        // has taken 1012.
        if (!m_floodSaid) {
            m_floodSaid = true;
            m_takenBefore = popup->MessagesTaken();
            m_refreshesBefore = popup->RefreshCount();
            m_floodClock.start();
            m_driver->Report(QStringLiteral("flood: ready"));
        }
        // The last message may still have a card refresh due; waiting for it makes the title and
        // the refresh count final.
        if (popup->MessagesTaken() - m_takenBefore < messages || popup->RefreshPending())
            return Outcome::kWait;
        const qint64 ms = m_floodClock.elapsed();
        m_driver->Report(QStringLiteral("flood: taken %1, alarms listed %2, card %3, refreshes %4 in %5 ms")
                             .arg(popup->MessagesTaken() - m_takenBefore)
                             .arg(popup->AlarmList().size())
                             .arg(popup->CardTitle())
                             .arg(popup->RefreshCount() - m_refreshesBefore)
                             .arg(ms));
        return Outcome::kDone;
    }

    Outcome PopupText(int messages, QString* why)
    {
        MessageNotification* popup = Popup();
        if (!popup) {
            *why = QStringLiteral("the program has no alarm pop-up");
            return Outcome::kFail;
        }
        // Compared with the pop-up's whole total, unlike Flood, which counts from its own start.
        // If the pop-up had taken 1000 messages, popup-text:1001 waits for one more.
        if (popup->MessagesTaken() < messages)
            return Outcome::kWait;
        m_driver->Report(QStringLiteral("pop-up text characters: %1").arg(popup->CurrentMessage().strText.size()));
        return Outcome::kDone;
    }

    // Double-clicks the next channel that plays without a prompt into the selected cell, one a
    // second, `count` times.
    Outcome LiveSwitch(int count, QString* why)
    {
        RealMonitor* page = ProgramDriver::ShownLivePage();
        if (!page || !page->isVisible())
            return Outcome::kWait;
        if (!m_switchClock.isValid())
            m_switchClock.start();
        // Tested before the one-second pause, so the step ends without a pause after its last
        // click. live-switch:3 clicks at about 0, 1 and 2 seconds and reports on the next call.
        // m_switched is kept, so a later live-switch goes on with channels not yet used.
        if (m_switches >= count) {
            m_driver->Report(QStringLiteral("live-switch: %1 switches").arg(m_switches));
            m_switches = 0;
            m_switchClock.invalidate();
            return Outcome::kDone;
        }
        if (m_switches > 0 && m_switchClock.elapsed() < 1000)
            return Outcome::kWait;
        QAbstractItemView* tree = ProgramDriver::ShownTree(page);
        if (!tree)
            return Outcome::kWait;
        // A row qualifies when it is online, neither check on its id or serial number applies, and
        // it has not been used in this round.
        auto playable = [this](const QModelIndex& row) {
            const int64_t id = row.data(RoleId).toLongLong();
            return row.data(RoleOnlineReal).toInt() > 0 && !QCommon::IsSupportTCM(id) &&
                   !QCommon::IsDeviceEncryptMode(row.data(RoleSerial).toString()) && !m_switched.contains(id);
        };
        QModelIndex row = driversteps::FindChannel(tree->model(), playable);
        // Without the test for an empty set, a tree with nothing playable would be searched twice.
        // Five switches over channels A, B and C go A, B, C, A, B.
        if (!row.isValid() && !m_switched.isEmpty()) {
            m_switched.clear();  // every channel had its turn: round again
            row = driversteps::FindChannel(tree->model(), playable);
        }
        if (!row.isValid()) {
            // Still loading (the departments' channels come after them): the step waits.
            *why = QStringLiteral("a channel in the live tree that plays without a prompt");
            return Outcome::kWait;
        }
        if (!driversteps::ClickRow(tree, row, true))
            return Outcome::kWait;
        // Noted only after the click was delivered; a failed click leaves the channel next in line
        // and the count unchanged.
        m_switched.insert(row.data(RoleId).toLongLong());
        ++m_switches;
        m_switchClock.restart();
        return Outcome::kWait;
    }

    ProgramDriver* m_driver;
    QTimer* m_heartbeat = nullptr;
    QElapsedTimer m_clock;
    qint64 m_lastBeat = -1;
    // Longest distance in milliseconds between two beats since the watch started or the last
    // report.
    qint64 m_longestGap = 0;
    QString m_sinceName;  // the gap-since tally under way, if any
    qint64 m_sinceStart = 0;
    qint64 m_sinceLongestGap = 0;
    bool m_channelClicked = false;
    bool m_floodSaid = false;
    // The pop-up's counters as they stood when Flood began; its report prints the differences.
    int m_takenBefore = 0;
    int m_refreshesBefore = 0;
    QElapsedTimer m_floodClock;
    QElapsedTimer m_switchClock;
    int m_switches = 0;
    QSet<qint64> m_switched;  // channels switched to in this round
};

}  // namespace

void AddHostileSteps(ProgramDriver* driver)
{
    new HostileSteps(driver);
}
