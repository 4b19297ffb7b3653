#pragma once
// The script that gives a page its "native": Qt WebChannel's own client script (the resource
// ":/qtwebchannel/qwebchannel.js" inside the WebChannel library, so nothing is shipped beside
// the program) followed by the bootstrap that connects to the channel and sets the page's global
// `native`, a plain global the page may set itself, whose calls keep to PageCallBounds before
// anything leaves the page. It runs in the main world of the top frame when the document is
// ready, after the page's own scripts of the document: a page that brings its own channel
// script keeps the "native" it set itself, and reaches the program over the same transport.
// The transport's bounds (ChannelTransportGuard, installed with it) hold for either channel.
// It is inserted once per process into a profile's script collection, found there by its name.
// GUI thread.
#include <QString>

class QWebEngineProfile;

class ChannelScript {
public:
    static constexpr const char* kName = "qwebchannel.js";
    static constexpr const char* kResource = ":/qtwebchannel/qwebchannel.js";

    // The client script and the bootstrap; empty when the resource cannot be read.
    static QString Source();
    // Inserts the transport's guard and the script into the profile unless they are there.
    // False when the script is not there afterwards (the resource could not be read); the guard
    // is there all the same, so a page's own channel script is bounded too.
    static bool InstallInto(QWebEngineProfile* profile);
};
