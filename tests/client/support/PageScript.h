#pragma once
// For tests of embedded pages in the real web engine: the test program's main, pointing the
// program's pages at a cloud on loopback, running a script in a browser's page and waiting for
// its value, or until a condition of the page holds. GUI thread. Header only.
#include <QApplication>
#include <QDir>
#include <QString>
#include <QTest>
#include <QVariant>
#include <QWebEnginePage>
#include <unistd.h>

#include "QWebBrowser/QWebBrowser.h"
#include "System/QSystem.h"

namespace page_script {

// The program's web addresses go to the cloud's HTTP port on loopback; the browser's cache is
// `cacheFolder` (made here). Returns the cloud's web address ("http://127.0.0.1:<port>").
inline QString PointAtCloud(int httpPort, const QString& cacheFolder)
{
    QSystem* system = QSystem::Instance();
    system->ApiPrefix = QStringLiteral("http://");
    system->ApiName = QStringLiteral("127.0.0.1:%1").arg(httpPort);
    system->strBrowserCache = cacheFolder;
    QDir().mkpath(system->strBrowserCache);
    return QStringLiteral("http://127.0.0.1:%1").arg(httpPort);
}

// The script's value; "<no answer>" when none came within a minute (the engine's processes on a
// loaded machine answer late, never not at all).
inline QVariant Eval(QWebBrowser* browser, const QString& script)
{
    QVariant result;
    bool done = false;
    browser->page()->runJavaScript(script, [&](const QVariant& v) {
        result = v;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 60000))
        return QStringLiteral("<no answer>");
    return result;
}

// Whether the condition became true within `ms` (a bound for a broken build: on a loaded machine
// a page takes many times its usual moment).
inline bool WaitFor(QWebBrowser* browser, const QString& condition, int ms = 120000)
{
    return QTest::qWaitFor([&] { return Eval(browser, condition).toBool(); }, ms);
}

// The main of a test program whose pages run in the real web engine, offscreen and without a
// GPU; as root the engine's own processes need their sandbox off to start.
template <class Test>
int RunInWebEngine(int argc, char** argv)
{
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-background-networking --disable-component-update");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace page_script
