#pragma once
// Test double of desktop::MachineId: answers the id it was given (empty: no id). Any thread.
#include "desktop/MachineId.h"

namespace desktop {

class MachineIdDouble : public MachineId {
public:
    explicit MachineIdDouble(QString id = QString());
    QString Id() const override { return m_id; }

private:
    QString m_id;
};

}  // namespace desktop
