#pragma once
// Receiver of bus messages. The bus assigns the id in AddHandler and gives -1 back
// in DelHandler. HandleMsg runs on the bus worker thread.
#include <atomic>
#include <string>

#include "vtl/DMsg.h"
#include "vtl/DRef.h"

namespace vtl {

class DMsgBus;

class DMsgHandler : public virtual DRefObj {
public:
    static constexpr unsigned kNoId = static_cast<unsigned>(-1);

    explicit DMsgHandler(const char* name = "") : m_name(name ? name : "") {}
    ~DMsgHandler() override = default;

    // Any thread. -1 (all bits set) while not registered on a bus.
    unsigned GetID() const { return m_id.load(std::memory_order_acquire); }
    virtual const char* GetName() const { return m_name.c_str(); }
    // Bus worker thread: one delivered message.
    virtual int HandleMsg(DRef<DMsg>& msg) = 0;

private:
    friend class DMsgBus;
    void SetID(unsigned id) { m_id.store(id, std::memory_order_release); }

    std::string m_name;
    std::atomic<unsigned> m_id{kNoId};
};

}  // namespace vtl
