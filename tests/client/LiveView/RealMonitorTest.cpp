// The live-view page over the fake logic library, its player reports fired from a thread of
// their own: results, the first picture, talk after play, late reports, IVS payloads, the
// automatic re-open on a hand-moved clock, the open road (windows, split growth, keys per
// edition and channel, prompts), the window actions, the observer side and the reset.
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <cstring>

#include "LiveViewWorld.h"
#include "DeviceManagerEvents.h"
#include "MonitorManagerEvents.h"
#include "Monitor/Playback/PlayBackFunction.h"
#include "Monitor/RealMonitor/RealBottomBar.h"
#include "Monitor/RealMonitor/RealLeftBar.h"
#include "Monitor/RealMonitor/LiveViewRules.h"
#include "Monitor/RealMonitor/RtspPasswordVerifyDlg.h"
#include "Monitor/RealMonitor/UnlockVideoDlg.h"
#include "RecordManagerEvents.h"
#include "VideoWindow/QPlayWndVideoNo.h"
#include "VideoWindow/QSinglePlayMnger.h"
#include "VideoWindow/VideoBar.h"
#include "VideoWindow/VideoPtzLimit.h"
#include "ZRSecurity.h"

using namespace live_test;

namespace {

// Takes the text from the cell's own mask widget and not from the window record, so a test that
// uses it checks what the cell shows.
QString MaskText(World& w, int window)
{
    return w.Grid()->Cell(window)->GetMask()->Text();
}

// Answers the stream-key prompt with `text`, or cancels it when `text` is empty.
void AnswerKey(World& w, const QString& text)
{
    // The answer is only queued here. It runs when the page opens the dialog with this object
    // name, so AnswerKey has to come before the Refresh that raises the prompt.
    w.prompts.ExpectExec(w.page->UnlockDialog()->objectName(), 0, [text](QDialog* dialog) {
        // The cast is unchecked; it holds because the expected name was taken from the page's own
        // unlock dialog.
        auto* unlock = static_cast<UnlockVideoDlg*>(dialog);
        if (text.isEmpty())
            return;
        unlock->PasswordEdit()->setText(text);
        // The text has to be in the field before the click, because the click on btnOK is what
        // hands the typed key over. An empty answer returns before both steps.
        unlock->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
}

// The list a queued argument carries (registered by name only, so read as its bytes).
template <typename T>
const std::vector<T>& VectorIn(const QVariant& value)
{
    // Nothing checks T against what the variant holds, so the caller must name the exact element
    // type. The reference points into the variant and lives no longer than it does.
    return *static_cast<const std::vector<T>*>(value.constData());
}

// Answers the device-password prompt with `text`.
void AnswerPassword(World& w, const QString& text)
{
    // The result 1 passed here accepts the dialog by itself, so unlike AnswerKey the handler only
    // fills in the field and clicks nothing. A result of 0 stands for cancel in the
    // device-password tests.
    w.prompts.ExpectExec(w.page->PasswordDialog()->objectName(), 1, [text](QDialog* dialog) {
        static_cast<RtspPasswordVerifyDlg*>(dialog)->PasswordEdit()->setText(text);
    });
}

// The device-password channel plays in `window` with `password` typed: opened, refused with
// the chosen key, opened again from the cell's prompt, first picture.
void OpenWithTypedPassword(World& w, int window, const QString& password)
{
    // PlayChannel opens in the selected window, so the selection has to be set first. The answer
    // is queued between the refusal and the refresh because the refresh with 14 is what raises the
    // prompt. On return the window plays and the selection has moved on to the next one.
    w.Video()->SetSelectedWnd(window);
    w.page->PlayChannel(kTcm);
    w.Result(window, 9);
    AnswerPassword(w, password);
    w.Refresh(window, 14);
    w.Began(window);
}

// A typed stream key is kept in the record and in the key memory as this digest, not as the typed
// text, so tests compare against it. Device passwords, by contrast, are compared as typed.
std::string Md5Of(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return ZRSecurity::Md5Digest(bytes.constData(), bytes.size());
}

}  // namespace

// Each test builds a World of its own, so page, fakes and clock start fresh. The tests read two
// codes per window. State is what the cell shows: 2 opening, 1 playing, 3 empty, 4 offline, 5
// channel deleted, 12 broken, 13 key wanted, 14 device password wanted. iPlayState is 0 after a
// request, -1 once a picture came, -4 when empty, and otherwise mostly the last result reported.
// Reports are fired from another thread and take effect when the events are delivered.
class RealMonitorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Windows count from 0, so a split of n cells shows windows 0 to n-1. The rows sit on the
    // edges of the steps: window 5 still fits 6 cells, window 6 needs 7, window 9 needs 10. Window
    // 0 gives 4, not 1.
    void pureRules_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("split");
        const int table[][2] = {{0, 4},   {3, 4},   {4, 6},   {5, 6},   {6, 7},   {7, 9},  {8, 9},
                                {9, 10},  {10, 13}, {12, 13}, {13, 16}, {15, 16}, {16, 25}, {24, 25}};
        for (const auto& row : table)
            QTest::addRow("window %d", row[0]) << row[0] << row[1];
    }
    void pureRules()
    {
        QFETCH(int, window);
        QFETCH(int, split);
        QCOMPARE(LiveViewRules::SplitForWindow(window), split);
    }

    // The page keeps a record-play engine of its own, made with it and gone with it.
    void thePageKeepsARecordPlayEngine()
    {
        World w;
        // Only direct children are searched, so an engine owned by some widget inside the page
        // would not be counted as the page's own.
        const QList<PlayBackFunction*> engines = w.page->findChildren<PlayBackFunction*>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(engines.size(), 1);
        // QPointer turns null by itself when the object is destroyed, which lets the test look at
        // the engine after the page is gone without touching freed memory.
        QPointer<PlayBackFunction> engine = engines.first();
        w.page.reset();
        QVERIFY(engine.isNull());
    }

    void splitForSeveralChannels()
    {
        // The count is rounded up to a split: 12 channels get 16 cells although a split of 13
        // exists. The flag changes the choice, as five channels get 9 cells without it and 4 with
        // it, so with the flag there can be fewer cells than channels.
        QCOMPARE(LiveViewRules::SplitForChannels(12, false), 16);
        QCOMPARE(LiveViewRules::SplitForChannels(10, true), 16);
        QCOMPARE(LiveViewRules::SplitForChannels(5, false), 9);
        QCOMPARE(LiveViewRules::SplitForChannels(5, true), 4);
        QCOMPARE(LiveViewRules::SplitForChannels(2, false), 4);
        QCOMPARE(LiveViewRules::SplitForChannels(1, false), 1);
        // The digits are only regrouped, with no shift to local time: 08:00 in the input stays
        // 08:00. Text that isn't such a time gives an empty string, not a guess.
        QCOMPARE(LiveViewRules::OfflineText(QStringLiteral("20260101T080000Z")), QStringLiteral("2026/01/01 08:00:00"));
        QCOMPARE(LiveViewRules::OfflineText(QStringLiteral("yesterday")), QString());
    }

    // ---- results ----

