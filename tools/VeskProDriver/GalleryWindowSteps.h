#pragma once
// The gallery's steps for the windows of the live view and the notifications that only come up
// part-way through a person's work (tools/gallery.sh photographs each with shot-window,
// screen-shot or shot, then closes it). Each is brought up as a person brings it up, through the
// program's own widgets, and is done once it is shown; a prompt the program runs modally is
// opened from the event loop after the step, so that it does not hold the driver up, and left
// by close-window (as its cancel does), unanswered.
//
//   edge-ptz          the PTZ pad over the grid's bottom-right cell: the playing channel that
//                     has PTZ is dropped on the grid's last cell (as a person drags it there
//                     from the tree), and once it plays there the cell is selected and the
//                     bottom bar's PTZ button opens the pad; done when the pad is on the screen.
//                     Prints where the pad and the cell stand. Needs a grid of more than one
//                     cell (split:4 first)
//   unlock-prompt:CHANNEL
//                     CHANNEL (a channel of the live tree whose stream is locked with a key of
//                     its own) double-clicked into an empty cell; once the cell waits for the
//                     key, a click on its lock opens the key prompt (UnlockVideoDlg); done when
//                     the prompt is shown
//   device-password-prompt
//                     the live view's device-password prompt (RtspPasswordVerifyDlg) for the
//                     channel of the selected playing window, opened as the live view opens it
//                     for a device that asks for its own password; done when it is shown
//   split-all:N       N one of the split pop-up's counts: picks N from the bottom bar's split
//                     pop-up, then drops the live tree's top-level departments together
//                     (every channel of the organisation) on the grid's first cell; done when
//                     every cell it filled has settled (a picture where it plays, the lock
//                     where it waits for a key, the offline text ...); prints how many play
//   window-menu-open  right-clicks the first cell that shows a picture; done when its window
//                     menu is open (shot-window:popup, close-window:popup)
//   download-notice   waits for the notification pop-up to show a finished download (after
//                     playback-download) with its picture, and holds it as a hovering pointer
//                     does; prints the card's title and text
//   notice-dismiss    lets the notification pop-up go and closes it with its close button;
//                     done once it is hidden
//   device-config-shown
//                     waits until the monitor's device-configuration page (device-config
//                     first) shows its web page drawn (not a blank) and still for 50 asks in
//                     a row (its script fills the page in after loading)
//
// GUI thread only.
class ProgramDriver;

void AddGalleryWindowSteps(ProgramDriver* driver);
