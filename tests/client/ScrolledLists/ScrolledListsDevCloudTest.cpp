// Lists a person has scrolled, then reloaded or left and shown again, in the whole program over
// the real logic library against devcloud, offscreen. devcloud runs the demo fixture in which
// "Aisle 1" and "Aisle 2" have dense alarm days, "Lobby entrance" 72 cloud records a day and
// "Back door" 72 device records a day; the demo account signs in through the sign-in dialog.
//   - the alarm page: a list scrolled down through its second page, then reloaded by another
//     channel, Refresh, the error tip's Refresh, another day or a delete, asks devcloud for its
//     first page once and lists each message once; "All" then deletes each id once;
//   - the playback page's file list: a scrolled cloud (device) list refilled, then the other tab
//     and back, or the live page and back: the list stands at its top, and no list page went out.
//
// The steps run in order on one session (the library object cannot come back after UnInstance).
#include <QAbstractItemView>
#include <QCheckBox>
#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

#include "../PlaybackPage/PlaybackDevCloudSession.h"
#include "ChannelRows.h"
#include "EditedDemoFixture.h"
#include "Common/CenterTipWidget.h"
#include "Common/SingleCalendarWidget.h"
#include "Monitor/AlarmMessage/AlarmGraphicsView.h"
#include "Monitor/AlarmMessage/AlarmMessage.h"
#include "Monitor/AlarmMessage/AlarmMsgItem.h"
#include "Monitor/AlarmMessage/AlarmMsgView.h"
#include "Monitor/Playback/PlayBackRecordView.h"
#include "Monitor/Playback/PlayBackView.h"
#include "Monitor/Playback/PlaybackDateEditWidget.h"

using playback_devcloud::kWaitMs;

namespace {

// Alarms a day of the dense channels: more than the two pages a scrolled list holds here, on
// every day, after the deletes of the steps.
constexpr int kDenseAlarmsPerDay = 1050;
const char* const kAisle1 = "c-0002";
const char* const kAisle2 = "c-0003";
const char* const kLobby = "c-0001";
const char* const kBackDoor = "c-0005";
constexpr int kRecordsPerDay = 72;  // the file list pages by 50: a second page of 22

bool WriteFixture(const QString& path)
{
    return WriteEditedDemoFixture(path, [](QJsonObject& channel) {
        const QString id = channel.value(QStringLiteral("id")).toString();
        if (id == QLatin1String(kAisle1) || id == QLatin1String(kAisle2))
            channel.insert(QStringLiteral("alarmsPerDay"), kDenseAlarmsPerDay);
        if (id == QLatin1String(kLobby))
            channel.insert(QStringLiteral("cloudRecordsPerDay"), kRecordsPerDay);
        if (id == QLatin1String(kBackDoor))
            channel.insert(QStringLiteral("deviceRecordsPerDay"), kRecordsPerDay);
    });
}

// What reloads the alarm list, as a person does it.
using Reload = std::function<void()>;

}  // namespace

Q_DECLARE_METATYPE(Reload)

class ScrolledListsDevCloudTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_files.isValid());
        const QString fixture = m_files.filePath(QStringLiteral("lists.json"));
        QVERIFY(WriteFixture(fixture));
        std::vector<std::string> args = devcloudtest::DevCloudFixture::SignInArgs();
        args.insert(args.end(), {"--fixture", fixture.toStdString()});
        m_cloud = std::make_unique<devcloudtest::DevCloudFixture>(args, devcloudtest::DevCloudFixture::Media::kOn);
        QVERIFY2(m_cloud->Started(), m_cloud->StartError().c_str());
        playback_devcloud::Session::Options options;
        options.cloud = m_cloud.get();
        m_session = std::make_unique<playback_devcloud::Session>(options);
        const std::string failed = m_session->SignIn();
        QVERIFY2(failed.empty(), failed.c_str());
        // The organisation arrives device by device: wait for every channel used here.
        QTRY_VERIFY_WITH_TIMEOUT(
            (m_aisle1 = playback_devcloud::Session::ChannelId("DEMO00000002", 1)) >= 0 &&
                (m_aisle2 = playback_devcloud::Session::ChannelId("DEMO00000002", 2)) >= 0 &&
                (m_lobby = playback_devcloud::Session::ChannelId("DEMO00000001", 1)) >= 0 &&
                (m_backDoor = playback_devcloud::Session::ChannelId("DEMO00000002", 4)) >= 0,
            kWaitMs);
    }

    void cleanupTestCase()
    {
        if (m_session && m_session->prompts)
            QCOMPARE(m_session->prompts->Unexpected(), QStringList());
        m_session.reset();
        m_cloud.reset();
    }

    void theAlarmListReloadsOnceAfterAScroll_data()
    {
        // "Aisle 2" is listed first (unless a channel is on show); the reload shows "Aisle 1"
        // (switchesChannel) or the channel on show.
        QTest::addColumn<Reload>("reload");
        QTest::addColumn<bool>("switchesChannel");
        QTest::newRow("another channel") << Reload([this] { ClickInTree(QStringLiteral("Aisle 1")); }) << true;
        QTest::newRow("Refresh") << Reload([this] { QTest::mouseClick(Alarms()->RefreshButton(), Qt::LeftButton); })
                                 << false;
        QTest::newRow("the error tip's Refresh") << Reload([this] { TipRefreshAfterAFailedPage(); }) << false;
        QTest::newRow("another day") << Reload([this] {
            PlaybackDateEditWidget* date = Alarms()->DateEdit();
            date->SetDate(date->GetDate().addDays(-1));
            emit date->GetCalendar()->SignalDateTimeRangeChanged();  // the calendar's OK
        }) << false;
        QTest::newRow("a delete") << Reload([this] { DeleteTwoTilesInView(); }) << false;
    }

    // A dense day scrolled down through its second page, then reloaded: devcloud is asked for
    // the first page once, each message is listed once and the list stands at its top; "All"
    // then deletes each id once.
    void theAlarmListReloadsOnceAfterAScroll()
    {
        QFETCH(Reload, reload);
        QFETCH(bool, switchesChannel);
        ShowAlarmPage();
        if (QTest::currentTestFailed())
            return;
        ScrollThroughTwoPages();
        if (QTest::currentTestFailed())
            return;
        const int64_t shown = switchesChannel ? m_aisle1 : Alarms()->GetCurrentChannel();
        QVERIFY(m_cloud->ClearJournal());

        reload();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(QTest::qWaitFor([&] { return AlarmsLoaded(shown) && !AlarmListCalls().empty(); }, kWaitMs));
        QCOMPARE(Alarms()->ViewState(), 0);
        const std::vector<devcloudtest::DevCloudCall> calls = AlarmListCalls();
        QCOMPARE(int(calls.size()), 1);
        QCOMPARE(QString::fromStdString(calls.front().body["lastAlarmId"].asString()), QStringLiteral("-1"));
        const QStringList ids = AlarmTileIds();
        QCOMPARE(ids.size(), AlarmMsgView::kPageSize);
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), ids.size());
        QCOMPARE(Alarms()->MessageCount(), ids.size());
        QCOMPARE(Alarms()->Grid()->verticalScrollBar()->value(), 0);

        // "All", then Delete: each id once.
        QVERIFY(m_cloud->ClearJournal());
        QTest::mouseClick(Alarms()->CheckAll(), Qt::LeftButton);
        QCOMPARE(Alarms()->CheckAll()->checkState(), Qt::Checked);
        m_session->prompts->ExpectMsgBox(QStringLiteral("delete message"), ModalPrompts::kAccepted);
        QTest::mouseClick(Alarms()->DeleteButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !AlarmListCalls().empty() && AlarmsLoaded(shown); }, kWaitMs));
        QStringList deleted;
        for (const devcloudtest::DevCloudCall& call : m_cloud->Journal())
            if (call.operation == "DeleteAlarmMessage")
                for (const auto& id : call.body["alarmIds"])
                    deleted << QString::fromStdString(id.isString() ? id.asString() : std::to_string(id.asInt64()));
        QCOMPARE(deleted.size(), ids.size());
        QCOMPARE(QSet<QString>(deleted.begin(), deleted.end()), QSet<QString>(ids.begin(), ids.end()));
    }

    // A cloud list scrolled to its end and refilled, then the device tab and back, and the live
    // page and back: it stands at its top, and no cloud list page went out.
    void aRefilledCloudListStaysAtItsTop() { RefilledListStaysAtItsTop(true); }

    // The same with the device list: no device list page went out.
    void aRefilledDeviceListStaysAtItsTop() { RefilledListStaysAtItsTop(false); }