    void resultsSetTheCell_data()
    {
        // The channel is a 64-bit column because channel numbers can exceed 32 bits. The state
        // column is what the cell shows after the result, and stopped tells whether the page must
        // close the stream.
        QTest::addColumn<int64_t>("channel");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("stopped");
        QTest::newRow("3 connected") << kLobby << 3 << 2 << false;
        QTest::newRow("7 key refused") << kLobby << 7 << 13 << true;
        // The same result 7 as in the row above leads to 14 instead of 13, because this channel is
        // opened with a device password and so the password has to be asked for, not the stream
        // key.
        QTest::newRow("7 on a device-password channel") << kTcm << 7 << 14 << true;
        QTest::newRow("9 password refused") << kLobby << 9 << 14 << true;
        QTest::newRow("12 long play") << kLobby << 12 << 17 << true;
        QTest::newRow("2 failed") << kLobby << 2 << 12 << true;
        QTest::newRow("8 failed") << kLobby << 8 << 12 << true;
        QTest::newRow("-3 failed") << kLobby << -3 << 12 << true;
        QTest::newRow("-4 failed") << kLobby << -4 << 12 << true;
    }
    void resultsSetTheCell()
    {
        QFETCH(int64_t, channel);
        QFETCH(int, result);
        QFETCH(int, state);
        QFETCH(bool, stopped);
        World w;
        w.page->PlayChannel(channel);
        QCOMPARE(w.State(0), 2);
        QCOMPARE(w.Record(0).iPlayState, 0);
        // Both baselines are taken after the open. The page has already asked for the unlimited
        // windows once when it was made, and only what the result itself causes may count.
        const int closes = w.Closes();
        const int unlimited = w.logic.Monitor().Core().CallCount("GetUnlimitPlayWindow");
        w.Result(0, result);
        QCOMPARE(w.State(0), state);
        QCOMPARE(w.Record(0).iPlayState, result);
        // Comparing with greater-than tests whether the stream was closed, not how often. Only
        // result 3 leaves the stream running in these rows.
        QCOMPARE(w.Closes() > closes, stopped);
        // Result 12 is the one that makes the page ask again for the windows free of the play
        // limit; the other results must not cause that request.
        QCOMPARE(w.logic.Monitor().Core().CallCount("GetUnlimitPlayWindow") - unlimited, result == 12 ? 1 : 0);
        // Only a broken stream waits for an automatic re-open.
        QCOMPARE(w.page->RetryWindows() == std::vector<int>{0}, state == 12);
    }

    void firstPicturePlaysAndOpensSoundOfTheSelectedWindow()
    {
        World w;
        w.page->PlayChannel(kLobby);  // window 0, selection moves on to 1
        w.page->PlayChannel(kBackDoor);  // window 1
        QCOMPARE(w.Video()->GetSelectedWnd(), 2);
        // Two opens moved the selection on to window 2, which is empty. It is put back on window 1
        // so that one of the two playing windows is the selected one.
        w.Video()->SetSelectedWnd(1);
        w.Began(0);
        w.Began(1);
        QCOMPARE(w.State(0), 1);
        QCOMPARE(w.State(1), 1);
        QCOMPARE(w.Record(0).iPlayState, -1);
        QVERIFY(w.Record(0).bAudioOpen);
        // bAudioOpen is set in both records, yet the player gets a single OpenAudio, for window 1.
        // The flag says the window may sound; the selected window is the one that does.
        QVERIFY(w.Record(1).bAudioOpen);
        QVERIFY(w.Record(0).llBeginTime > 0);
        const auto audio = w.logic.Video().Core().Calls("OpenAudio");
        QCOMPARE(int(audio.size()), 1);
        QCOMPARE(audio.front().args, std::string("1"));
        QVERIFY(w.page->HasPlayingWnd());
    }

    void talkStartsOnceTheCallPlays()
    {
        World w;
        w.page->PlayAndTalk(kLobby);
        // The wish to talk waits in the record, since talk can't start before the stream plays.
        // The first picture uses it up: StartTalk is called once and the flag is cleared, so a
        // later picture doesn't start talk again.
        QVERIFY(w.Record(0).bTalkAfterPlay);
        QCOMPARE(w.logic.Video().Core().CallCount("StartTalk"), 0);
        w.Began(0);
        QCOMPARE(w.logic.Video().Core().CallCount("StartTalk"), 1);
        QVERIFY(w.Record(0).bTalking);
        QVERIFY(!w.Record(0).bTalkAfterPlay);
        QVERIFY(w.Grid()->Bar(0)->IsTalking());
        QVERIFY(theClientApp.m_bRealTalking);

        // The device's answer: talk open, then a failure clears the talking window.
        w.FromMedia([](const FakeVideoPlayer::Callbacks& c, void* ctx) { c.talkResult(4, ctx); });
        // Talk opens in two steps. StartTalk goes out with the first picture, and StartTalkAudio
        // follows only when the device has answered with 4.
        QCOMPARE(w.logic.Video().Core().CallCount("StartTalkAudio"), 1);
        w.FromMedia([](const FakeVideoPlayer::Callbacks& c, void* ctx) { c.talkResult(1, ctx); });
        QVERIFY(!w.Record(0).bTalking);
        QVERIFY(!w.Grid()->Bar(0)->IsTalking());
        QVERIFY(!theClientApp.m_bRealTalking);
    }

    // ---- late reports ----

    void reportsOfAClosedWindowAreDropped()
    {
        World w;
        w.page->PlayChannel(kLobby);
        // The media thread reports, but the window is closed before the report arrives.
        void* context = w.page->Engine();
        // The callbacks are registered under the engine's address, and the same address is handed
        // back as their last argument. A copy is taken so the thread doesn't read the fake's
        // table.
        const auto callbacks = w.logic.Video().RegisteredCallbacks().at(context);
        std::thread media([&] {
            callbacks.playerResult(0, 2, context);
            callbacks.playBegan(0, context);
        });
        // Joining first makes sure both reports were sent before the window is closed. They are
        // still unread then, and World::Deliver() lets the page read them after the close.
        media.join();
        // The direct connection runs the slot at once, ahead of the waiting reports. That order is
        // the whole point of the test.
        QMetaObject::invokeMethod(w.page.get(), "OnCloseVideo", Qt::DirectConnection, Q_ARG(int, 0));
        World::Deliver();
        QCOMPARE(w.State(0), 3);
        // Had the late failure been accepted, this would be 2 and the window would wait for a
        // retry. The late picture would have set it to -1.
        QCOMPARE(w.Record(0).iPlayState, -4);
        QVERIFY(w.page->RetryWindows().empty());
        QVERIFY(!w.page->HasOpenWnd());
    }

    // Old and new stream share window 0, so the window number alone can't tell whose failure
    // arrives. The page must know which request a report belongs to, or it would close a healthy
    // stream.
    void aLateFailureDoesNotBreakTheStreamThatReplacedIt()
    {
        World w;
        w.page->PlayChannel(kLobby);
        void* context = w.page->Engine();
        const auto callbacks = w.logic.Video().RegisteredCallbacks().at(context);
        std::thread media([&] { callbacks.playerResult(0, 2, context); });
        media.join();
        // A refresh opens the window again before the old stream's failure is read.
        w.Refresh(0, 12);
        // Counted after the refresh, so that a close made by the refresh itself isn't taken for
        // one caused by the late failure.
        const int closes = w.Closes();
        World::Deliver();
        QCOMPARE(w.State(0), 2);
        QCOMPARE(w.Record(0).iPlayState, 0);
        QCOMPARE(w.Closes(), closes);
        // Reports of the new stream still count.
        w.Began(0);
        QCOMPARE(w.State(0), 1);
    }

