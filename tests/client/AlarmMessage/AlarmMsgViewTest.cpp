// The alarm list over the fake logic: paging by cursor (99, 100 then 0, an empty first page, one
// page request at a time, a request that could not be posted), answers of a channel shown
// earlier dropped, pushed alarms inside and outside the range and for other channels (a burst
// marking each channel once), the check-all box, delete and reload, the unread rows of the
// page, pictures only for the tiles in view plus two rows, and the tiles' layers (lock, hover,
// selection).
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGraphicsScene>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOptionGraphicsItem>
#include <QTemporaryDir>
#include <QTest>

#include "AlarmWorld.h"
#include "CompositingDouble.h"
#include "Common/CenterTipWidget.h"
#include "Common/GraphicsGridLayout.h"
#include "Common/LoadingLayer.h"
#include "Common/Notify/MessageInfo.h"
#include "Monitor/AlarmMessage/AlarmGraphicsView.h"
#include "Monitor/AlarmMessage/AlarmImgLoader.h"
#include "Monitor/AlarmMessage/AlarmMessage.h"
#include "Monitor/AlarmMessage/AlarmMsgItem.h"
#include "Monitor/AlarmMessage/AlarmMsgView.h"
#include "Monitor/AlarmMessage/AlarmRecordRules.h"
#include "Monitor/Playback/PlaybackDateEditWidget.h"
#include "Monitor/RealMonitor/RealLeftBar.h"
#include "ToyVideoPlayer.h"

using namespace alarm_test;

namespace {
// Messages on the world's day (2026-01-15), one a minute back from 20:00.
std::vector<ZRLogic::AlarmMsgInfo_t> Page(int first, int count, bool withPictures = false)
{
    std::vector<ZRLogic::AlarmMsgInfo_t> out;
    const QDateTime start(QDate(2026, 1, 15), QTime(20, 0));
    for (int i = 0; i < count; ++i) {
        const int id = first + i;
        const std::string time = start.addSecs(-60 * id).toString(QStringLiteral("yyyyMMddTHHmmss")).toStdString();
        out.push_back(Message(id, time, withPictures ? "http://pictures/" + std::to_string(id) + ".jpg" : ""));
    }
    return out;
}

MessageInfo_t Pushed(int64_t channel, int64_t id, const QDateTime& when)
{
    MessageInfo_t msg;
    msg.iMsgKind = 3;
    msg.iChannelUID = channel;
    msg.iMsgId = id;
    msg.iMsgTime = when.toSecsSinceEpoch();
    msg.iChannelNo = 1;
    msg.strDeviceId = QStringLiteral("SN-A");
    msg.strText = QStringLiteral("Human detected");
    msg.strToken = QStringLiteral("pushed-token");
    msg.strChannelName = QStringLiteral("Front door");
    return msg;
}

QImage Render(AlarmMsgItem* item)
{
    QImage image(250, 80, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionGraphicsItem option;
    item->paint(&painter, &option, nullptr);
    return image;
}
}  // namespace

class AlarmMsgViewTest : public QObject {
    Q_OBJECT

    struct Page_ {
        World world;
        std::unique_ptr<AlarmMessage> page;
        AlarmMsgView* view = nullptr;
        Page_()
        {
            page = std::make_unique<AlarmMessage>();
            page->resize(1200, 760);
            page->show();
            const bool exposed = QTest::qWaitForWindowExposed(page.get());
            Q_UNUSED(exposed);
            view = page->View();
        }
        ~Page_() { page.reset(); }
        int Queries() { return world.logic.Alarm().Core().CallCount("QueryAlarm"); }
        FakeCall LastQuery() { return world.logic.Alarm().Core().Calls("QueryAlarm").back(); }
        void ScrollToBottom()
        {
            QScrollBar* bar = view->Grid()->verticalScrollBar();
            bar->setValue(0);
            bar->setValue(bar->maximum());
            World::Deliver();
        }
        QStringList Keys()
        {
            QStringList keys;
            for (QGraphicsItem* item : view->Grid()->ItemList())
                keys << item->data(AlarmMsgItem::kKeyRole).toString();
            return keys;
        }
        QStringList Toasts()
        {
            QStringList out{QStringLiteral("(none)")};
            for (const ToastParam_t& t : world.prompts.Toasts())
                out << t.text;
            return out;
        }
    };

private slots:
    void initTestCase()
    {
        QDir::setCurrent(QCoreApplication::applicationDirPath());
        // The loader reads its pictures once, from the program folder.
        QVERIFY(!AlarmImgLoader::GetInstance()->GetDefaultImage().isNull());
    }

