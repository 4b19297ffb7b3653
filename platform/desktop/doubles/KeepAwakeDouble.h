#pragma once
// Test double of desktop::KeepAwake: no bus; keeps the state and the list of requests that
// changed it. GUI thread.
#include "desktop/KeepAwake.h"

#include <QList>

namespace desktop {

class KeepAwakeDouble : public KeepAwake {
public:
    KeepAwakeDouble();

    void SetAwake(bool on) override;
    bool IsAwake() const override;

    // Every SetAwake call, in order.
    QList<bool> Requests() const { return m_requests; }
    // How often the state changed (what the screen saver would have been told).
    int Changes() const { return m_changes; }

private:
    bool m_bAwake = false;
    int m_changes = 0;
    QList<bool> m_requests;
};

}  // namespace desktop
