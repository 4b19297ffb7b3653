// What pages and the libraries under them may write to the program's log: the line budget
// (each text cut, so many lines a minute, the dropped ones counted once), and Qt's messages
// through the program's handler, the web channel's warning of an object it does not know among
// them (a page names the object), without the web engine.
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <QWebChannel>
#include <QWebChannelAbstractTransport>

#include "Common/LogLineBudget.h"
#include "DebugTool/QtMessageLog.h"
#include "LogLines.h"
#include "ManualClock.h"
#include "QWebBrowser/IJavaScriptBackend.h"
#include "QWebBrowser/PageCallBounds.h"
#include "QWebBrowser/QWebBrowser.h"
#include "QWebBrowser/native.h"

namespace {

// A transport the test hands messages to, as a page's would.
class HandTransport : public QWebChannelAbstractTransport {
public:
    void sendMessage(const QJsonObject& /*message*/) override {}
    void Receive(const QJsonObject& message) { emit messageReceived(message, this); }
};

// The total characters of the lines that hold `text`.
int CharsOfLinesWith(LogLines& log, const QString& text)
{
    std::lock_guard<std::mutex> lock(log.mutex);
    int chars = 0;
    for (const QString& line : log.lines)
        chars += line.contains(text) ? line.size() : 0;
    return chars;
}

// A backend that answers every query with a short text.
class QueryBackend final : public IJavaScriptBackend {
public:
    void OnQuery(const QString&, const QString&, QString& result) override { result = QStringLiteral("ok"); }
    void TransparentRequest(const QString&, const QString&, const QString&, const QString&, bool, int,
                            bool& ok) override
    {
        ok = false;
    }
};

}  // namespace

class WebLogBoundsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Lines arriving `count` times, `stepMs` apart, then one more a window after the last: how
    // many were written before that one, and how many dropped it reports.
    void budgetWritesSoManyLinesAMinuteAndCountsTheRest_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("stepMs");
        QTest::addColumn<int>("written");
        QTest::addColumn<int>("dropped");
        QTest::newRow("an ordinary page's few lines") << 5 << 1000 << 5 << 0;
        QTest::newRow("just the bound at once") << LogLineBudget::kMaxLines << 0 << LogLineBudget::kMaxLines << 0;
        QTest::newRow("one over the bound at once")
            << LogLineBudget::kMaxLines + 1 << 0 << LogLineBudget::kMaxLines << 1;
        QTest::newRow("a flood at once") << 100000 << 0 << LogLineBudget::kMaxLines << 100000 - LogLineBudget::kMaxLines;
        // 1,200 lines over two minutes: each minute its bound.
        QTest::newRow("a flood over two minutes") << 1200 << 100 << 2 * LogLineBudget::kMaxLines
                                                  << 1200 - 2 * LogLineBudget::kMaxLines;
        // One line every 600 ms: 100 a minute, all written.
        QTest::newRow("steady at the bound") << 500 << 600 << 500 << 0;
    }
    void budgetWritesSoManyLinesAMinuteAndCountsTheRest()
    {
        QFETCH(int, count);
        QFETCH(int, stepMs);
        QFETCH(int, written);
        QFETCH(int, dropped);
        LogLineBudget budget;
        qint64 now = 5000;
        int wrote = 0;
        qint64 reported = 0;
        for (int i = 0; i < count; ++i, now += stepMs) {
            const LogLineBudget::Verdict verdict = budget.Take(now);
            wrote += verdict.write ? 1 : 0;
            reported += verdict.dropped;
        }
        QCOMPARE(wrote, written);
        const LogLineBudget::Verdict later = budget.Take(now + LogLineBudget::kWindowMs);
        QVERIFY(later.write);
        QCOMPARE(reported + later.dropped, qint64(dropped));
        QCOMPARE(budget.TakeDropped(), qint64(0));
    }

    void droppedLinesAreHandedBackOnceWhenTheSourceGoes()
    {
        LogLineBudget budget;
        for (int i = 0; i < LogLineBudget::kMaxLines + 7; ++i)
            budget.Take(0);
        QCOMPARE(budget.TakeDropped(), qint64(7));
        QCOMPARE(budget.TakeDropped(), qint64(0));
    }

    void textsAreCutToALine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cut");
        const QString ordinary = QStringLiteral("Uncaught TypeError: cannot read property 'x' of undefined");
        QTest::newRow("ordinary") << ordinary << ordinary;
        const QString atBound(LogLineBudget::kMaxTextChars, QLatin1Char('a'));
        QTest::newRow("at the bound") << atBound << atBound;
        QTest::newRow("a mebibyte") << QString(1 << 20, QLatin1Char('b'))
                                    << QString(LogLineBudget::kMaxTextChars - 1, QLatin1Char('b')) + QChar(0x2026);
    }
    void textsAreCutToALine()
    {
        QFETCH(QString, text);
        QFETCH(QString, cut);
        QCOMPARE(LogLineBudget::Cut(text), cut);
    }

    // Qt's messages through the program's handler: an ordinary warning whole; the web channel's
    // warnings of objects it does not know, named with 500,000 characters, 150 times: cut,
    // and after the minute's bound dropped, one line saying how many.
    // A page's calls of "native" (without the web engine: the object the channel publishes,
    // with a gate that serves every call): prints, queries and calls refused for their size all
    // pass the page's one budget. An ordinary page's few prints are all written, each whole; a
    // flood of any mix gets at most the bound in all, each line cut, and one line when the page
    // goes says how many were dropped.
    void pageCallsShareOneBudget_data()
    {
        QTest::addColumn<int>("prints");
        QTest::addColumn<int>("queries");
        QTest::addColumn<int>("oversized");
        QTest::addColumn<int>("chars");
        QTest::addColumn<bool>("ordinary");
        QTest::newRow("an ordinary page's prints") << 5 << 0 << 0 << 200 << true;
        QTest::newRow("just the bound of prints, each of the longest text kept whole")
            << LogLineBudget::kMaxLines << 0 << 0 << LogLineBudget::kMaxTextChars << true;
        QTest::newRow("a print flood of 16,000 characters each") << 5000 << 0 << 0 << 16000 << false;
        QTest::newRow("prints, queries and calls too large at once") << 2000 << 2000 << 2000 << 16000 << false;
    }
    void pageCallsShareOneBudget()
    {
        QFETCH(int, prints);
        QFETCH(int, queries);
        QFETCH(int, oversized);
        QFETCH(int, chars);
        QFETCH(bool, ordinary);
        ManualClock clock;  // one window of the budget, however long the calls take
        LogLines log;
        {
            QueryBackend backend;
            native channelObject;
            channelObject.SetCallGate([](const QString&) { return true; });
            channelObject.SetJavaScriptBackend(&backend);
            const QString text(chars, QLatin1Char('p'));
            const QString huge(PageCallBounds::kMaxMessageChars + 1, QLatin1Char('h'));
            for (int i = 0; i < prints; ++i)
                channelObject.print(text);
            for (int i = 0; i < queries; ++i)
                channelObject.query(QStringLiteral("anyQuery"), text);
            for (int i = 0; i < oversized; ++i)
                channelObject.print(huge);
            const int written = log.Count(QStringLiteral("native::"));
            if (ordinary) {
                QCOMPARE(written, prints);
                QCOMPARE(log.Count(QStringLiteral("print[") + text + QStringLiteral("]")), prints);
            } else {
                QCOMPARE(written, LogLineBudget::kMaxLines);
                QVERIFY(CharsOfLinesWith(log, QStringLiteral("native::")) <= LogLineBudget::kMaxLines * 4000);
            }
        }
        QCOMPARE(log.Count(QStringLiteral("lines of the page dropped")), ordinary ? 0 : 1);
        if (!ordinary) {
            const qint64 dropped = qint64(prints) + queries + oversized - LogLineBudget::kMaxLines;
            QCOMPARE(log.Count(QStringLiteral(" %1 lines of the page dropped").arg(dropped)), 1);
        }
    }

    // The browser's own lines about its page (the load asked for, the load results) keep a budget
    // of their own: a page that used up its own budget (its console, its calls) takes none of
    // them; the browser's own lines in a flood (a page loading itself again and again) are
    // bounded the same way, with one line saying how many were dropped.
    void theBrowsersOwnLinesKeepTheirOwnBudget_data()
    {
        QTest::addColumn<int>("pageLines");
        QTest::addColumn<int>("loads");
        QTest::addColumn<int>("written");
        QTest::newRow("a page flooding its console, three loads") << 100000 << 3 << 3;
        QTest::newRow("the bound of loads, quiet page") << 0 << LogLineBudget::kMaxLines << LogLineBudget::kMaxLines;
        QTest::newRow("a page loading itself without end") << 0 << 1000 << LogLineBudget::kMaxLines;
    }
    void theBrowsersOwnLinesKeepTheirOwnBudget()
    {
        QFETCH(int, pageLines);
        QFETCH(int, loads);
        QFETCH(int, written);
        ManualClock clock;
        clock.Advance(20 * LogLineBudget::kWindowMs);  // a window of its own
        LogLines log;
        const bool usedEngine = QWebBrowser::UsesWebEngine();
        QWebBrowser::UseWebEngine(false);
        {
            QWebBrowser browser(nullptr);
            for (int i = 0; i < pageLines; ++i)
                (void)browser.Log().Take();  // what the page's console and calls take
            for (int i = 0; i < loads; ++i)
                browser.OnWebLoadFinished(i % 2 == 0);
            QCOMPARE(log.Count(QStringLiteral("loadFinished'slot")), written);
        }
        QWebBrowser::UseWebEngine(usedEngine);
        QCOMPARE(log.Count(QStringLiteral("lines of the program about the page dropped")), loads > written ? 1 : 0);
        if (loads > written)
            QCOMPARE(log.Count(QStringLiteral(" %1 lines of the program about the page dropped").arg(loads - written)), 1);
        QCOMPARE(log.Count(QStringLiteral("lines of the page dropped")), pageLines > 0 ? 1 : 0);
    }

    void qtMessagesAreLoggedCutAndBounded()
    {
        ManualClock clock;
        clock.Advance(10 * LogLineBudget::kWindowMs);  // a window of its own
        LogLines log;
        QtMessageLog::Install();
        qWarning("an ordinary warning of %d words", 6);
        QWebChannel channel;
        HandTransport transport;
        channel.connectTo(&transport);
        const QString name(500000, QLatin1Char('n'));
        constexpr int kCalls = 150;
        for (int i = 0; i < kCalls; ++i)
            transport.Receive(QJsonObject{{"type", 6}, {"object", name}, {"method", 1}, {"id", i}});
        clock.Advance(LogLineBudget::kWindowMs);
        qWarning("a warning of the next minute");
        QtMessageLog::Uninstall();

        QVERIFY(log.Contains(QStringLiteral("[QT WARN] default: an ordinary warning of 6 words")));
        QVERIFY(log.Contains(QStringLiteral("[QT WARN] default: a warning of the next minute")));
        const int channelLines = log.Count(QStringLiteral("nnnnnnnnnn"));
        QVERIFY2(channelLines >= 1 && channelLines < LogLineBudget::kMaxLines, qPrintable(QString::number(channelLines)));
        QVERIFY2(CharsOfLinesWith(log, QStringLiteral("nnnnnnnnnn")) <= channelLines * 1400,
                 "a channel warning's line holds more than a cut name");
        const QStringList dropped = log.lines.filter(QStringLiteral(" messages dropped (at most 100 a minute"));
        QCOMPARE(dropped.size(), 1);
        const QRegularExpressionMatch count = QRegularExpression(QStringLiteral("(\\d+) messages dropped")).match(dropped.first());
        QVERIFY(count.hasMatch());
        QVERIFY2(count.captured(1).toInt() >= kCalls - LogLineBudget::kMaxLines, qPrintable(dropped.first()));
    }
};

QTEST_MAIN(WebLogBoundsTest)
#include "WebLogBoundsTest.moc"
