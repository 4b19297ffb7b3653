/*
 * Opens a window through raw xcb calls and counts the clicks that reach it. The constructor queues
 * the requests to create, title, place and map the window, then sends them with one flush. Presses
 * drains the events that have arrived, and Close, which the destructor also runs, ends the
 * connection.
 */
#include "OtherProgramWindow.h"

#include <xcb/xcb.h>

#include <QByteArray>
#include <array>
#include <cstdlib>

OtherProgramWindow::OtherProgramWindow(const QRect& area, QColor colour, const QString& title)
{
    int screenNumber = 0;
    m_connection = xcb_connect(nullptr, &screenNumber);
    // xcb_connect returns an object even when it fails, so m_connection is kept on this early
    // return for Close to release.
    if (xcb_connection_has_error(m_connection))
        return;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    // Walks to the display's default screen: screenNumber 1 takes one step, and rem reaching 0
    // means there is no such screen.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return;
    const xcb_screen_t* screen = screens.data;
    const xcb_window_t window = xcb_generate_id(m_connection);
    // A 24-bit true-colour root visual takes the colour as 0xRRGGBB.
    // It hears its own button presses, as a program that takes clicks does.
    const std::array<uint32_t, 2> values{colour.rgb() & 0xffffffu, XCB_EVENT_MASK_BUTTON_PRESS};
    // The values must follow the order of the mask's bits: back pixel first, then event mask.
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, screen->root, static_cast<int16_t>(area.x()),
                      static_cast<int16_t>(area.y()), static_cast<uint16_t>(area.width()),
                      static_cast<uint16_t>(area.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values.data());
    const QByteArray name = title.toUtf8();
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(name.size()), name.constData());
    // WM_NORMAL_HINTS: a user-given position and size (USPosition | USSize), which window managers
    // keep instead of placing the window themselves.
    std::array<uint32_t, 18> hints{};
    hints[0] = 1u | 2u;
    hints[1] = static_cast<uint32_t>(area.x());
    hints[2] = static_cast<uint32_t>(area.y());
    hints[3] = static_cast<uint32_t>(area.width());
    hints[4] = static_cast<uint32_t>(area.height());
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, static_cast<uint32_t>(hints.size()), hints.data());
    xcb_map_window(m_connection, window);
    // m_window is set only once the requests were written out, so Ok() stays false after any
    // earlier failure.
    if (xcb_flush(m_connection) > 0)
        m_window = window;
}

OtherProgramWindow::~OtherProgramWindow()
{
    Close();
}

int OtherProgramWindow::Presses()
{
    if (!m_connection)
        return m_presses;
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        // The top bit of response_type marks events sent by another client; masking it counts
        // those presses too.
        if ((event->response_type & 0x7f) == XCB_BUTTON_PRESS &&
            reinterpret_cast<xcb_button_press_event_t*>(event)->event == m_window)
            ++m_presses;
        // xcb allocates each event with malloc and leaves freeing it to the caller.
        free(event);
    }
    return m_presses;
}

void OtherProgramWindow::Close()
{
    if (!m_connection)
        return;
    if (m_window)
        xcb_destroy_window(m_connection, m_window);
    xcb_flush(m_connection);
    xcb_disconnect(m_connection);
    // Makes a second Close do nothing; m_window keeps its value, so Id() still names the destroyed
    // window.
    m_connection = nullptr;
}
