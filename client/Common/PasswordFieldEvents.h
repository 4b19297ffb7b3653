#pragma once
// Which events on a password field move text through a clipboard: the select-all, copy and
// paste keys, and the middle mouse button, which on X11 pastes the primary selection. The
// password fields' event filters swallow them, so a password is neither copied out nor pasted
// in. A pure function; GUI thread (where the events are filtered).
class QEvent;

namespace PasswordFieldEvents {

bool MovesText(const QEvent* event);

}  // namespace PasswordFieldEvents
