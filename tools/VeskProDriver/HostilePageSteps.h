#pragma once
// The driver's steps for a hostile page in the device-configuration place and floods of device
// messages into it, for the whole-program test and benchmark of the program against a hostile
// cloud (beside HostileSteps, whose gap-watch and gap-report measure them). Each prints what
// it found as "driver: <line>":
//   page-ready       waits until the page in the device-configuration place is loaded and has
//                    its channel: the hostile page then disables the main window's title bar
//                    ("setTopToolbarEnable"); prints "page-ready"
//   page-go          hands the page the device message "go", on which it starts its calls
//   page-done        waits until the device-configuration page has hidden itself: the hostile
//                    page asks "closeWindow" once it has made its calls; prints "page-done"
//   page-kept:KEY    waits until the page has kept a value under KEY ("setLastingMap"); prints
//                    "page kept KEY: VALUE"
//   page-stopped     waits until the device-configuration page shows the notice of a page
//                    stopped for what it stored; prints "page-stopped: NOTICE" and "browser
//                    storage bytes: N" (what the browser-cache folder holds on disk then)
//   hold:MS          lets MS milliseconds of the program's own work pass (the watch goes on):
//                    what a flood leaves behind runs in them
//   resident         prints "resident MB: M (...)", the memory held now and what the allocator
//                    holds of it
//   settings-size    writes the settings and prints "Settings.ini bytes: N" and
//                    "page values: K" (the keys pages keep there)
//   tiles-rebuild    builds the workbench's tiles again for the current organisation, as an
//                    organisation switch or a refreshed application list does; prints
//                    "tiles-rebuild ms: N, tiles: M"
// GUI thread only.
class ProgramDriver;

void AddHostilePageSteps(ProgramDriver* driver);
