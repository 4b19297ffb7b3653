// The monitor page with the program's own placeholders for the live-view, playback and alarm
// pages (the device-configuration page stood in for): each shows the page's device tree at the
// left beside its note, follows the tree-state calls, passes the tree's refresh up to the
// monitor page, and answers for the page it stands for (no open window, no download, channels
// only logged, 64-bit ids intact). Screenshots of every sub-page are kept.
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <memory>

#include "Common/DeviceListPanel/DeviceListPanel.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeCtrl.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeView.h"
#include "Common/DeviceListPanel/NoneDeviceDlg.h"
#include "DeviceManagerEvents.h"
#include "LogCapture.h"
#include "Monitor/Monitor.h"
#include "Monitor/Placeholders/AlarmPlaceholder.h"
#include "Monitor/Placeholders/LivePlaceholder.h"
#include "Monitor/Placeholders/PendingPageView.h"
#include "Monitor/Placeholders/PlaybackPlaceholder.h"
#include "PageStandIns.h"
#include "PromptAnswerer.h"
#include "SettingsSandbox.h"
#include "TreeWidgets.h"

namespace {

struct Fixture {
    TreeWidgets org;
    PageLog log;
    StandInFactory factory{&log, true};
    PromptAnswerer prompts;  // no prompt is expected anywhere here
    Monitor monitor;

    Fixture()
    {
        monitor.resize(1100, 700);
        monitor.show();
    }
    LivePlaceholder* Live() { return dynamic_cast<LivePlaceholder*>(monitor.GetRealMonitor()); }
    PlaybackPlaceholder* Playback() { return dynamic_cast<PlaybackPlaceholder*>(monitor.GetPlayback()); }
    AlarmPlaceholder* Alarm() { return dynamic_cast<AlarmPlaceholder*>(monitor.GetAlarmMessage()); }
    QList<PendingPageView*> Views() { return {Live()->View(), Playback()->View(), Alarm()->View()}; }
};

}  // namespace

class MonitorPlaceholderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        m_sandbox = std::make_unique<SettingsSandbox>();
    }
    void cleanupTestCase() { m_sandbox.reset(); }

    void eachPageShowsItsTreeBesideANote()
    {
        Fixture f;
        QVERIFY(f.Live() && f.Playback() && f.Alarm());
        QVERIFY(QTest::qWaitForWindowExposed(&f.monitor));
        const QStringList notes{"Live view is not available in this version yet.",
                                "Record playback is not available in this version yet.",
                                "Alarm messages are not available in this version yet."};
        for (int mode = 0; mode < 3; ++mode) {
            f.monitor.OnShowView(mode);
            PendingPageView* view = f.Views()[mode];
            QCOMPARE(view->Panel()->Mode(), mode);
            QVERIFY(view->Panel()->isVisible());
            QCOMPARE(view->Panel()->x(), 0);
            QVERIFY(view->Note()->x() >= view->Panel()->geometry().right());
            QCOMPARE(view->Note()->text(), notes[mode]);
            view->Panel()->MainTree()->View()->expandAll();
            f.monitor.grab().save(QStringLiteral("monitor_page%1.png").arg(mode));
        }
        for (int page : {3, 4}) {
            f.monitor.OnShowView(page);
            f.monitor.grab().save(QStringLiteral("monitor_page%1.png").arg(page));
        }
    }

    // The organisation's load as the trees show it: loading while it runs, the tree once it is
    // answered, the failure when the request could not even be sent.
    void treesFollowTheLoad()
    {
        Fixture f;
        f.monitor.ChangeCorp(QStringLiteral("corp-1"));
        for (PendingPageView* view : f.Views()) {
            QCOMPARE(view->Panel()->Placeholder()->State(), 0);
            QVERIFY(view->Panel()->Placeholder()->isVisibleTo(view->Panel()));
        }
        auto answer = std::make_unique<ZRLogic::DeviceManagerChangeCorpEvent>();
        answer->iDeptListSize = 3;
        f.org.harness.dm.Respond(std::move(answer), 0);
        f.org.harness.Load();
        QTRY_COMPARE(f.monitor.RefreshState(), 2);
        for (PendingPageView* view : f.Views())
            QTRY_VERIFY(!view->Panel()->Placeholder()->isVisibleTo(view->Panel()));

        f.org.harness.dm.Core().SetAnswer("ChangeCorp", -1);
        f.monitor.ChangeCorp(QStringLiteral("corp-2"));
        QCOMPARE(f.monitor.RefreshState(), -1);
        for (PendingPageView* view : f.Views()) {
            QCOMPARE(view->Panel()->Placeholder()->State(), 2);
            QVERIFY(view->Panel()->Placeholder()->isVisibleTo(view->Panel()));
        }
        f.monitor.OnShowView(0);
        f.monitor.grab().save(QStringLiteral("monitor_tree_failed.png"));
    }

    // The refresh button of each page's tree reaches the monitor page (queued, as the left bar
    // passes it on); no live window is open, so nothing is asked.
    void treeRefreshReachesTheMonitorPage()
    {
        Fixture f;
        f.org.harness.dm.Core().SetAnswer("ChangeCorp", 5);
        int expected = 0;
        for (PendingPageView* view : f.Views()) {
            f.monitor.OnChangeCorpResult(0, 1);  // the last load succeeded
            view->Panel()->RefreshButton()->click();
            ++expected;
            QTRY_COMPARE(f.org.harness.dm.Core().CallCount("ChangeCorp"), expected);
            QCOMPARE(f.org.harness.dm.Core().Calls("ChangeCorp").back().args, std::string("|true"));
        }
        QCOMPARE(f.prompts.MsgBoxTexts().size(), 0);
    }

    void placeholdersAnswerForTheirPages()
    {
        Fixture f;
        LogCapture lines;
        QVERIFY(!f.Live()->HasOpenWnd());
        QVERIFY(!f.Live()->IsTourMode());
        QVERIFY(!f.Playback()->CheckDownloadTasks());
        f.monitor.OnShowView(0, (int64_t(1) << 32) + 5);
        QCOMPARE(f.monitor.Stack()->currentIndex(), 0);
        const auto played = lines.With("LivePlaceholder::PlayChannel");
        QCOMPARE(played.size(), size_t(1));
        QVERIFY2(played.front().find("4294967301") != std::string::npos, played.front().c_str());
        f.Live()->PlayChannelInWnd((int64_t(1) << 40) + 1, 3, true);
        QCOMPARE(lines.With("1099511627777 in window 3").size(), size_t(1));
        MessageInfo_t msg;
        msg.iChannelUID = (int64_t(1) << 33) + 2;
        msg.iMsgId = 17;
        f.monitor.QueryAlarmRecord(msg);
        QCOMPARE(f.monitor.Stack()->currentIndex(), 2);
        QCOMPARE(lines.With("alarm 17 of channel 8589934594").size(), size_t(1));
    }

private:
    std::unique_ptr<SettingsSandbox> m_sandbox;
};

QTEST_MAIN(MonitorPlaceholderTest)
#include "MonitorPlaceholderTest.moc"
