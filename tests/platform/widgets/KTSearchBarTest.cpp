// KTSearchBar: the order of its signals for typing, deleting, the clear button and Return or
// Enter; the clear button follows the text; the library's Chinese translation reaches its texts.
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTranslator>

#include "KTGui/KTSearchBar.h"

namespace {

// Every signal of the bar, in order, as "text:<text>", "clear", "search:<text>".
class SignalLog : public QObject {
public:
    // The log is the context object of each connection, so the connections end with it. Made after
    // the bar in a test, it is destroyed first and hears nothing from a dying bar.
    explicit SignalLog(KTGUI::KTSearchBar* bar)
    {
        connect(bar, &KTGUI::KTSearchBar::SignalTextChanged, this,
                [this](const QString& text) { entries << QStringLiteral("text:") + text; });
        connect(bar, &KTGUI::KTSearchBar::SignalClear, this,
                [this] { entries << QStringLiteral("clear"); });
        connect(bar, &KTGUI::KTSearchBar::SignalSearch, this,
                [this](const QString& text) { entries << QStringLiteral("search:") + text; });
    }
    QStringList entries;
};

// Runs one step of a script against the bar as a person would: "type:ab", "backspace:2",
// "selectall-delete", "clearbutton", "return", "enter", "set:xy" (the program sets the text),
// "clear()" (the program clears it).
void Run(KTGUI::KTSearchBar& bar, const QString& step)
{
    // The children are found by object name, so renaming them in the bar breaks every step here.
    auto* edit = bar.findChild<QLineEdit*>(QStringLiteral("editSearch"));
    auto* clear = bar.findChild<QToolButton*>(QStringLiteral("btnClear"));
    // A failed check leaves only this function; the caller has to ask currentTestFailed() before
    // it goes on.
    QVERIFY(edit && clear);
    const QString verb = step.section(QLatin1Char(':'), 0, 0);
    // Takes everything after the first colon: "type:ab" gives "ab", while "set:" and "return" give
    // an empty string.
    const QString arg = step.section(QLatin1Char(':'), 1);
    if (verb == QLatin1String("type")) {
        QTest::keyClicks(edit, arg);
    } else if (verb == QLatin1String("backspace")) {
        for (int i = 0; i < arg.toInt(); ++i)
            QTest::keyClick(edit, Qt::Key_Backspace);
    } else if (verb == QLatin1String("selectall-delete")) {
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        // Deletes the whole selection in one edit, so "cam" goes to "" with a single text signal,
        // not three.
        QTest::keyClick(edit, Qt::Key_Delete);
    } else if (verb == QLatin1String("clearbutton")) {
        // Needs text in the field, since the button shows only then.
        QVERIFY(clear->isVisible());
        QTest::mouseClick(clear, Qt::LeftButton);
    } else if (verb == QLatin1String("return")) {
        QTest::keyClick(edit, Qt::Key_Return);
    } else if (verb == QLatin1String("enter")) {
        // Qt gives the keypad's Enter a key code of its own, apart from Return.
        QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
    } else if (verb == QLatin1String("set")) {
        bar.SetText(arg);
    } else if (verb == QLatin1String("clear()")) {
        bar.Clear();
    } else {
        QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
}

}  // namespace

class KTSearchBarTest : public QObject {
    Q_OBJECT
private slots:
    void signalOrder_data();
    void signalOrder();
    void clearButtonFollowsTheText();
    void chineseTranslation();
};

// Each row starts with a fresh, empty bar; expected is the complete log, so an extra or repeated
// signal fails the row as surely as a missing one.
void KTSearchBarTest::signalOrder_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QStringList>("expected");

