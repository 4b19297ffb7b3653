// The shared fixtures behave as the program's tests rely on.
#include <QDialog>
#include <QTest>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Common/AppClock.h"
#include "Common/QCommon.h"
#include "FakeLogic.h"
#include "IZRLogicObserver.h"
#include "ManualClock.h"
#include "PromptAnswerer.h"
#include "SettingsSandbox.h"
#include "ZRLogicEvent.h"

namespace {

// Writes every callback into a journal that several observers can share, so a test can compare the
// order across them. It can also hold one callback open: BlockNext, then the delivery, then
// WaitEntered, then Release. m_entered and m_released are never reset, so one object can hold a
// callback only once.
class RecordingObserver : public ZRLogic::IZRLogicObserver {
public:
    RecordingObserver(FakeJournal* journal, std::string name) : m_journal(journal), m_name(std::move(name)) {}
    virtual ~RecordingObserver() = default;
    int OnLogicEvent(ZRLogic::ZRLogicEvent* e) override
    {
        Note("response", e);
        return 0;
    }
    int OnNotifyEvent(ZRLogic::ZRLogicEvent* e) override
    {
        Note("notify", e);
        return 0;
    }
    // Thread of the latest callback; atomic because the delivering thread writes it while the
    // test's thread reads it.
    std::atomic<std::thread::id> thread{};

    // Blocks the next callback until Release, once Entered has been seen.
    void BlockNext() { m_block = true; }
    // The flag is the wait's condition, so a callback that entered before this call is not missed.
    void WaitEntered()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_entered; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    // Set only by a callback that was held, just before it ends; other callbacks leave it false.
    std::atomic<bool> returned{false};

private:
    void Note(const char* kind, ZRLogic::ZRLogicEvent* e)
    {
        thread = std::this_thread::get_id();
        // Written before the hold, so a held callback is already in the journal, for example as
        // "low:response:1111".
        m_journal->Add(m_name + ":" + kind + ":" + std::to_string(e->iType));
        // Read outside the mutex, so BlockNext has to come before the Deliver whose callback it is
        // to hold.
        if (m_block) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_entered = true;
            m_changed.notify_all();
            // Waiting gives up the mutex, which lets WaitEntered and Release take it while the
            // callback is held.
            m_changed.wait(lock, [this] { return m_released; });
            m_block = false;
            returned = true;
        }
    }

    FakeJournal* m_journal;
    std::string m_name;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_block = false;
    bool m_entered = false;
    bool m_released = false;
};

std::unique_ptr<ZRLogic::ZRLogicEvent> Event(int type, int kind)
{
    auto e = std::make_unique<ZRLogic::ZRLogicEvent>(type);
    e->iKind = kind;
    return e;
}

}  // namespace

class FixturesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void deliveriesComeFromTheManagersThreadInAddressOrder()
    {
        FakeLogic logic;
        FakeJournal seen;
        // An array fixes the addresses: "low" lies below "high", which two separate variables
        // would not guarantee.
        RecordingObserver pair[2] = {{&seen, "low"}, {&seen, "high"}};
        // Added high address first: still called in ascending address order.
        logic.Push().AddObserver(&pair[1]);
        logic.Push().AddObserver(&pair[0]);
        logic.Push().AddObserver(&pair[0]);  // once only
        logic.Push().Core().Deliver(Event(1111, ZRLogic::ZRLogicEvent::KIND_RESPONSE));
        logic.Push().Core().Deliver(Event(1110, ZRLogic::ZRLogicEvent::KIND_NOTIFY));
        // The callbacks run on another thread, so the journal is complete only after this wait.
        logic.WaitDelivered();
        QCOMPARE(seen.Entries(), (std::vector<std::string>{"low:response:1111", "high:response:1111",
                                                           "low:notify:1110", "high:notify:1110"}));
        QVERIFY(pair[0].thread.load() != std::this_thread::get_id());
        // Counts events, not callbacks: two events to two observers gave four entries but count as
        // 2.
        QCOMPARE(logic.Push().Core().DeliveredCount(), 2);
        // The observers are declared after logic and so destroyed before it; they are taken out
        // while they still exist.
        logic.Push().RemoveObserver(&pair[0]);
        logic.Push().RemoveObserver(&pair[1]);
    }

    void removeObserverWaitsForADeliveryInProgress()
    {
        FakeLogic logic;
        FakeJournal seen;
        RecordingObserver observer(&seen, "o");
        logic.Device().AddObserver(&observer);
        observer.BlockNext();
        logic.Device().Core().Deliver(Event(1078, ZRLogic::ZRLogicEvent::KIND_NOTIFY));
        observer.WaitEntered();

        std::atomic<bool> callbackHadReturned{false};
        // Needs its own thread: RemoveObserver waits for the held callback, and only this test's
        // thread releases it. Had the removal returned early, `returned` would still be false when
        // it is copied.
        std::thread remover([&] {
            logic.Device().RemoveObserver(&observer);
            callbackHadReturned = observer.returned.load();
        });
        // The remover has asked (the call is recorded before the lock is taken).
        QTRY_COMPARE(logic.Device().Core().CallCount("RemoveObserver"), 1);
        // Released only once the removal is under way; otherwise the callback could end first and
        // the check would prove nothing.
        observer.Release();
        remover.join();
        QVERIFY(callbackHadReturned);

        logic.Device().Core().Deliver(Event(1078, ZRLogic::ZRLogicEvent::KIND_NOTIFY));
        logic.WaitDelivered();
        QCOMPARE(seen.Entries().size(), size_t(1));  // not called after removal
    }

    void callsAreRecordedAndAnswered()
    {
        FakeLogic logic;
        const int first = logic.Alarm().QueryAlarm(7, "b", "e", nullptr, 30);
        const int second = logic.Alarm().QueryAlarmBitmap(7, 2026, 1, 0, 0);
        // Unless an answer is set, calls return consecutive numbers, counted across different
        // methods.
        QCOMPARE(second, first + 1);
        logic.Alarm().Core().SetAnswer("QueryAlarm", -1);
        QCOMPARE(logic.Alarm().QueryAlarm(7, "b", "e", "x", 30), -1);
        const std::vector<FakeCall> calls = logic.Alarm().Core().Calls("QueryAlarm");
        // The two QueryAlarm calls only; QueryAlarmBitmap is recorded under its own name.
        QCOMPARE(calls.size(), size_t(2));
        QCOMPARE(calls[0].args, std::string("7|b|e|(null)|30"));

        // A hook answers a request with its response, as the library would.
        FakeJournal seen;
        RecordingObserver observer(&seen, "o");
        logic.Alarm().AddObserver(&observer);
        logic.Alarm().Core().OnCall("DeleteAlarm", [&logic](const FakeCall& call) {
            auto e = std::make_unique<ZRLogic::ZRLogicEvent>(1107);
            e->iKind = ZRLogic::ZRLogicEvent::KIND_RESPONSE;
            // The response carries the number of the recorded call, which ties it to its request.
            e->iSeq = call.seq;
            logic.Alarm().Core().Deliver(std::move(e));
        });
        logic.Alarm().DeleteAlarm(7, nullptr);
        logic.WaitDelivered();
        QCOMPARE(seen.Entries(), std::vector<std::string>{"o:response:1107"});
        logic.Alarm().RemoveObserver(&observer);

        // After the library released its managers, calls stand out in the journal.
        logic.UnInit();
        logic.Record().QueryCloudRecordBitmap(1, nullptr, 2026, 1, 2026, 2);
        QCOMPARE(logic.Journal().Matching("record:QueryCloudRecordBitmap:after-release").size(), size_t(1));
    }

    void unexpectedPromptFailsTheTest()
    {
        PromptAnswerer prompts;
        // Applies to the next check that runs. ShowMsgBox is evaluated before the QCOMPARE around
        // it, so the expected failure has to come from inside the call; without one, the
        // comparison would pass unexpectedly and fail the test.
        QEXPECT_FAIL("", "a message box nobody expected", Continue);
        QCOMPARE(QCommon::ShowMsgBox(nullptr, "Surprise", 1, -1), 2);
        QCOMPARE(prompts.Unexpected().size(), 1);
        QVERIFY(prompts.Unexpected().at(0).contains("Surprise"));

        QDialog dialog;
        dialog.setObjectName("Other");
        prompts.ExpectExec("Expected", QDialog::Accepted);
        QEXPECT_FAIL("", "a dialog other than the expected one", Continue);
        // The dialog is named "Other", so the Accepted registered for "Expected" is not used and
        // it ends as Rejected.
        QCOMPARE(ModalPrompts::Exec(&dialog), int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
    }

    void manualClockIsTheProgramsClockWhileItLives()
    {
        const qint64 start = QDateTime(QDate(2030, 6, 1), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
        {
            ManualClock clock(start);
            QCOMPARE(AppClock::Instance().NowMs(), start);
            clock.Advance(1500);
            QCOMPARE(AppClock::Instance().NowMs(), start + 1500);
            // Monotonic time counts from zero and not from start, so it shows only the 1500 ms
            // advanced.
            QCOMPARE(AppClock::Instance().MonotonicMs(), qint64(1500));
        }
        // With the manual clock gone the real time is back, which is below start as long as the
        // computer's date is before June 2030.
        QVERIFY(AppClock::Instance().NowMs() < start);
    }

    void sandboxRestoresTheEnvironment()
    {
        // Read before the sandbox exists, to compare with what its destructor leaves behind.
        const QByteArray home = qgetenv("HOME");
        const bool hadData = qEnvironmentVariableIsSet("VESKPRO_DATA_DIR");
        {
            SettingsSandbox sandbox;
            QCOMPARE(QString::fromLocal8Bit(qgetenv("HOME")), sandbox.Home());
            QCOMPARE(QCommon::GetPublicConfigPath(), sandbox.PublicDir());
        }
        QCOMPARE(qgetenv("HOME"), home);
        // Compares only whether the variable is set, not its value.
        QCOMPARE(qEnvironmentVariableIsSet("VESKPRO_DATA_DIR"), hadData);
    }
};

// Creates the application object that the QDialog above needs.
QTEST_MAIN(FixturesTest)
#include "FixturesTest.moc"
