#pragma once
// The driver's gallery steps: open any window or dialog of the program, photograph what the
// screen shows of it (its shadow margin included, so that a desktop without a compositor shows
// what it makes of it) and close it again. tools/gallery.sh strings them into a tour of every
// window in both languages.
//
//   click:NAME        clicks the first shown widget called NAME (object name, else class name)
//                     in the program's windows: a button as a person's click, any other widget
//                     by a press and release at its centre. The click runs from the event loop
//                     after the step, so a dialog it runs modally does not hold the driver up
//   open:WHAT         opens a window the program has no button for here (or whose button opens
//                     it modally): password, user-picture, exit, feedback, cloud-decode,
//                     test-config, message-box, live-menu (the live view's window menu over the
//                     first cell)
//   shot-window:NAME[/FILE]
//                     waits until a window called NAME (object or class name; "popup" for the
//                     open pop-up menu) is shown on the screen, then saves the screen around it
//                     as FILE.png (NAME.png without FILE)
//   close-window:NAME closes that window as its close button does (a dialog is rejected, a
//                     pop-up closed); done once it is hidden
//   expand-all:NAME   opens every branch of the first shown tree called NAME
//   scroll-end:NAME   waits until the first shown list or tree called NAME scrolls, then
//                     scrolls it to its end
//
// GUI thread only.
class ProgramDriver;

void AddGallerySteps(ProgramDriver* driver);
