#pragma once
// Message bus: one worker thread over a FIFO queue.
// - PushMsg is thread-safe, allowed before Start and from inside a handler.
// - The worker delivers each message once, in posting order, to the handler whose id
//   equals the message's destination id; a message for an unknown id is dropped.
// - Stop joins the worker and releases the messages still queued; Start may follow again.
// - DelHandler waits for a delivery to that handler in progress (unless called from
//   the worker itself) and sets the handler's id back to -1.
#include <memory>

#include "vtl/DMsg.h"
#include "vtl/DMsgHandler.h"
#include "vtl/DRef.h"

namespace vtl {

class DMsgBus {
public:
    // threads: worker count (1 is the only value in use); maxHandlers: highest handler id + 1.
    DMsgBus(int threads, unsigned maxHandlers);
    ~DMsgBus();  // stops the worker and releases the queue; not from a handler of this bus
    DMsgBus(const DMsgBus&) = delete;
    DMsgBus& operator=(const DMsgBus&) = delete;

    // Any thread. 0 on success (also when already running). From a handler that stopped
    // its own bus, the worker simply goes on; -1 when another thread asked the stop.
    int Start();
    // Any thread. 0; joins the worker and releases the queued messages. From a handler:
    // the worker ends once that delivery returns, and the next Start joins it.
    int Stop();

    // Any thread. Returns the new handler id, or -1 when the handler is null, already
    // registered, or the table is full.
    unsigned AddHandler(DRef<DMsgHandler> handler);
    int DelHandler(DRef<DMsgHandler> handler);  // 0, or -1 when not registered here

    // Any thread. Queues the message; 0 on success, -1 for a null message.
    int PushMsg(DRef<DMsg> msg, int flags);

    bool IsRunning() const;
    bool IsWorkerThread() const;  // true on the bus worker thread

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace vtl
