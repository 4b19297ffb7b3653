#pragma once
// What the application object asks of the desktop notification pop-up (MessageNotification
// implements it). The application object owns it and deletes it at shutdown. GUI thread only.
#include <QList>

#include "Common/Notify/MessageInfo.h"

class QWidget;

class INotificationPopup {
public:
    virtual ~INotificationPopup() = default;
    virtual QWidget* Widget() = 0;
    // Shows the message on the screen (-1: the default screen).
    virtual void AddMessage(const MessageInfo_t& msg, int iScreen) = 0;
    // Takes messages that arrived together, in their order, as AddMessage takes each (the
    // pop-up may do once for all what it would do for each: its tone, its placement, its
    // repaint). This default hands them to AddMessage one by one; MessageNotification takes
    // them at once.
    virtual void AddMessages(const QList<MessageInfo_t>& msgs, int iScreen)
    {
        for (const MessageInfo_t& msg : msgs)
            AddMessage(msg, iScreen);
    }
};
