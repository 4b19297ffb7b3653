#pragma once
// The driver's steps for the monitor's device-configuration page and the device messages pushed
// to it, registered with AddDeviceConfigSteps:
//   device-push-kept        prints "driver: device-push-kept waiting" and waits until the
//                           device-configuration place, its page not made yet, keeps a pushed
//                           device message (a test pushes one when it reads that line); prints
//                           how many it keeps. Fails when the page is already made
//   device-config-loading   chooses the device configuration's tab for the first time, as a
//                           person clicks it, and prints what share of the tab's pixels on the
//                           screen were those of its loading state at the moment the made page
//                           joined the tab (what a person saw while it was made). Fails when the
//                           page is already made or cannot be made
//   device-config-received  waits until the opened page has taken a device message: its page
//                           keeps the last one it got in the page store ("setLastingMap", key
//                           "video-monitor.lastPush"), emptied by device-push-kept; prints it
//   device-config-close     the shown page asks its channel "closeWindow" (as a page's own close
//                           does); done once the page has hidden itself, the tab left blank
//   device-config-again     chooses the live view's tab, then the device configuration's, as a
//                           person clicks them; done once the page shows again (fails when the
//                           tab stays blank)
// GUI thread only.
class ProgramDriver;

void AddDeviceConfigSteps(ProgramDriver* driver);
