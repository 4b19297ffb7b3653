// Drill: the playback page's two tabs, one list late. The whole program over the real logic
// library and its real windows, offscreen, against devcloud. On one tab the person picks a
// channel in the tree; devcloud holds that tab's list back (a delay on its call, then a
// failure); the person moves to the other tab at once, which lists the channel's records. The
// late answer changes nothing the other tab shows: its own list stays, with no tip over it, and
// its veil stays while that list is on its way. Back on the first tab, that tab shows its own
// outcome.
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <memory>

#include "ChannelRows.h"
#include "Common/CenterTipWidget.h"
#include "Common/LoadingLayer.h"
#include "Common/DeviceListPanel/DeviceListPanel.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeCtrl.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeView.h"
#include "DevCloudFixture.h"
#include "MainFrame/MainFrame.h"
#include "Monitor/Monitor.h"
#include "Monitor/Playback/PlayBackRecordView.h"
#include "Monitor/Playback/PlayBackView.h"
#include "Monitor/Playback/Playback.h"
#include "Monitor/RealMonitor/RealLeftBar.h"
#include "SignedInProgram.h"

using drill::kWaitMs;

class PlaybackTabsDrillTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        m_program = std::make_unique<drill::SignedInProgram>();
        m_cloud = std::make_unique<devcloudtest::DevCloudFixture>(devcloudtest::DevCloudFixture::SignInArgs());
        QVERIFY2(m_cloud->Started(), m_cloud->StartError().c_str());
        QVERIFY(m_program->SignInTo(*m_cloud));
        QVERIFY(m_program->OpenMonitor());
        Monitor* monitor = m_program->Window()->MonitorPage();
        m_page = dynamic_cast<Playback*>(monitor->GetPlayback());
        QVERIFY(m_page);
        monitor->Button(Monitor::kPlayback)->click();
        QTRY_VERIFY_WITH_TIMEOUT(m_page->isVisible(), kWaitMs);
    }

    void cleanupTestCase()
    {
        if (m_cloud)
            m_cloud->Control("POST", "/_control/faults/clear", "{}");
        if (m_program)
            QCOMPARE(m_program->Prompts().Unexpected(), QStringList());
        m_program.reset();
        m_cloud.reset();
    }

    void aLateListLeavesTheOtherTabAlone_data()
    {
        QTest::addColumn<bool>("lateCloud");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("fault");
        // "Back door" has cloud and device records; "Lobby entrance" cloud records.
        QTest::newRow("late cloud list, moved to Device Record")
            << true << QStringLiteral("Back door")
            << QStringLiteral(R"({"group":"smbCloud","operation":"CloudRecordListDecrease","code":10602,"delayMs":3000})");
        QTest::newRow("late device list, moved to Cloud Record")
            << false << QStringLiteral("Lobby entrance")
            << QStringLiteral(R"({"group":"smbDevice","operation":"DeviceOperating","code":10602,"delayMs":3000})");
    }

    void aLateListLeavesTheOtherTabAlone()
    {
        QFETCH(bool, lateCloud);
        QFETCH(QString, channel);
        QFETCH(QString, fault);
        PlayBackView* view = m_page->FileView();
        const bool shownCloud = !lateCloud;

        // On the first tab the person picks the channel; its list is held back.
        TabButton(lateCloud)->click();
        QCOMPARE(view->Mode(), lateCloud ? int(PlayBackView::kCloud) : int(PlayBackView::kDevice));
        QCOMPARE(m_cloud->Control("POST", "/_control/faults", fault.toStdString()), 200);
        QAbstractItemView* tree = m_page->LeftBar()->Panel()->MainTree()->View();
        QVERIFY(ClickChannel(tree, channel, kWaitMs, true));
        QTRY_VERIFY_WITH_TIMEOUT(view->IsPageRequestPending(lateCloud), kWaitMs);

        // The person moves to the other tab at once, which asks for its own list; the late one
        // answers after its delay (a failure), and the other tab's list comes.
        TabButton(shownCloud)->click();
        QVERIFY(view->IsPageRequestPending(shownCloud));
        QVERIFY(view->IsPageRequestPending(lateCloud));
        // What the page is at just after it has taken the late answer (this runs next to it).
        bool lateTaken = false;
        bool shownWaiting = false;
        bool veiled = false;
        const auto probe = [&] {
            if (lateTaken || view->IsPageRequestPending(lateCloud))
                return;
            lateTaken = true;
            shownWaiting = view->IsPageRequestPending(shownCloud);
            veiled = view->Loading()->IsLoading();
        };
        const QMetaObject::Connection probed =
            lateCloud ? connect(view, &PlayBackView::SignalQueryCloudRecordResponse, this, probe, Qt::QueuedConnection)
                      : connect(view, &PlayBackView::SignalDeviceOperatingResponse, this, probe, Qt::QueuedConnection);
        QTRY_VERIFY_WITH_TIMEOUT(!view->IsPageRequestPending(lateCloud) && !view->IsPageRequestPending(shownCloud),
                                 kWaitMs);
        disconnect(probed);
        QVERIFY(lateTaken);
        // While the tab shown still waited for its list, its veil stayed.
        if (shownWaiting)
            QVERIFY2(veiled, "the late answer took the veil off the tab still loading");
        QVERIFY(!view->Loading()->IsLoading());

        // The tab shown is the other one, with its own records and no tip over them.
        const QString seen = Seen(view);
        QVERIFY2(view->Stack()->currentIndex() == (shownCloud ? 0 : 1), qPrintable(seen));
        QVERIFY2(!Tip(view, shownCloud)->isVisible(), qPrintable(seen));
        QVERIFY2(!Tip(view, lateCloud)->isVisible(), qPrintable(seen));
        QVERIFY(Grid(view, shownCloud)->isVisible());
        QVERIFY2(!Tiles(view, shownCloud).isEmpty(), qPrintable(seen));
        SaveShot(lateCloud ? QStringLiteral("device-tab-after-late-cloud-list")
                           : QStringLiteral("cloud-tab-after-late-device-list"));

        // Back on the first tab: its own outcome, the failure's tip.
        TabButton(lateCloud)->click();
        QCOMPARE(view->Stack()->currentIndex(), lateCloud ? 0 : 1);
        QVERIFY2(Tip(view, lateCloud)->isVisible(), qPrintable(Seen(view)));
        QVERIFY(Tip(view, lateCloud)->GetTipType() != PlayBackView::kTipSelectDevice);
        QVERIFY(!Grid(view, lateCloud)->isVisible());
        SaveShot(lateCloud ? QStringLiteral("cloud-tab-after-its-late-list")
                           : QStringLiteral("device-tab-after-its-late-list"));
    }

    void cleanup() { QCOMPARE(m_cloud->Control("POST", "/_control/faults/clear", "{}"), 200); }

