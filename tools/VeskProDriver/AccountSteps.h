#pragma once
// The driver's account steps: what a person does with the sign-in window, the workbench, the
// account menu and the organisation switcher, and what they see after each.
//
//   sign-in-wrong:N  types the account with a wrong password N times, clicking Login each time;
//                    prints the tip the form shows after each try, and after the last whether
//                    the image-code row is shown (it then waits for the code's picture)
//   image-code       the image-code row is shown: reads the code devcloud issued last from its
//                    control interface (VESK_DRIVER_CONTROL_URL, the token from the file
//                    VESK_DRIVER_CONTROL_TOKEN_FILE), types the password and the code (ticks
//                    "Auto Login" when the options say so) and clicks Login; done when the
//                    code was taken and the row is gone
//   banner           the workbench shows its tiles and the cloud's banner picture (not one
//                    colour); prints the tile names and the banner's address
//   about[:SHOT]     opens the about dialog from the account menu's "System Config", prints
//                    its version text (and saves the screen as SHOT.png), closes it
//   update-refused[:SHOT]
//                    the update dialog the main window showed for an offered update: clicks
//                    "Update version" and waits for the refusal; prints the toast a person
//                    sees and the reason, and checks that nothing ran: no update helper among
//                    the program's child processes, no package left in the Updates folder
//   switch-org:NAME  picks organisation NAME in the title bar's switcher (answering the
//                    question about open modules with OK): the module tabs close, the title
//                    bar names it; opens the monitor tab again and prints its live tree's
//                    departments once they are those of NAME
//   sign-out         the account menu's "Logout", answered OK: the program signs out and asks
//                    to start again (printed as "restart asked"; the test starts it again), or,
//                    with --after-restart, really starts again and the new instance goes on
//   auto-sign-in     nothing is typed: waits until the program signed in by itself and shows
//                    the main window; prints the user name in the title bar
//
// GUI thread only.
class ProgramDriver;

// Adds the account steps to `driver` (their state lives in an object owned by it).
void AddAccountSteps(ProgramDriver& driver);
