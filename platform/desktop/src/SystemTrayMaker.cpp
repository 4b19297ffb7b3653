/*
 * Creates a SystemTray with the given parent as its owner.
 */
#include "desktop/SystemTrayMaker.h"

#include "desktop/SystemTray.h"

namespace desktop {

SystemTray* SystemTrayMaker::Make(QObject* parent)
{
    return new SystemTray(parent);
}

}  // namespace desktop