    void startsWithoutChannel()
    {
        Page_ p;
        QCOMPARE(p.view->ViewState(), 2);
        QVERIFY(!p.view->RefreshButton()->isEnabled());
        QVERIFY(!p.view->CheckAll()->isEnabled());
        QVERIFY(p.view->MarkReadButton()->isHidden());
        QCOMPARE(p.view->DeleteButton()->text(), QStringLiteral("Delete"));
        QVERIFY(p.view->Tip()->isVisible());
        QVERIFY(!p.view->Grid()->isVisible());
        // An unknown channel changes nothing.
        p.page->OnChannelClicked(kUnknown);
        QCOMPARE(p.Queries(), 0);
    }

    void pagingTable_data()
    {
        QTest::addColumn<int>("firstPage");
        QTest::addColumn<int>("secondPage");
        QTest::newRow("99: the end at once") << 99 << -1;
        QTest::newRow("100 then 0") << 100 << 0;
        QTest::newRow("100 then 40") << 100 << 40;
    }
    void pagingTable()
    {
        QFETCH(int, firstPage);
        QFETCH(int, secondPage);
        Page_ p;
        p.page->OnChannelClicked(kFront);
        QCOMPARE(p.view->ViewState(), 1);
        QVERIFY(!p.view->DateEdit()->isEnabled());
        QCOMPARE(p.Queries(), 1);
        const FakeCall first = p.LastQuery();
        QCOMPARE(QString::fromStdString(first.args),
                 QStringLiteral("%1|20260115T000000|20260115T235959|-1|100").arg(kFront));
        QCOMPARE(p.view->ChannelLabel()->toolTip(), QStringLiteral("Front door"));
        p.world.AnswerPage(first.seq, Page(1, firstPage));
        QCOMPARE(p.view->ViewState(), 0);
        QCOMPARE(p.view->MessageCount(), firstPage);
        QCOMPARE(p.view->Grid()->ItemList().size(), firstPage);
        QCOMPARE(p.view->Cursor(), QString::number(firstPage));
        QCOMPARE(p.view->NoMore(), firstPage < 100);

        p.ScrollToBottom();
        if (secondPage < 0) {
            QCOMPARE(p.Queries(), 1);
            QCOMPARE(p.Toasts().last(), QStringLiteral("No more Message"));
            return;
        }
        QCOMPARE(p.Queries(), 2);
        QVERIFY(p.LastQuery().args.find("|100|100") != std::string::npos);
        QCOMPARE(p.view->ViewState(), 0);  // only the overlay shows
        // Scrolling again while that page is on its way asks nothing more.
        p.view->Grid()->verticalScrollBar()->setValue(0);
        p.ScrollToBottom();
        QCOMPARE(p.Queries(), 2);
        p.world.AnswerPage(p.LastQuery().seq, Page(101, secondPage));
        QCOMPARE(p.view->ViewState(), 0);
        QCOMPARE(p.view->MessageCount(), 100 + secondPage);
        QVERIFY(p.view->NoMore());
        QCOMPARE(p.Keys().size(), 100 + secondPage);
        QCOMPARE(p.Keys().removeDuplicates(), 0);
        p.ScrollToBottom();
        QCOMPARE(p.Queries(), 2);
        QCOMPARE(p.Toasts().last(), QStringLiteral("No more Message"));
    }

    // While a page of messages loads, a white veil lies over the list and lets it show through
    // (on a desktop that composites translucent windows: 70 % white, 30 % of the list).
    void loadingVeilLetsTheListShowThrough()
    {
        desktop::CompositingDouble compositing(true);
        desktop::Compositing::Install(&compositing);
        Page_ p;
        desktop::Compositing::Install(nullptr);
        p.page->OnChannelClicked(kFront);
        LoadingLayer* veil = p.view->Loading();
        QVERIFY(veil->IsLoading());
        QVERIFY(veil->isVisible());
        const QColor corner = veil->grab().toImage().pixelColor(2, 2);
        QCOMPARE(corner.alpha(), 178);
        QCOMPARE(QColor(corner.rgb()), QColor(Qt::white));
        p.world.AnswerPage(p.LastQuery().seq, Page(1, 3));
        QVERIFY(!veil->IsLoading());
    }

    // An answer that comes while the page is hidden (the person went on to another page) shows
    // nothing: no toast, no veil; the list is updated all the same, and shown again the page
    // shows its state (both veils while a page of it still loads, the tiles as they are now).
    void anAnswerForAHiddenPageShowsNothingUntilShown_data()
    {
        QTest::addColumn<int>("deleteResult");  // -1: no delete, the first page answered
        QTest::addColumn<bool>("loadingWhenShown");
        QTest::addColumn<QStringList>("keysWhenShown");
        QTest::newRow("delete done: the list asked anew") << 0 << true << QStringList();
        QTest::newRow("delete failed") << 3 << false << QStringList{"1", "2", "3"};
        QTest::newRow("the first page") << -1 << false << QStringList{"1", "2", "3"};
    }