    void aReportForAWindowWithoutRequestChangesNothing()
    {
        World w;
        // Neither window was ever asked to open. A failure must not mark window 3 as broken, a
        // picture must not mark window 4 as playing, and no close may be sent for a stream that
        // doesn't exist.
        w.Result(3, 2);
        w.Began(4);
        QCOMPARE(w.State(3), 3);
        QCOMPARE(w.State(4), 3);
        QCOMPARE(w.Record(3).iPlayState, -4);
        QCOMPARE(w.Closes(), 0);
    }

    // ---- IVS ----

    void ivsLimitFlashesFromACopyOfThePayload()
    {
        World w;
        w.page->PlayChannel(kLobby);
        w.Began(0);
        w.FromMedia([](const FakeVideoPlayer::Callbacks& c, void* ctx) {
            char buffer[128];
            const char* text = R"({"Ptz":{"PtzLimitStatus":[1,-1]}})";
            std::strcpy(buffer, text);
            // The payload is passed with its length and is not to be read beyond it. The page
            // reads it later on its own thread, so it has to copy the bytes inside the callback.
            c.ivsInfo(0, buffer, 5, static_cast<int>(std::strlen(text)), 0, ctx);
            // The player reuses its buffer as soon as the callback returns.
            std::memset(buffer, 'x', sizeof buffer);
        });
        VideoPtzLimit* limit = w.Grid()->PtzLimit(0);
        // The two numbers are horizontal then vertical, with the sign giving the direction: [1,-1]
        // becomes 1 and -1.
        QCOMPARE(limit->Horizontal(), 1);
        QCOMPARE(limit->Vertical(), -1);
        QVERIFY(limit->IsFlashing());
    }

