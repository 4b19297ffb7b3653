#pragma once
// The script that gives a page its "native": Qt WebChannel's own client script (the resource
// ":/qtwebchannel/qwebchannel.js" inside the WebChannel library, so nothing is shipped beside
// the program) followed by the bootstrap that connects to the channel, bounds the transport's
// messages and sets the page's global `native`, whose calls keep to PageCallBounds before
// anything leaves the page. It is inserted once per process into a profile's script
// collection, found there by its name; it runs in the main world of the top frame when the
// document is created, before any script of the page.
// GUI thread.
#include <QString>

class QWebEngineProfile;

class ChannelScript {
public:
    static constexpr const char* kName = "qwebchannel.js";
    static constexpr const char* kResource = ":/qtwebchannel/qwebchannel.js";

    // The client script and the bootstrap; empty when the resource cannot be read.
    static QString Source();
    // Inserts the script into the profile unless one of that name is there. False when there
    // is none afterwards (the resource could not be read).
    static bool InstallInto(QWebEngineProfile* profile);
};
