// Sanitizer builds: what the leak checker must not count at the driver's exit. Qt's offscreen
// platform keeps its screen objects after the application object is gone; the web engine's
// library and fontconfig keep objects of their process-wide state (none of them the program's).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\n"
           "leak:QScreen::QScreen\n"
           "leak:QPlatformScreen::QPlatformScreen\n"
           "leak:QWindowSystemInterface::handleScreenAdded\n"
           "leak:libQt5WebEngineCore.so\n"
           "leak:libfontconfig.so\n";
}
