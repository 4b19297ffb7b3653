#pragma once
// Stand-ins for the monitor page's five sub-pages that write every call they get into one shared
// log ("live:PlayChannel 12", "alarm:SetActive 1", ...), so that a test sees what the monitor
// page asked of which page and in which order; and the factory that hands them out. The
// settings page is the real one unless a test says otherwise. GUI thread only.
#include <QStackedWidget>
#include <QStringList>
#include <QWidget>

#include "Common/Notify/MessageInfo.h"
#include "Monitor/AlarmPageBase.h"
#include "Monitor/IDeviceConfigPage.h"
#include "Monitor/LivePageBase.h"
#include "Monitor/MonitorConfig/MonitorConfig.h"
#include "Monitor/MonitorPageFactory.h"
#include "Monitor/PlaybackPageBase.h"

struct PageLog {
    QStringList calls;
    // The stack the pages sit in, once the monitor page has built it (for "where was I").
    QStackedWidget* stack = nullptr;
    void Add(const QString& call) { calls << call; }
};

class LiveStandIn : public LivePageBase {
public:
    explicit LiveStandIn(PageLog* log) : m_log(log) {}
    bool open = false;  // a live window has a play request

    bool HasOpenWnd() override { return open; }
    void PlayChannel(int64_t id) override
    {
        m_log->Add(QStringLiteral("live:PlayChannel %1 at page %2").arg(id).arg(m_log->stack ? m_log->stack->currentIndex() : -1));
    }
    void ReLayoutVideo() override { m_log->Add("live:ReLayoutVideo"); }
    void ResetPage() override { m_log->Add("live:ResetPage"); }
    void SetLeftBarMode(int s) override { m_log->Add(QStringLiteral("live:SetLeftBarMode %1").arg(s)); }
    void SetPageActive(bool b) override { m_log->Add(QStringLiteral("live:SetPageActive %1").arg(b)); }
    bool IsTourMode() const override { return false; }
    void ExitTourMode() override {}
    void StopTour() override {}
    void PlayChannelInWnd(int64_t, int, bool) override {}
    void PlayAndTalk(int64_t) override {}
    void OnAcceptDropEvent(int, QByteArray) override {}
    void OnRecDiskFull() override { m_log->Add("live:OnRecDiskFull"); }

private:
    PageLog* m_log;
};

class PlaybackStandIn : public PlaybackPageBase {
public:
    explicit PlaybackStandIn(PageLog* log) : m_log(log) {}
    bool CheckDownloadTasks() override { return false; }
    void InitTreeState(int s) override { m_log->Add(QStringLiteral("playback:InitTreeState %1").arg(s)); }
    void Reset() override { m_log->Add("playback:Reset"); }
    void SetActive(bool b) override { m_log->Add(QStringLiteral("playback:SetActive %1").arg(b)); }
    void UpdatePopupPosition() override { m_log->Add("playback:UpdatePopupPosition"); }
    void OnRecDiskFull() override {}

private:
    PageLog* m_log;
};

class AlarmStandIn : public AlarmPageBase {
public:
    explicit AlarmStandIn(PageLog* log) : m_log(log) {}
    void AddAlarmMessage(const MessageInfo_t& msg) override
    {
        m_log->Add(QStringLiteral("alarm:AddAlarmMessage %1").arg(msg.iMsgId));
    }
    void InitTreeState(int s) override { m_log->Add(QStringLiteral("alarm:InitTreeState %1").arg(s)); }
    void OpenAlarmMessage(int64_t channel, QString id, QString token, int64_t time) override
    {
        m_log->Add(QStringLiteral("alarm:OpenAlarmMessage %1 %2 %3 %4").arg(channel).arg(id, token).arg(time));
    }
    void Reset() override { m_log->Add("alarm:Reset"); }
    void SetActive(bool b) override { m_log->Add(QStringLiteral("alarm:SetActive %1").arg(b)); }
    void UpdatePopupPosition() override { m_log->Add("alarm:UpdatePopupPosition"); }
    void OnRecDiskFull() override {}

private:
    PageLog* m_log;
};

class DeviceConfigStandIn : public QWidget, public IDeviceConfigPage {
public:
    explicit DeviceConfigStandIn(PageLog* log) : m_log(log) {}
    void LoadPage() override { m_log->Add("config:LoadPage"); }
    void PushSilenceMessage(QString json) override { m_log->Add("config:PushSilenceMessage " + json); }
    QWidget* PageWidget() override { return this; }

private:
    PageLog* m_log;
};

// Stand-ins for all pages but the settings page.
class StandInFactory : public MonitorPageFactory {
public:
    explicit StandInFactory(PageLog* log) : m_log(log) { m_previous = MonitorPageFactory::Install(this); }
    ~StandInFactory() override { MonitorPageFactory::Install(m_previous); }

    LivePageBase* CreateLivePage(QWidget*) override { return new LiveStandIn(m_log); }
    PlaybackPageBase* CreatePlaybackPage(QWidget*) override { return new PlaybackStandIn(m_log); }
    AlarmPageBase* CreateAlarmPage(QWidget*) override { return new AlarmStandIn(m_log); }
    IDeviceConfigPage* CreateDeviceConfigPage() override { return new DeviceConfigStandIn(m_log); }

private:
    PageLog* m_log;
    MonitorPageFactory* m_previous = nullptr;
};