    void anAnswerForAHiddenPageShowsNothingUntilShown()
    {
        QFETCH(int, deleteResult);
        QFETCH(bool, loadingWhenShown);
        QFETCH(QStringList, keysWhenShown);
        Page_ p;
        LoadingLayer* veil = p.view->Loading();
        LoadingLayer* barVeil = p.page->LeftBar()->GetLoadingLayer();
        p.page->OnChannelClicked(kFront);
        if (deleteResult != -1) {
            p.world.AnswerPage(p.LastQuery().seq, Page(1, 3));
            p.view->CheckAll()->setCheckState(Qt::Checked);
            p.world.prompts.ExpectMsgBox(QStringLiteral("Are you sure to delete message?"), ModalPrompts::kAccepted);
            QTest::mouseClick(p.view->DeleteButton(), Qt::LeftButton);
        }
        const QStringList toasts = p.Toasts();

        // The page left, then the answer.
        p.page->hide();
        if (deleteResult != -1)
            p.world.AnswerDelete(World::LastSeq(p.world.logic.Alarm(), "DeleteAlarm"), deleteResult);
        else
            p.world.AnswerPage(p.LastQuery().seq, Page(1, 3));
        QCOMPARE(p.Toasts(), toasts);
        for (QWidget* top : QApplication::topLevelWidgets())
            QVERIFY2(!top->isVisible(), top->metaObject()->className());
        QCOMPARE(veil->IsLoading(), loadingWhenShown);
        QCOMPARE(barVeil->IsLoading(), loadingWhenShown);

        // Shown again: what it holds now, and the veils while it still loads.
        p.page->show();
        QCOMPARE(veil->isVisible(), loadingWhenShown);
        QCOMPARE(barVeil->isVisible(), loadingWhenShown);
        QCOMPARE(p.Keys(), keysWhenShown);
        if (loadingWhenShown) {
            QCOMPARE(veil->geometry(), QRect(p.view->mapToGlobal(QPoint(0, 0)), p.view->size()));
            p.world.AnswerPage(p.LastQuery().seq, Page(4, 2));
            QVERIFY(!veil->isVisible());
            QVERIFY(!barVeil->isVisible());
            QCOMPARE(p.Keys(), (QStringList{"4", "5"}));
        }
        QCOMPARE(p.world.prompts.Unexpected(), QStringList());
    }

    void emptyFailedAndUnposted()
    {
        Page_ p;
        p.page->OnChannelClicked(kFront);
        p.world.AnswerPage(p.LastQuery().seq, {});
        QCOMPARE(p.view->ViewState(), 3);
        QVERIFY(!p.view->CheckAll()->isEnabled());
        QVERIFY(!p.view->DeleteButton()->isEnabled());
        QVERIFY(p.view->RefreshButton()->isEnabled());
        QVERIFY(p.view->Tip()->isVisible());

        // A failed page: state 6; Refresh asks again from the start.
        p.view->OnRefresh();
        QCOMPARE(p.Queries(), 2);
        p.world.AnswerPage(p.LastQuery().seq, {}, 5);
        QCOMPARE(p.view->ViewState(), 6);
        QVERIFY(p.view->RefreshButton()->isEnabled());

        // A request the logic could not post: state 6 at once, no overlay left on.
        p.world.logic.Alarm().Core().SetAnswer("QueryAlarm", -1);
        QTest::mouseClick(p.view->RefreshButton(), Qt::LeftButton);
        QCOMPARE(p.view->ViewState(), 6);
        QVERIFY(!p.view->Loading()->IsLoading());
        QCOMPARE(p.view->PendingCount(), 0);
    }

    void oldChannelsAnswerDropped()
    {
        Page_ p;
        p.page->OnChannelClicked(kFront);
        const int front = p.LastQuery().seq;
        p.page->OnChannelClicked(kBack);
        const int back = p.LastQuery().seq;
        p.world.AnswerPage(front, Page(1, 3));
        QCOMPARE(p.view->ViewState(), 1);
        QCOMPARE(p.view->MessageCount(), 0);
        p.world.AnswerPage(back, Page(50, 2));
        QCOMPARE(p.view->ViewState(), 0);
        QCOMPARE(p.Keys(), (QStringList{"50", "51"}));
        QCOMPARE(p.view->GetCurrentChannel(), kBack);
        // The channel already shown is not loaded again; Refresh and a new day do reload.
        p.page->OnChannelClicked(kBack);
        QCOMPARE(p.Queries(), 2);
        p.view->DateEdit()->SetDate(QDate(2026, 1, 14));
        emit p.view->DateEdit()->SignalDateTimeRangeChanged();
        QCOMPARE(p.Queries(), 3);
        QVERIFY(p.LastQuery().args.find("20260114T000000") != std::string::npos);
        QCOMPARE(p.view->MessageCount(), 0);
    }

