/*
 * Stands in for the client's windows and writes down what is asked of them. SpyFactory installs
 * itself as the window factory when it is built, so code that asks for a window gets a spy. The
 * request, the calls made on the spy and its deletion then go into one shared journal in the order
 * they happen. The journal is held by plain pointer and must outlive the spies, whose destructors
 * still write to it. The factory does not delete what it hands out; that is left to the caller.
 */
#pragma once
// Windows a test's factory hands to the application object: each writes "<name>:deleted" into
// the fake logic's journal when it goes, so that a test sees the order of shutdown.
#include <QAbstractItemModel>
#include <QDialog>
#include <QStandardItemModel>
#include <QWidget>
#include <string>
#include <vector>

#include "Common/Notify/INotificationPopup.h"
#include "Common/Notify/MessageInfo.h"
#include "FakeJournal.h"
#include "MainFrame/AppWindowFactory.h"
#include "MainFrame/ILiveView.h"
#include "MainFrame/IMainWindow.h"

// Plays both the main window and its live view, so the calls on either side land in one journal
// and their order can be compared.
class SpyMainWindow : public IMainWindow, public ILiveView {
public:
    explicit SpyMainWindow(FakeJournal* journal) : m_journal(journal) { m_widget.setObjectName("MainFrame"); }
    // The entry is written before m_widget is destroyed, since members go after the destructor's
    // body.
    ~SpyMainWindow() override { m_journal->Add("main-window:deleted"); }
    // The widget is a member of the spy, so callers must not delete it on its own.
    QWidget* Widget() override { return &m_widget; }
    void OnLogout() override { m_journal->Add("main-window:OnLogout"); }
    void OnQuit() override { m_journal->Add("main-window:OnQuit"); }
    ILiveView* GetRealMonitor() override { return this; }
    bool IsTitleBarEnabled() const override { return m_titleBar; }
    void SetTitleBarEnabled(bool on) override { m_titleBar = on; }
    bool IsTourMode() const override { return m_tour; }
    // Ends the tour just as StopTour does. The separate entries tell which of the two was called.
    void ExitTourMode() override
    {
        m_journal->Add("live-view:ExitTourMode");
        m_tour = false;
    }
    void StopTour() override
    {
        m_journal->Add("live-view:StopTour");
        m_tour = false;
    }
    // Playback requests are ignored and leave no entry.
    void PlayChannelInWnd(int64_t, int, bool) override {}
    void PlayAndTalk(int64_t) override {}

    QWidget m_widget;
    // Public, so that a test can set the starting state directly.
    bool m_titleBar = true;
    bool m_tour = false;

private:
    FakeJournal* m_journal;
};

class SpyPopup : public INotificationPopup {
public:
    explicit SpyPopup(FakeJournal* journal) : m_journal(journal) {}
    ~SpyPopup() override { m_journal->Add("popup:deleted"); }
    QWidget* Widget() override { return &m_widget; }
    void AddMessage(const MessageInfo_t& msg, int screen) override
    {
        // A text "Hi" for screen -1 becomes "popup:AddMessage:Hi:-1".
        m_journal->Add("popup:AddMessage:" + msg.strText.toStdString() + ":" + std::to_string(screen));
    }
    QWidget m_widget;

private:
    FakeJournal* m_journal;
};

class SpyDialog : public QDialog {
public:
    // One name serves as object name and as journal prefix, so "LoginDlg" later gives
    // "LoginDlg:deleted".
    SpyDialog(FakeJournal* journal, const char* name) : m_journal(journal), m_name(name) { setObjectName(name); }
    ~SpyDialog() override { m_journal->Add(m_name + ":deleted"); }

private:
    FakeJournal* m_journal;
    std::string m_name;
};

class SpyObject : public QObject {
public:
    SpyObject(FakeJournal* journal, const char* name) : m_journal(journal), m_name(name) {}
    ~SpyObject() override { m_journal->Add(m_name + ":deleted"); }

private:
    FakeJournal* m_journal;
    std::string m_name;
};

class SpyModel : public QStandardItemModel {
public:
    explicit SpyModel(FakeJournal* journal) : m_journal(journal) {}
    ~SpyModel() override { m_journal->Add("tree-model:deleted"); }

private:
    FakeJournal* m_journal;
};

// Makes the spies above; what it made stays reachable for the test.
class SpyFactory : public AppWindowFactory {
public:
    // Install returns the factory that was current before, and the destructor puts it back. Nested
    // factories must therefore be destroyed in reverse order.
    explicit SpyFactory(FakeJournal* journal) : m_journal(journal), m_previous(AppWindowFactory::Install(this)) {}
    ~SpyFactory() override { AppWindowFactory::Install(m_previous); }

    QDialog* CreateLoginDlg() override
    {
        m_journal->Add("factory:CreateLoginDlg");
        return new SpyDialog(m_journal, "LoginDlg");
    }
    IMainWindow* CreateMainWindow() override
    {
        m_journal->Add("factory:CreateMainWindow");
        mainWindow = new SpyMainWindow(m_journal);
        return mainWindow;
    }
    QAbstractItemModel* CreateGroupTreeModel(ZRLogic::IDeviceManager* devices) override
    {
        // Notes whether the caller already had a device manager, which shows if the model was
        // requested before or after the logic was set up.
        m_journal->Add(std::string("factory:CreateGroupTreeModel:") + (devices ? "devices" : "null"));
        return new SpyModel(m_journal);
    }
    INotificationPopup* CreateMessageNotification() override
    {
        m_journal->Add("factory:CreateMessageNotification");
        popup = new SpyPopup(m_journal);
        return popup;
    }
    QObject* CreatePushMessageCenter() override
    {
        m_journal->Add("factory:CreatePushMessageCenter");
        return new SpyObject(m_journal, "push-centre");
    }

    // Null until the first request, then the latest window made. It is not cleared when the window
    // is deleted, so use it only while the window lives.
    SpyMainWindow* mainWindow = nullptr;
    SpyPopup* popup = nullptr;

private:
    FakeJournal* m_journal;
    AppWindowFactory* m_previous;
};
