// The device-configuration place of the monitor page before and after its page is made: what
// arrives before (the load request, device messages) is kept, bounded, and handed over in order
// once the page is made and its load has ended; the place shows its loading state while the page
// is made; a page that cannot be made shows the network tip, whose Refresh makes it again. The page is a double whose load ends when the test says so.
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTest>
#include <functional>

#include "Common/CenterTipWidget.h"
#include "Common/LoadingLayer.h"
#include "Monitor/DeferredDeviceConfigPage.h"
#include "Monitor/IDeviceConfigPage.h"

namespace {

// Records what it is asked, in order, into a list that outlives it; its load ends when the
// test calls EndLoad.
class PageDouble : public QWidget, public IDeviceConfigPage {
public:
    explicit PageDouble(QStringList* calls) : m_calls(calls) {}
    void LoadPage() override { m_calls->append(QStringLiteral("load")); }
    void PushSilenceMessage(QString json) override { m_calls->append(QStringLiteral("push ") + json); }
    QWidget* PageWidget() override { return this; }
    void WhenLoadEnds(std::function<void()> ended) override { m_ended.push_back(std::move(ended)); }

    void EndLoad()
    {
        std::vector<std::function<void()>> ended;
        ended.swap(m_ended);
        for (const auto& call : ended)
            call();
    }
    int Waiting() const { return static_cast<int>(m_ended.size()); }

private:
    QStringList* m_calls;
    std::vector<std::function<void()>> m_ended;
};

// A place in a shown stack whose maker fails while `fail` is set.
struct Place {
    QStringList calls;
    int made = 0;
    bool fail = false;
    QWidget stack;
    DeferredDeviceConfigPage* place = nullptr;

    Place()
    {
        place = new DeferredDeviceConfigPage(
            [this]() -> IDeviceConfigPage* {
                ++made;
                return fail ? nullptr : new PageDouble(&calls);
            },
            &stack);
        stack.resize(600, 400);
        place->resize(600, 400);
    }
    // Shows the stack and waits for the page's first making (made in the turn after the
    // place shows its loading state).
    bool Show()
    {
        stack.show();
        return QTest::qWaitForWindowExposed(&stack) && QTest::qWaitFor([this] { return made > 0; });
    }
    PageDouble* Page() const { return static_cast<PageDouble*>(place->Page()); }
};

}  // namespace

class DeferredDeviceConfigPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The load asked for and the messages after it reach the page in order, the messages once the
    // load has ended; a message arriving while it loads waits behind them; later ones go at once.
    void messagesBeforeThePageReachItAfterItsLoad()
    {
        Place p;
        p.place->LoadPage();
        p.place->PushSilenceMessage(QStringLiteral("A"));
        p.place->PushSilenceMessage(QStringLiteral("B"));
        QCOMPARE(p.made, 0);
        QCOMPARE(p.place->KeptMessages(), (QStringList{"A", "B"}));
        QVERIFY(p.place->LoadKept());

        QVERIFY(p.Show());
        QCOMPARE(p.made, 1);
        QVERIFY(p.Page());
        QCOMPARE(p.calls, QStringList{"load"});
        QCOMPARE(p.Page()->Waiting(), 1);
        p.place->PushSilenceMessage(QStringLiteral("C"));
        QCOMPARE(p.calls, QStringList{"load"});

        p.Page()->EndLoad();
        QCOMPARE(p.calls, (QStringList{"load", "push A", "push B", "push C"}));
        QVERIFY(p.place->KeptMessages().isEmpty());
        p.place->PushSilenceMessage(QStringLiteral("D"));
        p.place->LoadPage();
        QCOMPARE(p.calls, (QStringList{"load", "push A", "push B", "push C", "push D", "load"}));
        QCOMPARE(p.made, 1);
    }

    // A load request drops the messages kept before it (they were for the document it replaces);
    // only one load reaches the page.
    void aLoadDropsTheMessagesKeptBeforeIt()
    {
        Place p;
        p.place->PushSilenceMessage(QStringLiteral("old-1"));
        p.place->LoadPage();
        p.place->PushSilenceMessage(QStringLiteral("old-2"));
        p.place->LoadPage();
        p.place->PushSilenceMessage(QStringLiteral("new"));
        QCOMPARE(p.place->KeptMessages(), QStringList{"new"});
        QVERIFY(p.Show());
        p.Page()->EndLoad();
        QCOMPARE(p.calls, (QStringList{"load", "push new"}));
    }

    // Without a load asked for, the page is made, loads nothing and gets the messages at once.
    void withoutALoadTheMessagesGoAtOnce()
    {
        Place p;
        p.place->PushSilenceMessage(QStringLiteral("A"));
        QVERIFY(p.Show());
        QCOMPARE(p.calls, QStringList{"push A"});
        QCOMPARE(p.Page()->Waiting(), 0);
        p.place->PushSilenceMessage(QStringLiteral("B"));
        QCOMPARE(p.calls, (QStringList{"push A", "push B"}));
    }

    // What is kept is bounded by count and by bytes; the oldest go first, a message bigger than
    // the byte bound alone is not kept and costs the others nothing.
    void keptMessagesAreBounded_data()
    {
        QTest::addColumn<QList<int>>("lengths");   // characters of each message, in order
        QTest::addColumn<QList<int>>("kept");      // indexes of the messages that reach the page
        const int max = DeferredDeviceConfigPage::kMaxKeptMessages;
        const int quarter = int(DeferredDeviceConfigPage::kMaxKeptBytes / 2 / 4);  // a quarter of the bound
        QList<int> many;
        QList<int> lastOnes;
        for (int i = 0; i < max + 7; ++i) {
            many << 10;
            if (i >= 7)
                lastOnes << i;
        }
        QTest::newRow("count") << many << lastOnes;
        QTest::newRow("bytes") << QList<int>{quarter, quarter, quarter, quarter, 10} << QList<int>{1, 2, 3, 4};
        QTest::newRow("one too big") << QList<int>{10, int(DeferredDeviceConfigPage::kMaxKeptBytes / 2) + 1, 20}
                                     << QList<int>{0, 2};
        QTest::newRow("just fits") << QList<int>{int(DeferredDeviceConfigPage::kMaxKeptBytes / 2)} << QList<int>{0};
    }
    void keptMessagesAreBounded()
    {
        QFETCH(QList<int>, lengths);
        QFETCH(QList<int>, kept);
        Place p;
        p.place->LoadPage();
        QStringList sent;
        for (int i = 0; i < lengths.size(); ++i) {
            QString text = QString::number(i) + QLatin1Char(':');
            text += QString(lengths[i] - text.size(), QLatin1Char('x'));
            sent << text;
            p.place->PushSilenceMessage(text);
        }
        QStringList expected{"load"};
        for (int i : kept)
            expected << QStringLiteral("push ") + sent[i];
        QVERIFY(p.Show());
        p.Page()->EndLoad();
        QCOMPARE(p.calls.size(), expected.size());
        QVERIFY(p.calls == expected);
    }

    // The page cannot be made: the place shows the network tip with Refresh and keeps what it
    // has; Refresh tries again (a failure shows the tip again), and once the page is made it
    // gets the load and the messages.
    void aPageThatCannotBeMadeShowsTheNetworkTip()
    {
        Place p;
        p.fail = true;
        p.place->LoadPage();
        p.place->PushSilenceMessage(QStringLiteral("A"));
        QVERIFY(p.Show());
        QCOMPARE(p.made, 1);
        QVERIFY(!p.place->Page());
        CenterTipWidget* tip = p.place->Tip();
        QVERIFY(tip);
        QVERIFY(tip->isVisible());
        QCOMPARE(tip->objectName(), QStringLiteral("wgtTip"));
        QCOMPARE(tip->GetTipType(), 9);
        auto* text = tip->findChild<QLabel*>(QStringLiteral("labelTip"));
        QVERIFY(text);
        QCOMPARE(text->text(), QStringLiteral("The network is abnormal, please check the network connection"));
        auto* refresh = tip->findChild<QPushButton*>(QStringLiteral("btnToRefresh"));
        QVERIFY(refresh);
        QVERIFY(refresh->isVisible());

        // Shown again: no new try; Refresh tries, and fails again.
        p.place->hide();
        p.place->show();
        QCoreApplication::processEvents();
        QCOMPARE(p.made, 1);
        refresh->click();
        QTRY_COMPARE(p.made, 2);
        QVERIFY(tip->isVisible() && refresh->isVisible());
        QCOMPARE(p.place->KeptMessages(), QStringList{"A"});
        QVERIFY(p.calls.isEmpty());

        p.fail = false;
        p.place->PushSilenceMessage(QStringLiteral("B"));
        refresh->click();
        QTRY_COMPARE(p.made, 3);
        QVERIFY(p.place->Page());
        QVERIFY(tip->isHidden());
        QVERIFY(p.Page()->isVisible());
        p.Page()->EndLoad();
        QCOMPARE(p.calls, (QStringList{"load", "push A", "push B"}));
    }

    // The tab chosen for the first time shows its loading state at once: while the page is being
    // made (which holds the thread), the screen shows the loading layer over the place, not the
    // page that was current before. The layer stays over the made page until its first load
    // ends, and goes at once when no load was asked.
    void theTabShowsItsLoadingStateWhileItsPageIsMade_data()
    {
        QTest::addColumn<bool>("loadAsked");
        QTest::newRow("a load asked") << true;
        QTest::newRow("no load asked") << false;
    }
    void theTabShowsItsLoadingStateWhileItsPageIsMade()
    {
        QFETCH(bool, loadAsked);
        QStringList calls;
        QWidget window;
        window.resize(600, 400);
        auto* stack = new QStackedWidget(&window);
        stack->resize(600, 400);
        auto* before = new QWidget;
        before->setAutoFillBackground(true);
        QPalette palette = before->palette();
        palette.setColor(QPalette::Window, Qt::red);
        before->setPalette(palette);
        stack->addWidget(before);
        DeferredDeviceConfigPage* place = nullptr;
        PageDouble* made = nullptr;
        bool loadingShown = false;
        QImage screen;
        place = new DeferredDeviceConfigPage([&]() -> IDeviceConfigPage* {
            loadingShown = place->Loading()->isVisible();
            screen = window.screen()->grabWindow(window.winId()).toImage();
            return made = new PageDouble(&calls);
        });
        stack->addWidget(place);
        if (loadAsked)
            place->LoadPage();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!made);

        stack->setCurrentWidget(place);
        QVERIFY(place->Loading()->isVisible());
        QTRY_VERIFY(made);
        QVERIFY(loadingShown);
        // What a person saw while the page was made: the white of the loading layer all over
        // the place, nothing of the page before.
        QVERIFY(!screen.isNull());
        int white = 0;
        int red = 0;
        for (int y = 0; y < screen.height(); y += 4) {
            for (int x = 0; x < screen.width(); x += 4) {
                const QColor c = screen.pixelColor(x, y);
                white += c == QColor(Qt::white) ? 1 : 0;
                red += c == QColor(Qt::red) ? 1 : 0;
            }
        }
        QCOMPARE(red, 0);
        QVERIFY2(white > (screen.width() / 4) * (screen.height() / 4) * 9 / 10, qPrintable(QString::number(white)));

        QCOMPARE(place->Loading()->isVisible(), loadAsked);
        if (loadAsked) {
            QCOMPARE(place->Loading()->geometry(), place->rect());
            made->EndLoad();
            QVERIFY(!place->Loading()->isVisible());
        }
        QVERIFY(made->isVisible());
    }

    // The place goes before its page's load ends: nothing is handed to anything.
    void thePlaceMayGoBeforeTheLoadEnds()
    {
        QStringList calls;
        std::function<void()> ended;
        class Keeper : public PageDouble {
        public:
            Keeper(QStringList* calls, std::function<void()>* ended) : PageDouble(calls), m_out(ended) {}
            void WhenLoadEnds(std::function<void()> f) override { *m_out = std::move(f); }

        private:
            std::function<void()>* m_out;
        };
        {
            QWidget stack;
            auto* place = new DeferredDeviceConfigPage([&] { return new Keeper(&calls, &ended); }, &stack);
            place->LoadPage();
            place->PushSilenceMessage(QStringLiteral("A"));
            stack.show();
            QVERIFY(QTest::qWaitForWindowExposed(&stack));
            QTRY_VERIFY(static_cast<bool>(ended));
        }
        ended();
        QCOMPARE(calls, QStringList{"load"});
    }
};

QTEST_MAIN(DeferredDeviceConfigPageTest)
#include "DeferredDeviceConfigPageTest.moc"