    void pushedAlarms()
    {
        Page_ p;
        p.page->OnChannelClicked(kFront);
        p.world.AnswerPage(p.LastQuery().seq, Page(1, 2));
        // Inside the range, the channel shown: first tile, unread; the channel gets no mark but
        // its row is written unread.
        p.page->AddAlarmMessage(Pushed(kFront, 900, QDateTime(QDate(2026, 1, 15), QTime(21, 0))));
        QCOMPARE(p.Keys(), (QStringList{"900", "1", "2"}));
        AlarmMsgItem* tile = p.view->Tile(QStringLiteral("900"));
        QVERIFY(!tile->data(AlarmMsgItem::kReadRole).toBool());
        QCOMPARE(tile->Title(), QStringLiteral("Human detected"));
        QCOMPARE(tile->Time(), QStringLiteral("01/15 21:00:00"));
        QVERIFY(p.view->Tile(QStringLiteral("1"))->data(AlarmMsgItem::kReadRole).toBool());
        auto modify = p.world.logic.Device().Core().Calls("ModifyAlarmNew");
        QCOMPARE(modify.back().args,
                 fake::Args(kFront, false, QDateTime(QDate(2026, 1, 15), QTime(21, 0)).toSecsSinceEpoch()));
        int64_t when = 0;
        QVERIFY(p.world.unread->IsChannelReadStateExist("SN-A", 1));
        QVERIFY(!p.world.unread->GetChannelReadState("SN-A", 1, &when));

        // Outside the range, or for another channel: the list stays.
        p.page->AddAlarmMessage(Pushed(kFront, 901, QDateTime(QDate(2026, 1, 16), QTime(0, 0, 1))));
        p.page->AddAlarmMessage(Pushed(kBack, 902, QDateTime(QDate(2026, 1, 15), QTime(21, 1))));
        QCOMPARE(p.Keys(), (QStringList{"900", "1", "2"}));
        modify = p.world.logic.Device().Core().Calls("ModifyAlarmNew");
        QCOMPARE(modify.back().args,
                 fake::Args(kBack, true, QDateTime(QDate(2026, 1, 15), QTime(21, 1)).toSecsSinceEpoch()));
        QVERIFY(p.world.unread->IsChannelReadStateExist("SN-A", 2));
        QVERIFY(!p.world.unread->GetChannelReadState("SN-A", 2, &when));

        // A channel the device manager does not know: no flag, no row.
        const int before = p.world.logic.Device().Core().CallCount("ModifyAlarmNew");
        p.page->AddAlarmMessage(Pushed(kUnknown, 903, QDateTime(QDate(2026, 1, 15), QTime(21, 2))));
        QCOMPARE(p.world.logic.Device().Core().CallCount("ModifyAlarmNew"), before);
    }

    // A page answer with more than a page (the logic caps it too) fills at most a page of
    // tiles, laid out together (not once a tile).
    void aPageIsOnePageWithOneLayout()
    {
        Page_ p;
        p.page->OnChannelClicked(kFront);
        const int layouts = p.view->Grid()->Layout()->RelayoutCount();
        p.world.AnswerPage(p.LastQuery().seq, Page(1, 500), 0, 70000);
        QCOMPARE(p.view->MessageCount(), AlarmMsgView::kPageSize);
        QCOMPARE(p.view->Grid()->ItemList().size(), AlarmMsgView::kPageSize);
        // One for the tiles; the grid showing and its scroll bar coming lay out once each.
        QVERIFY2(p.view->Grid()->Layout()->RelayoutCount() - layouts <= 3,
                 qPrintable(QString::number(p.view->Grid()->Layout()->RelayoutCount() - layouts)));
        QVERIFY(!p.view->NoMore());
    }

