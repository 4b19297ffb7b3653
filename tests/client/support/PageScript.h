#pragma once
// For tests of embedded pages in the real web engine: runs a script in a browser's page and
// waits for its value, or until a condition of the page holds. GUI thread. Header only.
#include <QString>
#include <QTest>
#include <QVariant>
#include <QWebEnginePage>

#include "QWebBrowser/QWebBrowser.h"

namespace page_script {

// The script's value; "<no answer>" when none came within 20 s.
inline QVariant Eval(QWebBrowser* browser, const QString& script)
{
    QVariant result;
    bool done = false;
    browser->page()->runJavaScript(script, [&](const QVariant& v) {
        result = v;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 20000))
        return QStringLiteral("<no answer>");
    return result;
}

// Whether the condition became true within `ms`.
inline bool WaitFor(QWebBrowser* browser, const QString& condition, int ms = 30000)
{
    return QTest::qWaitFor([&] { return Eval(browser, condition).toBool(); }, ms);
}

}  // namespace page_script
