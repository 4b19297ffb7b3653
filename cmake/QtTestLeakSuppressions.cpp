// Linked into every QtTest program. Qt's offscreen platform keeps its screen objects after
// the application object is gone; LeakSanitizer (sanitizer builds) would report them at exit.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\n"
           "leak:QScreen::QScreen\n"
           "leak:QPlatformScreen::QPlatformScreen\n"
           "leak:QWindowSystemInterface::handleScreenAdded\n";
}