    // The tiles wrap into the list's width, so a page long enough for the vertical scroll bar
    // shows no horizontal one: every tile lies inside what the list shows across.
    void noHorizontalScrollBarWhenTheRowsFit()
    {
        QFile sheet(QCoreApplication::applicationDirPath() + QStringLiteral("/Skin/theme1/veskPro.qss"));
        QVERIFY(sheet.open(QIODevice::ReadOnly));
        qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
        const auto plain = qScopeGuard([] { qApp->setStyleSheet(QString()); });
        Page_ p;
        p.page->OnChannelClicked(kFront);
        p.world.AnswerPage(p.LastQuery().seq, Page(1, 40));
        AlarmGraphicsView* grid = p.view->Grid();
        QTRY_VERIFY(grid->isVisible() && grid->verticalScrollBar()->isVisible());
        const int across = grid->viewport()->width();
        for (QGraphicsItem* tile : grid->ItemList())
            QVERIFY(tile->sceneBoundingRect().right() <= across);
        QVERIFY(!grid->horizontalScrollBar()->isVisible());
        QCOMPARE(grid->viewport()->height(), grid->height());  // nothing takes room under the rows
    }

    // The list stops at its bound: paging ends there.
    void theListStopsGrowingAtItsBound()
    {
        Page_ p;
        p.page->OnChannelClicked(kFront);
        for (int page = 0; page < AlarmMsgView::kMaxMessages / AlarmMsgView::kPageSize; ++page) {
            QVERIFY(!p.view->NoMore());
            p.world.AnswerPage(p.LastQuery().seq, Page(1 + page * AlarmMsgView::kPageSize, AlarmMsgView::kPageSize), 0,
                               1000000);
            if (!p.view->NoMore())
                p.ScrollToBottom();
        }
        QCOMPARE(p.view->MessageCount(), AlarmMsgView::kMaxMessages);
        QVERIFY(p.view->NoMore());
        const int queries = p.Queries();
        p.ScrollToBottom();
        QCOMPARE(p.Queries(), queries);
    }

    // A burst of pushed alarms for the channel shown: each is listed at once, their tiles join
    // the grid with at most two layouts (the first at once, the rest when the frame ends).
    void pushedBurstJoinsOnceAFrame()
    {
        Page_ p;
        p.page->OnChannelClicked(kFront);
        p.world.AnswerPage(p.LastQuery().seq, Page(1, 2));
        const int layouts = p.view->Grid()->Layout()->RelayoutCount();
        for (int i = 0; i < 300; ++i)
            p.page->AddAlarmMessage(Pushed(kFront, 1000 + i, QDateTime(QDate(2026, 1, 15), QTime(21, 0, i % 60))));
        QCOMPARE(p.view->MessageCount(), 302);
        QTRY_COMPARE(p.view->Grid()->ItemList().size(), 302);
        QCOMPARE(p.view->Grid()->Layout()->RelayoutCount() - layouts, 2);
        QCOMPARE(p.Keys().first(), QStringLiteral("1299"));
        QCOMPARE(p.Keys().at(300), QStringLiteral("1"));
    }

    // Alarms that arrive together are each listed, in order, but each channel among them is
    // marked once, for its last alarm: one new-alarm mark with that alarm's time, one unread
    // row (not one mark and one database write an alarm).
    void aBurstMarksEachChannelOnce()
    {
        Page_ p;
        p.page->OnChannelClicked(kFront);
        p.world.AnswerPage(p.LastQuery().seq, Page(1, 2));
        const int marks = p.world.logic.Device().Core().CallCount("ModifyAlarmNew");
        QList<MessageInfo_t> burst;
        for (int i = 0; i < 300; ++i) {
            const int64_t channel = i % 3 == 0 ? kBack : kFront;
            burst.append(Pushed(channel, 1000 + i, QDateTime(QDate(2026, 1, 15), QTime(21, i / 60, i % 60))));
        }
        burst.append(Pushed(kUnknown, 1300, QDateTime(QDate(2026, 1, 15), QTime(21, 6))));
        p.page->AddAlarmMessages(burst);
        QCOMPARE(p.view->MessageCount(), 2 + 200);
        QTRY_COMPARE(p.view->Grid()->ItemList().size(), 2 + 200);
        const QStringList keys = p.Keys();
        QCOMPARE(keys.first(), QStringLiteral("1299"));
        QCOMPARE(keys.at(199), QStringLiteral("1001"));
        QCOMPARE(keys.at(200), QStringLiteral("1"));
        const auto modify = p.world.logic.Device().Core().Calls("ModifyAlarmNew");
        QCOMPARE(static_cast<int>(modify.size()) - marks, 2);
        // The channels in the order of their last alarms (1297 at the back, 1299 at the front).
        QCOMPARE(modify[modify.size() - 2].args,
                 fake::Args(kBack, true, QDateTime(QDate(2026, 1, 15), QTime(21, 4, 57)).toSecsSinceEpoch()));
        QCOMPARE(modify.back().args,
                 fake::Args(kFront, false, QDateTime(QDate(2026, 1, 15), QTime(21, 4, 59)).toSecsSinceEpoch()));
        int64_t when = 0;
        QVERIFY(!p.world.unread->GetChannelReadState("SN-A", 1, &when));
        QVERIFY(!p.world.unread->GetChannelReadState("SN-A", 2, &when));
    }

