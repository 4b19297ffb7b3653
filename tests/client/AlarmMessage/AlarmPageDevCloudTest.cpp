// The alarm page of the whole program over the real logic library, against devcloud with its
// MQTT broker and media server, offscreen. devcloud runs the demo fixture in which "Aisle 2" has
// a dense alarm day; the demo account signs in through the sign-in dialog and the monitor page
// shows the alarm page. What devcloud lists is worked out with devcloud's own alarm generator
// from the requests its journal shows, so every list is compared with what the service has.
//   - a channel clicked in the tree lists the alarms of the day as devcloud has them;
//   - a tile's record button plays the alarm's record found by its token (pictures changing);
//     with the token call refused the time window finds it; with the cloud list refused too,
//     the device's own list does;
//   - a delete reloads the list without the deleted ids, and devcloud lists them no more;
//   - an alarm devcloud's control call pushes for the channel on show comes first, unread;
//   - the dense day pages on by its cursor at the bottom of the grid to devcloud's total;
//   - "offline" and then "online" pushed for a channel reach the main window's silent-message
//     path (the device-configuration page gets both texts) and the tree shows the channel
//     offline, then online again.
//
// The steps run in order on one session (the library object cannot come back after UnInstance).
#include <QAbstractItemView>
#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPersistentModelIndex>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <limits>
#include <memory>

#include "../PlaybackPage/PlaybackDevCloudSession.h"
#include "ChannelRows.h"
#include "EditedDemoFixture.h"
#include "AlarmGenerator.h"
#include "CloudTime.h"
#include "CloudWithBroker.h"
#include "PictureChecks.h"
#include "Common/SinglePlayerDlg.h"
#include "Common/SingleVideoWidget.h"
#include "Monitor/AlarmMessage/AlarmGraphicsView.h"
#include "Monitor/AlarmMessage/AlarmMessage.h"
#include "Monitor/AlarmMessage/AlarmMsgItem.h"
#include "Monitor/AlarmMessage/AlarmMsgView.h"
#include "Monitor/AlarmMessage/AlarmRecordPlayer.h"
#include "Monitor/Playback/PlaybackDateEditWidget.h"
#include "vtl/JsonText.h"

using playback_devcloud::kWaitMs;

namespace {

// Alarms a day of the dense channel (devcloud's "alarmsPerDay" option): ten pages and a part.
constexpr int kDenseAlarmsPerDay = 1050;
const char* const kDenseChannel = "c-0003";  // "Aisle 2"
const char* const kLobbyChannel = "c-0001";  // "Lobby entrance"

// The demo fixture with the dense alarm channel and the lobby's whole-day device records,
// written to `path`.
bool WriteFixture(const QString& path)
{
    return WriteEditedDemoFixture(path, [](QJsonObject& channel) {
        if (channel.value(QStringLiteral("id")).toString() == QLatin1String(kDenseChannel))
            channel.insert(QStringLiteral("alarmsPerDay"), kDenseAlarmsPerDay);
        // The lobby's device records follow one another all day long (72 of 20 minutes), so
        // that whichever alarm the device list is asked about, a record holds it.
        if (channel.value(QStringLiteral("id")).toString() == QLatin1String(kLobbyChannel))
            channel.insert(QStringLiteral("deviceRecordsPerDay"), 72);
    });
}

QStringList Ids(const std::vector<devcloud::GeneratedAlarm>& alarms)
{
    QStringList ids;
    for (const devcloud::GeneratedAlarm& a : alarms)
        ids << QString::number(a.id);
    return ids;
}

}  // namespace

class AlarmPageDevCloudTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The push identity is made from the machine id, before the session installs its own
        // double of the same id.
        m_previousId = DesktopServices::Install(&m_machine);
        QVERIFY(m_files.isValid());
        const QString fixture = m_files.filePath(QStringLiteral("alarms.json"));
        QVERIFY(WriteFixture(fixture));
        std::vector<std::string> args = devcloudtest::DevCloudFixture::SignInArgs();
        args.insert(args.end(), {"--fixture", fixture.toStdString()});
        m_pushed = std::make_unique<CloudWithBroker>(args, devcloudtest::DevCloudFixture::Media::kOn);
        QVERIFY2(m_pushed->Started(), m_pushed->Error());
        playback_devcloud::Session::Options options;
        options.cloud = &m_pushed->Cloud();
        options.keepPopup = true;
        m_session = std::make_unique<playback_devcloud::Session>(options);
    }

    void cleanupTestCase()
    {
        if (m_session && m_session->prompts)
            QCOMPARE(m_session->prompts->Unexpected(), QStringList());
        m_session.reset();
        m_pushed.reset();
        DesktopServices::Install(m_previousId);
    }

    void signInShowsTheAlarmPage()
    {
        const std::string failed = m_session->SignIn();
        QVERIFY2(failed.empty(), failed.c_str());
        QVERIFY(QTest::qWaitFor([this] { return m_pushed->Subscribed(Cloud().DemoAccount()); }, kWaitMs));
        m_session->window->MonitorPage()->OnShowView(Monitor::kAlarm);
        m_page = dynamic_cast<AlarmMessage*>(m_session->window->MonitorPage()->GetAlarmMessage());
        QVERIFY(m_page);
        QVERIFY(m_page->isVisible());
        QCOMPARE(View()->ViewState(), 2);
        m_lobby = playback_devcloud::Session::ChannelId("DEMO00000001", 1);
        m_aisle1 = playback_devcloud::Session::ChannelId("DEMO00000002", 1);
        m_aisle2 = playback_devcloud::Session::ChannelId("DEMO00000002", 2);
        QVERIFY(m_lobby >= 0 && m_aisle1 >= 0 && m_aisle2 >= 0);
    }

    // The latest day before today with alarms, clicked in the tree: its tiles are devcloud's
    // alarms of that day, newest first, with their times and pictures.
    void aClickedChannelListsItsAlarmsAsDevcloudHasThem()
    {
        QVERIFY(m_page);
        const devcloud::AlarmGenerator lobby("DEMO00000001", 1);
        QDate day = QDate::currentDate().addDays(-1);
        for (int back = 0; back < 8 && !lobby.HasAlarms(DayNumber(day), Now(), {}); ++back)
            day = day.addDays(-1);
        View()->DateEdit()->SetDate(day);
        ClickInTree(QStringLiteral("Lobby entrance"));
        QTRY_VERIFY_WITH_TIMEOUT(Loaded(m_lobby), kWaitMs);
        QCOMPARE(View()->ViewState(), 0);
        QCOMPARE(View()->ChannelLabel()->text(), QStringLiteral("Lobby entrance"));

        const QStringList expected = Ids(ListedByDevcloud(lobby, LastListCall()));
        QVERIFY(!expected.isEmpty());
        QCOMPARE(TileIds(), expected);
        QCOMPARE(View()->NoMore(), expected.size() < AlarmMsgView::kPageSize);
        for (const ZRLogic::AlarmMsgInfo_t& m : View()->Messages()) {
            // The tile shows the alarm's own time (which its id carries) and its picture's lock.
            const QString id = QString::fromStdString(m.strAlarmId);
            const QDateTime time = QDateTime::fromString(
                QString::fromStdString(devcloud::FormatCloudTime(id.toLongLong() / 1000)), QStringLiteral("yyyyMMddTHHmmss"));
            QCOMPARE(time.date(), day);
            AlarmMsgItem* tile = View()->Tile(id);
            QVERIFY(tile);
            QCOMPARE(tile->Time(), time.toString(QStringLiteral("MM/dd hh:mm:ss")));
            QVERIFY(!tile->Title().isEmpty());
            QCOMPARE(tile->data(AlarmMsgItem::kUrlRole).toString(), QString::fromStdString(m.strThumbUrl));
            QVERIFY(tile->data(AlarmMsgItem::kReadRole).toBool());
        }
        m_page->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/alarm_page_devcloud.png"));
    }

    // The record button of a tile plays the record its token names.
    void theRecordButtonPlaysTheRecordOfTheToken()
    {
        QVERIFY(View()->MessageCount() > 0);
        QVERIFY(Cloud().ClearJournal());
        const ZRLogic::AlarmMsgInfo_t alarm = View()->Messages().first();
        PlayAndWatch(alarm);
        int64_t recordId = -1;
        QVERIFY(devcloud::AlarmGenerator::RecordIdOfToken(alarm.strToken, &recordId));
        QVERIFY(Player()->IsCloud());
        QCOMPARE(QString::fromStdString(Player()->CloudRecord().strRecordId), QString::number(recordId));
        QCOMPARE(Operations(), QStringList({QStringLiteral("GetCloudRecordByToken")}));
        StopPlay();
    }

    // The token call refused: the cloud records around the alarm are asked for, and the one
    // holding the alarm's time plays.
    void withTheTokenCallRefusedTheTimeWindowFindsTheRecord()
    {
        QVERIFY(View()->MessageCount() > 1);
        QVERIFY(Cloud().InjectFault(Fault("smbCloud", "GetCloudRecordByToken")));
        QVERIFY(Cloud().ClearJournal());
        const ZRLogic::AlarmMsgInfo_t alarm = View()->Messages().at(1);
        PlayAndWatch(alarm);
        int64_t recordId = -1;
        QVERIFY(devcloud::AlarmGenerator::RecordIdOfToken(alarm.strToken, &recordId));
        QVERIFY(Player()->IsCloud());
        QCOMPARE(QString::fromStdString(Player()->CloudRecord().strRecordId), QString::number(recordId));
        QCOMPARE(Operations(), QStringList({QStringLiteral("GetCloudRecordByToken"),
                                            QStringLiteral("CloudRecordListDecrease")}));
        StopPlay();
        QVERIFY(Cloud().ClearFaults());
    }

    // The cloud refusing both: the device's own records around the alarm are asked for, and the
    // one chosen plays cut to the alarm's clip.
    void withTheCloudListRefusedTheDeviceListFindsTheRecord()
    {
        QVERIFY(View()->MessageCount() > 0);
        QVERIFY(Cloud().InjectFault(Fault("smbCloud", "GetCloudRecordByToken")));
        QVERIFY(Cloud().InjectFault(Fault("smbCloud", "CloudRecordListDecrease")));
        QVERIFY(Cloud().ClearJournal());
        const ZRLogic::AlarmMsgInfo_t alarm = View()->Messages().at(qMin(2, View()->MessageCount() - 1));
        PlayAndWatch(alarm);
        QVERIFY(!Player()->IsCloud());
        const qint64 at = AlarmMsgView::ParseAlarmTime(alarm.strTime.c_str());
        const qint64 begin = AlarmMsgView::ParseAlarmTime(Player()->DeviceRecord().strBeginTime.c_str());
        const qint64 end = AlarmMsgView::ParseAlarmTime(Player()->DeviceRecord().strEndTime.c_str());
        QVERIFY2(begin < end && begin <= at + 60 && end >= at - 30,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(begin).arg(at).arg(end)));
        QCOMPARE(Operations(), QStringList({QStringLiteral("GetCloudRecordByToken"),
                                            QStringLiteral("CloudRecordListDecrease"),
                                            QStringLiteral("DeviceOperating")}));
        StopPlay();
        QVERIFY(Cloud().ClearFaults());
    }

    // Two tiles selected and deleted: the list comes again from its first page without them,
    // as devcloud now lists it.
    void aDeleteReloadsWithoutTheDeletedIds()
    {
        QVERIFY(View()->MessageCount() > 2);
        const QStringList before = TileIds();
        const QStringList doomed = before.mid(0, 2);
        for (const QString& id : doomed)
            ClickTile(View()->Tile(id), QPointF(200, 60));
        QCOMPARE(View()->CheckAll()->checkState(), Qt::PartiallyChecked);
        QVERIFY(View()->DeleteButton()->isEnabled());
        QVERIFY(Cloud().ClearJournal());
        m_session->prompts->ExpectMsgBox(QStringLiteral("delete message"), ModalPrompts::kAccepted);
        QTest::mouseClick(View()->DeleteButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(Operations().contains(QStringLiteral("AlarmMessageList")) && !View()->IsPagePending() &&
                                     View()->ViewState() == 0,
                                 kWaitMs);
        QCOMPARE(m_session->prompts->Pending(), 0);
        QVERIFY(ToastShown(QStringLiteral("delete success")));

        QSet<QString> sent;
        for (const devcloudtest::DevCloudCall& call : Cloud().Journal())
            if (call.operation == "DeleteAlarmMessage")
                for (const auto& id : call.body["alarmIds"])
                    sent.insert(QString::fromStdString(id.isString() ? id.asString() : std::to_string(id.asInt64())));
        QCOMPARE(sent, QSet<QString>(doomed.begin(), doomed.end()));

        QStringList remaining = before;
        for (const QString& id : doomed)
            remaining.removeAll(id);
        const QStringList after = TileIds();
        for (const QString& id : doomed)
            QVERIFY(!after.contains(id));
        const devcloud::AlarmGenerator lobby("DEMO00000001", 1);
        const QSet<QString> gone(doomed.begin(), doomed.end());
        QCOMPARE(after, Ids(ListedByDevcloud(lobby, LastListCall(), [&](int64_t id) {
                     return gone.contains(QString::number(id));
                 })));
        QCOMPARE(after.mid(0, remaining.size()), remaining.mid(0, after.size()));
    }

    // Today's list, then an alarm pushed through devcloud's control call for the channel on
    // show: it is the first tile, unread.
    void aPushedAlarmComesFirstUnread()
    {
        QVERIFY(m_page);
        View()->DateEdit()->SetDate(QDate::currentDate());
        View()->OnDateTimeRangeChanged();
        QTRY_VERIFY_WITH_TIMEOUT(Loaded(m_lobby), kWaitMs);
        const int before = View()->MessageCount();

        std::string answer;
        QCOMPARE(Cloud().Control("POST", "/_control/alarm/push",
                                 "{\"channel\":\"c-0001\",\"account\":\"" + Cloud().DemoAccount() + "\"}", &answer),
                 200);
        vtl::Json::Value v;
        QVERIFY(vtl::JsonText::Read(answer, &v, vtl::JsonReadOptions::Strict(100)));
        const QString id = QString::number(v["alert"]["msgId"].asInt64());
        QTRY_VERIFY_WITH_TIMEOUT(View()->Tile(id) != nullptr, kWaitMs);
        QCOMPARE(View()->MessageCount(), before + 1);
        QCOMPARE(TileIds().first(), id);
        QCOMPARE(QString::fromStdString(View()->Messages().first().strToken),
                 QString::fromStdString(v["alert"]["msgToken"].asString()));
        QVERIFY(!View()->Tile(id)->data(AlarmMsgItem::kReadRole).toBool());
        QVERIFY(View()->Grid()->IsItemVisible(View()->Tile(id)));
        QCOMPARE(View()->ViewState(), 0);
    }

    // The dense day pages on at the bottom of the grid, one page a request, each asked for with
    // the last id of the page before, to devcloud's whole day.
    void aDenseDayPagesByItsCursor()
    {
        QVERIFY(m_page);
        View()->DateEdit()->SetDate(QDate::currentDate().addDays(-1));
        QVERIFY(Cloud().ClearJournal());
        ClickInTree(QStringLiteral("Aisle 2"));
        QTRY_VERIFY_WITH_TIMEOUT(Loaded(m_aisle2), kWaitMs);
        QCOMPARE(View()->MessageCount(), AlarmMsgView::kPageSize);
        QScrollBar* bar = View()->Grid()->verticalScrollBar();
        for (int pages = 1; !View()->NoMore() && pages < 50; ++pages) {
            const int count = View()->MessageCount();
            bar->setValue(bar->maximum());
            QTRY_VERIFY_WITH_TIMEOUT(!View()->IsPagePending() && View()->MessageCount() > count, kWaitMs);
        }
        QVERIFY(View()->NoMore());
        // At the end: the toast, and no request.
        const int calls = ListCalls().size();
        bar->setValue(bar->maximum() - 1);
        bar->setValue(bar->maximum());
        QVERIFY(ToastShown(QStringLiteral("No more Message")));
        QCOMPARE(ListCalls().size(), calls);

        const QStringList ids = TileIds();
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), ids.size());
        const devcloud::AlarmGenerator dense("DEMO00000002", 2, 0, kDenseAlarmsPerDay);
        devcloudtest::DevCloudCall first = ListCalls().front();
        first.body["count"] = std::numeric_limits<int>::max();
        first.body["lastAlarmId"] = "-1";
        QCOMPARE(ids, Ids(ListedByDevcloud(dense, first)));
        QCOMPARE(ids.size(), kDenseAlarmsPerDay);
        // Each page asked from where the one before ended.
        const std::vector<devcloudtest::DevCloudCall> calls2 = ListCalls();
        for (size_t i = 1; i < calls2.size(); ++i)
            QCOMPARE(QString::fromStdString(calls2[i].body["lastAlarmId"].asString()),
                     ids.at(int(i) * AlarmMsgView::kPageSize - 1));
    }

    // "offline" then "online" pushed for a channel: both reach the main window's silent-message
    // path, and the alarm page's tree shows the channel offline, then online again.
    void offlineThenOnlineReachTheMainWindowAndTheTree()
    {
        QVERIFY(m_page);
        QAbstractItemView* tree = Tree();
        const QPersistentModelIndex row = FindChannel(*tree->model(), QStringLiteral("Aisle 1"));
        QVERIFY(row.isValid());
        tree->scrollTo(row);
        QVERIFY(row.data(RoleOnline).toInt() != 0);
        const QImage online = RowPicture(tree, row);
        main_window_test::DeviceConfigDouble* config = m_session->pages.configs.back().get();
        const int silenced = config->silenced.size();

        QCOMPARE(PushStatus("offline"), 200);
        QTRY_VERIFY_WITH_TIMEOUT(config->silenced.size() == silenced + 1, kWaitMs);
        QVERIFY(config->silenced.last().contains(QStringLiteral("\"offline\"")));
        QTRY_VERIFY_WITH_TIMEOUT(row.data(RoleOnline).toInt() == 0, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(RowPicture(tree, row) != online, kWaitMs);
        const QImage offline = RowPicture(tree, row);

        QCOMPARE(PushStatus("online"), 200);
        QTRY_VERIFY_WITH_TIMEOUT(config->silenced.size() == silenced + 2, kWaitMs);
        QVERIFY(config->silenced.last().contains(QStringLiteral("\"online\"")));
        QTRY_VERIFY_WITH_TIMEOUT(row.data(RoleOnline).toInt() != 0, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(RowPicture(tree, row) != offline, kWaitMs);
        ZRLogic::ChannelInfo_t channel;
        QCOMPARE(theClientApp.m_pDeviceManager->GetChannelInfo(m_aisle1, &channel), 0);
        QVERIFY(channel.bOnline);
    }

private:
    devcloudtest::DevCloudFixture& Cloud() { return m_pushed->Cloud(); }
    AlarmMsgView* View() const { return m_page->View(); }
    AlarmRecordPlayer* Player() const { return View()->Player(); }
    QAbstractItemView* Tree() const { return m_page->LeftBar()->Panel()->MainTree()->View(); }

    // The channel on show with its first page shown (or its failure or emptiness).
    bool Loaded(int64_t channel) const
    {
        return View()->GetCurrentChannel() == channel && !View()->IsPagePending() && View()->ViewState() != 1;
    }

    // Now in devcloud's frame: nothing is listed after it (the local clock's calendar time).
    static int64_t Now() { return devcloud::LocalCalendarSeconds(QDateTime::currentMSecsSinceEpoch()); }
    static int64_t DayNumber(const QDate& day) { return devcloud::DaysFromCivil(day.year(), day.month(), day.day()); }

    static devcloudtest::DevCloudFault Fault(const char* group, const char* operation)
    {
        devcloudtest::DevCloudFault fault;
        fault.group = group;
        fault.operation = operation;
        fault.httpStatus = 500;
        return fault;
    }

    // What devcloud lists for an alarm list request (its body as the journal shows it).
    static std::vector<devcloud::GeneratedAlarm> ListedByDevcloud(const devcloud::AlarmGenerator& gen,
                                                                 const devcloudtest::DevCloudCall& call,
                                                                 const std::function<bool(int64_t)>& skip = {})
    {
        int64_t begin = 0;
        int64_t end = 0;
        if (!devcloud::ParseCloudTime(call.body["beginTime"].asString(), &begin) ||
            !devcloud::ParseCloudTime(call.body["endTime"].asString(), &end))
            return {};
        const std::string cursor = call.body["lastAlarmId"].asString();
        const int64_t before = cursor.empty() || cursor == "-1" ? std::numeric_limits<int64_t>::max()
                                                                : std::stoll(cursor);
        // Nothing after the moment devcloud answered the call.
        return gen.ListDecrease(begin, end, before, devcloud::LocalCalendarSeconds(call.timeMs),
                                static_cast<size_t>(call.body["count"].asInt()),
                                call.body["alarmType"].asString(), skip);
    }

    std::vector<devcloudtest::DevCloudCall> ListCalls()
    {
        std::vector<devcloudtest::DevCloudCall> calls;
        for (const devcloudtest::DevCloudCall& call : Cloud().Journal())
            if (call.operation == "AlarmMessageList")
                calls.push_back(call);
        return calls;
    }
    devcloudtest::DevCloudCall LastListCall()
    {
        const std::vector<devcloudtest::DevCloudCall> calls = ListCalls();
        return calls.empty() ? devcloudtest::DevCloudCall() : calls.back();
    }
    // The record-search operations devcloud saw, in order.
    QStringList Operations()
    {
        QStringList out;
        for (const devcloudtest::DevCloudCall& call : Cloud().Journal())
            if (call.operation == "GetCloudRecordByToken" || call.operation == "CloudRecordListDecrease" ||
                call.operation == "DeviceOperating" || call.operation == "AlarmMessageList") {
                out << QString::fromStdString(call.operation);
            }
        return out;
    }

    QStringList TileIds() const
    {
        QStringList ids;
        for (QGraphicsItem* item : View()->Grid()->ItemList())
            ids << item->data(AlarmMsgItem::kKeyRole).toString();
        return ids;
    }

    bool ToastShown(const QString& text) const
    {
        for (const ToastParam_t& toast : m_session->prompts->Toasts())
            if (toast.text == text)
                return true;
        return false;
    }

    void ClickInTree(const QString& name)
    {
        QVERIFY(ClickChannel(Tree(), name, kWaitMs));
    }

    // A left press on a tile at `pos` (tile coordinates), through the grid as a person's is.
    void ClickTile(AlarmMsgItem* tile, const QPointF& pos)
    {
        QVERIFY(tile);
        AlarmGraphicsView* grid = View()->Grid();
        grid->ensureVisible(tile);
        const QPoint at = grid->mapFromScene(tile->mapToScene(pos));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

    // The alarm's record button pressed; its record plays in the player's dialog, pictures in
    // colour and changing.
    void PlayAndWatch(const ZRLogic::AlarmMsgInfo_t& alarm)
    {
        AlarmMsgItem* tile = View()->Tile(QString::fromStdString(alarm.strAlarmId));
        QVERIFY(tile);
        ClickTile(tile, tile->ButtonRect().center());
        QCOMPARE(Player()->GetAlarmId(), QString::fromStdString(alarm.strAlarmId));
        QVERIFY(tile->data(AlarmMsgItem::kReadRole).toBool());
        SinglePlayerDlg* dialog = Player()->Dialog();
        QVERIFY(dialog);
        QTRY_COMPARE_WITH_TIMEOUT(dialog->GetVideoState(), 1, kWaitMs);
        QVERIFY(dialog->isVisible());
        QWidget* surface = dialog->VideoWidget();
        QImage first;
        QTRY_VERIFY_WITH_TIMEOUT(ColouredShare(first = surface->grab().toImage()) > 0.2, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(surface->grab().toImage() != first, kWaitMs);
        QVERIFY(!Player()->IsBusy());
    }
    void StopPlay()
    {
        SinglePlayerDlg* dialog = Player()->Dialog();
        dialog->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/alarm_record_devcloud.png"));
        dialog->OnClose();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), kWaitMs);
    }

    int PushStatus(const char* type)
    {
        vtl::Json::Value alert(vtl::Json::objectValue);
        alert["msgId"] = static_cast<vtl::Json::Int64>(QDateTime::currentMSecsSinceEpoch());
        alert["msgType"] = type;
        alert["msgTime"] = static_cast<vtl::Json::Int64>(QDateTime::currentSecsSinceEpoch());
        alert["msgTitle"] = "";
        alert["msgBody"] = "";
        alert["msgDeviceId"] = "DEMO00000002";
        alert["msgChannelId"] = 1;
        vtl::Json::Value element(vtl::Json::objectValue);
        element["content"]["alert"] = alert;
        vtl::Json::Value message(vtl::Json::arrayValue);
        message.append(element);
        vtl::Json::Value body(vtl::Json::objectValue);
        body["account"] = Cloud().DemoAccount();
        body["message"] = vtl::JsonText::WriteCompact(message);
        return Cloud().Control("POST", "/_control/push", vtl::JsonText::WriteCompact(body));
    }

    static QImage RowPicture(QAbstractItemView* tree, const QPersistentModelIndex& row)
    {
        tree->viewport()->repaint();
        return tree->viewport()->grab(tree->visualRect(row)).toImage();
    }

    desktop::MachineIdDouble m_machine{QStringLiteral("0123456789abcdef0123456789abcdef")};
    desktop::MachineId* m_previousId = nullptr;
    QTemporaryDir m_files;
    std::unique_ptr<CloudWithBroker> m_pushed;
    std::unique_ptr<playback_devcloud::Session> m_session;
    AlarmMessage* m_page = nullptr;
    int64_t m_lobby = -1;
    int64_t m_aisle1 = -1;
    int64_t m_aisle2 = -1;
};

QTEST_MAIN(AlarmPageDevCloudTest)
#include "AlarmPageDevCloudTest.moc"
