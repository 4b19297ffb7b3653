#pragma once
// MonitorPageFactory: makes the five sub-pages of the monitor page, each without a parent (the
// monitor page's stack takes them over): the live view RealMonitor, record playback Playback,
// the alarm page AlarmMessage, the device configuration (a place that makes its web page when it
// is first shown, DeferredDeviceConfigPage) and the monitor settings. Tests install
// a factory of their own.
//
// GUI thread only. The caller owns what it gets.
class AlarmPageBase;
class IDeviceConfigPage;
class LivePageBase;
class MonitorConfig;
class PlaybackPageBase;

class MonitorPageFactory {
public:
    virtual ~MonitorPageFactory() = default;

    virtual LivePageBase* CreateLivePage();
    virtual PlaybackPageBase* CreatePlaybackPage();
    virtual AlarmPageBase* CreateAlarmPage();
    virtual IDeviceConfigPage* CreateDeviceConfigPage();
    virtual MonitorConfig* CreateMonitorConfig();

    // The installed factory, or the program's own.
    static MonitorPageFactory& Current();
    // Installs `factory` (not owned; null restores the program's own); returns the one replaced.
    static MonitorPageFactory* Install(MonitorPageFactory* factory);
};
