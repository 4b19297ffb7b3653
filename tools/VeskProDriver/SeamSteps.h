#pragma once
// The driver's steps for the windows a person reaches only by a hidden gesture or deep in a
// page, each opened the way a person opens it, through the program's own factories:
//
//   right-clicks:NAME  six right-button clicks (press and release) on the shown window NAME
//                      (object name), on a spot of it where no control takes the click (the
//                      window's top middle, beside its title); sent from the event loop after
//                      the step, as the last one may run a dialog modally
//   test-config:FROM   waits until the test-version dialog is shown on the screen over the
//                      window FROM (still shown beneath it), then prints
//                      "test-config over FROM: <first instance | the same instance>, modal
//                      <yes|no>, parent <none|NAME>, title "...", save "...", server "...",
//                      port "...", protocol "...", version "...", log <all|default>"; the
//                      first time it types "0.0.1-unsaved" into the version field (as a
//                      person edits a field). Then clicks "取消" and is done once the dialog
//                      is hidden
//   settings-texts     waits until the settings dialog (SystemSetting) is shown on the screen
//                      and prints what it shows: "settings: version "...", links "...",
//                      "...", "...", notice "...", update button <shown|hidden>"
//   monitor-settings   clicks the monitor page's settings button and waits until the
//                      monitor settings page is shown; prints "monitor settings: "<title>",
//                      "<storage label>", "<prompt label>", prompt <on|off>, tones <n>,
//                      version "...""
//   alarm-tile-play:CHANNEL
//                      opens the monitor's alarm page, picks CHANNEL (a channel's name) in
//                      its tree, waits for its alarm list and presses the record button of the
//                      first tile as a person's hand does; done when the alarm record player's
//                      dialog shows moving video: prints "alarm tile playing: alarm <id>
//                      ("<title> <time>") of "CHANNEL" from the alarm page in <dialog class>,
//                      playing alarm <id>, <cloud|device> record <record>"
//
// GUI thread only.
class ProgramDriver;

void AddSeamSteps(ProgramDriver* driver);