    // The first rows reuse a good payload and spoil only the type or the length, so they fail for
    // that reason alone.
    void badIvsPayloadsChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("length");
        const QByteArray good = R"({"Ptz":{"PtzLimitStatus":[1,1]}})";
        QTest::newRow("other type") << good << 4 << good.size();
        QTest::newRow("no length") << good << 5 << 0;
        // Ten bytes leave only {"Ptz":{"P, which is no complete JSON even though the buffer holds
        // the rest. The length given must win over the terminating null.
        QTest::newRow("cut short") << good << 5 << 10;
        QTest::newRow("not json") << QByteArray("Ptz limit") << 5 << 9;
        QTest::newRow("no Ptz") << QByteArray(R"({"Other":1})") << 5 << 11;
        QTest::newRow("three values") << QByteArray(R"({"Ptz":{"PtzLimitStatus":[1,1,1]}})") << 5 << 35;
        QTest::newRow("one value") << QByteArray(R"({"Ptz":{"PtzLimitStatus":[1]}})") << 5 << 31;
        QTest::newRow("texts") << QByteArray(R"({"Ptz":{"PtzLimitStatus":["a","b"]}})") << 5 << 37;
        QTest::newRow("huge number") << QByteArray(R"({"Ptz":{"PtzLimitStatus":[1e30,1]}})") << 5 << 36;
        QTest::newRow("array root") << QByteArray("[1,2]") << 5 << 5;
    }
    void badIvsPayloadsChangeNothing()
    {
        QFETCH(QByteArray, payload);
        QFETCH(int, type);
        QFETCH(int, length);
        World w;
        w.page->PlayChannel(kLobby);
        // The window plays, so the limit mark could flash here. If it stays dark, the payload was
        // the reason and not an idle window.
        w.Began(0);
        w.FromMedia([&](const FakeVideoPlayer::Callbacks& c, void* ctx) {
            c.ivsInfo(0, payload.constData(), type, length, 0, ctx);
        });
        QVERIFY(!w.Grid()->PtzLimit(0)->IsFlashing());
    }

    // ---- automatic re-open ----

    void retriesFollowTheScheduleFromEachLatestFailure()
    {
        World w;
        w.page->PlayChannel(kLobby);
        int opens = w.Opens();
        w.Result(0, 2);
        QCOMPARE(w.State(0), 12);
        QVERIFY(w.page->IsRetryTimerActive());
        // The count runs down: it tells how many re-opens are left, not how many were made. The
        // first failure sets it to five.
        QCOMPARE(w.Record(0).iRealRetryTimes, 5);

        // Seconds to wait after the first to the fifth failure. The wait must be exceeded, not
        // just reached: after the first failure a tick at 1 s does nothing and one at 2 s opens;
        // after the second, 5 s is too early and 6 s opens.
        const int gaps[] = {1, 5, 10, 30, 120};
        for (int gap : gaps) {
            // The hand-moved clock takes milliseconds. Each wait counts from the latest failure,
            // which is why the loop fails the window again at its end and doesn't set the clock
            // back.
            w.clock.Advance(gap * 1000);
            w.RetryTick();
            QCOMPARE(w.Opens(), opens);  // not past the gap yet
            w.clock.Advance(1000);
            w.RetryTick();
            QCOMPARE(w.Opens(), opens + 1);
            ++opens;
            QCOMPARE(w.State(0), 2);
            // The retry kept the channel and the stream type, and failed again.
            QCOMPARE(w.Record(0).iChannelId, int(kLobby));
            QCOMPARE(w.Record(0).iStreamType, 1);
            // This failure belongs to an automatic re-open, so it keeps the count going down. Were
            // it to arm five again, the retries would never end.
            w.Result(0, 2);
        }
        QCOMPARE(w.Record(0).iRealRetryTimes, 0);
        w.clock.Advance(600 * 1000);
        w.RetryTick();
        // Two ticks are enough to drop the used-up window from the waiting list. The timer is
        // checked after one more tick, since it stops when a tick finds nothing left to wait for.
        w.RetryTick();
        QCOMPARE(w.Opens(), opens);  // five at most
        QVERIFY(w.page->RetryWindows().empty());
        w.RetryTick();
        QVERIFY(!w.page->IsRetryTimerActive());
    }

    void aFirstPictureOrAUserOpenStartsTheCountAfresh()
    {
        World w;
        w.page->PlayChannel(kLobby);
        w.Result(0, 2);
        w.clock.Advance(2000);
        w.RetryTick();
        // One retry was spent, five down to four. The value matters for the next lines, because it
        // shows that the first picture clears a count that was really under way.
        QCOMPARE(w.Record(0).iRealRetryTimes, 4);
        w.Began(0);
        QCOMPARE(w.Record(0).iRealRetryTimes, 0);
        QCOMPARE(w.Record(0).iRealRetryLastTime, 0u);
        w.Result(0, 4);
        // Five again and not three: after a picture the stream counts as new, so its next failure
        // starts the schedule from the one-second wait.
        QCOMPARE(w.Record(0).iRealRetryTimes, 5);

        // The user's refresh resets too; its own failure arms five again.
        w.clock.Advance(2000);
        w.RetryTick();
        QCOMPARE(w.Record(0).iRealRetryTimes, 4);
        w.Refresh(0, 12);
        QCOMPARE(w.Record(0).iRealRetryTimes, 0);
        w.Result(0, 2);
        QCOMPARE(w.Record(0).iRealRetryTimes, 5);
    }

    void aFailedStartShowsRefreshAndKeepsTheChannel()
    {
        World w;
        // Here OpenVideo itself fails, so no player report ever comes. The page has to treat the
        // return value like a broken stream: state 12, and the window waits for a retry.
        w.logic.Video().Core().SetAnswer("OpenVideo", -7);
        w.page->PlayChannel(kLobby);
        QCOMPARE(w.State(0), 12);
        QCOMPARE(w.Grid()->Bar(0)->Title(), QStringLiteral("Lobby entrance"));
        QCOMPARE(w.Record(0).iChannelId, int(kLobby));
        QCOMPARE(w.Record(0).iStreamType, 1);
        // The window counts as open although no stream runs, because it still holds a channel.
        // Channel and stream type must stay in the record, since the retry opens from them.
        QVERIFY(w.page->HasOpenWnd());
        QCOMPARE(w.page->RetryWindows(), std::vector<int>{0});

        // The retry finds the channel; this time the player opens it.
        w.logic.Video().Core().SetAnswer("OpenVideo", 0);
        w.clock.Advance(2000);
        w.RetryTick();
        QCOMPARE(w.State(0), 2);
        w.Began(0);
        QCOMPARE(w.State(0), 1);
    }

    // ---- the open road ----

    void doubleClickOpensInTheSelectedWindowAndMovesOn()
    {
        World w;
        QCOMPARE(w.Video()->GetWndNum(), 4);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(w.State(i), 3);
        // The last of the four cells is chosen so that moving the selection on has to wrap round
        // to 0.
        w.Video()->SetSelectedWnd(3);
        w.page->PlayChannel(kLobby);
        QCOMPARE(w.State(3), 2);
        QCOMPARE(w.Grid()->Bar(3)->Title(), QStringLiteral("Lobby entrance"));
        QCOMPARE(w.Video()->GetSelectedWnd(), 0);  // wraps after the last cell
        const auto open = w.logic.Video().Core().Calls("OpenVideo").back();
        QCOMPARE(open.args, std::string("3|101|true|1"));  // window, channel, a key, sub stream
        QVERIFY(w.Record(3).bSupportTalk);
        QVERIFY(w.Record(3).bSupportPTZ);
        // Opening the same channel again: the window is found by the low 32 bits.
        const int opens = w.Opens();
        // The window must be playing before the channel is asked for again. A channel found in a
        // window that doesn't play is opened anew, which would raise the count.
        w.Began(3);
        w.page->PlayChannel(kLobbyHigh);
        QCOMPARE(w.Opens(), opens);
        QCOMPARE(w.Video()->GetSelectedWnd(), 3);
    }

    void aPlayingChannelFarOutGrowsTheSplit()
    {
        World w;
        w.page->OnSplitChanged(25);
        w.page->PlayChannelInWnd(kLobby, 17, false);
        w.Began(17);
        // Going down to 9 cells hides window 17 but doesn't stop its stream. This is how a playing
        // channel comes to lie outside the visible split.
        w.page->OnSplitChanged(9);
        const int opens = w.Opens();
        w.page->PlayChannel(kLobby);
        // Window 17 lies past the 16 cells of the next smaller split, so SplitForWindow gives 25.
        // The new split is also kept in QSystem, as checked below.
        QCOMPARE(w.Video()->GetWndNum(), 25);
        QCOMPARE(w.Video()->GetSelectedWnd(), 17);
        QCOMPARE(w.Opens(), opens);  // it plays: not opened again
        QCOMPARE(QSystem::Instance()->RealPlaySplit, 25);

        // Not playing: opened again, with the sub stream.
        w.Result(17, 2);
        w.page->OnSplitChanged(4);
        w.page->PlayChannel(kLobby);
        QCOMPARE(w.Video()->GetWndNum(), 25);
        QCOMPARE(w.Opens(), opens + 1);
        QCOMPARE(w.State(17), 2);
    }

    void playSelectionChoosesTheSplit()
    {
        World w;
        const std::vector<int64_t> many = {kLobby, kBackDoor, kCustom, kTcm, kNvr1, kOffline};
        // Without the last flag the offline channel is left out first, and five channels give 9
        // cells, with cell 5 left empty. With the flag all six count, the split is 4, and the
        // channels beyond the fourth find no cell.
        w.page->DoPlaySelection(many, 0, true, false);  // five online: 9
        QCOMPARE(w.Video()->GetWndNum(), 9);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(w.State(i), 2);
        QCOMPARE(w.State(5), 3);

        // Going back to a single cell first makes sure the 4 cells seen afterwards come from the
        // new selection and not from the one before.
        w.page->OnSplitChanged(1);
        w.page->DoPlaySelection(many, 0, true, true);  // all six: 4 cells
        QCOMPARE(w.Video()->GetWndNum(), 4);
        QCOMPARE(w.State(3), 2);

        w.page->OnSplitChanged(1);
        w.page->DoPlaySelection({kLobby, kBackDoor}, 0, true, false);
        QCOMPARE(w.Video()->GetWndNum(), 4);
        w.page->DoPlaySelection({}, 0, true, false);
        // Windows run from 0 to 24, so 25 is the first start window that doesn't exist. Like the
        // empty list, it must leave the playing cells alone.
        w.page->DoPlaySelection({kLobby}, 25, true, false);
        QCOMPARE(w.State(0), 2);  // invalid asks change nothing
    }

    void droppedChannelsOpenOnlineOnesFromTheSelectedWindow()
    {
        World w;
        w.Video()->SetSelectedWnd(1);
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // The dropped data is a plain run of 64-bit numbers with no count in front, written by
        // QDataStream, so the reader has to take them with the same type and byte order until the
        // data ends.
        out << qint64(kLobby) << qint64(kOffline) << qint64(kBackDoor);
        w.page->OnAcceptDropEvent(8, bytes);
        QCOMPARE(w.State(1), 2);
        // The offline channel in the middle takes no window: the third channel lands in window 2,
        // right after the first one, and window 3 stays empty. The log is told of the two channels
        // opened.
        QCOMPARE(w.State(2), 2);
        QCOMPARE(w.State(3), 3);
        QCOMPARE(w.logic.User().Core().CallCount("SetLogReportInfo"), 2);
    }

    void anOfflineChannelShowsItsLastOfflineTime()
    {
        World w;
        w.page->PlayChannel(kOffline);
        QCOMPARE(w.State(0), 4);
        QCOMPARE(MaskText(w, 0), QStringLiteral("Device Offline: 2026/01/01 08:00:00"));
        // The code 4 is set by the page itself. No call reaches the player for an offline channel,
        // yet the window counts as open because it holds the channel and shows the mask.
        QCOMPARE(w.Record(0).iPlayState, 4);
        QCOMPARE(w.Opens(), 0);
        QVERIFY(w.page->HasOpenWnd());
    }

    void keysFollowEditionAndChannel()
    {
        {
            World w;  // domestic: the serial
            w.page->PlayChannel(kLobby);
            QCOMPARE(w.Record(0).strKey, QStringLiteral("SN-A"));
            QCOMPARE(w.Record(0).iEncryptMode, 0);
            w.page->PlayChannel(kCustom);
            // A custom-key device also starts out with its serial as the key; only the mode tells
            // it apart. The key memory is looked at first, as the remembered key below shows.
            QCOMPARE(w.Record(1).strKey, QStringLiteral("SN-C"));
            QCOMPARE(w.Record(1).iEncryptMode, 1);
            w.page->PlayChannel(kTcm);
            QCOMPARE(w.Record(2).iEncryptMode, 3);
            // A remembered key of a custom-key device.
            w.keys->UpdatePassword(QStringLiteral("SN-C"), QStringLiteral("k3y"), KeyMemory::kRealPlay);
            // Window 3 is named outright because windows 0 to 2 are taken. The channel already
            // sits in window 1, where PlayChannel would find it again instead of opening a fresh
            // one.
            w.page->PlayChannelInWnd(kCustom, 3, false);
            QCOMPARE(w.Record(3).strKey, QStringLiteral("k3y"));
        }
        {
            World w;
            // Set after the page was made, so the edition has to be read at each open. It lives in
            // the QSystem instance and not in the World, which is why it is set back before the
            // block ends.
            QSystem::Instance()->Native = false;  // the other edition: the generated record key
            w.page->PlayChannel(kLobby);
            const std::string generated = ZRSecurity::GenerateRecordKey("SN-A", 4);
            QCOMPARE(w.Record(0).strKey, QString::fromStdString(generated));
            QSystem::Instance()->Native = true;
        }
    }

    void aCustomKeyIsAskedForRememberedAndReused()
    {
        World w;
        w.page->PlayChannel(kCustom);
        w.Result(0, 7);
        QCOMPARE(w.State(0), 13);

        // Cancelled: the window stays as it was.
        const int opens = w.Opens();
        AnswerKey(w, QString());
        w.Refresh(0, 13);
        // Nothing pending means the prompt really came up and used the queued answer. Without this
        // check a page that never asked would pass the cancel test too.
        QCOMPARE(w.prompts.Pending(), 0);
        QCOMPARE(w.Opens(), opens);
        QCOMPARE(w.State(0), 13);

        // A wrong key: refused again.
        AnswerKey(w, QStringLiteral("wrong"));
        w.Refresh(0, 13);
        // The typed key goes into the record at once, as its digest. Being in the record doesn't
        // mean it was accepted: the next result refuses it and the cell asks again.
        QCOMPARE(w.Record(0).strKey, QString::fromStdString(Md5Of(QStringLiteral("wrong"))));
        w.Result(0, 7);
        QCOMPARE(w.State(0), 13);

        // The right key plays and is remembered for the device.
        AnswerKey(w, QStringLiteral("right"));
        w.Refresh(0, 13);
        // The first picture is the proof that the key was right, so the memory is checked only
        // after it.
        w.Began(0);
        QCOMPARE(w.State(0), 1);
        QString remembered;
        QVERIFY(w.keys->GetPassword(QStringLiteral("SN-C"), &remembered, KeyMemory::kRealPlay));
        QCOMPARE(remembered, QString::fromStdString(Md5Of(QStringLiteral("right"))));

        // The next open needs no prompt.
        w.page->PlayChannelInWnd(kCustom, 2, false);
        QCOMPARE(w.Record(2).strKey, remembered);
        // Prompts that no test line expected are collected here. An empty list shows that the open
        // in window 2 took the remembered key without asking.
        QCOMPARE(w.prompts.Unexpected(), QStringList());
    }

    void theDefaultKeyIsNotRemembered()
    {
        World w;
        w.page->PlayChannel(kCustom);
        // The picture came with the key the page chose by itself. Only a key that was typed is
        // worth remembering, so the memory must have nothing for this device.
        w.Began(0);
        QString remembered;
        QVERIFY(!w.keys->GetPassword(QStringLiteral("SN-C"), &remembered, KeyMemory::kRealPlay));
    }

    void aWaitingWindowOfTheSameRecorderFollowsTheKeyThatWorked()
    {
        World w;
        w.page->PlayChannelInWnd(kNvr1, 0, false);
        w.page->PlayChannelInWnd(kNvr2, 1, false);
        w.page->PlayChannelInWnd(kNvr3, 2, false);
        w.Result(1, 7);
        w.Result(2, 7);
        AnswerKey(w, QStringLiteral("nvr"));
        // Window 0 was never refused. The number 13 passed with the refresh is enough to raise the
        // key prompt, whatever state the cell is in.
        w.Refresh(0, 13);
        // Taken after the refresh, which is itself an open, so that the one extra open below can
        // only come from the first picture in window 0.
        const int opens = w.Opens();
        w.Began(0);
        QCOMPARE(w.Opens(), opens + 1);  // only the lower waiting window
        QCOMPARE(w.State(1), 2);
        QCOMPARE(w.State(2), 13);
        // Window 1 got the digest of the key typed for window 0, without a prompt of its own.
        // Window 2 still waits at 13, so one picture re-opens one waiting window at most here.
        QCOMPARE(w.Record(1).strKey, QString::fromStdString(Md5Of(QStringLiteral("nvr"))));
    }

    void aDevicePasswordIsAskedFromFourteen()
    {
        World w;
        w.page->PlayChannel(kTcm);
        w.Result(0, 9);
        QCOMPARE(w.State(0), 14);

        // Result 0 with no handler cancels the dialog. The refresh must then change nothing: no
        // open, and the cell goes on asking.
        w.prompts.ExpectExec(w.page->PasswordDialog()->objectName(), 0);
        const int opens = w.Opens();
        w.Refresh(0, 14);
        QCOMPARE(w.Opens(), opens);
        QCOMPARE(w.State(0), 14);

        w.prompts.ExpectExec(w.page->PasswordDialog()->objectName(), 1, [](QDialog* dialog) {
            static_cast<RtspPasswordVerifyDlg*>(dialog)->PasswordEdit()->setText(QStringLiteral("admin123"));
        });
        w.Refresh(0, 14);
        QCOMPARE(w.prompts.Pending(), 0);
        QCOMPARE(w.Opens(), opens + 1);
        // The password is kept as typed. The device checks it itself, so a digest as used for the
        // stream key would not do here.
        QCOMPARE(w.Record(0).strKey, QStringLiteral("admin123"));
        w.Began(0);
        QCOMPARE(w.State(0), 1);
        QCOMPARE(w.prompts.Unexpected(), QStringList());
    }

    // A device-password channel the person opened with the password typed: every re-open
    // without prompts hands the device that password again, and asks nothing.
    void aReopenWithoutPromptsKeepsTheTypedPassword_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("automatic re-open after a drop") << 0;
        QTest::newRow("click refresh after a drop") << 1;
        QTest::newRow("resume after pause") << 2;
        QTest::newRow("other stream type") << 3;
        QTest::newRow("double click on the dropped channel") << 4;
    }
    void aReopenWithoutPromptsKeepsTheTypedPassword()
    {
        QFETCH(int, way);
        World w;
        OpenWithTypedPassword(w, 0, QStringLiteral("admin123"));
        // Counted while the channel plays with the typed password. Whatever the way back, exactly
        // one more open is allowed, and it must carry that password.
        const int opens = w.Opens();
        switch (way) {
        case 0:
            w.Result(0, 2);
            QCOMPARE(w.State(0), 12);
            // Two seconds are past the one-second wait that follows a first failure, so a single
            // tick is enough.
            w.clock.Advance(2000);
            w.RetryTick();
            break;
        case 1:
            w.Result(0, 2);
            w.Refresh(0, 12);
            break;
        case 2:
            // Pause and stream type work on the selected window, and opening the channel moved the
            // selection on to window 1.
            w.Video()->SetSelectedWnd(0);
            Call(w, "OnPause", Q_ARG(bool, true));
            // Ending the pause opens the stream anew, which is why this way also counts as one
            // open and needs the password again.
            Call(w, "OnPause", Q_ARG(bool, false));
            break;
        case 3:
            w.Video()->SetSelectedWnd(0);
            Call(w, "OnStreamTypeChange", Q_ARG(int, 0));
            break;
        case 4:
            w.Result(0, 2);
            // The selection is on window 1 by now, but the channel is still held by window 0. It
            // is found there and opened there again.
            w.page->PlayChannel(kTcm);
            break;
        }
        QCOMPARE(w.Opens(), opens + 1);
        QCOMPARE(w.Record(0).iChannelId, int(kTcm));
        QCOMPARE(w.Record(0).strKey, QStringLiteral("admin123"));
        w.Began(0);
        QCOMPARE(w.State(0), 1);
        QCOMPARE(w.prompts.Unexpected(), QStringList());
    }

    // Once the device refuses the password (changed meanwhile), it is not tried again without
    // asking: the cell asks, and a re-open without prompts chooses the key as for a new open.
    // A closed window forgets the password too.
    void aRefusedOrClosedPasswordIsNotReused()
    {
        World w;
        // The key the page picks when nobody typed one. It depends on the serial and the edition,
        // so it is worked out here and not written down.
        const QString chosen = RealPlayFunction::DefaultStreamKey(QStringLiteral("SN-T"), QSystem::Instance()->Native);
        OpenWithTypedPassword(w, 0, QStringLiteral("admin123"));
        w.Result(0, 2);
        w.Refresh(0, 12);
        QCOMPARE(w.Record(0).strKey, QStringLiteral("admin123"));
        // The drop before this (2) kept the password, but this refusal (9) must throw it away.
        // Otherwise each re-open would send the device a password it has already turned down.
        w.Result(0, 9);
        QCOMPARE(w.State(0), 14);
        QCOMPARE(MaskText(w, 0), QStringLiteral("Please input right device password"));
        w.page->PlayChannel(kTcm);
        QCOMPARE(w.Record(0).strKey, chosen);

        // Window 0 must let go of the channel first. While it holds it, a request for the channel
        // would be served in window 0 and never reach window 1.
        Call(w, "OnCloseVideo", Q_ARG(int, 0));
        OpenWithTypedPassword(w, 1, QStringLiteral("admin123"));
        QCOMPARE(w.Record(1).strKey, QStringLiteral("admin123"));
        Call(w, "OnCloseVideo", Q_ARG(int, 1));
        // Opening moved the selection on to window 2. It is put back so the channel opens in the
        // very window that was closed, where a password not forgotten would show up.
        w.Video()->SetSelectedWnd(1);
        w.page->PlayChannel(kTcm);
        QCOMPARE(w.Record(1).strKey, chosen);
        QCOMPARE(w.prompts.Unexpected(), QStringList());
    }

    // A tour that comes back to the device-password channel in its window opens it with the
    // password typed there on the tour's previous round.
    void aTourComingBackKeepsTheTypedPassword()
    {
        World w;
        // On tour: the device-password channel and two others, one window.
        w.logic.Device().SetRights(kTcm, 1, "Real");
        w.logic.Device().SetRights(kLobby, 1, "Real");
        w.logic.Device().SetRights(kBackDoor, 1, "Real");
        Call(w, "OnBeginTour", Q_ARG(int, 1), Q_ARG(int, 20));
        auto untilTcm = [&w] {
            // The number of steps is limited, so a tour that never reaches the channel fails the
            // test instead of hanging it. With three channels on tour, 20 steps go round several
            // times.
            for (int step = 0; step < 20 && w.Record(0).iChannelId != int(kTcm); ++step)
                Call(w, "OnTourTimeOut");
            return w.Record(0).iChannelId == int(kTcm);
        };
        QVERIFY(untilTcm());
        w.Result(0, 9);
        AnswerPassword(w, QStringLiteral("admin123"));
        w.Refresh(0, 14);
        QCOMPARE(w.Record(0).strKey, QStringLiteral("admin123"));
        w.Began(0);
        Call(w, "OnTourTimeOut");
        // The tour has to leave the channel first. Without this check the next search could
        // succeed on the spot, and the password would never have had to survive a round.
        QVERIFY(w.Record(0).iChannelId != int(kTcm));
        QVERIFY(untilTcm());
        QCOMPARE(w.Record(0).strKey, QStringLiteral("admin123"));
        QCOMPARE(w.prompts.Unexpected(), QStringList());
        w.page->StopTour();
    }

    // ---- window actions ----

    void recordingIndicatorFollowsTheRecording()
    {
        World w;
        QMetaObject::invokeMethod(w.page.get(), "OnRecord", Qt::DirectConnection, Q_ARG(bool, true), Q_ARG(int, 0));
        QVERIFY(!w.Grid()->Bar(0)->IsRecording());  // nothing plays: no recording, no mark
        w.page->PlayChannel(kLobby);
        w.Began(0);
        w.Video()->SetSelectedWnd(0);
        // The window -1 stands for the selected one. Opening moved the selection on to window 1,
        // hence the line before this that puts it back on 0.
        QMetaObject::invokeMethod(w.page.get(), "OnRecord", Qt::DirectConnection, Q_ARG(bool, true), Q_ARG(int, -1));
        QVERIFY(w.Record(0).bRecording);
        QVERIFY(w.Grid()->Bar(0)->IsRecording());
        // A full disk ends the recording from outside, with no click. Record, bar and player must
        // all follow, and the player must be told to stop exactly once.
        w.page->OnRecDiskFull();
        QVERIFY(!w.Record(0).bRecording);
        QVERIFY(!w.Grid()->Bar(0)->IsRecording());
        QCOMPARE(w.logic.Video().Core().CallCount("StopRecord"), 1);
    }

    void captureOnlyWhilePlaying()
    {
        World w;
        w.Video()->SetSelectedWnd(0);
        QMetaObject::invokeMethod(w.page.get(), "OnCapture", Qt::DirectConnection);
        QCOMPARE(w.logic.Video().Core().CallCount("SnapPic"), 0);
        w.page->PlayChannel(kLobby);
        w.Began(0);
        // OnCapture takes no window and works on the selected one, which is window 1 after the
        // open. Left there, the picture would be asked of an empty window.
        w.Video()->SetSelectedWnd(0);
        QMetaObject::invokeMethod(w.page.get(), "OnCapture", Qt::DirectConnection);
        QCOMPARE(w.logic.Video().Core().CallCount("SnapPic"), 1);
    }

    void soundTogglesAndFollowsTheSelection()
    {
        World w;
        w.page->PlayChannelInWnd(kLobby, 0, false);
        w.page->PlayChannelInWnd(kBackDoor, 1, false);
        // The selection is set before the first pictures, since a window's sound is opened at its
        // first picture only if it is the selected one.
        w.Video()->SetSelectedWnd(0);
        w.Began(0);
        w.Began(1);
        QCOMPARE(w.logic.Video().Core().CallCount("OpenAudio"), 1);  // window 0 only
        QMetaObject::invokeMethod(w.page.get(), "OnClick", Qt::DirectConnection, Q_ARG(int, 1), Q_ARG(int, 0),
                                  Q_ARG(int, 0));
        // Moving to window 1 closes the old window's sound and opens the new one's, so two windows
        // are never heard together.
        QCOMPARE(w.logic.Video().Core().Calls("CloseAudio").back().args, std::string("0"));
        QCOMPARE(w.logic.Video().Core().Calls("OpenAudio").back().args, std::string("1"));
        w.Video()->SetSelectedWnd(1);
        QMetaObject::invokeMethod(w.page.get(), "OnSound", Qt::DirectConnection, Q_ARG(bool, false));
        QVERIFY(!w.Record(1).bAudioOpen);
        // The same argument is sent twice with opposite effects. The slot goes by the sound state
        // in the record and flips it, so the flag passed in doesn't decide the outcome.
        QMetaObject::invokeMethod(w.page.get(), "OnSound", Qt::DirectConnection, Q_ARG(bool, false));
        QVERIFY(w.Record(1).bAudioOpen);
    }

    void talkIsExclusive()
    {
        World w;
        // A second channel that can talk is needed, because the back-door channel lacks the
        // ability, as the end of the test shows. It has to be known to the device fake before it
        // is played.
        auto other = OnlineChannel(103, "SN-A", 3, "Hall");
        other.strDeviceAbility = "AudioTalk";
        w.logic.Device().AddChannel(other);
        w.page->PlayChannelInWnd(kLobby, 0, false);
        w.page->PlayChannelInWnd(103, 1, false);
        w.Began(0);
        w.Began(1);
        QMetaObject::invokeMethod(w.page.get(), "OnTalk", Qt::DirectConnection, Q_ARG(bool, true), Q_ARG(int, 0));
        QVERIFY(w.Record(0).bTalking);
        QMetaObject::invokeMethod(w.page.get(), "OnTalk", Qt::DirectConnection, Q_ARG(bool, true), Q_ARG(int, 1));
        // Starting talk in window 1 ends it in window 0 with no call for that. Both the record and
        // the bar of window 0 must change, while the program-wide flag stays on.
        QVERIFY(!w.Record(0).bTalking);
        QVERIFY(!w.Grid()->Bar(0)->IsTalking());
        QVERIFY(w.Record(1).bTalking);
        QVERIFY(theClientApp.m_bRealTalking);
        // Closing the talking window must also end the talk, or the program-wide flag would claim
        // a talk that no window holds any more.
        QMetaObject::invokeMethod(w.page.get(), "OnCloseVideo", Qt::DirectConnection, Q_ARG(int, 1));
        QVERIFY(!theClientApp.m_bRealTalking);
        // A channel without the talk ability never talks.
        w.page->PlayChannelInWnd(kBackDoor, 2, false);
        w.Began(2);
        QMetaObject::invokeMethod(w.page.get(), "OnTalk", Qt::DirectConnection, Q_ARG(bool, true), Q_ARG(int, 2));
        QVERIFY(!w.Record(2).bTalking);
    }

    // ---- observer side and reset ----

    void notificationsCloseOrMarkWindows()
    {
        World w;
        w.page->PlayChannelInWnd(kLobby, 0, false);
        w.page->PlayChannelInWnd(kBackDoor, 1, false);
        auto deleted = std::make_unique<ZRLogic::DeviceManagerNotifyChannelDelEvent>();
        deleted->iKind = ZRLogic::ZRLogicEvent::KIND_NOTIFY;
        deleted->iChnlUID = kBackDoor;
        // The event is moved in, so it belongs to the fake from here on and the local pointer is
        // empty.
        w.logic.Device().Core().Deliver(std::move(deleted));
        w.logic.WaitDelivered();
        // The wait before this covers only the fake's side. The page acts when its own event loop
        // runs, so the check is repeated until the state changes or the time is up.
        QTRY_COMPARE(w.State(1), 5);
        QCOMPARE(w.Record(1).iPlayState, -3);
        QCOMPARE(w.State(0), 2);

        auto clear = std::make_unique<ZRLogic::DeviceManagerNotifyClearEvent>();
        clear->iKind = ZRLogic::ZRLogicEvent::KIND_NOTIFY;
        w.logic.Device().Core().Deliver(std::move(clear));
        w.logic.WaitDelivered();
        QTRY_COMPARE(w.State(0), 3);
        // The clear also empties window 1, which only carried the mark of a deleted channel: 5
        // becomes 3. Afterwards no window counts as open.
        QCOMPARE(w.State(1), 3);
        QVERIFY(!w.page->HasOpenWnd());
    }

    void unaskedAnswersAreDropped()
    {
        World w;
        QSignalSpy cloud(w.page.get(), &RealMonitor::SignalQueryCloudRecordResponse);
        auto answer = std::make_unique<ZRLogic::RecordManagerQueryCloudRecordEvent>();
        answer->iKind = ZRLogic::ZRLogicEvent::KIND_RESPONSE;
        // No request of the page has this number. The page has to match a response to what it
        // asked for, and drop the ones it can't place.
        answer->iSeq = 77;
        w.logic.Record().Core().Deliver(std::move(answer));
        w.logic.WaitDelivered();
        // The waiting events are run first. Without that, a count of 0 would say only that the
        // page had not yet looked at the answer.
        World::Deliver();
        QCOMPARE(cloud.count(), 0);
    }

    void answersAndNotificationsAreReEmitted()
    {
        World w;
        // The spies must stand before the first event is sent, since a spy records only the
        // signals that come after it was made.
        QSignalSpy zoom(w.page.get(), &RealMonitor::SignalGetZoomFocusValue);
        QSignalSpy unlimited(w.page.get(), &RealMonitor::SignalGetUnlimitPlayWindow);
        QSignalSpy siren(w.page.get(), &RealMonitor::SignalNotifySirenStatus);
        QSignalSpy light(w.page.get(), &RealMonitor::SignalNotifyWhiteLightStatus);
        QSignalSpy camera(w.page.get(), &RealMonitor::SignalNotifyCameraStatus);
        QSignalSpy expired(w.page.get(), &RealMonitor::SignalNotifyUnlimitExpire);
        QSignalSpy local(w.page.get(), &RealMonitor::SignalQueryLocalRecordResponse);

        auto focus = std::make_unique<ZRLogic::MonitorGetZoomFocusEvent>();
        focus->iKind = ZRLogic::ZRLogicEvent::KIND_RESPONSE;
        focus->iChnlUID = kLobby;
        focus->dValue = 0.5;
        w.logic.Monitor().Core().Deliver(std::move(focus));
        auto windows = std::make_unique<ZRLogic::MonitorGetUnlimitPlayWindow>();
        windows->iKind = ZRLogic::ZRLogicEvent::KIND_RESPONSE;
        windows->vecWindowInfo.resize(2);
        w.logic.Monitor().Core().Deliver(std::move(windows));
        auto expiry = std::make_unique<ZRLogic::MonitorNotifyUnlimitWindowExpire>();
        expiry->iKind = ZRLogic::ZRLogicEvent::KIND_NOTIFY;
        expiry->lUserId = 9;
        expiry->vecWindowNums = {1, 2};
        w.logic.Monitor().Core().Deliver(std::move(expiry));
        auto sirenOn = std::make_unique<ZRLogic::DeviceManagerNotifySirenStatusEvent>();
        sirenOn->iKind = ZRLogic::ZRLogicEvent::KIND_NOTIFY;
        sirenOn->iChnlUID = kLobby;
        sirenOn->bOn = true;
        w.logic.Device().Core().Deliver(std::move(sirenOn));
        auto lightOn = std::make_unique<ZRLogic::DeviceManagerNotifyWhiteLightStatusEvent>();
        lightOn->iKind = ZRLogic::ZRLogicEvent::KIND_NOTIFY;
        lightOn->iChnlUID = kLobby;
        // This event leaves bOn untouched, and the signal is expected to carry false. The siren
        // event sets it, so together the two show that the value is passed on and not made up.
        w.logic.Device().Core().Deliver(std::move(lightOn));
        auto cameraOn = std::make_unique<ZRLogic::DeviceManagerNotifyCameraStatusEvent>();
        cameraOn->iKind = ZRLogic::ZRLogicEvent::KIND_NOTIFY;
        cameraOn->iChnlUID = kBackDoor;
        cameraOn->bOn = true;
        w.logic.Device().Core().Deliver(std::move(cameraOn));
        // A device's record files: re-emitted with the channel of that device and number.
        auto files = std::make_unique<ZRLogic::RecordManagerQueryDevRecordFileEvent>();
        files->iKind = ZRLogic::ZRLogicEvent::KIND_RESPONSE;
        files->strDeviceId = "SN-A";
        // The answer names its device and the channel number on it, not the page's own channel.
        // The page must look up device SN-A, number 2, which gives the back-door channel checked
        // at the end.
        files->iChannelId = 2;
        files->vecRecord.resize(3);
        w.logic.Record().Core().Deliver(std::move(files));
        w.logic.WaitDelivered();
        World::Deliver();

        QCOMPARE(zoom.count(), 1);
        QCOMPARE(zoom.first().at(0).value<int64_t>(), kLobby);
        QCOMPARE(zoom.first().at(1).toFloat(), 0.5f);
        QCOMPARE(unlimited.count(), 1);
        QCOMPARE(VectorIn<ZRLogic::UnlimitWindowInfo_t>(unlimited.first().at(0)).size(), size_t(2));
        QCOMPARE(expired.count(), 1);
        QCOMPARE(expired.first().at(1).value<std::vector<int>>(), (std::vector<int>{1, 2}));
        QCOMPARE(siren.count(), 1);
        QCOMPARE(siren.first().at(1).toBool(), true);
        QCOMPARE(light.count(), 1);
        QCOMPARE(light.first().at(1).toBool(), false);
        QCOMPARE(camera.count(), 1);
        QCOMPARE(camera.first().at(0).value<int64_t>(), kBackDoor);
        QCOMPARE(local.count(), 1);
        QCOMPARE(local.first().at(1).value<int64_t>(), kBackDoor);
        QCOMPARE(VectorIn<ZRLogic::LocalRecordInfo_t>(local.first().at(2)).size(), size_t(3));
    }

    void thePageStandsWithItsStatePictures()
    {
        World w;
        QCOMPARE(w.page->objectName(), QStringLiteral("RealMonitor"));
        QCOMPARE(w.page->LeftBar()->width(), 210);
        QCOMPARE(w.page->BottomBar()->height(), 66);
        QCOMPARE(w.Video()->GetWndNum(), 4);
        // Every window is looked at, not just the four that are visible, because the hidden ones
        // also need a valid empty state from the start.
        for (int i = 0; i < RealMonitor::kWindowCount; ++i)
            QCOMPARE(w.State(i), 3);
        // The eleven pictures, in order; a sandbox without the built skins has none of them.
        for (int i = 0; i < 11; ++i)
            QVERIFY(w.page->StatePicture(i) == nullptr || !w.page->StatePicture(i)->isNull());
        // There are eleven pictures, 0 to 10. One past the end has to give null and not read
        // beyond the list.
        QCOMPARE(w.page->StatePicture(11), nullptr);
        QCOMPARE(w.logic.Monitor().Core().CallCount("GetUnlimitPlayWindow"), 1);  // domestic edition
        for (FakeManagerCore* core : {&w.logic.Device().Core(), &w.logic.Monitor().Core(), &w.logic.Record().Core()}) {
            const auto observers = core->Observers();
            // Exactly one entry per manager: with none the page would hear nothing, and with two
            // it would be told of each event twice.
            QCOMPARE(std::count(observers.begin(), observers.end(), w.page.get()), 1L);
        }
    }

    void resetClosesEverythingAndSelectsTheFirstWindow()
    {
        World w;
        w.page->PlayChannelInWnd(kLobby, 0, false);
        w.page->PlayChannelInWnd(kBackDoor, 2, false);
        // Window 2 is selected on purpose. From window 0 the test couldn't tell whether the reset
        // moves the selection at all.
        w.Video()->SetSelectedWnd(2);
        w.page->ResetPage();
        for (int i = 0; i < 4; ++i)
            QCOMPARE(w.State(i), 3);
        QCOMPARE(w.Video()->GetSelectedWnd(), 0);
        QVERIFY(!w.page->HasOpenWnd());
        QVERIFY(!theClientApp.m_bRealTalking);
    }

    void thePageClosesItsStreamsAndPlayersWhenItGoes()
    {
        World w;
        w.page->PlayChannelInWnd(kLobby, 0, false);
        w.page.reset();
        // One call for each of the 25 windows, though a single one was ever played: the players
        // belong to the windows, not to the open streams.
        QCOMPARE(w.logic.Video().Core().CallCount("DestoryPlayer"), 25);
        const auto calls = w.logic.Video().Core().Calls();
        int closeAt = -1;
        int destroyAt = -1;
        for (int i = 0; i < int(calls.size()); ++i) {
            if (calls[size_t(i)].op == "CloseVideo" && calls[size_t(i)].args == "0")
                closeAt = i;
            if (calls[size_t(i)].op == "DestoryPlayer" && destroyAt < 0)
                destroyAt = i;
        }
        QVERIFY(closeAt >= 0 && closeAt < destroyAt);
        // With no callback registered, the player has no way left to report to a page that no
        // longer exists.
        QVERIFY(w.logic.Video().RegisteredCallbacks().empty());
    }

    void thePlaybackModeRecordsKeepTheirChannels()
    {
        World w;
        w.page->PlayChannelInWnd(kLobby, 0, false);
        w.page->PlayChannelInWnd(kBackDoor, 2, false);
        // The save has to come before the close, because closing empties the records and their
        // channel numbers with them.
        w.page->SaveWindowChannels();
        w.page->CloseAllVideo();
        w.page->RestoreWindowChannels();
        QCOMPARE(w.Record(0).iChannelId, int(kLobby));
        QCOMPARE(w.Record(2).iChannelId, int(kBackDoor));
        // The window between the two was never used. Restoring must leave it at -1, the mark for
        // no channel, and not close the gap.
        QCOMPARE(w.Record(1).iChannelId, -1);
        // A fresh record as the playback side starts with: no channel, a first query still to be
        // made, and normal speed 1.
        RealRecordWndInfo_t record;
        QCOMPARE(record.iChannelId, int64_t(-1));
        QVERIFY(record.bFirstQuery);
        QCOMPARE(record.iSpeed, 1);
    }
};

// This supplies main() with an application object and runs the private slots as tests, feeding
// each one the rows of its _data slot. The moc file is included below because the Q_OBJECT class
// is declared in a source file and not in a header.
QTEST_MAIN(RealMonitorTest)
#include "RealMonitorTest.moc"
