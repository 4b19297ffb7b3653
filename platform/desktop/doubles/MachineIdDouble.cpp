/*
 * Gives the base class an empty list and keeps the id itself.
 */
#include "MachineIdDouble.h"

#include <utility>

namespace desktop {

MachineIdDouble::MachineIdDouble(QString id) : MachineId(QStringList()), m_id(std::move(id)) {}

}  // namespace desktop
