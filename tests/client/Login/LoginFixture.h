#pragma once
// What the sign-in tests share: a settings sandbox with a public folder, the fake logic library
// as the application object's managers, the prompt answerer, a fixed machine id and a hand-moved
// clock; answers of the fake user manager delivered from its own thread; the dialog's widgets
// by object name.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <functional>
#include <sys/stat.h>
#include <memory>

#include "ClientAppReset.h"
#include "Common/DesktopServices.h"
#include "FakeLogic.h"
#include "MachineIdDouble.h"
#include "MainFrame/IMainWindow.h"
#include "MainFrame/QGRTClientApp.h"
#include "ManualClock.h"
#include "PromptAnswerer.h"
#include "SettingsSandbox.h"
#include "System/QSystem.h"
#include "UserManagerEvents.h"

namespace login_test {

struct Fixture {
    explicit Fixture(const QString& machineId = QStringLiteral("0123456789abcdef0123456789abcdef"))
        : machine(machineId)
    {
        ResetClientApp();
        QDir().mkpath(sandbox.PublicDir());
        SettingsSandbox::ReloadSettings();
        previousId = DesktopServices::Install(&machine);
        theClientApp.m_pUserManager = &logic.User();
        theClientApp.m_pPushManager = &logic.Push();
    }
    ~Fixture()
    {
        DesktopServices::Install(previousId);
        ResetClientApp();
    }

    // Delivers the answer of type E to the last call of `op` and lets the GUI thread handle it.
    template <typename E>
    void Reply(const char* op, int result, const std::function<void(E&)>& fill = {})
    {
        const std::vector<FakeCall> calls = logic.User().Core().Calls(op);
        QVERIFY2(!calls.empty(), op);
        ReplyTo<E>(calls.back().seq, result, fill);
    }
    template <typename E>
    void ReplyTo(int seq, int result, const std::function<void(E&)>& fill = {})
    {
        auto event = std::make_unique<E>();
        event->iKind = 1;
        event->iSeq = seq;
        event->iResult = result;
        if (fill)
            fill(*event);
        logic.User().Core().Deliver(std::move(event));
        logic.WaitDelivered();
        QCoreApplication::sendPostedEvents();
    }
    int Count(const char* op) { return logic.User().Core().CallCount(op); }

    SettingsSandbox sandbox;
    FakeLogic logic;
    PromptAnswerer prompts;
    desktop::MachineIdDouble machine;
    desktop::MachineId* previousId = nullptr;
    ManualClock clock;
};

// A main window with the module tabs and the download question the title bar and the switcher ask.
class TestMainWindow : public IMainWindow {
public:
    QWidget* Widget() override { return &widget; }
    void OnLogout() override {}
    void OnQuit() override {}
    ILiveView* GetRealMonitor() override { return nullptr; }
    bool IsTitleBarEnabled() const override { return true; }
    void SetTitleBarEnabled(bool) override {}
    int GetTabCount() const override { return tabs; }
    bool CheckDownloadTasks() override { return keepDownloads; }
    QWidget widget;
    int tabs = 1;
    bool keepDownloads = false;
};

template <typename T>
T* Child(QWidget* parent, const char* name)
{
    T* child = parent->findChild<T*>(QLatin1String(name));
    if (!child)
        qFatal("no child %s", name);
    return child;
}

inline QString Text(QWidget* parent, const char* name)
{
    if (auto* label = parent->findChild<QLabel*>(QLatin1String(name)))
        return label->text();
    if (auto* edit = parent->findChild<QLineEdit*>(QLatin1String(name)))
        return edit->text();
    return Child<QPushButton>(parent, name)->text();
}

// The file's permission bits (0600 owner only), or -1 when it is not there.
inline int Mode(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_mode & 0777);
}

inline int Page(QWidget* dialog)
{
    return Child<QStackedWidget>(dialog, "stkLogin")->currentIndex();
}

inline ZRLogic::CorpInfo_t Corp(const char* id, const char* name)
{
    ZRLogic::CorpInfo_t corp;
    corp.strCorpId = id;
    corp.strCorpName = name;
    return corp;
}

}  // namespace login_test
