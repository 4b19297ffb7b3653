#pragma once
// RepaintPacer: hands the repaint requests of several render surfaces, which arrive from player
// threads, to the GUI thread in batches, at most one batch per interval. Twenty-five cells at 25
// pictures a second then wake the GUI thread and flush the window about a hundred times a
// second, several cells in one pass, instead of once for every picture. The first request
// after a quiet spell is handed over at once; the interval (10 ms by default, a quarter of a
// picture's time at 25 a second) only spaces the batches that follow, so no picture is skipped.
//
// A widget is requested at most once per batch by its surface (the surface's pending flag);
// the pacer keeps no pictures, only the widgets to update.
//
// Lifetime: a widget that may still be pending calls Forget before it is destroyed; the
// surfaces using a pacer are destroyed before it (their players before them).
// Threads: constructed on the GUI thread and lives there; Request any thread; the rest GUI thread.
#include <QObject>
#include <QTimer>
#include <mutex>
#include <vector>

class QWidget;

class RepaintPacer : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 10;

    explicit RepaintPacer(QObject* parent = nullptr, int iIntervalMs = kIntervalMs);
    ~RepaintPacer() override;

    // Any thread: `pWidget` gets one update() with the next batch.
    void Request(QWidget* pWidget);
    // Drops a pending request of `pWidget` (from its destructor).
    void Forget(QWidget* pWidget);
    // Updates every widget requested so far; false when none was.
    bool Flush();
    // Batches handed over since construction (tests and benchmarks).
    int Batches() const { return m_iBatches; }

private:
    // Runs on the GUI thread after the first request of a quiet spell.
    void Wake();
    void OnTick();

    QTimer m_timer;
    int m_iBatches = 0;
    std::mutex m_lock;
    std::vector<QWidget*> m_pending;
    bool m_bAwake = false;  // a wake is posted or the timer runs; requests only join the batch
};
