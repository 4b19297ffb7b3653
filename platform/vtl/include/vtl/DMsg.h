#pragma once
// A message on the bus: type, source handler id, destination handler id.
// Reference counted; the bus holds a reference while the message is queued.
#include "vtl/DRefObj.h"

namespace vtl {

class DMsg : public virtual DRefObj {
public:
    DMsg(int type, unsigned srcId, unsigned dstId) : m_type(type), m_src(srcId), m_dst(dstId) {}
    ~DMsg() override = default;

    int GetType() const { return m_type; }
    unsigned GetSrcID() const { return m_src; }
    unsigned GetDstID() const { return m_dst; }
    // Set by the poster before PushMsg; not changed while the message is queued.
    void SetSrcID(unsigned id) { m_src = id; }
    void SetDstID(unsigned id) { m_dst = id; }

private:
    int m_type;
    unsigned m_src;
    unsigned m_dst;
};

}  // namespace vtl
