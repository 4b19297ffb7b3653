#pragma once
// Test double of desktop::Compositing: answers what the test set and counts the questions.
// Install it with desktop::Compositing::Install(&compositing); Install(nullptr) restores the
// real one. GUI thread.
#include "desktop/Compositing.h"

namespace desktop {

class CompositingDouble : public Compositing {
public:
    explicit CompositingDouble(bool composited = true) : m_composited(composited) {}

    bool IsComposited() const override;

    void SetComposited(bool composited) { m_composited = composited; }
    int Calls() const { return m_calls; }

private:
    bool m_composited;
    mutable int m_calls = 0;
};

}  // namespace desktop
