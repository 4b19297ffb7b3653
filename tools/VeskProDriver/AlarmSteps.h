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
//   alarm-record:CHANNEL
//                      open the alarm page, pick CHANNEL (a channel's name) in its tree and
//                      press the record button of the first alarm listed (a day without alarms
//                      goes back a day in the date field, at most two days); done once the
//                      player dialog shows; prints the alarm
//   alarm-asks-password
//                      wait until the player dialog asks for the device's password (its
//                      "Please input right device password" over the unlock picture); fails
//                      when it plays or ends in another state instead; prints its text
//   alarm-unlock:FILE  click that picture as a person does, type the device password (the first
//                      line of FILE) into the prompt that opens and press OK; done once the
//                      dialog shows moving video; prints the record playing
// GUI thread only.
class ProgramDriver;

void AddAlarmSteps(ProgramDriver* driver);
