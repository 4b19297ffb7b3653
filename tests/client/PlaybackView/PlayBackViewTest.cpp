// The file list over the fake logic library: queries and their answers (64-bit channels, late
// answers dropped, one page at a time, unpostable requests, failure tips, paging of both lists,
// mode switches), the tiles, the downloads (queue, locked and failing records, files, progress,
// the question before dropping them) and the record player (opening, neighbours, device indexes,
// failed starts with their refresh, keys as typed for cloud records and made for device records,
// keep-awake).
#include <QCheckBox>
#include <QApplication>
#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <unistd.h>

#include "Common/CenterTipWidget.h"
#include "Common/LoadingLayer.h"
#include "Common/QCommon.h"
#include "Common/SingleCalendarWidget.h"
#include "Common/SinglePlayerDlg.h"
#include "Common/SinglePlayerWindow.h"
#include "Common/SingleVideoWidget.h"
#include "CompositingDouble.h"
#include "FileListWorld.h"
#include "Monitor/Playback/PlayBackRecordView.h"
#include "Monitor/Playback/PlaybackDateEditWidget.h"
#include "Common/AppClock.h"
#include "Monitor/Playback/RecordListRules.h"
#include "Monitor/Playback/VideoItem.h"
#include "Monitor/RealMonitor/RtspPasswordVerifyDlg.h"
#include "Monitor/RealMonitor/UnlockVideoDlg.h"

using namespace file_list_test;