private:
    // What the list shows, for a failure's message.
    static QString Seen(PlayBackView* view)
    {
        return QStringLiteral("page %1, cloud tip %2 (kind %3), device tip %4 (kind %5), tiles %6 cloud, %7 device")
            .arg(view->Stack()->currentIndex())
            .arg(view->CloudTip()->isVisible())
            .arg(view->CloudTip()->GetTipType())
            .arg(view->LocalTip()->isVisible())
            .arg(view->LocalTip()->GetTipType())
            .arg(view->CloudView()->ItemList().size())
            .arg(view->LocalView()->ItemList().size());
    }
    QPushButton* TabButton(bool cloud) const { return m_page->Button(cloud ? "btnCloud" : "btnDevice"); }
    static CenterTipWidget* Tip(PlayBackView* view, bool cloud) { return cloud ? view->CloudTip() : view->LocalTip(); }
    static PlayBackRecordView* Grid(PlayBackView* view, bool cloud) { return cloud ? view->CloudView() : view->LocalView(); }
    static QList<QGraphicsItem*> Tiles(PlayBackView* view, bool cloud) { return Grid(view, cloud)->ItemList(); }

    // The page as the program paints it, kept in the build folder for a person to see.
    void SaveShot(const QString& name)
    {
        QDir().mkpath(QStringLiteral(VESK_DRILL_SHOTS));
        const QImage shot = m_page->grab().toImage();
        QVERIFY(!shot.isNull());
        QVERIFY(shot.save(QStringLiteral(VESK_DRILL_SHOTS) + "/" + name + ".png"));
    }

    std::unique_ptr<drill::SignedInProgram> m_program;
    std::unique_ptr<devcloudtest::DevCloudFixture> m_cloud;
    Playback* m_page = nullptr;
};

QTEST_MAIN(PlaybackTabsDrillTest)
#include "PlaybackTabsDrillTest.moc"
