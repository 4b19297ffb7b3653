#pragma once
// The driver's steps around the live view's window menu, worked as a person does:
//   stream-key-file:PATH
//                    reads the key a person would type into the live view's key prompt from
//                    the file PATH (at most 256 bytes, one line); it is never printed
//   window-menu:CHANNEL
//                    plays CHANNEL (a channel name of the live tree): a double-click on its row
//                    unless a window plays it already; a channel that waits for its key gets a
//                    click on the cell's lock and the key of stream-key-file in the prompt
//                    ("driver: window-menu: CHANNEL: the key prompt answered"). Once it plays
//                    ("... plays in window N"), its cell is right-clicked; the window menu that
//                    opens is printed entry by entry, "driver: window-menu: CHANNEL: TEXT on|off"
//                    (on: enabled), then closed without a choice
// GUI thread only.
class ProgramDriver;

void AddWindowMenuSteps(ProgramDriver* driver);
