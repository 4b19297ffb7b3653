#pragma once
// ChannelTransportGuard: the script that takes hold of a page's channel transport
// (qt.webChannelTransport) before any script of the page runs, so that whatever client script
// talks over it, the program's or one the page brings, keeps to the same bounds and neither
// takes the other's answers:
//  - the transport's send is replaced, for good, by one that sends no message longer than
//    PageCallBounds::kMaxMessageChars (it answers false for one, and for anything not a text);
//  - the program's own channel (ChannelScript) talks through a transport of its own,
//    transport.programChannel, over the same send: its calls carry ids the page's cannot
//    have, and their answers go to it alone (it takes no signals or property updates: what
//    it uses of "native" has none); every other message goes to the handler the page set as
//    the transport's onmessage (a later one replaces it, as on a plain transport).
// It is inserted once per process into a profile's script collection, found there by its name,
// and runs in the main world of the top frame when the document is created.
// GUI thread.
#include <QString>

class QWebEngineProfile;

class ChannelTransportGuard {
public:
    static constexpr const char* kName = "qwebchannel-transport";
    // The prefix of the ids of the program's own channel's calls.
    static constexpr const char* kIdPrefix = "program-native:";

    static QString Source();
    // Inserts the script into the profile unless one of that name is there.
    static void InstallInto(QWebEngineProfile* profile);
};
