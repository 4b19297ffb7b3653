#pragma once
// Test double of desktop::Restarter: counts restarts instead of starting a process and answers
// the result the test set. GUI thread.
#include "desktop/Restarter.h"

namespace desktop {

class RestarterDouble : public Restarter {
public:
    explicit RestarterDouble(bool succeed = true) : m_bSucceed(succeed) {}

    bool Restart() override
    {
        ++m_count;
        return m_bSucceed;
    }
    int Count() const { return m_count; }
    void SetSucceed(bool succeed) { m_bSucceed = succeed; }

private:
    bool m_bSucceed;
    int m_count = 0;
};

}  // namespace desktop
