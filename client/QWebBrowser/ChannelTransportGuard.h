#pragma once
// ChannelTransportGuard: the script that takes hold of a page's channel transport
// (qt.webChannelTransport) when the document is created, before any script of the page runs,
// so that whatever client script talks over it, the program's or one the page brings, keeps to
// the same bounds and neither takes the other's answers:
//  - the transport's send is replaced, for good, by one that sends no message longer than
//    PageCallBounds::kMaxMessageChars (it answers false for one, and for anything not a text),
//    and none while the messages sent and not yet answered would hold more than
//    PageCallBounds::kMaxWaitingChars, or while PageCallBounds::kMaxWaitingCalls calls (messages
//    with an id) wait for their answers (it throws a RangeError saying so, and nothing of the
//    message leaves the page). Everything it calls (the engine's own send, JSON, the text and
//    object helpers) is taken when it is installed: nothing a page changes later
//    (Function.prototype, Reflect, JSON ...) reaches the engine's send;
//  - what waits is freed only by the program's answers: every call leaves with an id that holds
//    a secret of the script's own, drawn when it is installed, which the program's answer echoes
//    and which no script of the page ever sees; an answer the page makes up and hands to the
//    transport's deliverer frees nothing. The count is kept here, not in the program: the web
//    channel handles each message on the GUI thread as the engine hands it over and answers it
//    there and then, so nothing of a page's waits in the program's own code; what piles up
//    when a page sends without end is the engine's queue between the page's process and the
//    program (measured: a gigabyte in half a minute), which only the sending side can bound;
//  - the program's own channel (the `programChannel` text, see ChannelScript) is opened here,
//    over a transport of its own that no script of the page can reach: its calls carry ids the
//    page's cannot have, and their answers go to it alone; every other message goes to the
//    handler the page set as the transport's onmessage (a later one replaces it), with the ids
//    the page sent;
//  - `window.qt` and `qt.webChannelTransport` are made not writable and not configurable: the
//    engine finds the transport by those names for every message it delivers, so a page that
//    puts an object of its own there neither takes the program's answers nor loses its own
//    (a page's top-level `let qt` is then refused by the engine, as for any fixed global);
//  - the page's global "native" starts as a plain property of the window (no declaration), so a
//    page may declare its own `native` in any way (ChannelScript decides where the program's
//    object goes).
// Inserted once into a script collection (a page's: its scripts are given again to the render
// process that replaces an ended one), found there by its name; it runs in the main world of
// the top frame.
// GUI thread.
#include <QString>

class QWebEngineScriptCollection;

class ChannelTransportGuard {
public:
    static constexpr const char* kName = "qwebchannel-transport";
    // The prefix of the ids the transport gives every call (a page's own ids may not start
    // with it).
    static constexpr const char* kIdPrefix = "program-native:";

    // `programChannel`: a function body run with `port` (the program channel's transport) in
    // scope; empty for none.
    static QString Source(const QString& programChannel);
    // Inserts the script into the collection unless one of that name is there.
    static void InstallInto(QWebEngineScriptCollection* scripts, const QString& programChannel);
};
