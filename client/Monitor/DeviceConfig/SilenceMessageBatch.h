#pragma once
// SilenceMessageBatch: the device messages waiting for the device-configuration page, handed to
// the page together: one script a turn of the event loop calls the page's pushMessage once for
// each, in their order, instead of one script a message. A flood of device messages (a whole
// organisation going on-line) so costs the GUI thread one script a turn. Each call of such a
// script runs in a try of its own, so a message the page fails on costs the page that message
// alone, as if each ran in a script of its own; a lone message's script is its call.
//
// What waits is bounded: at most kMaxWaiting messages of kMaxWaitingChars characters in all
// (beyond either, the oldest are dropped: the page shows the newest state of a device, not its
// history; a turn of pushed messages, PushMessageCenter::kMaxBatch, fits), and one turn's script
// holds at most kMaxScriptChars characters (the rest waits for the next turn). Messages come
// bounded (PushMessageCenter drops a device message longer than a detail text); one longer than
// kMaxMessageChars is dropped here too. Drops are counted for the owner's log line.
//
// GUI thread only (no lock); pure but for the clock-free bookkeeping: tests use it as it is.
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <deque>

class SilenceMessageBatch {
public:
    static constexpr int kMaxMessageChars = 16384;
    static constexpr int kMaxWaiting = 2000;
    static constexpr qint64 kMaxWaitingChars = 4 << 20;
    static constexpr int kMaxScriptChars = 512 * 1024;

    // Keeps the message for the next script; false when it was dropped for its length.
    bool Add(QString strJson);
    bool IsEmpty() const { return m_waiting.empty(); }
    int Waiting() const { return static_cast<int>(m_waiting.size()); }
    // The script of the oldest waiting messages: every one that fits kMaxScriptChars, at
    // least one; empty when none waits.
    QString TakeScript();
    // The script that hands `messages` to the page, as TakeScript makes it.
    static QString ScriptFor(const QStringList& messages);
    // Messages dropped since the last call.
    int TakeDropped();

    // The call that hands one message to the page: line breaks removed, the text an escaped
    // string literal.
    static QString CallFor(const QString& strJson);
    // `text` without its line breaks (CR, LF): the JSON texts the page is handed are one line.
    static QString OneLine(QString text);

private:
    static constexpr const char* kTry = "try{";
    static constexpr const char* kCatch = "}catch(e){try{setTimeout(function(){throw e;},0);}catch(f){}}";
    static const int kGuardChars;  // what a call's try adds to it
    static QString ScriptOfCalls(const QStringList& calls);

    std::deque<QString> m_waiting;
    qint64 m_waitingChars = 0;
    int m_dropped = 0;
};
