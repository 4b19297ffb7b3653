#pragma once
// OtherProgramWindow: a plain top-level window of another X client, as another program opens it
// over the program's windows: made on a connection of its own (the program under test knows
// nothing of it), filled with one colour, asked for its place and size (the window manager
// honours a user-given position), with a title; managed by the window manager like any
// program's window. Closed by Close or when the object goes.
// GUI thread of the test.
#include <QColor>
#include <QRect>
#include <QString>
#include <cstdint>

struct xcb_connection_t;

class OtherProgramWindow {
public:
    OtherProgramWindow(const QRect& area, QColor colour, const QString& title);
    ~OtherProgramWindow();
    OtherProgramWindow(const OtherProgramWindow&) = delete;
    OtherProgramWindow& operator=(const OtherProgramWindow&) = delete;

    // Whether the window was made and asked to be shown.
    bool Ok() const { return m_window != 0; }
    // Its X window id (0 when it was not made).
    uint32_t Id() const { return m_window; }
    // The button presses the window has received so far (read from its connection now).
    int Presses();
    // Destroys the window and ends its connection, as the other program quitting does.
    void Close();

private:
    xcb_connection_t* m_connection = nullptr;
    uint32_t m_window = 0;
    int m_presses = 0;
};
