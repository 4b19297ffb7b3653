#pragma once
// The scripts that give a page its "native", both from Qt WebChannel's own client script (the
// resource ":/qtwebchannel/qwebchannel.js" inside the WebChannel library, so nothing is shipped
// beside the program):
//  - the program's channel (ProgramChannel), run by the transport's guard when the document is
//    created (ChannelTransportGuard) with a client script of its own that no page script can
//    reach. Once the channel is up and the document is ready (DOMContentLoaded), it sets the
//    page's global `native` to an object whose calls keep to PageCallBounds before anything
//    leaves the page, where the page left the name free: a top-level `let`, `const` or `class`
//    named `native`, a function of that name, an accessor or a channel's object there are the
//    page's own and stay as they are; anything else the page put there (a placeholder) is
//    replaced;
//  - the client script again (Source), when the document is ready, for pages that open a
//    channel of their own with the QWebChannel it defines.
// Both go into a page's own script collection, so that a page loaded again after its render
// process ended has them too. GUI thread.
#include <QString>

class QWebEngineScriptCollection;

class ChannelScript {
public:
    static constexpr const char* kName = "qwebchannel.js";
    static constexpr const char* kResource = ":/qtwebchannel/qwebchannel.js";

    // The client script; empty when the resource cannot be read.
    static QString Source();
    // The client script and the bootstrap, to be run with the program channel's transport in
    // `port`; empty when the resource cannot be read.
    static QString ProgramChannel();
    // Inserts the transport's guard (with the program's channel) and the client script into
    // the collection unless they are there. False when the resource could not be read: the
    // guard is there all the same, without the program's channel, so a page's own channel
    // script is bounded too.
    static bool InstallInto(QWebEngineScriptCollection* scripts);
};
