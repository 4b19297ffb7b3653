#pragma once
// What the application object asks of the desktop notification pop-up (MessageNotification
// implements it). The application object owns it and deletes it at shutdown. GUI thread only.
struct MessageInfo_t;
class QWidget;

class INotificationPopup {
public:
    virtual ~INotificationPopup() = default;
    virtual QWidget* Widget() = 0;
    // Shows the message on the screen (-1: the default screen).
    virtual void AddMessage(const MessageInfo_t& msg, int iScreen) = 0;
};
