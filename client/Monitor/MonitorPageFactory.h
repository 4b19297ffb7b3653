#pragma once
// MonitorPageFactory: makes the five sub-pages of the monitor page: the live view RealMonitor,
// record playback Playback, the alarm page AlarmMessage, the device configuration (a place that
// makes its web page when it is first shown, DeferredDeviceConfigPage) and the monitor settings.
// The four pages made whole are made as children of `parent`, the monitor page's stack that holds
// them: a page made without a parent and handed to the stack afterwards has every widget it
// styled restyled for its new place (most of the main window's construction). Tests install
// a factory of their own.
//
// GUI thread only. The caller owns what it gets.
class AlarmPageBase;
class IDeviceConfigPage;
class LivePageBase;
class MonitorConfig;
class PlaybackPageBase;
class QWidget;

class MonitorPageFactory {
public:
    virtual ~MonitorPageFactory() = default;

    virtual LivePageBase* CreateLivePage(QWidget* parent);
    virtual PlaybackPageBase* CreatePlaybackPage(QWidget* parent);
    virtual AlarmPageBase* CreateAlarmPage(QWidget* parent);
    virtual IDeviceConfigPage* CreateDeviceConfigPage();
    virtual MonitorConfig* CreateMonitorConfig(QWidget* parent);

    // The installed factory, or the program's own.
    static MonitorPageFactory& Current();
    // Installs `factory` (not owned; null restores the program's own); returns the one replaced.
    static MonitorPageFactory* Install(MonitorPageFactory* factory);
};
