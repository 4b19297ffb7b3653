#pragma once
// PendingPageRequests: the pass-through requests one page has sent to the cloud whose answers
// have not come back, by sequence number, with the characters each holds. The program keeps
// every one until its answer comes, so what a page may have waiting is bounded here, on the
// program's side, where no page script can reach or free it:
//  - at most kMaxRequests requests: an ordinary page sends about a hundred at once (the
//    device-configuration pages reading every setting of a device), so more than twice that
//    is a page that sends without waiting for its answers;
//  - at most kMaxChars characters (each request counted with kEntryChars more): sixty-odd
//    requests of the largest size a request may have, far more than ordinary requests of a few
//    hundred characters ever hold.
// A request over either bound is refused before it is sent; nothing of it is kept.
// Not locked: its owner (CommonJSLoadDlg) holds its request lock around every call.
#include <QHash>
#include <QSet>

class PendingPageRequests {
public:
    static constexpr int kMaxRequests = 256;
    static constexpr qint64 kMaxChars = 16 * 1024 * 1024;
    static constexpr qint64 kEntryChars = 256;

    // Whether one more request of `chars` characters fits within both bounds.
    bool HasRoomFor(qint64 chars) const;
    void Add(int seq, qint64 chars);
    // False when `seq` is no request of this page (another page's answer).
    bool Remove(int seq);
    QSet<int> Numbers() const;

private:
    QHash<int, qint64> m_chars;  // sequence number -> characters counted for it
    qint64 m_totalChars = 0;
};