    void newAlarmChannelReloadsAndReadsItsRow()
    {
        Page_ p;
        p.page->OnChannelClicked(kBack);
        p.world.AnswerPage(p.LastQuery().seq, Page(1, 1));
        QVERIFY(!p.world.unread->InsertChannelReadState("SN-A", 2));
        auto back = OnlineChannel(kBack, "SN-A", 2, "Back yard");
        back.bAlarmNew = true;
        p.world.logic.Device().AddChannel(back);
        p.page->OnChannelClicked(kBack);  // the channel shown, but it has a new alarm
        QCOMPARE(p.Queries(), 2);
        QCOMPARE(p.world.logic.Device().Core().Calls("ModifyAlarmNew").back().args, fake::Args(kBack, false, 0));
        int64_t when = 0;
        QVERIFY(p.world.unread->GetChannelReadState("SN-A", 2, &when));
        // A channel without a row gets none.
        auto front = OnlineChannel(kFront, "SN-A", 1, "Front door");
        front.bAlarmNew = true;
        p.world.logic.Device().AddChannel(front);
        p.page->OnChannelClicked(kFront);
        QVERIFY(!p.world.unread->IsChannelReadStateExist("SN-A", 1));
        // After Reset a click on the same channel loads again.
        p.page->Reset();
        QCOMPARE(p.view->ViewState(), 2);
        front.bAlarmNew = false;
        p.world.logic.Device().AddChannel(front);
        const int queries = p.Queries();
        p.page->OnChannelClicked(kFront);
        QCOMPARE(p.Queries(), queries + 1);
    }

