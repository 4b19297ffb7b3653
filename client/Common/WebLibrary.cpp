#include "Common/WebLibrary.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <string>

#include "Monitor/IDeviceConfigPage.h"
#include "vtl/DPrintLog.h"
#include "vtl/LibraryBeside.h"

// Qt's own setter of the context that every context shares with (QtGui exports it; the web
// engine asks for it when it starts).
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace WebLibrary {

const char* const kFileName = "libVeskProWeb.so";

namespace {

const char* g_installedName = nullptr;

const char* FileName()
{
    return g_installedName ? g_installedName : kFileName;
}

// Makes the shared context, as the application object would have made it at start-up had the
// engine been linked into the program. Nothing when one exists.
void MakeSharedContext()
{
    if (QOpenGLContext::globalShareContext())
        return;
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    context->setFormat(QSurfaceFormat::defaultFormat());
    if (!context->create()) {
        VTL_LOG("WebLibrary::MakeSharedContext", 4, "%s", "no OpenGL context: the web engine draws without one");
        delete context;
        return;
    }
    qt_gl_set_global_share_context(context);
}

void* Symbol(const char* name)
{
    static void* library = nullptr;
    static std::string loadedName;
    const char* fileName = FileName();
    if (!library || loadedName != fileName) {
        MakeSharedContext();
        std::string error;
        library = vtl::OpenLibraryBeside(reinterpret_cast<const void*>(&MakeSharedContext), fileName, &error);
        if (!library) {
            VTL_LOG("WebLibrary::Symbol", 6, "cannot load %s: %s", fileName, error.c_str());
            return nullptr;
        }
        loadedName = fileName;
    }
    void* symbol = dlsym(library, name);
    if (!symbol)
        VTL_LOG("WebLibrary::Symbol", 6, "%s not in %s", name, fileName);
    return symbol;
}

}  // namespace

IDeviceConfigPage* MakeDeviceConfigPage()
{
    using Maker = IDeviceConfigPage* (*)();
    auto make = reinterpret_cast<Maker>(Symbol("VeskProWebMakeDeviceConfigPage"));
    return make ? make() : nullptr;
}

const char* InstallFileName(const char* fileName)
{
    const char* previous = g_installedName;
    g_installedName = fileName;
    return previous;
}

}  // namespace WebLibrary
