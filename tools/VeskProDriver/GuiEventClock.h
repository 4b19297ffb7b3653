#pragma once
// GuiEventClock: which single GUI-thread event took long, for the soak's stall figure. While
// started it sees every event the GUI thread delivers (an application event filter) and keeps
// the time from one delivery's start to the next: an event after which nothing else was
// delivered for `longMs` or more was long (it ran that long, or the thread was kept from
// running). It keeps the few longest with what received them (class, its parent's class, the
// event type) and when. Threads: GUI thread only.
#include <QObject>
#include <QString>
#include <vector>

class GuiEventClock : public QObject {
public:
    explicit GuiEventClock(QObject* parent, int longMs = 50, int keep = 5);
    ~GuiEventClock() override;

    void Start();
    void Stop();
    // Events that were long since Start, and the longest of them, one per line:
    // "<ms> ms after <event type> to <class> (in <parent class>) at second <s>".
    int LongEvents() const { return m_long; }
    QStringList Longest() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Delivery {
        qint64 startNs = 0;
        const char* receiver = "";
        const char* parent = "";
        int type = 0;
    };
    struct Long {
        Delivery delivery;
        qint64 ns = 0;
    };
    void Note(const Delivery& delivery, qint64 ns);

    const qint64 m_longNs;
    const size_t m_keep;
    bool m_running = false;
    qint64 m_startedNs = 0;
    Delivery m_last;
    bool m_haveLast = false;
    int m_long = 0;
    std::vector<Long> m_longest;  // longest first
};
