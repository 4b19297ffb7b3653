#pragma once
// The ground of a test world: the settings sandbox, the fake logic library and a hand-moved
// clock. While the world exists the application object holds the managers it was built with;
// at its end it takes them back, or puts the whole application object back into its state at
// program load (and, if asked, does so before lending too). Answers are handed to a fake
// manager, delivered from that manager's own thread and then let through to the page.
// GUI thread only.
#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <memory>

#include "ClientAppReset.h"
#include "FakeLogic.h"
#include "MainFrame/QGRTClientApp.h"
#include "ManualClock.h"
#include "SettingsSandbox.h"
#include "ZRLogicEvent.h"

class FakeLogicWorld {
public:
    // The managers the application object holds while the world exists (or-ed together).
    enum LentManager : unsigned {
        kUserManager = 1u << 0,
        kDeviceManager = 1u << 1,
        kRecordManager = 1u << 2,
        kAlarmManager = 1u << 3,
        kVideoPlayer = 1u << 4,
        kMonitorManager = 1u << 5,
    };
    // What the world does with the rest of the application object.
    enum class AppObject {
        kKept,         // left as it is; only the lent managers are taken back
        kResetAtEnd,   // put back into its load state when the world ends
        kResetAround,  // put back into its load state before the managers are lent, and at the end
    };

    explicit FakeLogicWorld(unsigned managers, AppObject app = AppObject::kKept)
        : m_managers(managers), m_app(app)
    {
        Lend();
    }
    // The clock starts at `clockStartMs` (milliseconds since 1970 UTC).
    FakeLogicWorld(unsigned managers, AppObject app, qint64 clockStartMs)
        : clock(clockStartMs), m_managers(managers), m_app(app)
    {
        Lend();
    }
    ~FakeLogicWorld()
    {
        if (m_app == AppObject::kKept)
            Give(false);
        else
            ResetClientApp();
    }
    FakeLogicWorld(const FakeLogicWorld&) = delete;
    FakeLogicWorld& operator=(const FakeLogicWorld&) = delete;

    // Lets queued reports reach their receivers.
    static void Deliver()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // A response of type Event to the request numbered `seq`.
    template <typename Event>
    static std::unique_ptr<Event> Response(int seq, int result)
    {
        auto event = std::make_unique<Event>();
        event->iKind = ZRLogic::ZRLogicEvent::KIND_RESPONSE;
        event->iSeq = seq;
        event->iResult = result;
        return event;
    }
    // `manager` delivers `event` from its own thread; returns when the page has had it.
    template <typename FakeManagerType, typename Event>
    static void Answer(FakeManagerType& manager, std::unique_ptr<Event> event)
    {
        manager.Core().Deliver(std::move(event));
        manager.Core().WaitDelivered();
        Deliver();
    }

    // A folder `name` in the sandbox, made if missing.
    QString Folder(const QString& name) const
    {
        const QString path = sandbox.Root() + QLatin1Char('/') + name;
        QDir().mkpath(path);
        return path;
    }

    SettingsSandbox sandbox;
    mutable FakeLogic logic;  // read by the worlds' const helpers
    ManualClock clock;

private:
    void Lend()
    {
        if (m_app == AppObject::kResetAround)
            ResetClientApp();
        Give(true);
    }
    // Points the application object's lent managers at the fakes (`lend`) or at nothing.
    void Give(bool lend)
    {
        QGRTClientApp& app = theClientApp;
        Point(kUserManager, app.m_pUserManager, &logic.User(), lend);
        Point(kDeviceManager, app.m_pDeviceManager, &logic.Device(), lend);
        Point(kRecordManager, app.m_pRecordManager, &logic.Record(), lend);
        Point(kAlarmManager, app.m_pAlarmManager, &logic.Alarm(), lend);
        Point(kVideoPlayer, app.m_pVideoPlayer, &logic.Video(), lend);
        Point(kMonitorManager, app.m_pMonitorManager, &logic.Monitor(), lend);
    }
    template <typename Interface, typename Fake>
    void Point(LentManager which, Interface*& held, Fake* fake, bool lend) const
    {
        if (m_managers & which)
            held = lend ? fake : nullptr;
    }

    unsigned m_managers;
    AppObject m_app;
};