namespace {
// Answers that may come for a hidden page.
enum HiddenAnswer { kDeleteDone, kDeleteNoRight, kDeleteFailed, kEmptyPage, kDownloadFailed };

// The cast picks one overload of QString::number whatever type int64_t stands for on the platform.
// The whole value is printed: kLobby, (5 << 32) + 11, gives "21474836491", while an id cut to 32
// bits would give "11".
QString Key(int64_t id) { return QString::number(static_cast<qlonglong>(id)); }

// The fakes record a call's arguments as one string joined with '|'. The split keeps empty fields,
// so an index names the same argument even when an earlier one was empty; the tests below rely on
// these positions.
QStringList Args(const FakeCall& call) { return QString::fromStdString(call.args).split(QLatin1Char('|')); }

// The tip on the stack page of the view's mode, or -1 when its grid shows.
int ShownTip(PlayBackView* view)
{
    // Stack page 0 holds the cloud grid with its tip, the other page the device grid with its own,
    // so the tip is picked by the page in front and not by the mode the caller has in mind.
    CenterTipWidget* tip = view->Stack()->currentIndex() == 0 ? view->CloudTip() : view->LocalTip();
    // isVisible() is also false when the window itself is hidden, so -1 means "the grid shows"
    // only while the host is shown.
    return tip->isVisible() ? tip->GetTipType() : -1;
}

// Sends the view the scroll that makes it ask for the next page. It works only when the grid has
// more tiles than fit: with a range of zero the bar never changes its value and no signal goes
// out.
void ScrollToEnd(PlayBackRecordView* grid)
{
    QScrollBar* bar = grid->verticalScrollBar();
    // A scroll bar reports only changes of its value. Going to the start first makes the next line
    // a change even when the bar already stands at the end, so that repeated calls each reach the
    // view.
    bar->setValue(bar->minimum());
    bar->setValue(bar->maximum());
}

// Registers the answer to the next unlock prompt, so it has to be called before the signal that
// opens the prompt. The text is captured by value because the handler runs after this function has
// returned.
void AnswerKey(World& w, const QString& text)
{
    w.prompts.ExpectExec(QStringLiteral("UnlockVideoDlg"), 0, [text](QDialog* dialog) {
        // The cast is unchecked; it holds because the expectation above names the dialog
        // "UnlockVideoDlg".
        auto* unlock = static_cast<UnlockVideoDlg*>(dialog);
        // Empty text stands for a person who cancels: the handler leaves the edit and the OK
        // button alone.
        if (text.isEmpty())
            return;
        unlock->PasswordEdit()->setText(text);
        // Clicking the real button sends the text through the dialog's own OK handling. The button
        // is found by its object name, which has to stay "btnOK".
        unlock->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
}

// Gives the cloud tiles a downloaded thumbnail that the player decrypts into a picture, so that
// a download saves one beside its record.
bool GiveThumbnails(World& w, const QStringList& keys)
{
    // The tiles named must already exist, so call this after the records are shown, and before the
    // click on Download, which saves the picture as the download starts. One file serves for every
    // key given.
    const QString file = w.Folder(QStringLiteral("Thumbnails")) + QStringLiteral("/thumbnail");
    QFile thumbnail(file);
    // The bytes are no image. The picture a download saves is the one the fake player hands back
    // as the decrypted result, set further down.
    if (!thumbnail.open(QIODevice::WriteOnly) || thumbnail.write("cipher text") < 0)
        return false;
    for (const QString& key : keys)
        w.Tile(key)->setData(PlayBackView::kRoleThumbFile, file);
    QImage picture(64, 36, QImage::Format_RGB32);
    // A new QImage holds undefined pixels until it is filled.
    picture.fill(QColor(200, 40, 40));
    // The PNG is encoded in memory: the buffer writes into `png`, which therefore has to outlive
    // it.
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG"))
        return false;
    // The fake takes the decrypted picture as base64 text, and the answer 0 set next makes the
    // decryption count as successful. Both are needed for a picture that loads as an image beside
    // the record.
    w.logic.Video().SetDecryptedPicture(png.toBase64().toStdString());
    w.logic.Video().Core().SetAnswer("DecryptPicture", 0);
    return true;
}

// Writes a partial record and its picture where a download into `path` writes them.
bool WritePartialFiles(const QString& path)
{
    // Opening for writing truncates, so a picture the download has already saved is replaced by
    // the word "partial" and is no image any more. Tests that check the saved picture do so before
    // they call this.
    for (const QString& file : {path, RecordListRules::ThumbnailPath(path)}) {
        QFile partial(file);
        if (!partial.open(QIODevice::WriteOnly) || partial.write("partial") < 0)
            return false;
    }
    // True means both files are on disk, so a later check that they are gone proves that the view
    // removed them.
    return true;
}
}  // namespace

// Each test builds a World of its own on the stack, so no list, download or key carries over to
// the next one. A test drives the view, reads from the fakes which calls it made, and then
// delivers the answers itself under the sequence number of the call it answers. Functions ending
// in _data supply the rows for the test of the same name. A prompt has to be expected before the
// action that opens it.
class PlayBackViewTest : public QObject {
    Q_OBJECT

private slots:
    // ---- queries ----

    void withoutAChannelBothModesAskToChooseOne()
    {
        World w;
        QCOMPARE(ShownTip(w.view), int(PlayBackView::kTipSelectDevice));
        // The tip belongs to each mode's own stack page, so it is checked again after the switch.
        w.view->SetMode(PlayBackView::kDevice);
        QCOMPARE(ShownTip(w.view), int(PlayBackView::kTipSelectDevice));
        // A refresh with no channel chosen has nothing to ask about; neither the record manager
        // nor the device manager may get a call.
        w.view->OnRefresh();
        QCOMPARE(w.CloudQueries(), 0);
        QCOMPARE(w.logic.Device().Core().CallCount("DeviceOperating"), 0);
    }

    // While the records load, a white veil lies over the view and lets it show through (on a
    // desktop that composites translucent windows: 70 % white, 30 % of the view).
    void loadingVeilLetsTheViewShowThrough()
    {
        // The double is installed before the World because the view and its veil are built in the
        // World's constructor. It is taken out again right after, and the veil has to keep the
        // translucency it got there.
        desktop::CompositingDouble compositing(true);
        desktop::Compositing::Install(&compositing);
        World w;
        desktop::Compositing::Install(nullptr);
        // Choosing the channel sends the first query, and the veil stays up until the test
        // delivers the answer below.
        w.view->SelectChannel(kLobby);
        LoadingLayer* veil = w.view->Loading();
        QVERIFY(veil->IsLoading());
        QVERIFY(veil->isVisible());
        QCOMPARE(veil->size(), w.view->size());
        const QColor corner = veil->grab().toImage().pixelColor(2, 2);
        // 70 % of the full alpha 255 is 178.5, kept as the whole number 178. The colour is
        // compared on its own in the next line, where rgb() drops the alpha.
        QCOMPARE(corner.alpha(), 178);
        QCOMPARE(QColor(corner.rgb()), QColor(Qt::white));
        w.AnswerLastCloud(CloudRecords(1));
        QVERIFY(!veil->IsLoading());
    }

    // Follows a channel id above 32 bits through the page query, the month query and the view's
    // current query. Cut to 32 bits anywhere on the way it would be 11 and one of the comparisons
    // would fail.
    void aChannelIsQueriedByItsWholeId()
    {
        World w;
        w.view->SelectChannel(kLobby);
        QCOMPARE(w.CloudQueries(), 1);
        const QStringList args = Args(w.LastCloudQuery());
        QCOMPARE(args.at(0), Key(kLobby));
        QCOMPARE(args.at(2), QStringLiteral("20260329T000000"));
        // Field 4 names the record after which the page starts, and -1 asks for the first page.
        // Field 5 is the page size. Compare pagesAreAskedOneAtATime, where field 4 is the id of
        // the last record received.
        QCOMPARE(args.at(4), QStringLiteral("-1"));
        QCOMPARE(args.at(5), QStringLiteral("50"));
        // Choosing a channel also asks which days of the month have records. That request goes out
        // apart from the page and is counted apart from it.
        QCOMPARE(Args(w.LastCall(w.logic.Record().Core(), "QueryCloudRecordBitmap")).at(0), Key(kLobby));
        QCOMPARE(w.view->ChannelLabel()->toolTip(), QStringLiteral("Lobby entrance"));
        // Loading lasts from the request to the page's answer. The month's answer is not delivered
        // in this test, and the veil goes away without it.
        QVERIFY(w.view->Loading()->IsLoading());

        w.AnswerLastCloud(CloudRecords(3));
        QVERIFY(!w.view->Loading()->IsLoading());
        QCOMPARE(w.view->CloudView()->ItemList().size(), 3);
        QCOMPARE(ShownTip(w.view), -1);
        QVERIFY(w.view->CheckAll()->isEnabled());
        QCOMPARE(w.view->CurrentQuery().iChannelId, kLobby);
    }

    // The strip grows where the duration text gets longer: 117 below one minute, 145 from 60 s,
    // and 173 from 3600 s, 28 more at each step. The rows 59/60 and 3599/3600 stand on both sides
    // of the limits. The last row runs two hours by the clock, 01:30 to 03:30, but 3600 s elapsed,
    // which needs a local time zone that skips 02:00 to 03:00 on that date.
    void tilesShowStartAndDuration_data()
    {
        QTest::addColumn<QString>("begin");
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("strip");
        QTest::newRow("59 s") << "080000" << "080059" << 59 << 117;
        QTest::newRow("60 s") << "080000" << "080100" << 60 << 145;
        QTest::newRow("3599 s") << "080000" << "085959" << 3599 << 145;
        QTest::newRow("3600 s") << "080000" << "090000" << 3600 << 173;
        // 01:30 to 03:30 on the day the clocks go forward is one hour.
        QTest::newRow("across the missing hour") << "013000" << "033000" << 3600 << 173;
    }
    void tilesShowStartAndDuration()
    {
        QFETCH(QString, begin);
        QFETCH(QString, end);
        QFETCH(int, seconds);
        QFETCH(int, strip);
        World w;
        // One record alone, so the tile's key is its record id as text.
        w.ShowCloud(kLobby, {CloudRecord(77, begin, end)});
        VideoItem* tile = w.Tile(QStringLiteral("77"));
        QVERIFY(tile);
        // The expected text comes from the same formatter the program has, so this line pins the
        // number of seconds and not the wording. The strip's width is pinned as a plain number in
        // the next line.
        QCOMPARE(tile->DurationText(), QCommon::FormatDuration(seconds));
        QCOMPARE(VideoItem::StripWidth(seconds), strip);
        QCOMPARE(tile->data(PlayBackView::kRoleCloud).toString(), QStringLiteral("cloud"));
        QCOMPARE(tile->data(PlayBackView::kRoleThumbUrl).toString(), QStringLiteral("https://pictures.invalid/77.jpg"));
    }

    void answersOfAnOlderQueryAreDropped()
    {
        World w;
        w.view->SelectChannel(kLobby);
        // The sequence number is kept so that this query can be answered after a newer one has
        // gone out.
        const int first = w.LastCloudQuery().seq;
        w.view->OnRefresh();
        const int second = w.LastCloudQuery().seq;
        QVERIFY(first != second);
        // A refresh replaces both requests rather than adding to them: with the older page and the
        // older month still counted, this would be 4.
        QCOMPARE(w.view->PendingCount(), 2);  // the newer page and the newer month bitmap
        // The late answer carries other ids (100 to 103) than the newer one (500 and 501), so
        // tiles taken from the wrong answer would be noticed.
        w.AnswerCloud(first, 0, CloudRecords(4, 100));
        QCOMPARE(w.view->CloudView()->ItemList().size(), 0);
        // The dropped answer must not end the loading either, because the newer page is still on
        // its way.
        QVERIFY(w.view->Loading()->IsLoading());
        w.AnswerCloud(second, 0, CloudRecords(2, 500));
        QCOMPARE(w.view->CloudView()->ItemList().size(), 2);
        QVERIFY(w.Tile(QStringLiteral("500")));
        // The older answer arriving after the newer one changes nothing either.
        w.AnswerCloud(first, 0, CloudRecords(4, 100));
        QCOMPARE(w.view->CloudView()->ItemList().size(), 2);
    }

    void pagesAreAskedOneAtATime()
    {
        World w;
        // A full page of 50, with ids 1000 to 1049.
        w.ShowCloud(kLobby, CloudRecords(50));
        // Without a scroll range ScrollToEnd would send nothing, and the counts below would say
        // nothing about paging.
        QVERIFY(w.view->CloudView()->verticalScrollBar()->maximum() > 0);
        ScrollToEnd(w.view->CloudView());
        QCOMPARE(w.CloudQueries(), 2);
        // The next page is asked from the last record shown: 1000 + 49 = 1049.
        QCOMPARE(Args(w.LastCloudQuery()).at(4), QStringLiteral("1049"));
        QVERIFY(w.view->IsPageRequestPending(true));
        // Two more scrolls while page two is pending. The count has to stay at 2, else the same
        // page would be asked and added twice.
        ScrollToEnd(w.view->CloudView());
        ScrollToEnd(w.view->CloudView());
        QCOMPARE(w.CloudQueries(), 2);

        // The ids jump to 2000, so the next request's 2049 can come only from the last record of
        // the second page, not from counting on from the first.
        w.AnswerLastCloud(CloudRecords(50, 2000));
        QCOMPARE(w.view->CloudView()->ItemList().size(), 100);
        ScrollToEnd(w.view->CloudView());
        QCOMPARE(w.CloudQueries(), 3);
        QCOMPARE(Args(w.LastCloudQuery()).at(4), QStringLiteral("2049"));

        // An empty page ends the list: a toast, and no more pages.
        w.AnswerLastCloud({});
        // Once the list is marked complete, scrolling to the end asks nothing more; the count
        // below stays at 3.
        QVERIFY(w.view->IsCloudListComplete());
        QCOMPARE(w.prompts.Toasts().size(), 1);
        QCOMPARE(w.prompts.Toasts().last().text, QStringLiteral("No more cloud records!"));
        ScrollToEnd(w.view->CloudView());
        QCOMPARE(w.CloudQueries(), 3);
        // The 100 tiles stay on show. The "no record" tip belongs to an empty first page, as the
        // next test shows.
        QCOMPARE(ShownTip(w.view), -1);
    }

    // An empty answer means two things. For the first page it means there are no records and a tip
    // takes the grid's place; for a later page it means the end of the list, which gives a toast.
    // Here the toast must not come and there is nothing to check.
    void anEmptyFirstPageShowsNoRecord()
    {
        World w;
        w.ShowCloud(kLobby, {});
        QCOMPARE(ShownTip(w.view), int(PlayBackView::kTipNoCloudRecord));
        QVERIFY(w.prompts.Toasts().isEmpty());
        QVERIFY(!w.view->CheckAll()->isEnabled());
    }

    void anUnpostableRequestShowsTheNetworkTip()
    {
        World w;
        // The answer -1 stands for a request that could not be posted. No event will ever come for
        // it, so the view has to end the loading by itself.
        w.logic.Record().Core().SetAnswer("QueryCloudRecord", -1);
        w.view->SelectChannel(kLobby);
        QCOMPARE(ShownTip(w.view), int(PlayBackView::kTipNetwork));
        QVERIFY(!w.view->Loading()->IsLoading());
        // The pending mark must be cleared as well, since while it is set no further page is
        // asked.
        QVERIFY(!w.view->IsPageRequestPending(true));

        // The device's record list and its month of record days both go out as "DeviceOperating",
        // so this one answer makes both fail.
        w.logic.Device().Core().SetAnswer("DeviceOperating", -1);
        w.view->SetMode(PlayBackView::kDevice);
        QCOMPARE(ShownTip(w.view), int(PlayBackView::kTipNetwork));
        QVERIFY(!w.view->Loading()->IsLoading());
        // Neither a page nor a month may be left waiting for an answer that cannot come.
        QCOMPARE(w.view->PendingCount(), 0);
    }

    // Columns: mode (0 cloud, 1 device), the result in the answer, and the tip's number in the
    // view's enumeration. Result 15 gives tip 11 in both modes, while a device's 13 gives 9, the
    // same tip as the cloud's transport failure.
    void failedAnswersShowTheirTip_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("tip");
        QTest::newRow("cloud, no right") << 0 << 11 << 7;
        QTest::newRow("cloud, deleted") << 0 << 15 << 11;
        QTest::newRow("cloud, transport") << 0 << 1 << 9;
        QTest::newRow("device, offline") << 1 << 16 << 3;
        QTest::newRow("device, no SD card") << 1 << 17 << 4;
        QTest::newRow("device, 13") << 1 << 13 << 9;
        QTest::newRow("device, deleted") << 1 << 15 << 11;
    }
    void failedAnswersShowTheirTip()
    {
        QFETCH(int, mode);
        QFETCH(int, result);
        QFETCH(int, tip);
        World w;
        // The mode is set before the channel is chosen, so only the list of this mode is asked and
        // the answer below matches the last request.
        w.view->SetMode(mode);
        w.view->SelectChannel(kLobby);
        if (mode == 0)
            w.AnswerLastCloud({}, result);
        else
            w.AnswerLastDeviceList("", result);
        QCOMPARE(ShownTip(w.view), tip);
        QVERIFY(!w.view->Loading()->IsLoading());
    }

    void switchingModesReusesTheLists()
    {
        World w;
        w.ShowCloud(kLobby, CloudRecords(3));
        // The month of record days is counted from here, because the first channel choice has
        // already asked for it.
        const int bitmaps = w.logic.Record().Core().CallCount("QueryCloudRecordBitmap");
        w.view->SetMode(PlayBackView::kDevice);
        // The device list is not held yet, so the first switch asks for it, by serial and channel
        // number and for the records 1 to 50.
        QCOMPARE(w.DeviceLists().size(), size_t(1));
        const QStringList args = Args(w.DeviceLists().back());
        QCOMPARE(args.at(1), QStringLiteral("SN-A"));
        QCOMPARE(args.at(2), QStringLiteral("1"));
        QVERIFY(args.at(3).contains(QStringLiteral("\"queryRange\":\"1-50\"")));
        w.AnswerLastDeviceList(DeviceList(2, QDateTime(QDate(2026, 3, 29), QTime(9, 0))));
        QCOMPARE(w.view->LocalView()->ItemList().size(), 2);
        // The "select all" box is not shown for device records. isHidden() looks at the box's own
        // state and not at whether its parents are visible.
        QVERIFY(w.view->CheckAll()->isHidden());

        w.view->SetMode(PlayBackView::kCloud);
        // Coming back to cloud mode keeps the three tiles and sends no new page query. Only the
        // calendar's month is asked again, which the count two lines below shows.
        QCOMPARE(w.CloudQueries(), 1);
        QCOMPARE(w.view->CloudView()->ItemList().size(), 3);
        QCOMPARE(w.logic.Record().Core().CallCount("QueryCloudRecordBitmap"), bitmaps + 1);
        w.view->SetMode(PlayBackView::kDevice);
        // The same holds the other way round: the device list fetched before is still there and is
        // not asked again.
        QCOMPARE(w.DeviceLists().size(), size_t(1));
        QCOMPARE(w.view->LocalView()->ItemList().size(), 2);

        // The flag overrides the reuse: the next switch queries although the list is held.
        w.view->SetForceRequery(true);
        w.view->SetMode(PlayBackView::kCloud);
        QCOMPARE(w.CloudQueries(), 2);
    }

    void theDeviceListPagesOnFromTheLastEnd()
    {
        World w;
        w.view->SetMode(PlayBackView::kDevice);
        w.view->SelectChannel(kLobby);
        // The begins lie 600 elapsed seconds apart. The 50th record ends 49 x 600 + 300 = 29700 s
        // after midnight, 8 h 15 min, which the clock shows as 09:15 because an hour is skipped.
        // The next page starts one second later, at 09:15:01, so that the last record is not
        // listed twice.
        w.AnswerLastDeviceList(DeviceList(50, QDateTime(QDate(2026, 3, 29), QTime(0, 0))));
        QCOMPARE(w.view->LocalView()->ItemList().size(), 50);
        ScrollToEnd(w.view->LocalView());
        // The second scroll comes while the next page is pending and must not add a request.
        ScrollToEnd(w.view->LocalView());
        QCOMPARE(w.DeviceLists().size(), size_t(2));
        // The 50th record ends 49 x 10 min + 5 min after midnight: 09:15, as 02:00-03:00 is skipped.
        QVERIFY2(Args(w.DeviceLists().back()).at(3).contains(QStringLiteral("\"beginTime\":\"20260329T091501\"")),
                 qPrintable(Args(w.DeviceLists().back()).at(3)));
        w.AnswerLastDeviceList(DeviceList(3, QDateTime(QDate(2026, 3, 29), QTime(9, 20))));
        // Device tiles are keyed by their index in the whole list and not in the page: the third
        // record of the second page is 50 + 2 = 52.
        QCOMPARE(w.view->LocalView()->ItemList().size(), 53);
        QVERIFY(w.view->LocalTile(QStringLiteral("52")));
        ScrollToEnd(w.view->LocalView());
        w.AnswerLastDeviceList("{\"records\":[]}");
        // An empty page ends the device list as it ends the cloud list, with a toast of its own
        // wording.
        QVERIFY(w.view->IsDeviceListComplete());
        QCOMPARE(w.prompts.Toasts().last().text, QStringLiteral("No more local records!"));
    }

    void anOfflineDeviceIsNotAsked()
    {
        World w;
        w.view->SetMode(PlayBackView::kDevice);
        // The World registers this channel with bOnline false. The view decides from that and
        // shows the offline tip at once, without waiting for a request to fail.
        w.view->SelectChannel(kShed);
        QCOMPARE(ShownTip(w.view), int(PlayBackView::kTipDeviceOffline));
        QVERIFY(w.DeviceLists().empty());
    }

    void aDeviceMonthIsAskedWithIntegers()
    {
        World w;
        w.view->SetMode(PlayBackView::kDevice);
        w.view->SelectChannel(kLobby);
        FakeCall bitmap;
        // List and month requests share one operation, so the loop tells them apart by the start
        // of their arguments and keeps the last month request.
        for (const FakeCall& call : w.logic.Device().Core().Calls("DeviceOperating"))
            if (call.args.rfind("LOCAL_RECORD_BIT_MAP|", 0) == 0)
                bitmap = call;
        // If no call matched, the default FakeCall is left with sequence 0. Checking this first
        // keeps the field lookups below from running on an empty list.
        QVERIFY(bitmap.seq != 0);
        QCOMPARE(Args(bitmap).at(1), QStringLiteral("SN-A"));
        // The parameters are compared as text, so a month sent as "3", 3.0 or 03, or in the other
        // order, would fail.
        QCOMPARE(Args(bitmap).at(3), QStringLiteral("{\"month\":3,\"year\":2026}"));
    }

    // What a person sees: the bar, the tiles with their strips, a selected tile's blue frame and
    // a download's cover. VESK_FILE_LIST_SHOT names a PNG file to keep the picture in.
    void theListAsSeen()
    {
        // VESK_FILE_LIST_RESOURCES names a folder of built resources to draw with (pictures,
        // style sheet), for looking at the picture.
        const QString resources = qEnvironmentVariable("VESK_FILE_LIST_RESOURCES");
        // The sheet is set on the application before the World is built, so that the widgets are
        // made under it. The World makes the same folder the current one, for pictures with
        // relative paths.
        if (!resources.isEmpty()) {
            QFile sheet(resources + QStringLiteral("/Skin/theme1/veskPro.qss"));
            if (sheet.open(QIODevice::ReadOnly))
                qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
        }
        World w;
        w.ShowCloud(kLobby, CloudRecords(12));
        w.Tile("1001")->setSelected(true);
        // The state is set on the tile itself, so the cover is drawn without a download, a prompt
        // or a file.
        w.Tile("1002")->SetDownloadState(VideoItem::kQueued);
        // Handles what is still queued before the picture is taken.
        World::Deliver();
        const QImage shot = w.host->grab().toImage();
        if (qEnvironmentVariableIsSet("VESK_FILE_LIST_SHOT"))
            shot.save(qEnvironmentVariable("VESK_FILE_LIST_SHOT"));
        QVERIFY(w.view->DownloadButton()->isVisible());
        QVERIFY(w.view->CloudView()->isVisible());
        // Brings the tile's rectangle into the coordinates of the grabbed picture: from the scene
        // to the grid's viewport, then moved by the viewport's place in the host window.
        const QRect tile = w.view->CloudView()
                               ->mapFromScene(w.Tile("1001")->sceneBoundingRect())
                               .boundingRect()
                               .translated(w.view->CloudView()->viewport()->mapTo(w.host.get(), QPoint(0, 0)));
        // The selection frame runs along the tile's top edge, one pixel in.
        const QColor frame = shot.pixelColor(tile.center().x(), tile.top() + 1);
        // Limits instead of one exact colour: strong blue with little red is enough to tell the
        // frame from the tile and the background.
        QVERIFY2(frame.blue() > 200 && frame.red() < 80, qPrintable(frame.name()));
        // The sheet belongs to the application and outlives this World, so it is taken off again
        // for the tests that follow.
        if (!resources.isEmpty())
            qApp->setStyleSheet(QString());
    }

    // ---- selection and deletion ----

    void selectionDrivesAllAndTheButtons()
    {
        World w;
        w.ShowCloud(kLobby, CloudRecords(3));
        // The spy starts after the channel was chosen, so what it records comes from the
        // selection.
        QSignalSpy channel(w.view, &PlayBackView::SignalSelectChannelID);
        w.Tile(QStringLiteral("1000"))->setSelected(true);
        // One of three tiles selected gives the middle state; the next click on the box goes on to
        // select all of them and not to clear the one.
        QCOMPARE(w.view->CheckAll()->checkState(), Qt::PartiallyChecked);
        QVERIFY(w.view->DownloadButton()->isEnabled());
        QVERIFY(w.view->DeleteButton()->isEnabled());
        // Selecting a tile also announces its channel, again as a whole 64-bit id.
        QCOMPARE(channel.last().at(0).value<int64_t>(), kLobby);
        w.view->CheckAll()->click();
        QVERIFY(w.view->CloudView()->IsAllSelected());
        QCOMPARE(w.view->CheckAll()->checkState(), Qt::Checked);
        w.view->CheckAll()->click();
        QStringList keys;
        // GetSelectedKeys fills the list it is handed, so the list starts empty here.
        w.view->CloudView()->GetSelectedKeys(keys);
        QVERIFY(keys.isEmpty());
        QVERIFY(!w.view->DeleteButton()->isEnabled());
    }

    void deletingAsksAndQueriesAgain()
    {
        World w;
        w.ShowCloud(kLobby, CloudRecords(3));
        w.Tile(QStringLiteral("1001"))->setSelected(true);
        // A refusal comes first: the button must send nothing until the question has been
        // accepted.
        w.prompts.ExpectMsgBox(QStringLiteral("delete cloud files"), ModalPrompts::kRefused);
        w.view->DeleteButton()->click();
        QCOMPARE(w.logic.Record().Core().CallCount("DeleteCloudRecord"), 0);
        w.prompts.ExpectMsgBox(QStringLiteral("delete cloud files"), ModalPrompts::kAccepted);
        w.view->DeleteButton()->click();
        const FakeCall del = w.LastCall(w.logic.Record().Core(), "DeleteCloudRecord");
        QCOMPARE(QString::fromStdString(del.args), Key(kLobby) + QStringLiteral("|1"));
        // The answer is put together by hand. The view matches it to its request by iSeq, so it
        // needs the number of the recorded call.
        auto answer = std::make_unique<ZRLogic::RecordManagerDeleteCloudRecordEvent>();
        answer->iKind = ZRLogic::ZRLogicEvent::KIND_RESPONSE;
        answer->iSeq = del.seq;
        answer->iResult = 0;
        w.logic.Record().Core().Deliver(std::move(answer));
        // The order matters: first wait until the fake's own thread has handed the event over,
        // then let the GUI thread handle what was queued. Checked earlier, the view might not have
        // seen the answer.
        w.logic.Record().Core().WaitDelivered();
        World::Deliver();
        QCOMPARE(w.prompts.Toasts().last().text, QStringLiteral("Delete cloud record successfully"));
        // A successful delete does not take tiles out one by one. The view drops the list and asks
        // for the first page again (-1), so no tile is there until that answer comes.
        QCOMPARE(w.CloudQueries(), 2);
        QCOMPARE(Args(w.LastCloudQuery()).at(4), QStringLiteral("-1"));
        QCOMPARE(w.view->CloudView()->ItemList().size(), 0);
    }

    // ---- answers for a hidden page ----

    // An answer that comes while the page is hidden (the person went on to another page) shows
    // nothing: no toast, no veil window; the list is updated all the same, and shown again the
    // page shows its state (the veil of the page still loading, the tiles as they are now).
    void anAnswerForAHiddenPageShowsNothingUntilShown_data()
    {
        // loadingWhenShown is true only for the successful delete, which queries again and waits
        // with an empty list. In the other rows the three tiles stay, and only the failed download
        // changes the state of the first one.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("loadingWhenShown");
        QTest::addColumn<int>("tilesWhenShown");
        QTest::addColumn<int>("firstTileState");
        QTest::newRow("delete done: the list made anew") << int(kDeleteDone) << true << 0 << int(VideoItem::kNoDownload);
        QTest::newRow("delete without the right") << int(kDeleteNoRight) << false << 3 << int(VideoItem::kNoDownload);
        QTest::newRow("delete failed") << int(kDeleteFailed) << false << 3 << int(VideoItem::kNoDownload);
        QTest::newRow("an empty last page") << int(kEmptyPage) << false << 3 << int(VideoItem::kNoDownload);
        QTest::newRow("a download's network failure") << int(kDownloadFailed) << false << 3 << int(VideoItem::kFailed);
    }

    void anAnswerForAHiddenPageShowsNothingUntilShown()
    {
        QFETCH(int, answer);
        QFETCH(bool, loadingWhenShown);
        QFETCH(int, tilesWhenShown);
        QFETCH(int, firstTileState);
        World w;
        w.ShowCloud(kLobby, CloudRecords(3));
        // Used only by the three delete rows; the other rows leave it at -1.
        int deleteSeq = -1;
        if (answer == kDeleteDone || answer == kDeleteNoRight || answer == kDeleteFailed) {
            w.Tile(QStringLiteral("1000"))->setSelected(true);
            w.prompts.ExpectMsgBox(QStringLiteral("delete cloud files"), ModalPrompts::kAccepted);
            w.view->DeleteButton()->click();
            deleteSeq = w.LastCall(w.logic.Record().Core(), "DeleteCloudRecord").seq;
        } else if (answer == kEmptyPage) {
            // The next page asked, as scrolling to the end does.
            w.view->OnSliderValueChanged(w.view->CloudView()->verticalScrollBar()->maximum());
            QVERIFY(w.view->IsPageRequestPending(true));
        } else {
            // With a thumbnail given, the download also saves a picture, so its failure has files
            // to clear away while the page is hidden.
            QVERIFY(GiveThumbnails(w, {QStringLiteral("1000")}));
            w.Tile(QStringLiteral("1000"))->setSelected(true);
            w.prompts.ExpectMsgBox(QStringLiteral("download selected files"), ModalPrompts::kAccepted);
            w.view->DownloadButton()->click();
            QCOMPARE(w.Tile(QStringLiteral("1000"))->DownloadState(), int(VideoItem::kDownloading));
        }
        // The number before the answer, so that the check below sees only what the answer itself
        // caused.
        const int toasts = w.prompts.Toasts().size();

        // The page left, then the answer.
        w.host->hide();
        QVERIFY(!w.view->isVisible());
        switch (answer) {
        case kDeleteDone:
        case kDeleteNoRight:
        case kDeleteFailed:
            World::Answer(w.logic.Record(), World::Response<ZRLogic::RecordManagerDeleteCloudRecordEvent>(
                                                deleteSeq, answer == kDeleteDone ? 0 : answer == kDeleteNoRight ? 12 : 5));
            break;
        case kEmptyPage:
            // This answers the page asked above. The list is marked complete while hidden, but the
            // toast a visible page would show stays away.
            w.AnswerLastCloud({});
            QVERIFY(w.view->IsCloudListComplete());
            break;
        default:
            // State 0 is the engine's network failure, which on a visible page shows a toast.
            w.DownloadState(1000, 0);
            break;
        }
        QCOMPARE(w.prompts.Toasts().size(), toasts);
        // The veil is a window of its own, so hiding the host does not prove it hidden. Every
        // top-level window is looked at, and the class name tells which one appeared.
        for (QWidget* top : QApplication::topLevelWidgets())
            QVERIFY2(!top->isVisible(), top->metaObject()->className());
        // IsLoading() is the state and isVisible() the window. After the delete the page is
        // loading while the veil stays out of sight.
        QCOMPARE(w.view->Loading()->IsLoading(), loadingWhenShown);

        // Shown again: what it holds now, and the veil while it still loads.
        w.host->show();
        QVERIFY(w.view->isVisible());
        QCOMPARE(w.view->Loading()->isVisible(), loadingWhenShown);
        QCOMPARE(w.view->CloudView()->ItemList().size(), tilesWhenShown);
        if (tilesWhenShown)
            QCOMPARE(w.Tile(QStringLiteral("1000"))->DownloadState(), firstTileState);
        if (loadingWhenShown) {
            // The veil's geometry is in screen coordinates, so the view's origin is mapped to the
            // screen before they are compared.
            QCOMPARE(w.view->Loading()->geometry(), QRect(w.view->mapToGlobal(QPoint(0, 0)), w.view->size()));
            // The ids 1001 and 1002 are what the list holds once record 1000 is deleted.
            w.AnswerLastCloud(CloudRecords(2, 1001));
            QVERIFY(!w.view->Loading()->isVisible());
            QCOMPARE(w.view->CloudView()->ItemList().size(), 2);
        }
    }

    // ---- downloads ----

    void queuedDownloadsRunOneAtATimeAndSkipLockedRecords()
    {
        // Record 12 in the middle is encrypted and has no key. It takes its place in the queue
        // like the others and is passed over only when its turn comes.
        World w;
        w.ShowCloud(kLobby, {CloudRecord(11, "080000", "080100"), CloudRecord(12, "081000", "081100", true),
                             CloudRecord(13, "082000", "082100")});
        QVERIFY(w.Tile("12")->data(PlayBackView::kRoleLocked).toBool());
        w.view->CheckAll()->click();
        w.prompts.ExpectMsgBox(QStringLiteral("download selected files"), ModalPrompts::kAccepted);
        w.view->DownloadButton()->click();
        QCOMPARE(w.prompts.Pending(), 0);

        // One download runs at a time; the next starts when the running one ends.
        QCOMPARE(w.logic.Video().Core().CallCount("StartDownload"), 1);
        QCOMPARE(w.Tile("11")->DownloadState(), int(VideoItem::kDownloading));
        QCOMPARE(w.Tile("12")->DownloadState(), int(VideoItem::kQueued));
        QCOMPARE(w.Tile("13")->DownloadState(), int(VideoItem::kQueued));
        QVERIFY(!w.view->DownloadButton()->isEnabled());
        QVERIFY(!w.view->DeleteButton()->isEnabled());

        // Field 6 is the file: record id, "C", and the World's clock to the millisecond. 29 March
        // 2026, 10:15:30.250, gives 11C20260329101530250.mp4.
        const QStringList args = Args(w.LastCall(w.logic.Video().Core(), "StartDownload"));
        QCOMPARE(args.at(0), QStringLiteral("SN-A"));
        QCOMPARE(args.at(1), QStringLiteral("11"));
        QCOMPARE(args.at(6), w.Folder("Record") + QStringLiteral("/11C20260329101530250.mp4"));
        QCOMPARE(w.Tile("11")->data(PlayBackView::kRoleDownloadPath).toString(), args.at(6));

        // Records carry no size: the tile counts what arrived.
        w.DownloadData(11, 3 * 1024 * 1024);
        // The callback reports the bytes that are new, so they add up: 3145728 + 524288 = 3670016
        // bytes, which is 3.5 MB at 1024 x 1024 bytes each.
        w.DownloadData(11, 512 * 1024);
        QCOMPARE(w.Tile("11")->ReceivedBytes(), int64_t(3 * 1024 * 1024 + 512 * 1024));
        QCOMPARE(VideoItem::DownloadProgress(w.Tile("11")->ReceivedBytes(), 0, 107).text, QStringLiteral("3.5 MB"));

        // The clock moves before the state is delivered, because finishing 11 starts 13 at once.
        // The 251 at the end of 13's name then shows that the name is made when a download starts
        // and not when it is queued.
        w.clock.Advance(1);
        w.DownloadState(11, 2);
        QCOMPARE(w.Tile("11")->DownloadState(), int(VideoItem::kFinished));
        // A finished record leaves the selection; the skipped one stays in it, and that is what
        // enables the button at the end.
        QVERIFY(!w.Tile("11")->isSelected());
        QCOMPARE(w.popup.notices.size(), size_t(1));
        QCOMPARE(w.popup.notices[0].iMsgKind, 2);
        QCOMPARE(w.popup.notices[0].strText, QStringLiteral("Success to download cloud record."));
        QCOMPARE(w.popup.notices[0].strPicUrl, w.Folder("Record") + QStringLiteral("/11C20260329101530250.jpg"));
        QCOMPARE(w.popup.notices[0].strChannelName, QStringLiteral("Lobby entrance"));

        // The locked record is skipped with its unlock text; the next one starts.
        QCOMPARE(w.Tile("12")->DownloadState(), int(VideoItem::kLockedNotStarted));
        QCOMPARE(w.Tile("13")->DownloadState(), int(VideoItem::kDownloading));
        QCOMPARE(w.logic.Video().Core().CallCount("StartDownload"), 2);
        // The button stays off between two downloads too, as long as the queue is working.
        QVERIFY(!w.view->DownloadButton()->isEnabled());
        QCOMPARE(Args(w.LastCall(w.logic.Video().Core(), "StartDownload")).at(6),
                 w.Folder("Record") + QStringLiteral("/13C20260329101530251.mp4"));

        w.DownloadState(13, 2);
        QVERIFY(!w.view->IsDownloading());
        QVERIFY(w.view->DownloadButton()->isEnabled());  // 12 is still selected
    }

    void aDownloadThatCannotStartFailsAndTheNextStarts()
    {
        World w;
        w.ShowCloud(kLobby, CloudRecords(3));
        // The first start is refused by the player, the others are accepted.
        w.logic.Video().Core().SetAnswer("StartDownload", -5);
        // The hook changes the answer while the first call is being made. That call still gets -5,
        // as its failed tile shows, and from the second one on the player accepts.
        w.logic.Video().Core().OnCall("StartDownload",
                                      [&](const FakeCall&) { w.logic.Video().Core().SetAnswer("StartDownload", 0); });
        w.view->CheckAll()->click();
        w.prompts.ExpectMsgBox(QStringLiteral("download selected files"), ModalPrompts::kAccepted);
        w.view->DownloadButton()->click();
        // A refused start fails its own tile only. The queue goes on within the same click,
        // without waiting for a state from the player.
        QCOMPARE(w.Tile("1000")->DownloadState(), int(VideoItem::kFailed));
        QCOMPARE(w.Tile("1001")->DownloadState(), int(VideoItem::kDownloading));
        QCOMPARE(w.Tile("1002")->DownloadState(), int(VideoItem::kQueued));
        QVERIFY(w.Log().find("StartDownload() failed") != std::string::npos);
    }

    void failuresStopTheDownloadAndRemoveItsFiles()
    {
        World w;
        w.ShowCloud(kLobby, CloudRecords(2));
        // The thumbnails have to be there before the click, since the picture is saved when the
        // download starts and not when it ends.
        QVERIFY(GiveThumbnails(w, {QStringLiteral("1000"), QStringLiteral("1001")}));
        w.view->CheckAll()->click();
        w.prompts.ExpectMsgBox(QStringLiteral("download selected files"), ModalPrompts::kAccepted);
        w.view->DownloadButton()->click();
        const QString path = w.Tile("1000")->data(PlayBackView::kRoleDownloadPath).toString();
        // Checked before WritePartialFiles, which puts plain text in the picture's place.
        QVERIFY(!QImage(RecordListRules::ThumbnailPath(path)).isNull());
        QVERIFY(WritePartialFiles(path));
        // The failure of 1000 starts 1001 at once, so the next state delivered is for a download
        // that is running.
        w.DownloadState(1000, 0);
        QCOMPARE(w.Tile("1000")->DownloadState(), int(VideoItem::kFailed));
        QVERIFY(!QFile::exists(path));
        QVERIFY(!QFile::exists(RecordListRules::ThumbnailPath(path)));
        QCOMPARE(w.logic.Video().Core().CallCount("StopDownload"), 1);
        QCOMPARE(w.prompts.Toasts().last().text, QStringLiteral("Network is abnormal,please check network!"));
        const int toasts = w.prompts.Toasts().size();
        // Only the first network failure after a click shows the toast; a refused key has its text.
        w.DownloadState(1001, 0);
        // The count is compared and not the text, since the first failure's toast is still the
        // last one in the list.
        QCOMPARE(w.prompts.Toasts().size(), toasts);
        QCOMPARE(w.Tile("1001")->DownloadState(), int(VideoItem::kFailed));
    }

    // What another program put under the names a download takes (they follow from the record id
    // and the clock) before it starts: a symbolic or a hard link at the picture's, the part
    // file's or the record's name is never written through. The download does not start, its
    // tile fails and the person is told why; the file a link leads to keeps every byte (the
    // record has a picture to save beside it). A picture the program left there before makes way
    // for the download's own.
    void namesTakenBeforeADownloadAreNotWrittenThrough_data()
    {
        // The suffix is put on the download's base name, so the rows cover the saved picture, the
        // file being written and the finished record, each once with a symbolic and once with a
        // hard link.
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("starts");
        for (const QString& suffix : {QStringLiteral(".jpg"), QStringLiteral(".mp4.part"), QStringLiteral(".mp4")}) {
            QTest::addRow("symbolic link at %s", qPrintable(suffix)) << suffix << QStringLiteral("symbolic") << false;
            QTest::addRow("hard link at %s", qPrintable(suffix)) << suffix << QStringLiteral("hard") << false;
        }
        // An ordinary file with a single name is no link to anything else, so the download may
        // replace it and starts.
        QTest::newRow("a picture left from before") << QStringLiteral(".jpg") << QStringLiteral("left") << true;
    }
    void namesTakenBeforeADownloadAreNotWrittenThrough()
    {
        QFETCH(QString, suffix);
        QFETCH(QString, kind);
        QFETCH(bool, starts);
        World w;
        w.ShowCloud(kLobby, CloudRecords(1));
        QVERIFY(GiveThumbnails(w, {QStringLiteral("1000")}));
        // The World's clock stands still until a test moves it, so the name worked out here is the
        // one the click will choose. The check of kRoleDownloadPath below confirms it.
        const QString record = RecordListRules::DownloadFilePath(QSystem::Instance()->strCurRecPath, 1000,
                                                                 AppClock::Instance().Now());
        // The last four characters, ".mp4", give way to the suffix: 1000C20260329101530250.mp4
        // becomes 1000C20260329101530250.jpg or 1000C20260329101530250.mp4.part.
        const QString planted = record.left(record.size() - 4) + suffix;
        const QString target = w.Folder(QStringLiteral("Theirs")) + QStringLiteral("/theirs.jpg");
        const QByteArray theirs("a file of another program's, byte for byte");
        {
            // In the "left" row the file itself lies at the planted name; in the link rows it is
            // what the link leads to. The block closes the file, so the bytes are on disk before
            // the link is made and the download starts.
            QFile file(kind == QLatin1String("left") ? planted : target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(theirs), qint64(theirs.size()));
        }
        // A symbolic link is a file of its own that holds a path. A hard link is a second name for
        // the same data, which isSymLink() cannot tell, so the two kinds need different handling
        // and have rows of their own.
        if (kind == QLatin1String("symbolic"))
            QVERIFY(QFile::link(target, planted));
        else if (kind == QLatin1String("hard"))
            QCOMPARE(::link(QFile::encodeName(target).constData(), QFile::encodeName(planted).constData()), 0);
        w.Tile("1000")->setSelected(true);
        w.prompts.ExpectMsgBox(QStringLiteral("download selected files"), ModalPrompts::kAccepted);
        w.view->DownloadButton()->click();
        QCOMPARE(w.Tile("1000")->data(PlayBackView::kRoleDownloadPath).toString(), record);
        QCOMPARE(w.logic.Video().Core().CallCount("StartDownload"), starts ? 1 : 0);
        if (starts) {
            // The picture left from before made way for the download's own.
            QCOMPARE(w.Tile("1000")->DownloadState(), int(VideoItem::kDownloading));
            // The planted file held plain text, so a picture that loads can only be the one the
            // download saved.
            QVERIFY(!QImage(planted).isNull());
            return;
        }
        QCOMPARE(w.Tile("1000")->DownloadState(), int(VideoItem::kFailed));
        QVERIFY(!w.view->IsDownloading());
        QVERIFY(!w.prompts.Toasts().isEmpty());
        // The toast gives the reason and the name of the file in the way, so that the person can
        // find it.
        QVERIFY2(w.prompts.Toasts().last().text.startsWith(QStringLiteral("The record cannot be saved in My Files: ")),
                 qPrintable(w.prompts.Toasts().last().text));
        QVERIFY2(w.prompts.Toasts().last().text.contains(QFileInfo(planted).fileName()),
                 qPrintable(w.prompts.Toasts().last().text));
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Comparing the bytes shows that nothing was written through the link and that the target
        // was not truncated on opening.
        QCOMPARE(file.readAll(), theirs);
        // The link is left where it was: the view neither removes it nor puts a file of its own in
        // its place.
        QCOMPARE(QFileInfo(planted).isSymLink(), kind == QLatin1String("symbolic"));
        QVERIFY(QFileInfo::exists(target));
    }

    // The account's record folder is a link another user planted, leading to a folder of theirs:
    // the download does not start, its tile fails, the person is told why (the folder named), and
    // nothing is written where the link leads.
    void aPlantedRecordFolderIsNotDownloadedInto()
    {
        // Giving a file to another user needs root, so the test is skipped for an ordinary
        // account.
        if (::geteuid() != 0)
            QSKIP("another user's link can be made only by root");
        // Any id other than the one the test runs under would do; chown takes the number without
        // an account behind it.
        constexpr uid_t kOther = 65534;
        World w;
        w.ShowCloud(kLobby, CloudRecords(1));
        QVERIFY(GiveThumbnails(w, {QStringLiteral("1000")}));
        const QString theirs = w.Folder(QStringLiteral("Theirs"));
        const QString planted = w.Folder(QStringLiteral("Shared")) + QStringLiteral("/H");
        QCOMPARE(::chown(QFile::encodeName(theirs).constData(), kOther, kOther), 0);
        QCOMPARE(::symlink(QFile::encodeName(theirs).constData(), QFile::encodeName(planted).constData()), 0);
        // lchown changes the link itself. chown would follow it and change only the folder, which
        // already belongs to the other user.
        QCOMPARE(::lchown(QFile::encodeName(planted).constData(), kOther, kOther), 0);
        // The folder is a setting of the one QSystem object. It is put back right after the click,
        // before the first check that could end the test early; the start is decided within the
        // click, so this is late enough.
        const QString recordFolder = QSystem::Instance()->strCurRecPath;
        QSystem::Instance()->strCurRecPath = planted;
        w.Tile("1000")->setSelected(true);
        w.prompts.ExpectMsgBox(QStringLiteral("download selected files"), ModalPrompts::kAccepted);
        w.view->DownloadButton()->click();
        QSystem::Instance()->strCurRecPath = recordFolder;
        QCOMPARE(w.logic.Video().Core().CallCount("StartDownload"), 0);
        QCOMPARE(w.Tile("1000")->DownloadState(), int(VideoItem::kFailed));
        QVERIFY(!w.view->IsDownloading());
        QVERIFY(!w.prompts.Toasts().isEmpty());
        const QString text = w.prompts.Toasts().last().text;
        QVERIFY2(text.startsWith(QStringLiteral("The record cannot be saved in My Files: ")), qPrintable(text));
        // The message names the link's path, the one the person knows as the record folder, and
        // not the folder it leads to.
        QVERIFY2(text.contains(planted + QStringLiteral(" is a link made by another user")), qPrintable(text));
        // Hidden and system entries count too, so a leftover whose name starts with a dot would be
        // seen. "." and ".." are left out, since with them no folder would be empty.
        QVERIFY(QDir(theirs).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    }

    // The record folder is renamed by another program while a record downloads: the download
    // fails (its part file went with the folder) and its picture goes too, from the folder where
    // it now is; a file under the picture's name in a folder now at the old place is not touched.
    void aRenamedFoldersPictureGoesWithItsPartFile()
    {
        World w;
        w.ShowCloud(kLobby, CloudRecords(1));
        QVERIFY(GiveThumbnails(w, {QStringLiteral("1000")}));
        w.Tile("1000")->setSelected(true);
        w.prompts.ExpectMsgBox(QStringLiteral("download selected files"), ModalPrompts::kAccepted);
        w.view->DownloadButton()->click();
        QCOMPARE(w.Tile("1000")->DownloadState(), int(VideoItem::kDownloading));
        const QString path = w.Tile("1000")->data(PlayBackView::kRoleDownloadPath).toString();
        const QString picture = RecordListRules::ThumbnailPath(path);
        // The picture exists before the rename, so its absence from the renamed folder later on
        // means that it was removed.
        QVERIFY(!QImage(picture).isNull());
        const QString folder = QFileInfo(path).path();
        const QString renamed = folder + QStringLiteral("-renamed");
        QVERIFY(QDir().rename(folder, renamed));
        // Another folder at the old place, with a file of its own under the picture's name.
        QVERIFY(QDir().mkpath(folder));
        {
            // This file has the exact path the picture had. Removing the picture by its old path
            // would take this file and leave the real picture in the renamed folder.
            QFile other(picture);
            QVERIFY(other.open(QIODevice::WriteOnly));
            QVERIFY(other.write("another's") > 0);
        }
        // The test reports the failure itself, as the engine would on losing its part file.
        w.DownloadState(1000, 0);
        QCOMPARE(w.Tile("1000")->DownloadState(), int(VideoItem::kFailed));
        QCOMPARE(QDir(renamed).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
        QFile other(picture);
        QVERIFY(other.open(QIODevice::ReadOnly));
        QCOMPARE(other.readAll(), QByteArray("another's"));
    }

    // A download starts with 50 MiB free or more on the record folder's disk (150 MiB: less than
    // the main window warns about, and a short record still downloads whole); below that the
    // person is told the disk is full and nothing is asked or started.
    void downloadsStartWithRoomOnTheDisk_data()
    {
        // The limit itself is enough: 50 MiB is 52428800 bytes and starts, 52428799 does not.
        QTest::addColumn<qint64>("free");
        QTest::addColumn<bool>("starts");
        QTest::newRow("150 MiB") << (qint64(150) << 20) << true;
        QTest::newRow("50 MiB") << (qint64(50) << 20) << true;
        QTest::newRow("a byte less than 50 MiB") << ((qint64(50) << 20) - 1) << false;
        QTest::newRow("none") << qint64(0) << false;
    }
    void downloadsStartWithRoomOnTheDisk()
    {
        QFETCH(qint64, free);
        QFETCH(bool, starts);
        World w;
        // Set before the click, since the free space is looked at when the button is pressed.
        w.disk.SetBytes(free);
        w.ShowCloud(kLobby, CloudRecords(1));
        w.Tile("1000")->setSelected(true);
        // The question is expected only when there is room. With too little space the notice takes
        // its place, and the tile keeps kNoDownload because it was never queued.
        if (starts)
            w.prompts.ExpectMsgBox(QStringLiteral("download selected files"), ModalPrompts::kAccepted);
        w.view->DownloadButton()->click();
        QCOMPARE(w.prompts.Pending(), 0);
        QCOMPARE(w.logic.Video().Core().CallCount("StartDownload"), starts ? 1 : 0);
        if (!starts) {
            QCOMPARE(w.popup.notices.size(), size_t(1));
            QCOMPARE(w.popup.notices[0].iMsgKind, 0);
            QVERIFY(w.popup.notices[0].bLongText);
            QCOMPARE(w.popup.notices[0].strText, QStringLiteral("The disk is insufficient, you need to free space!"));
            QCOMPARE(w.Tile("1000")->DownloadState(), int(VideoItem::kNoDownload));
            return;
        }
        QCOMPARE(w.Tile("1000")->DownloadState(), int(VideoItem::kDownloading));
        w.DownloadData(1000, 17000000);
        // With 150 or 50 MiB free, below what the main window warns about, the download still runs
        // to its end and gives the success notice as usual.
        w.DownloadState(1000, 2);
        QCOMPARE(w.Tile("1000")->DownloadState(), int(VideoItem::kFinished));
        QCOMPARE(w.popup.notices.size(), size_t(1));
        QCOMPARE(w.popup.notices[0].strText, QStringLiteral("Success to download cloud record."));
    }

    // The disk runs out while a record is written (the engine's state 4): the person gets the
    // "disk insufficient" notice, not a failed download or the network toast; as when the main
    // window finds the disk full, the partial files go and the queued records do not start.
    void aDownloadThatRunsOutOfSpaceStopsWithTheNotice()
    {
        World w;
        w.ShowCloud(kLobby, CloudRecords(3));
        // Every record gets a thumbnail, so a queued one that started by mistake would leave a
        // picture as well.
        QVERIFY(GiveThumbnails(w, {QStringLiteral("1000"), QStringLiteral("1001"), QStringLiteral("1002")}));
        w.view->CheckAll()->click();
        w.prompts.ExpectMsgBox(QStringLiteral("download selected files"), ModalPrompts::kAccepted);
        w.view->DownloadButton()->click();
        const QString path = w.Tile("1000")->data(PlayBackView::kRoleDownloadPath).toString();
        QVERIFY(!QImage(RecordListRules::ThumbnailPath(path)).isNull());
        QVERIFY(WritePartialFiles(path));
        const int toasts = w.prompts.Toasts().size();
        w.DownloadData(1000, 3 * 1024 * 1024);
        // State 4 ends the whole queue, while state 0 fails one record and goes on with the next.
        w.DownloadState(1000, 4);

        QCOMPARE(w.popup.notices.size(), size_t(1));
        QCOMPARE(w.popup.notices[0].iMsgKind, 0);
        QVERIFY(w.popup.notices[0].bLongText);
        QCOMPARE(w.popup.notices[0].strText, QStringLiteral("The disk is insufficient, you need to free space!"));
        QCOMPARE(w.prompts.Toasts().size(), toasts);
        // The running and the queued records all go back to kNoDownload. None is marked as failed,
        // so they can be downloaded again once there is room.
        for (const QString key : {"1000", "1001", "1002"})
            QCOMPARE(w.Tile(key)->DownloadState(), int(VideoItem::kNoDownload));
        QVERIFY(!QFile::exists(path));
        QVERIFY(!QFile::exists(RecordListRules::ThumbnailPath(path)));
        QCOMPARE(w.logic.Video().Core().CallCount("StartDownload"), 1);
        // The engine has to be told to stop although it reported the state itself.
        QCOMPARE(w.logic.Video().Core().CallCount("StopDownload"), 1);
        QVERIFY(!w.view->IsDownloading());
        QVERIFY(w.view->DownloadButton()->isEnabled());  // the records are still selected
        QVERIFY(w.Log().find("ran out of disk space") != std::string::npos);
    }

    void leavingAsksFirst()
    {
        World w;
        w.ShowCloud(kLobby, CloudRecords(2));
        w.Tile("1000")->setSelected(true);
        w.prompts.ExpectMsgBox(QStringLiteral("download selected files"), ModalPrompts::kAccepted);
        w.view->DownloadButton()->click();
        // Both spies start after the download has begun, so they record only what the attempt to
        // leave causes.
        QSignalSpy day(w.view, &PlayBackView::SignalQuitStopDownload);
        QSignalSpy channel(w.view, &PlayBackView::SignalSelectChannelID);

        w.prompts.ExpectMsgBox(QStringLiteral("terminate the downloading tasks"), ModalPrompts::kRefused);
        w.view->SelectChannel(kVault);
        QCOMPARE(w.CloudQueries(), 1);
        // On a refusal the view sends out its own day and channel again, so that the parts of the
        // program that had already moved on come back to the list being downloaded.
        QCOMPARE(day.size(), 1);
        QCOMPARE(day.last().at(0).toDate(), QDate(2026, 3, 29));
        QCOMPARE(channel.last().at(0).value<int64_t>(), kLobby);
        QVERIFY(w.view->IsDownloading());

        const QString path = w.Tile("1000")->data(PlayBackView::kRoleDownloadPath).toString();
        // An empty file stands in for the record being written, since the fake player writes none.
        // It is closed before the download is dropped and the file removed.
        QFile partial(path);
        QVERIFY(partial.open(QIODevice::WriteOnly));
        partial.close();
        w.prompts.ExpectMsgBox(QStringLiteral("terminate the downloading tasks"), ModalPrompts::kAccepted);
        w.view->SelectChannel(kVault);
        // Only after the question is accepted does the new channel's query go out, with the
        // download stopped and its file gone.
        QCOMPARE(w.CloudQueries(), 2);
        QVERIFY(!w.view->IsDownloading());
        QVERIFY(!QFile::exists(path));
        QCOMPARE(w.logic.Video().Core().CallCount("StopDownload"), 1);
    }

    // Cancel keeps the downloads and the list they come from: the channel's name, the calendar
    // (day, times, record marks) and the current query go back to that list's, whatever the
    // person changed before the question.
    void cancelPutsLabelAndCalendarBackOnTheDownloadingList_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("another channel") << "channel";
        QTest::newRow("another day") << "day";
        QTest::newRow("other times") << "times";
        QTest::newRow("another channel's device records, then cloud again") << "mode";
    }
    void cancelPutsLabelAndCalendarBackOnTheDownloadingList()
    {
        QFETCH(QString, change);
        World w;
        w.ShowCloud(kLobby, CloudRecords(2));
        w.Tile("1000")->setSelected(true);
        w.prompts.ExpectMsgBox(QStringLiteral("download selected files"), ModalPrompts::kAccepted);
        w.view->DownloadButton()->click();
        PlaybackDateEditWidget* date = w.view->DateWidget();
        const QString dateText = date->DateText();
        // The query the list was made from. After the refusal the label, calendar and current
        // query are all measured against it.
        const RecordQuery_t listed = w.view->LastCloudQuery();
        QCOMPARE(dateText, QStringLiteral("2026/03/29 00:00-23:59"));

        // One refusal is registered for all four ways of leaving, and Pending() further down shows
        // that the question was really asked.
        w.prompts.ExpectMsgBox(QStringLiteral("terminate the downloading tasks"), ModalPrompts::kRefused);
        SingleCalendarWidget* calendar = date->GetCalendar();
        auto* ok = calendar->findChild<QPushButton*>(QStringLiteral("btnOK"));
        if (change == QLatin1String("channel")) {
            w.view->SelectChannel(kVault);
        } else if (change == QLatin1String("day")) {
            // The day and the times are changed in the calendar and confirmed with its OK button,
            // as a person does it, so the change is already visible when the question comes.
            calendar->SetDate(QDate(2026, 3, 27));
            ok->click();
        } else if (change == QLatin1String("times")) {
            calendar->SetTimeRange(QTime(9, 0), QTime(10, 30));
            ok->click();
        } else {
            // Device records of another channel may be looked at while cloud records download, so
            // no question comes yet and the label shows "Vault". It comes on the way back to cloud
            // mode, where the list would have to change.
            w.view->SetMode(PlayBackView::kDevice);
            w.view->SelectChannel(kVault);
            QCOMPARE(w.view->ChannelLabel()->toolTip(), QStringLiteral("Vault"));
            w.view->SetMode(PlayBackView::kCloud);
        }
        QCOMPARE(w.prompts.Pending(), 0);

        // Still the first query: a refusal must not load the list again, as that would drop the
        // tiles the downloads belong to.
        QCOMPARE(w.CloudQueries(), 1);
        QCOMPARE(w.view->CloudView()->ItemList().size(), 2);
        QVERIFY(w.view->IsDownloading());
        QCOMPARE(w.view->ChannelLabel()->toolTip(), QStringLiteral("Lobby entrance"));
        QCOMPARE(w.view->ChannelLabel()->text(), QStringLiteral("Lobby entrance"));
        QCOMPARE(date->DateText(), dateText);
        QDateTime begin;
        QDateTime end;
        date->GetDateTimeRange(begin, end);
        // The calendar's range is compared in the form the query has it, down to the second, which
        // the shown text with its hours and minutes cannot prove.
        QCOMPARE(begin.toString("yyyyMMddTHHmmss"), listed.strBeginTime);
        QCOMPARE(end.toString("yyyyMMddTHHmmss"), listed.strEndTime);
        QVERIFY(w.view->CurrentQuery() == listed);
        // The calendar's record days are asked for the list's channel.
        QCOMPARE(Args(w.LastCall(w.logic.Record().Core(), "QueryCloudRecordBitmap")).at(0), Key(kLobby));
    }

    // ---- the player ----

    void aDoubleClickPlaysAndNeighboursFollow()
    {
        World w;
        w.ShowCloud(kLobby, CloudRecords(3));
        emit w.view->CloudView()->SignalDoubleClicked(QStringLiteral("1000"));
        SinglePlayerDlg* dialog = w.view->PlayerDialog();
        QVERIFY(dialog->isVisible());
        // 2 is the state while a record opens. It becomes 1 when the player reports that the
        // picture has begun, and 12 when the connection is lost.
        QCOMPARE(dialog->GetVideoState(), 2);
        const QStringList args = Args(w.LastCall(w.logic.Video().Core(), "StartCloudPlayBack"));
        // 200 is the play id, the same one PlayBegan and PlayResult report under. Field 2 is the
        // record and field 7 the seconds into it.
        QCOMPARE(args.at(0), QStringLiteral("200"));
        QCOMPARE(args.at(1), QStringLiteral("SN-A"));
        QCOMPARE(args.at(2), QStringLiteral("1000"));
        QCOMPARE(args.at(7), QStringLiteral("0"));
        QCOMPARE(w.logic.User().Core().CallCount("SetLogReportInfo"), 1);
        // At the first record the button is off, but the signal can still come, so the next lines
        // send it directly.
        QVERIFY(!dialog->PrevButton()->isEnabled());
        QVERIFY(dialog->NextButton()->isEnabled());

        // Previous on the first record opens the same one again from its start.
        emit dialog->SignalPrev();
        QCOMPARE(w.logic.Video().Core().CallCount("StartCloudPlayBack"), 2);
        QCOMPARE(Args(w.LastCall(w.logic.Video().Core(), "StartCloudPlayBack")).at(2), QStringLiteral("1000"));
        emit dialog->SignalNext();
        QCOMPARE(Args(w.LastCall(w.logic.Video().Core(), "StartCloudPlayBack")).at(2), QStringLiteral("1001"));
        QVERIFY(dialog->PrevButton()->isEnabled());

        w.PlayBegan();
        QCOMPARE(dialog->GetVideoState(), 1);
        QVERIFY(dialog->IsPlaying());
        // The failure after playing has to clear IsPlaying() as well as change the dialog, since
        // the view is asked for it elsewhere.
        w.PlayResult(2);
        QCOMPARE(dialog->GetVideoState(), 12);
        QVERIFY(!w.view->IsPlaying());
    }

    void refreshResumesReplayRestartsAndTheSpeedCarriesOn()
    {
        World w;
        w.ShowCloud(kLobby, {CloudRecord(7, "080000", "082000"), CloudRecord(8, "083000", "085000")});
        emit w.view->CloudView()->SignalDoubleClicked(QStringLiteral("7"));
        SinglePlayerDlg* dialog = w.view->PlayerDialog();
        // Reads the arguments of the latest start anew on each call, as every step below causes
        // another one.
        auto lastStart = [&] { return Args(w.LastCall(w.logic.Video().Core(), "StartCloudPlayBack")); };
        // Refresh goes on from the dialog's position: the current time less the record's begin
        // gives 100 s as the offset. Replay ignores the position and starts at 0.
        dialog->SetCurrentTime(dialog->GetBeginTime() + 100);
        emit dialog->SignalRefreshVideo();
        QCOMPARE(lastStart().at(7), QStringLiteral("100"));
        emit dialog->SignalReplayVideo();
        QCOMPARE(lastStart().at(7), QStringLiteral("0"));

        // The speed is handed over in the start request (field 8) and kept in the dialog, so both
        // are checked. Device records are different and open at speed 1.
        dialog->SetPlaySpeed(4);
        emit dialog->SignalNext();
        QCOMPARE(lastStart().at(2), QStringLiteral("8"));
        QCOMPARE(lastStart().at(8), QStringLiteral("4"));
        QCOMPARE(dialog->GetPlaySpeed(), 4);
    }

    void aDeviceIndexPastTheListOpensNothing()
    {
        World w;
        w.view->SetMode(PlayBackView::kDevice);
        w.view->SelectChannel(kLobby);
        w.AnswerLastDeviceList(DeviceList(3, QDateTime(QDate(2026, 3, 29), QTime(9, 0))));
        // For device records the key is an index. "2" is the third record, which begins 2 x 600 s
        // after 09:00, at 09:20.
        emit w.view->LocalView()->SignalDoubleClicked(QStringLiteral("2"));
        QCOMPARE(w.logic.Video().Core().CallCount("PlayDevRecordStream"), 1);
        const QStringList args = Args(w.LastCall(w.logic.Video().Core(), "PlayDevRecordStream"));
        QCOMPARE(args.at(4).toLongLong(), QDateTime(QDate(2026, 3, 29), QTime(9, 20)).toSecsSinceEpoch());

        // The list is asked again while the dialog stays open and comes back shorter.
        w.view->OnRefresh();
        w.AnswerLastDeviceList(DeviceList(1, QDateTime(QDate(2026, 3, 29), QTime(9, 0))));
        // The dialog still stands for index 2 while the list now has one record. The index has to
        // be checked against the present list at each opening; here nothing starts and the call
        // count stays at 1.
        emit w.view->PlayerDialog()->SignalRefreshVideo();
        QCOMPARE(w.logic.Video().Core().CallCount("PlayDevRecordStream"), 1);
        QVERIFY(!w.view->IsPlaying());
    }

    void aFailedDeviceStartShowsDisconnected()
    {
        World w;
        w.view->SetMode(PlayBackView::kDevice);
        w.view->SelectChannel(kLobby);
        w.AnswerLastDeviceList(DeviceList(2, QDateTime(QDate(2026, 3, 29), QTime(9, 0))));
        // The refusal comes back from the start call itself, so the dialog must show it at once;
        // no callback will follow for a play that never began.
        w.logic.Video().Core().SetAnswer("PlayDevRecordStream", -7);
        emit w.view->LocalView()->SignalDoubleClicked(QStringLiteral("0"));
        QCOMPARE(w.view->PlayerDialog()->GetVideoState(), 12);
        QVERIFY(!w.view->IsPlaying());
        QVERIFY(w.Log().find("PlayDevRecordStream() failed") != std::string::npos);
        // A device record always opens at speed 1 with the speed hidden.
        QCOMPARE(w.view->PlayerDialog()->GetPlaySpeed(), 1);
    }

    void aFailedCloudStartShowsDisconnectedAndRefreshStartsAgain()
    {
        World w;
        w.ShowCloud(kLobby, CloudRecords(2));
        // As for the device above, but the test goes on to the way out: the dialog stays open and
        // offers the refresh picture.
        w.logic.Video().Core().SetAnswer("StartCloudPlayBack", -5);
        emit w.view->CloudView()->SignalDoubleClicked(QStringLiteral("1001"));
        SinglePlayerDlg* dialog = w.view->PlayerDialog();
        SinglePlayerWindow* video = dialog->VideoWidget()->PlayWindow();
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->GetVideoState(), 12);
        QCOMPARE(video->Text(), QStringLiteral("Disconnected, click refresh"));
        QVERIFY(video->IsPictureShown());
        QVERIFY(!w.view->IsPlaying());
        QVERIFY(w.Log().find("StartCloudPlayBack() failed") != std::string::npos);

        // The person clicks the refresh picture: the same record starts again.
        w.logic.Video().Core().SetAnswer("StartCloudPlayBack", 0);
        // A real click in the middle of the picture also tests where it is drawn and that it can
        // be hit, not only the signal behind it.
        QTest::mouseClick(video, Qt::LeftButton, Qt::NoModifier, video->PictureRect().center());
        QCOMPARE(w.logic.Video().Core().CallCount("StartCloudPlayBack"), 2);
        QCOMPARE(Args(w.LastCall(w.logic.Video().Core(), "StartCloudPlayBack")).at(2), QStringLiteral("1001"));
        QCOMPARE(dialog->GetVideoState(), 2);
        QVERIFY(w.view->IsPlaying());
        w.PlayBegan();
        QCOMPARE(dialog->GetVideoState(), 1);
        // Record 1001 is the second in the list. The failed start must not have lost the dialog's
        // place in it.
        QVERIFY(dialog->PrevButton()->isEnabled());
    }

    void aWrongKeyAsksAndTheTypedKeyIsRememberedOncePlaying()
    {
        World w;
        w.ShowCloud(kVault, {CloudRecord(31, "080000", "081000", true)});
        QVERIFY(w.Tile("31")->data(PlayBackView::kRoleLocked).toBool());
        emit w.view->CloudView()->SignalDoubleClicked(QStringLiteral("31"));
        // Nothing remembered and no "TCM": the serial is the key.
        QCOMPARE(w.view->GetCloudRecordKey(QStringLiteral("31")), QStringLiteral("SN-C"));
        // Status 7 is the refused key, shown as state 13, from which the unlock prompt can be
        // opened. Status 9 in the "TCM" test leads to 14 and another prompt.
        w.PlayResult(7);
        QCOMPARE(w.view->PlayerDialog()->GetVideoState(), 13);

        // A cancelled prompt keeps 13 and starts nothing.
        const int starts = w.logic.Video().Core().CallCount("StartCloudPlayBack");
        // The empty text makes the helper leave the prompt without a click on OK.
        AnswerKey(w, QString());
        emit w.view->PlayerDialog()->SignalUnlockVideo();
        QCOMPARE(w.prompts.Pending(), 0);
        QCOMPARE(w.logic.Video().Core().CallCount("StartCloudPlayBack"), starts);
        QCOMPARE(w.view->PlayerDialog()->GetVideoState(), 13);

        // A typed key passes through two places: it stays on the tile while the record opens, and
        // it moves to the memory kept by device serial once the picture plays.
        AnswerKey(w, QStringLiteral("vault-key"));
        emit w.view->PlayerDialog()->SignalUnlockVideo();
        QCOMPARE(w.logic.Video().Core().CallCount("StartCloudPlayBack"), starts + 1);
        // A cloud record is opened with the text as typed.
        const QString key = QStringLiteral("vault-key");
        QCOMPARE(QString::fromStdString(w.logic.Video().LastKey("StartCloudPlayBack")), key);
        QCOMPARE(w.Tile("31")->data(PlayBackView::kRoleTypedKey).toString(), key);
        QString remembered;
        // Not remembered yet: until the record plays nothing shows that the key is right, and a
        // wrong one would then be tried for the device's other records too.
        QVERIFY(!w.keys->GetPassword(QStringLiteral("SN-C"), &remembered, KeyMemory::kPlayback));
        w.PlayBegan();
        QVERIFY(w.keys->GetPassword(QStringLiteral("SN-C"), &remembered, KeyMemory::kPlayback));
        QCOMPARE(remembered, key);
        // The tile's copy is cleared once the key is remembered, and the lookup in the next line
        // finds it by the device instead.
        QVERIFY(w.Tile("31")->data(PlayBackView::kRoleTypedKey).toString().isEmpty());
        QCOMPARE(w.view->GetCloudRecordKey(QStringLiteral("31")), key);
        // The key must not reach the log at any step, neither as typed nor as an argument of the
        // start call.
        QVERIFY(w.Log().find("vault-key") == std::string::npos);
    }

    void aDeviceRecordIsUnlockedWithTheStreamKeyMadeFromTheText()
    {
        World w;
        w.view->SetMode(PlayBackView::kDevice);
        w.view->SelectChannel(kVault);
        w.AnswerLastDeviceList(DeviceList(2, QDateTime(QDate(2026, 3, 29), QTime(9, 0))));
        emit w.view->LocalView()->SignalDoubleClicked(QStringLiteral("0"));
        // The first try takes the serial as the key here too, as for cloud records.
        QCOMPARE(QString::fromStdString(w.logic.Video().LastKey("PlayDevRecordStream")), QStringLiteral("SN-C"));
        w.PlayResult(7);
        QCOMPARE(w.view->PlayerDialog()->GetVideoState(), 13);

        AnswerKey(w, QStringLiteral("vault-key"));
        emit w.view->PlayerDialog()->SignalUnlockVideo();
        QCOMPARE(w.prompts.Pending(), 0);
        QCOMPARE(w.logic.Video().Core().CallCount("PlayDevRecordStream"), 2);
        // The text typed is not the key itself here: a device record needs what MakeKey makes of
        // it. The tile and the memory hold the made key, so it must not be put through MakeKey a
        // second time.
        const QString key = UnlockVideoDlg::MakeKey(QStringLiteral("vault-key"), true);
        QCOMPARE(QString::fromStdString(w.logic.Video().LastKey("PlayDevRecordStream")), key);
        QCOMPARE(w.view->LocalTile(QStringLiteral("0"))->data(PlayBackView::kRoleTypedKey).toString(), key);
        w.PlayBegan();
        QString remembered;
        // Device records store their key under kRealPlay and cloud records under kPlayback. The
        // two have different forms for the same text, so one must not be found in the place of the
        // other.
        QVERIFY(w.keys->GetPassword(QStringLiteral("SN-C"), &remembered, KeyMemory::kRealPlay));
        QCOMPARE(remembered, key);
        QVERIFY(!w.keys->GetPassword(QStringLiteral("SN-C"), &remembered, KeyMemory::kPlayback));
    }

    void aTcmChannelAsksTheDevicePassword()
    {
        World w;
        w.ShowCloud(kGarage, {CloudRecord(41, "080000", "081000", true)});
        // Such a channel does not fall back on its serial. With nothing remembered the key is
        // empty, unlike the vault's "SN-C".
        QCOMPARE(w.view->GetCloudRecordKey(QStringLiteral("41")), QString());
        emit w.view->CloudView()->SignalDoubleClicked(QStringLiteral("41"));
        w.PlayResult(9);
        QCOMPARE(w.view->PlayerDialog()->GetVideoState(), 14);
        // The prompt is expected by its object name and gets no handler, so nothing is typed and
        // the record is not started again; the count stays at 1.
        w.prompts.ExpectExec(w.view->PasswordDialog()->objectName(), 0);
        emit w.view->PlayerDialog()->SignalUnlockDevice();
        QCOMPARE(w.prompts.Pending(), 0);
        QCOMPARE(w.logic.Video().Core().CallCount("StartCloudPlayBack"), 1);
    }

    void theDisplayStaysAwakeOnlyWhilePlayingOnTheActivePage()
    {
        World w;
        w.ShowCloud(kLobby, CloudRecords(2));
        // The view must be the active page first, since playing alone does not keep the display
        // awake.
        w.view->SetActive(true);
        emit w.view->CloudView()->SignalDoubleClicked(QStringLiteral("1000"));
        // The slot is called by name instead of waiting for the timer. It runs at once, because
        // the caller and the view share a thread.
        QMetaObject::invokeMethod(w.view, "OnVideoTimerOut");
        QVERIFY(w.awake.IsAwake());
        w.view->SetActive(false);
        QVERIFY(!w.view->PlayerDialog()->isVisible());
        // Leaving the page lets the display sleep right away, without waiting for the next tick.
        // The tick after it must not wake it again.
        QVERIFY(!w.awake.IsAwake());
        QMetaObject::invokeMethod(w.view, "OnVideoTimerOut");
        QVERIFY(!w.awake.IsAwake());
    }
};

// Makes the QApplication that the widgets need and runs the private slots in the order they are
// declared.
QTEST_MAIN(PlayBackViewTest)
#include "PlayBackViewTest.moc"
