/*
 * Asks the X server about its window manager over short-lived xcb connections, one opened and
 * closed within each query, so no state passes from one call to the next. Ownership of a selection
 * shows that a manager runs, and a property on a window shows the state it was given. Commands go
 * the other way, through an xdotool child process whose exit tells success.
 */
#include "WindowManagerProbe.h"

#include <xcb/xcb.h>

#include <QByteArray>
#include <QProcess>
#include <cstdlib>

namespace wm_test {

bool WindowManagerRuns()
{
    int screen = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen);
    bool owned = false;
    // xcb_connect returns an object even when it fails, so the error needs its own test, and the
    // disconnect below is due on both paths.
    if (!xcb_connection_has_error(c)) {
        const QByteArray name = "WM_S" + QByteArray::number(screen);
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.constData()), nullptr);
        if (atom) {
            xcb_get_selection_owner_reply_t* owner =
                xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
            owned = owner && owner->owner != XCB_NONE;
            std::free(owner);
            std::free(atom);
        }
    }
    xcb_disconnect(c);
    return owned;
}

bool XDoTool(const QStringList& arguments)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedChannels);
    tool.start(QStringLiteral("xdotool"), arguments);
    // A tool that cannot start or outlasts kWaitMs gives false here, as do a crash and a non-zero
    // exit code.
    return tool.waitForFinished(kWaitMs) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

WmState StateOf(uint32_t window)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    WmState state = WmState::Unknown;
    if (!xcb_connection_has_error(c)) {
        static const char kName[] = "WM_STATE";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof kName - 1, kName), nullptr);
        // The 1 in the request asks for an existing atom only. If no client has created the name,
        // the answer is XCB_NONE and the result stays Unknown.
        if (atom && atom->atom != XCB_NONE) {
            xcb_get_property_reply_t* reply = xcb_get_property_reply(
                c, xcb_get_property(c, 0, window, atom->atom, atom->atom, 0, 2), nullptr);
            // A null reply, as for a window that no longer exists, also leaves Unknown.
            if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4) {
                const uint32_t value = *static_cast<const uint32_t*>(xcb_get_property_value(reply));
                state = value == 1 ? WmState::Normal : value == 3 ? WmState::Iconic : WmState::Withdrawn;
            } else if (reply) {
                // No WM_STATE: the window manager does not manage the window (withdrawn).
                state = WmState::Withdrawn;
            }
            std::free(reply);
        }
        std::free(atom);
    }
    xcb_disconnect(c);
    return state;
}

const char* StateName(WmState state)
{
    switch (state) {
    case WmState::Withdrawn:
        return "withdrawn";
    case WmState::Normal:
        return "normal";
    case WmState::Iconic:
        return "iconic";
    case WmState::Unknown:
        break;
    }
    return "unknown";
}

}  // namespace wm_test
