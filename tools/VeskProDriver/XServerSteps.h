#pragma once
// Steps that read the program's windows from the X server (XServerView) and that bring the live
// view into its screen modes, for the whole-program tests under a window manager without a
// compositor:
//
//   x-window:NAME[/FILE]  once the shown top-level window NAME (object or class name) is on the
//                    screen and has settled: prints what the X server holds about it,
//                    "driver: x-window: NAME at WxH+X+Y shape WxH+X+Y (P of Q pixels) frame
//                    L,T,R,B" ("shaped" follows the shape when the window has one of its own,
//                    "frame none" when the window manager gave no extents) and, with FILE,
//                    saves the screen's pixels round the window (12 pixels more on each side,
//                    as the server shows them) as FILE.png in the shots folder, printing
//                    "driver: x-window: NAME pixels FILE.png from (X, Y)"
//   x-above:UPPER/LOWER
//                    prints where the top-level windows holding the widgets UPPER and LOWER
//                    (object names) stand in the X server's stacking order: "driver: x-above:
//                    UPPER over LOWER: yes|no (places U and L; UPPER viewable|hidden, LOWER
//                    viewable|hidden)"; fails when either is not shown by the program
//   ptz-pad:on|off   the bottom bar's PTZ button, clicked when the pad is not already as asked
//                    (the bar may be hidden by its auto-hide in the screen modes: the button is
//                    clicked all the same, as a person's hand that brought the bar up would);
//                    done when the program shows or hides the pad
//   stay-on-top, leave-stay-on-top
//                    the window menu's "Stay On Top" entry, and leaving the mode as Escape does;
//                    done when the grid covers the screen in its own window (or is back)
//   tour-on          the left bar's tour, one window a page, at the shortest interval; done when
//                    the tour runs in its stay-on-top screen, left running
//   exit-tour-ask    asks to leave the running tour as Escape does; done when the program's
//                    question (ConfirmDlg) is shown, run modally from the event loop after the
//                    step and left unanswered (close-window:ConfirmDlg answers "no")
//   tour-off         ends the running tour; done when the grid is back in the main window
//
// GUI thread only.
class ProgramDriver;

void AddXServerSteps(ProgramDriver* driver);