private:
    // ---- the playback page's record lists ----

    // The cloud list (or the device list) scrolled to its end and refilled, then the other tab
    // and back, and the live page and back: it stands at its top, and no page of it went out.
    void RefilledListStaysAtItsTop(bool cloud)
    {
        ShowFileList(cloud ? QStringLiteral("btnCloud") : QStringLiteral("btnDevice"));
        if (QTest::currentTestFailed())
            return;
        PlayBackView* files = m_session->page->FileView();
        PlayBackRecordView* grid = cloud ? files->CloudView() : files->LocalView();
        ShowRecordsOfYesterday(cloud ? QStringLiteral("Lobby entrance") : QStringLiteral("Back door"), cloud);
        if (QTest::currentTestFailed())
            return;
        ScrollToTheEnd(grid, cloud);
        if (QTest::currentTestFailed())
            return;
        const auto records = [&] { return cloud ? files->CloudRecords().size() : files->DeviceRecords().size(); };
        const auto listCalls = [&] { return cloud ? CloudListCalls() : DeviceListCalls(); };
        QTest::mouseClick(files->RefreshButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!files->IsPageRequestPending(cloud) && records() == 50, kWaitMs);
        QCOMPARE(grid->verticalScrollBar()->value(), 0);

        QVERIFY(m_cloud->ClearJournal());
        ClickTab(cloud ? "btnDevice" : "btnCloud");
        QTRY_VERIFY_WITH_TIMEOUT(!files->IsPageRequestPending(!cloud), kWaitMs);
        ClickTab(cloud ? "btnCloud" : "btnDevice");
        QVERIFY(grid->isVisible());
        QCOMPARE(listCalls(), 0);
        QCOMPARE(grid->verticalScrollBar()->value(), 0);
        QVERIFY(!files->IsPageRequestPending(cloud));

        LiveAndBack();
        QVERIFY(grid->isVisible());
        QCOMPARE(listCalls(), 0);
        QCOMPARE(grid->verticalScrollBar()->value(), 0);
        QCOMPARE(records(), 50);
    }

    // ---- the alarm page ----

    AlarmMsgView* Alarms() const { return m_alarmPage->View(); }

    void ShowAlarmPage()
    {
        // The monitor's side button (offscreen its strip may not be laid out for a pointer).
        m_session->window->MonitorPage()->Button(Monitor::kAlarm)->click();
        m_alarmPage = dynamic_cast<AlarmMessage*>(m_session->window->MonitorPage()->GetAlarmMessage());
        QVERIFY(m_alarmPage);
        QTRY_VERIFY_WITH_TIMEOUT(m_alarmPage->isVisible(), kWaitMs);
    }

    // The channel on show with its first page shown (or its failure), nothing on its way.
    bool AlarmsLoaded(int64_t channel) const
    {
        return Alarms()->GetCurrentChannel() == channel && !Alarms()->IsPagePending() && Alarms()->ViewState() != 1;
    }

    // "Aisle 2" yesterday (first of all) or the channel on show, its first page listed, then
    // scrolled to the bottom (the second page comes) and down to just above the new bottom.
    // A list left otherwise by a step before is first reloaded from its top.
    void ScrollThroughTwoPages()
    {
        if (Alarms()->GetCurrentChannel() == -1) {
            Alarms()->DateEdit()->SetDate(QDate::currentDate().addDays(-1));
            ClickInTree(QStringLiteral("Aisle 2"));
        }
        const int64_t channel = Alarms()->GetCurrentChannel() == -1 ? m_aisle2 : Alarms()->GetCurrentChannel();
        QTRY_VERIFY_WITH_TIMEOUT(AlarmsLoaded(channel) && Alarms()->MessageCount() > 0, kWaitMs);
        QScrollBar* bar = Alarms()->Grid()->verticalScrollBar();
        if (Alarms()->MessageCount() != AlarmMsgView::kPageSize || bar->value() != 0) {
            bar->setValue(0);
            QTest::mouseClick(Alarms()->RefreshButton(), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(AlarmsLoaded(channel) && Alarms()->MessageCount() > 0, kWaitMs);
        }
        QCOMPARE(Alarms()->MessageCount(), AlarmMsgView::kPageSize);
        QVERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        QTRY_VERIFY2_WITH_TIMEOUT(
            !Alarms()->IsPagePending() && Alarms()->MessageCount() == 2 * AlarmMsgView::kPageSize,
            qPrintable(QStringLiteral("%1 listed, a page pending: %2, no more: %3")
                           .arg(Alarms()->MessageCount())
                           .arg(Alarms()->IsPagePending())
                           .arg(Alarms()->NoMore())),
            kWaitMs);
        bar->setValue(bar->maximum() - 1);
        QVERIFY(!Alarms()->IsPagePending());
    }

    // The next page fails (devcloud refuses the list once), the tip says so, and its Refresh
    // is pressed.
    void TipRefreshAfterAFailedPage()
    {
        devcloudtest::DevCloudFault fault;
        fault.group = "smbMessage";
        fault.operation = "AlarmMessageList";
        fault.httpStatus = 500;
        QVERIFY(m_cloud->InjectFault(fault));
        QScrollBar* bar = Alarms()->Grid()->verticalScrollBar();
        bar->setValue(bar->maximum());
        QTRY_COMPARE_WITH_TIMEOUT(Alarms()->ViewState(), 6, kWaitMs);
        QVERIFY(m_cloud->ClearFaults());
        QVERIFY(m_cloud->ClearJournal());
        auto* refresh = Alarms()->Tip()->findChild<QPushButton*>(QStringLiteral("btnToRefresh"));
        QVERIFY(refresh && refresh->isVisible());
        QTest::mouseClick(refresh, Qt::LeftButton);
    }

    // Two tiles fully in view are clicked, then Delete and OK.
    void DeleteTwoTilesInView()
    {
        AlarmGraphicsView* grid = Alarms()->Grid();
        const QRect viewport = grid->viewport()->rect();
        int clicked = 0;
        for (QGraphicsItem* item : grid->VisibleItems(false)) {
            const QRect at = grid->mapFromScene(item->mapToScene(item->boundingRect())).boundingRect();
            if (!viewport.contains(at))
                continue;
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                              grid->mapFromScene(item->mapToScene(QPointF(200, 60))));
            if (++clicked == 2)
                break;
        }
        QCOMPARE(clicked, 2);
        QCOMPARE(Alarms()->CheckAll()->checkState(), Qt::PartiallyChecked);
        m_session->prompts->ExpectMsgBox(QStringLiteral("delete message"), ModalPrompts::kAccepted);
        QTest::mouseClick(Alarms()->DeleteButton(), Qt::LeftButton);
        QCOMPARE(m_session->prompts->Pending(), 0);
    }

    QStringList AlarmTileIds() const
    {
        QStringList ids;
        for (QGraphicsItem* item : Alarms()->Grid()->ItemList())
            ids << item->data(AlarmMsgItem::kKeyRole).toString();
        return ids;
    }

    std::vector<devcloudtest::DevCloudCall> AlarmListCalls()
    {
        std::vector<devcloudtest::DevCloudCall> calls;
        for (const devcloudtest::DevCloudCall& call : m_cloud->Journal())
            if (call.operation == "AlarmMessageList")
                calls.push_back(call);
        return calls;
    }

    // ---- the playback page's file list ----

    // The playback page in its file mode, on the tab named.
    void ShowFileList(const QString& tab)
    {
        m_session->window->MonitorPage()->Button(Monitor::kPlayback)->click();
        m_session->page = dynamic_cast<Playback*>(m_session->window->MonitorPage()->GetPlayback());
        QVERIFY(m_session->page);
        QTRY_VERIFY_WITH_TIMEOUT(m_session->page->isVisible(), kWaitMs);
        QPushButton* mode = m_session->page->Button("btnMode");
        if (!mode->isChecked())
            QTest::mouseClick(mode, Qt::LeftButton);
        QVERIFY(m_session->page->FileView()->isVisible());
        ClickTab(tab.toLatin1().constData());
    }

    void ClickTab(const char* name)
    {
        QPushButton* tab = m_session->page->Button(name);
        QVERIFY(tab);
        QTest::mouseClick(tab, Qt::LeftButton);
        QVERIFY(tab->isChecked());
    }

    // Yesterday's records of the channel, double-clicked in the tree.
    void ShowRecordsOfYesterday(const QString& name, bool cloud)
    {
        PlayBackView* files = m_session->page->FileView();
        files->DateWidget()->SetDate(QDate::currentDate().addDays(-1));
        QVERIFY(ClickChannel(m_session->page->LeftBar()->Panel()->MainTree()->View(), name, kWaitMs, true));
        const auto count = [&] { return cloud ? files->CloudRecords().size() : files->DeviceRecords().size(); };
        QTRY_VERIFY_WITH_TIMEOUT(!files->IsPageRequestPending(cloud) && count() == 50, kWaitMs);
    }

    // The grid scrolled to its bottom until its list is whole (the second page, then the end).
    void ScrollToTheEnd(PlayBackRecordView* grid, bool cloud)
    {
        PlayBackView* files = m_session->page->FileView();
        QScrollBar* bar = grid->verticalScrollBar();
        const auto complete = [&] { return cloud ? files->IsCloudListComplete() : files->IsDeviceListComplete(); };
        for (int pages = 0; pages < 5 && !complete(); ++pages) {
            bar->setValue(bar->maximum() - 1);
            bar->setValue(bar->maximum());
            QTRY_VERIFY_WITH_TIMEOUT(!files->IsPageRequestPending(cloud), kWaitMs);
        }
        QVERIFY(complete());
        QCOMPARE(cloud ? files->CloudRecords().size() : files->DeviceRecords().size(), kRecordsPerDay);
        QVERIFY(bar->value() > 0);
    }

    // The live page, then the playback page again, through the monitor's buttons.
    void LiveAndBack()
    {
        Monitor* monitor = m_session->window->MonitorPage();
        monitor->Button(Monitor::kLive)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!m_session->page->isVisible(), kWaitMs);
        monitor->Button(Monitor::kPlayback)->click();
        QTRY_VERIFY_WITH_TIMEOUT(m_session->page->isVisible(), kWaitMs);
    }

    int CloudListCalls()
    {
        int calls = 0;
        for (const devcloudtest::DevCloudCall& call : m_cloud->Journal())
            calls += call.operation == "CloudRecordListDecrease" ? 1 : 0;
        return calls;
    }

    int DeviceListCalls()
    {
        int calls = 0;
        for (const devcloudtest::DevCloudCall& call : m_cloud->Journal())
            calls += call.operation == "DeviceOperating" && call.body["operation"].asString() == "LOCAL_RECORD_LIST";
        return calls;
    }

    // ---- both pages ----

    void ClickInTree(const QString& name)
    {
        QVERIFY(ClickChannel(m_alarmPage->LeftBar()->Panel()->MainTree()->View(), name, kWaitMs));
    }

    QTemporaryDir m_files;
    std::unique_ptr<devcloudtest::DevCloudFixture> m_cloud;
    std::unique_ptr<playback_devcloud::Session> m_session;
    AlarmMessage* m_alarmPage = nullptr;
    int64_t m_aisle1 = -1;
    int64_t m_aisle2 = -1;
    int64_t m_lobby = -1;
    int64_t m_backDoor = -1;
};

QTEST_MAIN(ScrolledListsDevCloudTest)
#include "ScrolledListsDevCloudTest.moc"
