#pragma once
// Makes the tray icons of the program's windows: the real SystemTray, or, once a test has
// installed a maker double (desktop/doubles/SystemTrayMakerDouble.h), its doubles. GUI thread.
//
//     m_pTray = desktop::SystemTrayMaker::Instance().Make(this);
#include "desktop/Installable.h"

class QObject;

namespace desktop {

class SystemTray;

class SystemTrayMaker : public Installable<SystemTrayMaker> {
public:
    virtual ~SystemTrayMaker() = default;
    // A new tray icon, not shown yet, owned by `parent` (QObject ownership; may be null).
    virtual SystemTray* Make(QObject* parent);
};

}  // namespace desktop
