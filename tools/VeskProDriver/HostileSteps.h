#pragma once
// The driver's steps for a hostile cloud (pictures with huge declared sizes, lists of
// thousands, long texts, floods of pushed alarms), for the whole-program test and benchmark of
// the program against such a cloud. Each prints what the program shows and what its mechanisms
// counted, as "driver: <line>":
//   gap-watch         starts watching the GUI thread (a 10 ms heartbeat timer, its longest
//                     lateness) and the peak resident memory from now
//   gap-since:NAME    keeps a second tally of the longest gap from now, beside the watch (which
//                     goes on unchanged); the next gap-report also prints
//                     "LABEL since NAME longest GUI-thread gap ms: N" and ends it
//   gap-report:LABEL  prints "LABEL longest GUI-thread gap ms: N" and "LABEL peak resident MB: M"
//                     since the watch started or the last report, then starts again
//   pictures:N        waits until the picture loader has refused N pictures and decodes
//                     nothing more; prints its counts and whether the banner, the avatar, the
//                     organisation logo and the first tile still show their default pictures
//   texts             waits for the workbench tiles; prints the length of the organisation's
//                     name in the title bar, of the first tile's name and description
//   update-detail     waits until the main window's update dialog holds the offered update's
//                     detail; prints its length
//   alarm-list        opens the monitor's alarm page on the first channel of its tree and
//                     waits for its first page; prints the tiles and messages it holds and
//                     whether paging goes on
//   flood:N           prints "flood: ready", then waits until the alarm pop-up took N
//                     messages (the test pushes them); prints what it took, lists and shows,
//                     and how often it refreshed its card
//   popup-text:N      waits until the pop-up took N messages; prints the length of the text
//                     of the message it shows
//   live-switch:N     on the shown live page, double-clicks N channels of the live tree in
//                     turn into the selected cell, one a second, as a person switches a cell's
//                     channel (each ends the cell's play and starts another); prints
//                     "live-switch: N switches" (pictures are not waited for)
// GUI thread only.
class ProgramDriver;

void AddHostileSteps(ProgramDriver* driver);
