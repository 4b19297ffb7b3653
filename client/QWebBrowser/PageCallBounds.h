#pragma once
// PageCallBounds: how much of a page's call of "native" is taken, in UTF-16 units: what the
// backend checks before it reads anything (CommonJSLoadDlg), and what the page's own side of
// the channel (ChannelScript) checks before a call leaves the page, so that no text beyond them
// crosses to the program at all:
//  - a query's name over kMaxNameChars names no query; its parameter over kMaxParamChars is
//    an unusable parameter (a query that reads it answers the failure text);
//  - a print over kMaxPrintChars is cut to it;
//  - a pass-through request whose request, defined data, protocol or API name is over its
//    bound is not sent (false);
//  - no message of the channel's transport is longer than kMaxMessageChars (room for any call
//    within the bounds above); a longer one is not sent, and a call whose texts together are
//    longer is refused by the channel object before anything reads them (native);
//  - the messages a page has sent and whose answers have not come back hold at most
//    kMaxWaitingChars (each counted with kWaitingEntryChars more); a message that would take
//    them over is refused with an error. Thirty-odd calls of the longest parameter at once fit,
//    and an ordinary page asks a few small things at a time;
//  - at most kMaxWaitingCalls calls (messages with an id) wait for their answers; the next one
//    is refused with an error, nothing of it sent. The busiest ordinary page sends about 120 at
//    once (a hundred pass-through requests and twenty queries); four times that leaves room,
//    and the count is what stops a page sending small calls without end, far below the
//    characters' bound (512 calls of a few hundred characters hold well under 1 MiB).
// Pure constants: any thread.
class PageCallBounds {
public:
    static constexpr int kMaxNameChars = 64;
    static constexpr int kMaxParamChars = 512 * 1024;  // a stored page value, escaped, fits
    static constexpr int kMaxPrintChars = 16384;
    static constexpr int kMaxRequestChars = 256 * 1024;
    static constexpr int kMaxDefinedDataChars = 16384;
    static constexpr int kMaxApiTextChars = 512;  // protocol and API name
    static constexpr int kMaxMessageChars = kMaxParamChars + 64 * 1024;
    static constexpr int kMaxWaitingChars = 16 * 1024 * 1024;
    static constexpr int kWaitingEntryChars = 256;
    static constexpr int kMaxWaitingCalls = 512;
};