    // keyClicks sends one key at a time, hence one text entry for each letter.
    QTest::newRow("typing") << QStringList{"type:ab"} << QStringList{"text:a", "text:ab"};
    QTest::newRow("deleting one letter") << QStringList{"type:ab", "backspace:1"}
                                         << QStringList{"text:a", "text:ab", "text:a"};
    // The last backspace empties the field: the text signal with "" comes first, then clear.
    QTest::newRow("deleting to empty")
        << QStringList{"type:ab", "backspace:2"}
        << QStringList{"text:a", "text:ab", "text:a", "text:", "clear"};
    // Nothing changes, so nothing is signalled, neither text nor clear.
    QTest::newRow("backspace in an empty field") << QStringList{"backspace:3"} << QStringList{};
    QTest::newRow("select all and delete")
        << QStringList{"type:cam", "selectall-delete"}
        << QStringList{"text:c", "text:ca", "text:cam", "text:", "clear"};
    QTest::newRow("clear button")
        << QStringList{"type:ab", "clearbutton"}
        << QStringList{"text:a", "text:ab", "text:", "clear"};
    QTest::newRow("clear button, then typing again")
        << QStringList{"type:a", "clearbutton", "type:b"}
        << QStringList{"text:a", "text:", "clear", "text:b"};
    QTest::newRow("Return") << QStringList{"type:ab", "return"}
                            << QStringList{"text:a", "text:ab", "search:ab"};
    QTest::newRow("Enter") << QStringList{"type:x", "enter"}
                           << QStringList{"text:x", "search:x"};
    // Return searches with empty text too; it is not swallowed.
    QTest::newRow("Return in an empty field") << QStringList{"return"}
                                              << QStringList{"search:"};
    QTest::newRow("Return after clearing")
        << QStringList{"type:a", "clearbutton", "return"}
        << QStringList{"text:a", "text:", "clear", "search:"};
    // SetText replaces the text at once, so "cam" makes one entry. The first "set:" empties the
    // field; the second changes nothing and stays silent.
    QTest::newRow("set by the program")
        << QStringList{"set:cam", "set:", "set:"}
        << QStringList{"text:cam", "text:", "clear"};
    QTest::newRow("cleared by the program")
        << QStringList{"type:a", "clear()", "clear()"}
        << QStringList{"text:a", "text:", "clear"};
}

void KTSearchBarTest::signalOrder()
{
    QFETCH(QStringList, script);
    QFETCH(QStringList, expected);

    KTGUI::KTSearchBar bar;
    bar.resize(220, 32);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    // Connected after the bar is shown, so the log holds only what the script causes.
    SignalLog log(&bar);
    for (const QString& step : script) {
        Run(bar, step);
        // Run reports failure only through the test state; without this check the next steps would
        // run on after a broken one.
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(log.entries, expected);
}

void KTSearchBarTest::clearButtonFollowsTheText()
{
    KTGUI::KTSearchBar bar;
    bar.resize(220, 32);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    auto* edit = bar.findChild<QLineEdit*>(QStringLiteral("editSearch"));
    auto* clear = bar.findChild<QToolButton*>(QStringLiteral("btnClear"));
    QVERIFY(edit && clear);

    // isVisible() is false for any child of a hidden window, so this means something only because
    // the bar was shown first.
    QVERIFY(!clear->isVisible());
    QTest::keyClicks(edit, QStringLiteral("door"));
    QVERIFY(clear->isVisible());
    QCOMPARE(bar.Text(), QStringLiteral("door"));
    QTest::mouseClick(clear, Qt::LeftButton);
    QVERIFY(!clear->isVisible());
    QCOMPARE(edit->text(), QString());
    QCOMPARE(bar.Text(), QString());
    // The keyboard stays in the field: typing goes on without a click.
    QVERIFY(edit->hasFocus());
}

void KTSearchBarTest::chineseTranslation()
{
    {
        // This bar is built before the translator is installed and shows the source texts.
        KTGUI::KTSearchBar bar;
        QCOMPARE(bar.findChild<QLineEdit*>(QStringLiteral("editSearch"))->placeholderText(),
                 QStringLiteral("Search"));
        QCOMPARE(bar.findChild<QToolButton*>(QStringLiteral("btnClear"))->toolTip(),
                 QStringLiteral("Clear"));
    }
    QTranslator translator;
    // Loaded the way start-up loads the GuiLanFile: the name alone, from the program's folder.
    QVERIFY(translator.load(QStringLiteral("KTGui_zh_CN"), QStringLiteral(KTGUI_TEST_QM_DIR)));
    QVERIFY(QCoreApplication::installTranslator(&translator));
    // A new bar, built after the install, so the test doesn't rely on an existing bar changing its
    // texts.
    KTGUI::KTSearchBar bar;
    QCOMPARE(bar.findChild<QLineEdit*>(QStringLiteral("editSearch"))->placeholderText(),
             QString::fromUtf8("搜索"));
    QCOMPARE(bar.findChild<QToolButton*>(QStringLiteral("btnClear"))->toolTip(),
             QString::fromUtf8("清除"));
    // The application doesn't own the translator, which is a local of this test.
    QCoreApplication::removeTranslator(&translator);
}

QTEST_MAIN(KTSearchBarTest)
#include "KTSearchBarTest.moc"