    void checkAllAndDelete()
    {
        Page_ p;
        p.page->OnChannelClicked(kFront);
        p.world.AnswerPage(p.LastQuery().seq, Page(1, 3));
        QGraphicsItem* first = p.view->Grid()->FindItem(QStringLiteral("1"));
        QGraphicsItem* second = p.view->Grid()->FindItem(QStringLiteral("2"));
        // Presses on the tiles (outside their buttons) select them.
        auto press = [&](QGraphicsItem* item) {
            const QPoint at = p.view->Grid()->mapFromScene(item->mapToScene(QPointF(200, 70)));
            QTest::mousePress(p.view->Grid()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            World::Deliver();
        };
        press(first);
        press(second);
        QCOMPARE(p.view->CheckAll()->checkState(), Qt::PartiallyChecked);
        QVERIFY(p.view->DeleteButton()->isEnabled());
        p.view->CheckAll()->setCheckState(Qt::Checked);
        QCOMPARE(p.view->CheckAll()->checkState(), Qt::Checked);
        for (QGraphicsItem* item : p.view->Grid()->ItemList())
            QVERIFY(item->isSelected());
        p.view->CheckAll()->setCheckState(Qt::Unchecked);
        QVERIFY(!p.view->DeleteButton()->isEnabled());
        for (QGraphicsItem* item : p.view->Grid()->ItemList())
            QVERIFY(!item->isSelected());
        // A right press selects nothing.
        const QPoint at = p.view->Grid()->mapFromScene(first->mapToScene(QPointF(200, 70)));
        QTest::mousePress(p.view->Grid()->viewport(), Qt::RightButton, Qt::NoModifier, at);
        QVERIFY(!first->isSelected());

        press(first);
        press(second);
        // Refused: nothing is sent.
        p.world.prompts.ExpectMsgBox(QStringLiteral("Are you sure to delete message?"), ModalPrompts::kRefused);
        QTest::mouseClick(p.view->DeleteButton(), Qt::LeftButton);
        QCOMPARE(p.world.logic.Alarm().Core().CallCount("DeleteAlarm"), 0);
        // A failed delete keeps the tiles.
        p.world.prompts.ExpectMsgBox(QStringLiteral("Are you sure to delete message?"), ModalPrompts::kAccepted);
        QTest::mouseClick(p.view->DeleteButton(), Qt::LeftButton);
        QCOMPARE(p.world.logic.Alarm().Core().Calls("DeleteAlarm").back().args, fake::Args(kFront, 2));
        p.world.AnswerDelete(World::LastSeq(p.world.logic.Alarm(), "DeleteAlarm"), 3);
        QCOMPARE(p.Toasts().last(), QStringLiteral("delete failure"));
        QCOMPARE(p.Keys().size(), 3);
        // Success reloads from the first page, without the deleted ids.
        p.world.prompts.ExpectMsgBox(QStringLiteral("Are you sure to delete message?"), ModalPrompts::kAccepted);
        QTest::mouseClick(p.view->DeleteButton(), Qt::LeftButton);
        p.world.AnswerDelete(World::LastSeq(p.world.logic.Alarm(), "DeleteAlarm"), 0);
        QCOMPARE(p.Toasts().last(), QStringLiteral("delete success"));
        QCOMPARE(p.view->ViewState(), 1);
        QVERIFY(p.LastQuery().args.find("|-1|100") != std::string::npos);
        p.world.AnswerPage(p.LastQuery().seq, Page(3, 1));
        QCOMPARE(p.Keys(), QStringList{"3"});
        QCOMPARE(p.world.prompts.Unexpected(), QStringList());
    }

    void aTileMadeAgainOpensWithItsLoadedPicture()
    {
        Page_ p;
        // A video player that decrypts for real, so the loader keeps the picture.
        FakeJournal journal;
        toy::ToyVideoPlayer player(&journal);
        ZRLogic::IVideoPlayer* previous = theClientApp.m_pVideoPlayer;
        theClientApp.m_pVideoPlayer = &player;
        const auto restore = qScopeGuard([previous] { theClientApp.m_pVideoPlayer = previous; });
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("700.bin"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(toy::Encrypted(Qt::green, "SN-A"));  // the front door's serial is its key
        out.close();
        const QString url = QStringLiteral("http://pictures/700.jpg");
        const auto locked = [&p] { return p.view->Tile(QStringLiteral("700"))->data(AlarmMsgItem::kLockedRole).toBool(); };

        p.page->OnChannelClicked(kFront);
        p.world.AnswerPage(p.LastQuery().seq, Page(700, 1, true));
        QVERIFY(locked());
        p.view->PictureDownloadFinishByPath(0, url, file);
        QTRY_VERIFY(!locked());
        QVERIFY(AlarmImgLoader::GetInstance()->IsImageLoaded(url));

        // Refresh makes the tiles anew; the loader still holds the picture and will not decrypt
        // it again, so the new tile opens at once, and stays open when the file comes again.
        p.view->OnRefresh();
        p.world.AnswerPage(p.LastQuery().seq, Page(700, 1, true));
        QVERIFY(!locked());
        p.view->PictureDownloadFinishByPath(0, url, file);
        QCoreApplication::processEvents();
        QVERIFY(!locked());
    }

    void picturesOnlyInViewPlusTwoRows()
    {
        Page_ p;
        p.page->OnChannelClicked(kFront);
        p.world.AnswerPage(p.LastQuery().seq, Page(1, 100, true));
        const QList<QGraphicsItem*> near = p.view->Grid()->VisibleItems(true);
        QVERIFY(!near.isEmpty());
        QVERIFY(near.size() < 100);
        QCOMPARE(p.view->DownloadsAsked(), near.size());
        // Kept in the build folder to look at.
        p.page->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/alarm_page.png"));
        // Every tile with a picture starts locked.
        AlarmMsgItem* firstTile = p.view->Tile(QStringLiteral("1"));
        QVERIFY(firstTile->data(AlarmMsgItem::kLockedRole).toBool());

        // A download answer: a tile in view goes to the loader; a failed one drops the lock.
        p.view->PictureDownloadFinishByPath(0, QStringLiteral("http://pictures/1.jpg"), QStringLiteral("/nowhere/1"));
        QCOMPARE(firstTile->data(AlarmMsgItem::kFileRole).toString(), QStringLiteral("/nowhere/1"));
        QCOMPARE(p.view->DecryptsAsked(), 1);
        p.view->PictureDownloadFinishByPath(5, QStringLiteral("http://pictures/2.jpg"), QString());
        QVERIFY(!p.view->Tile(QStringLiteral("2"))->data(AlarmMsgItem::kLockedRole).toBool());
        // A tile far below is not queued.
        p.view->PictureDownloadFinishByPath(0, QStringLiteral("http://pictures/100.jpg"), QStringLiteral("/n/100"));
        QCOMPARE(p.view->DecryptsAsked(), 1);
        // Loader answers: 0 unlocks, the wrong-key code locks again, others leave it.
        p.view->OnLoadImageFinished(QStringLiteral("http://pictures/1.jpg"), 0);
        QVERIFY(!firstTile->data(AlarmMsgItem::kLockedRole).toBool());
        p.view->OnLoadImageFinished(QStringLiteral("http://pictures/1.jpg"), AlarmImgLoader::kKeyRefused);
        QVERIFY(firstTile->data(AlarmMsgItem::kLockedRole).toBool());
        p.view->OnLoadImageFinished(QStringLiteral("http://pictures/1.jpg"), -4);
        QVERIFY(firstTile->data(AlarmMsgItem::kLockedRole).toBool());

        // Scrolled to the middle: the new tiles in view are asked for, the others still not.
        QScrollBar* bar = p.view->Grid()->verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        World::Deliver();
        QSet<QString> asked;
        for (QGraphicsItem* item : near)
            asked.insert(item->data(AlarmMsgItem::kKeyRole).toString());
        for (QGraphicsItem* item : p.view->Grid()->VisibleItems(true))
            asked.insert(item->data(AlarmMsgItem::kKeyRole).toString());
        QCOMPARE(p.view->DownloadsAsked(), asked.size());
        QVERIFY(asked.size() < 100);
        // The file of a tile that scrolled into view goes to the loader.
        const int decrypts = p.view->DecryptsAsked();
        bar->setValue(bar->maximum());
        World::Deliver();
        QVERIFY(p.view->DecryptsAsked() > decrypts);
    }

    // A reload makes new tiles: their pictures are asked for again, and a download answer then
    // reaches them (the tiles of before are gone with the files they were given).
    void aReloadAsksForThePicturesAgain()
    {
        Page_ p;
        p.page->OnChannelClicked(kFront);
        p.world.AnswerPage(p.LastQuery().seq, Page(1, 3, true));
        QCOMPARE(p.view->DownloadsAsked(), 3);
        p.view->OnRefresh();
        p.world.AnswerPage(p.LastQuery().seq, Page(1, 3, true));
        QCOMPARE(p.view->DownloadsAsked(), 6);
        p.view->PictureDownloadFinishByPath(0, QStringLiteral("http://pictures/1.jpg"), QStringLiteral("/nowhere/1"));
        QCOMPARE(p.view->Tile(QStringLiteral("1"))->data(AlarmMsgItem::kFileRole).toString(), QStringLiteral("/nowhere/1"));
        QCOMPARE(p.view->DecryptsAsked(), 1);
    }

    void tileLayers()
    {
        World world;
        AlarmMsgItem plain;
        plain.SetInfo({QStringLiteral("7"), QStringLiteral("Motion"), QStringLiteral("01/15 09:00:00")});
        QCOMPARE(plain.data(AlarmMsgItem::kKeyRole).toString(), QStringLiteral("7"));
        const QColor background = Render(&plain).pixelColor(200, 4);
        QCOMPARE(background, QColor(QStringLiteral("#f6f6f6")));

        AlarmMsgItem locked;
        locked.setData(AlarmMsgItem::kLockedRole, true);
        const QImage lockedImage = Render(&locked);
        QVERIFY(lockedImage.pixelColor(200, 4).lightness() < background.lightness() - 30);

        AlarmMsgItem selected;
        selected.setFlag(QGraphicsItem::ItemIsSelectable);
        QGraphicsScene scene;
        scene.addItem(&selected);
        selected.setSelected(true);
        const QImage selectedImage = Render(&selected);
        QCOMPARE(selectedImage.pixelColor(1, 40), QColor(QStringLiteral("#2354ff")));
        QCOMPARE(selectedImage.pixelColor(200, 4), background);

        // Locked and selected: the blue frame lies over the dark cover.
        selected.setData(AlarmMsgItem::kLockedRole, true);
        const QImage both = Render(&selected);
        QCOMPARE(both.pixelColor(1, 40), QColor(QStringLiteral("#2354ff")));
        QVERIFY(both.pixelColor(200, 4).lightness() < background.lightness() - 30);
        scene.removeItem(&selected);

        // Pressing the button emits the key and keeps the pressed frame; elsewhere toggles.
        QSignalSpy clicked(&plain, &AlarmMsgItem::SignalBtnPlaybackClicked);
        plain.MousePress(QPointF(60, 30));
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.at(0).at(0).toString(), QStringLiteral("7"));
        QCOMPARE(plain.ButtonState(), int(AlarmMsgItem::kPressed));
        // A locked tile's button still plays.
        QSignalSpy lockedClicked(&locked, &AlarmMsgItem::SignalBtnPlaybackClicked);
        locked.MousePress(QPointF(69, 39));
        QCOMPARE(lockedClicked.count(), 1);
    }
};

QTEST_MAIN(AlarmMsgViewTest)
#include "AlarmMsgViewTest.moc"
