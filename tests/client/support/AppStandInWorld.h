#pragma once
// What a test world puts around a page in place of the rest of the program: a notification
// pop-up that records what reaches it, a main window that does nothing and an SOS dialog that
// only exists (the application object holds the three while the world exists), and every line
// of the print log. Derive from it after the FakeLogicWorld base, so that a reset of the
// application object at the start comes before. GUI thread; the log is written from any thread.
#include <mutex>
#include <string>
#include <vector>

#include "Common/Notify/INotificationPopup.h"
#include "Common/Notify/MessageInfo.h"
#include "MainFrame/IMainWindow.h"
#include "MainFrame/QGRTClientApp.h"
#include "vtl/DPrintLog.h"

class SosAlarmDlg;

class NoticeSpy : public INotificationPopup {
public:
    QWidget* Widget() override { return nullptr; }
    void AddMessage(const MessageInfo_t& msg, int) override { notices.push_back(msg); }
    // Messages handed over together: their number, then each as AddMessage takes it.
    void AddMessages(const QList<MessageInfo_t>& msgs, int iScreen) override
    {
        batches.push_back(msgs.size());
        INotificationPopup::AddMessages(msgs, iScreen);
    }
    std::vector<MessageInfo_t> notices;
    std::vector<int> batches;
};

class MainWindowStandIn : public IMainWindow {
public:
    QWidget* Widget() override { return nullptr; }
    void OnLogout() override {}
    void OnQuit() override {}
    ILiveView* GetRealMonitor() override { return nullptr; }
    bool IsTitleBarEnabled() const override { return true; }
    void SetTitleBarEnabled(bool) override {}
};

// A main window that writes down what the notification pop-up and the push centre hand it, one
// line a call ("alarm 7", "new message system", "connect", ...).
class MainWindowRecorder : public MainWindowStandIn {
public:
    void AddAlarmMessage(const MessageInfo_t& msg) override { calls.push_back("alarm " + std::to_string(msg.iMsgId)); }
    void NotifyNewMessage(bool bSystem) override
    {
        calls.push_back(bSystem ? "new message system" : "new message friend");
    }
    void PushSilenceMessage(QString strJson) override { calls.push_back("silence " + strJson.toStdString()); }
    void SetChannelOnline(int64_t iChannelId, bool bOnline) override
    {
        calls.push_back("online " + std::to_string(iChannelId) + (bOnline ? " on" : " off"));
    }
    void SetUpgradeStatus(int64_t iId, bool bStatus) override
    {
        calls.push_back("upgrade " + std::to_string(iId) + (bStatus ? " done" : " failed"));
    }
    void SetSdState(QString strText) override { calls.push_back("sd " + strText.toStdString()); }
    void ConnectNotification(MessageNotification* popup) override
    {
        calls.push_back("connect");
        connected = popup;
    }

    std::vector<std::string> calls;
    MessageNotification* connected = nullptr;
};

class AppStandInWorld {
public:
    AppStandInWorld()
    {
        theClientApp.m_pMessageNotification = &popup;
        theClientApp.m_pMainFrame = &mainWindow;
        theClientApp.m_pSosAlarmDlg = reinterpret_cast<SosAlarmDlg*>(&sosStandIn);
        vtl::DPrintLog::instance()->SetCaptureSink([this](int, const std::string& line) {
            std::lock_guard<std::mutex> lock(logMutex);
            log += line + "\n";
        });
    }
    ~AppStandInWorld()
    {
        vtl::DPrintLog::instance()->SetCaptureSink(nullptr);
        theClientApp.m_pSosAlarmDlg = nullptr;
        theClientApp.m_pMainFrame = nullptr;
        theClientApp.m_pMessageNotification = nullptr;
    }
    AppStandInWorld(const AppStandInWorld&) = delete;
    AppStandInWorld& operator=(const AppStandInWorld&) = delete;

    // The print log's lines so far, each ended by "\n".
    std::string Log()
    {
        std::lock_guard<std::mutex> lock(logMutex);
        return log;
    }

    NoticeSpy popup;
    MainWindowStandIn mainWindow;
    int sosStandIn = 0;  // the application object only tests that the SOS dialog exists

private:
    std::mutex logMutex;
    std::string log;
};
