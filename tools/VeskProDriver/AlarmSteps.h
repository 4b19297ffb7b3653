#pragma once
// The driver's steps for pushed alarms and the monitor's alarm page, registered with
// AddAlarmSteps:
//   alarm-wait-popup   prints "driver: alarm-wait-popup waiting" and waits for the desktop
//                      pop-up of a pushed alarm (a test pushes one when it reads that line);
//                      holds it open as a hovering pointer does; prints its title, channel and
//                      whether its picture is the alarm's own (loaded, not the placeholder)
//   popup-shot:NAME    save the pop-up as NAME.png in the shots folder, then let it go
//   alarm-page         open the alarm page from the monitor tab and click the pushed alarm's
//                      channel in its tree; prints the first tile's text and whether it is
//                      unread
//   alarm-play         press the record button of that first tile and wait until the player
//                      dialog shows moving video (pixels not grey, changing)
// GUI thread only.
class ProgramDriver;

void AddAlarmSteps(ProgramDriver* driver);
