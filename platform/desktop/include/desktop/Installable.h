#pragma once
// A process-wide desktop service that tests can replace: `Service::Instance()` is the installed
// object, or the service's own default when none is installed. Install on the GUI thread before
// the users of the service run; the installed object is not owned and must outlive its use.
//
//     class WindowShadow : public Installable<WindowShadow> { ... };
namespace desktop {

template <class Service>
class Installable {
public:
    // The installed service, else the default one.
    static Service& Instance()
    {
        Service* installed = Slot();
        return installed ? *installed : Default();
    }
    // Installs `service` (null restores the default); returns the one it replaces (null for the
    // default).
    static Service* Install(Service* service)
    {
        Service* previous = Slot();
        Slot() = service;
        return previous;
    }

private:
    static Service*& Slot()
    {
        static Service* installed = nullptr;
        return installed;
    }
    static Service& Default()
    {
        static Service service;
        return service;
    }
};

}  // namespace desktop
