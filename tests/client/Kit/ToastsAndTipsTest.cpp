// Toasts (placement, look, life cycle), the tip bubbles, the loading veil and the empty-state
// tip: what a person would see, read from the widgets and from grab().
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>

#include "Common/CenterTipWidget.h"
#include "Common/LoadingLayer.h"
#include "Common/MessageTip.h"
#include "Common/TopToastWidget.h"
#include "Common/WidgetTip.h"
#include "Common/ModalPrompts.h"
#include "KitTestSupport.h"
#include "PromptAnswerer.h"

using kit_test::SkinSandbox;

namespace {

ToastParam_t Param(QWidget* parent, bool success, int startY = -1, int endY = -1)
{
    ToastParam_t param;
    param.parent = parent;
    param.text = success ? QStringLiteral("Saved") : QStringLiteral("Failed");
    param.success = success;
    param.startY = startY;
    param.endY = endY;
    return param;
}

int DesktopWidth()
{
    return QGuiApplication::primaryScreen()->virtualSize().width();
}

bool Whitish(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) > 200 && qBlue(pixel) > 200;
}

}  // namespace

class ToastsAndTipsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void toastSlidesDownNearTheTopOfItsWindow()
    {
        SkinSandbox sandbox;
        QWidget window;
        window.setGeometry(100, 50, 800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QPoint origin = window.mapToGlobal(QPoint(0, 0));
        auto* toast = new TopToastWidget(&window);
        toast->ShowToast(Param(&window, true));
        QCOMPARE(toast->size(), QSize(380, 48));
        QCOMPARE(toast->StartPoint(), origin + QPoint(210, 64));
        QCOMPARE(toast->EndPoint(), origin + QPoint(210, 84));
        QVERIFY(toast->IsShowing());
        QCOMPARE(toast->Opacity(), 0.9);
        toast->show();
        QTRY_COMPARE(toast->pos(), origin + QPoint(210, 84));
        QTRY_COMPARE(toast->Opacity(), 1.0);

        auto* given = new TopToastWidget(&window);
        given->ShowToast(Param(&window, false, 5, 300));
        QCOMPARE(given->StartPoint(), origin + QPoint(210, 5));
        QCOMPARE(given->EndPoint(), origin + QPoint(210, 300));
    }

    void toastStaysOnTheScreen()
    {
        SkinSandbox sandbox;
        QWidget narrow;
        narrow.setGeometry(10, 50, 300, 400);
        narrow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&narrow));
        auto* left = new TopToastWidget(&narrow);
        left->ShowToast(Param(&narrow, true));
        QCOMPARE(left->StartPoint().x(), 0);
        QCOMPARE(left->EndPoint().x(), 0);

        QWidget right;
        right.setGeometry(DesktopWidth() - 200, 50, 390, 400);
        right.show();
        QVERIFY(QTest::qWaitForWindowExposed(&right));
        auto* edge = new TopToastWidget(&right);
        edge->ShowToast(Param(&right, true));
        QCOMPARE(edge->StartPoint().x() + 380, DesktopWidth());
        QCOMPARE(edge->EndPoint().x() + 380, DesktopWidth());

        // Without a parent: centred on the desktop, the y values used as they are.
        TopToastWidget free;
        free.ShowToast(Param(nullptr, true, 30, 90));
        QCOMPARE(free.StartPoint(), QPoint((DesktopWidth() - 380) / 2, 30));
        QCOMPARE(free.EndPoint(), QPoint((DesktopWidth() - 380) / 2, 90));
    }

    void successAndFailureDifferInLookOnly()
    {
        SkinSandbox sandbox;
        QWidget window;
        window.resize(800, 600);
        TopToastWidget success(&window);
        success.ShowToast(Param(&window, true));
        TopToastWidget failure(&window);
        failure.ShowToast(Param(&window, false));
        const auto text = [](TopToastWidget& toast) { return toast.findChild<QLabel*>(QStringLiteral("lblText")); };
        const auto icon = [](TopToastWidget& toast) { return toast.findChild<QLabel*>(QStringLiteral("lblIcon")); };
        QCOMPARE(text(success)->palette().color(QPalette::WindowText), QColor(103, 194, 58));
        QCOMPARE(text(failure)->palette().color(QPalette::WindowText), QColor(245, 108, 108));
        QCOMPARE(QColor(success.pixmap(Qt::ReturnByValue).toImage().pixel(10, 10)), QColor(0xe1, 0xf3, 0xd8));
        QCOMPARE(QColor(failure.pixmap(Qt::ReturnByValue).toImage().pixel(10, 10)), QColor(0xfe, 0xf0, 0xf0));
        QCOMPARE(QColor(icon(success)->pixmap(Qt::ReturnByValue).toImage().pixel(5, 5)), QColor(0, 160, 0));
        QCOMPARE(QColor(icon(failure)->pixmap(Qt::ReturnByValue).toImage().pixel(5, 5)), QColor(200, 0, 0));
        QCOMPARE(success.StartPoint(), failure.StartPoint());
        QCOMPARE(success.EndPoint(), failure.EndPoint());
        success.show();
        kit_test::Shot(&success, "TopToastWidget-success");
        kit_test::Shot(&failure, "TopToastWidget-failure");

        // A missing picture leaves the text.
        sandbox.Remove("Skin/theme1/common/toastSuccess.png");
        TopToastWidget bare(&window);
        bare.ShowToast(Param(&window, true));
        QVERIFY(bare.pixmap(Qt::ReturnByValue).isNull());
        QCOMPARE(text(bare)->text(), QStringLiteral("Saved"));
    }

    void everyToastGoesAwayByItself()
    {
        SkinSandbox sandbox;
        QWidget window;
        window.resize(800, 600);
        window.show();
        // Through the program's one entry: each call makes its own toast, owned by the window.
        ModalPrompts::ShowToast(Param(&window, true));
        ModalPrompts::ShowToast(Param(&window, false));
        const QList<TopToastWidget*> toasts = window.findChildren<TopToastWidget*>();
        QCOMPARE(toasts.size(), 2);
        QPointer<TopToastWidget> first = toasts[0];
        QPointer<TopToastWidget> second = toasts[1];
        QVERIFY(first->isVisible());
        // 300 ms in, 2000 ms shown, 300 ms out: then hidden and deleted (waited for generously:
        // a busy machine runs the animations' timers late).
        QTRY_VERIFY_WITH_TIMEOUT(!first && !second, 60000);
    }

    // A toast's text is read whole: a short one in the usual 380 x 48 bubble, a longer one in a
    // wider bubble, and one wider than the room (the screen for the program's toasts, the
    // parent for a toast inside a page) wrapped in a taller bubble that stays within that room.
    void aToastShowsItsWholeText_data()
    {
        QTest::addColumn<bool>("onTop");
        QTest::addColumn<int>("words");
        for (bool onTop : {true, false}) {
            const char* kind = onTop ? "program's toast" : "toast in a page";
            QTest::newRow(qPrintable(QStringLiteral("%1, short").arg(kind))) << onTop << 1;
            QTest::newRow(qPrintable(QStringLiteral("%1, longer than the bubble").arg(kind))) << onTop << 9;
            QTest::newRow(qPrintable(QStringLiteral("%1, longer than the room").arg(kind))) << onTop << 60;
        }
    }
    void aToastShowsItsWholeText()
    {
        QFETCH(bool, onTop);
        QFETCH(int, words);
        SkinSandbox sandbox;
        QWidget window;
        window.resize(500, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ToastParam_t param = Param(&window, false);
        QStringList text;
        for (int i = 0; i < words; ++i)
            text << QStringLiteral("notice%1").arg(i);
        param.text = text.join(QLatin1Char(' '));
        std::unique_ptr<ToastWidget> toast;
        if (onTop) {
            auto* top = new TopToastWidget(&window);
            toast.reset(top);
            top->ShowToast(param);
        } else {
            toast = std::make_unique<ToastWidget>(&window);
            toast->ShowToast(param);
        }
        toast->show();
        QVERIFY(QTest::qWaitForWindowExposed(toast.get()));
        QCoreApplication::sendPostedEvents();
        auto* label = toast->findChild<QLabel*>(QStringLiteral("lblText"));
        const QRect shown = label->contentsRect();
        const QRect needed =
            label->fontMetrics().boundingRect(shown, Qt::TextWordWrap | int(label->alignment()), label->text());
        QVERIFY2(shown.contains(needed), qPrintable(QStringLiteral("%1x%2 needed in %3x%4")
                                                        .arg(needed.width())
                                                        .arg(needed.height())
                                                        .arg(shown.width())
                                                        .arg(shown.height())));
        QVERIFY(toast->rect().contains(label->geometry()));
        const int room = onTop ? DesktopWidth() : window.width();
        QVERIFY(toast->width() <= qMax(380, room));
        if (words == 1)
            QCOMPARE(toast->size(), QSize(380, 48));
        else if (words == 60)
            QVERIFY(toast->height() > 48);
    }

    void childToastSlidesInItsParent()
    {
        SkinSandbox sandbox;
        QWidget page;
        page.resize(500, 130);
        ToastWidget toast(&page);
        toast.ShowToast(Param(&page, true));
        QCOMPARE(toast.StartPoint(), QPoint(60, 10));
        QCOMPARE(toast.EndPoint(), QPoint(60, 20));
        ToastWidget given(&page);
        given.ShowToast(Param(&page, true, 3, 40));
        QCOMPARE(given.StartPoint(), QPoint(60, 3));
        QCOMPARE(given.EndPoint(), QPoint(60, 40));
    }

    void messageTipHidesAfterTwoSeconds()
    {
        MessageTip tip;
        QCOMPARE(tip.size(), QSize(400, 150));
        QSignalSpy hidden(&tip, &MessageTip::SignalHide);
        tip.SetText(QStringLiteral("Press ESC to stop tour."));
        tip.show();
        QVERIFY(tip.isVisible());
        QTest::qWait(500);  // time passes between the two shows, so that their timers differ
        // Shown again before the first timer ran out: the first timer still hides it. A probe due
        // just before the end of a timer started now runs after the first timer (timers run in the
        // order they are due, however late a busy machine runs them): the tip is hidden by then.
        tip.hide();
        QCOMPARE(hidden.count(), 1);
        tip.show();
        bool visibleAtProbe = true;
        bool probed = false;
        QTimer::singleShot(MessageTip::kShowMs - 1, Qt::PreciseTimer, &tip, [&] {
            visibleAtProbe = tip.isVisible();
            probed = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(probed, 60000);
        QVERIFY2(!visibleAtProbe, "the second show restarted the hide");
        QCOMPARE(hidden.count(), 2);
        // A hide by the owner emits too, once.
        tip.show();
        tip.hide();
        tip.hide();
        QCOMPARE(hidden.count(), 3);
    }

    void messageTipPaintsWhiteTextOnAVeil()
    {
        MessageTip tip;
        tip.SetText(QStringLiteral("Press ESC or exit full screen button to escape full screen mode."));
        const QImage image = kit_test::Shot(&tip, "MessageTip");
        const QColor window = tip.palette().color(QPalette::Window);
        const QColor veil(image.pixel(5, 5));
        QVERIFY(qAbs(veil.red() - window.red() / 2) <= 2);
        int rows = 0;
        int outside = 0;
        for (int y = 0; y < 150; ++y) {
            bool ink = false;
            for (int x = 0; x < 400; ++x) {
                if (!Whitish(image.pixel(x, y)))
                    continue;
                if (QRect(50, 25, 300, 100).contains(x, y))
                    ink = true;
                else
                    ++outside;
            }
            rows += ink ? 1 : 0;
        }
        QCOMPARE(outside, 0);
        // The long text wraps onto more than one line inside the 300-pixel area.
        QVERIFY(rows > QFontMetrics(tip.font()).height());
    }

    void widgetTipSizesToItsText()
    {
        SkinSandbox sandbox;
        WidgetTip tip;
        tip.SetTip(QRect(0, 0, 300, 100), QStringLiteral("./Skin/theme1/common/iconFailed.png"),
                   QStringLiteral("The device is offline. Check its power and network, then try again."));
        QCOMPARE(tip.width(), 300);
        const QRect text = tip.TextRect();
        QCOMPARE(text.x(), 35);
        QVERIFY(text.height() > QFontMetrics(tip.font()).height());
        QCOMPARE(tip.IconRect().right(), text.x() - 5 - 1);
        QCOMPARE(tip.font().pixelSize(), 12);
        const QImage image = kit_test::Shot(&tip, "WidgetTip");
        QCOMPARE(QColor(image.pixel(150, 2)), QColor(QStringLiteral("#ededed")));
        QCOMPARE(QColor(image.pixel(tip.IconRect().center())), QColor(200, 0, 0));
    }

    void loadingVeilRunsBetweenStartAndStop()
    {
        SkinSandbox sandbox;
        QWidget page;
        page.resize(200, 160);
        QPalette black;
        black.setColor(QPalette::Window, Qt::black);
        page.setPalette(black);
        page.setAutoFillBackground(true);
        LoadingLayer layer(nullptr, true, true);
        layer.setParent(&page);
        layer.setGeometry(page.rect());
        QVERIFY(!layer.IsLoading());
        layer.Start();
        QVERIFY(layer.IsLoading());
        QVERIFY(layer.IsTimerActive());
        QVERIFY(layer.isVisible() || !page.isVisible());
        QVector<int> angles{layer.Angle()};
        for (int i = 0; i < 8; ++i) {
            layer.OnTimeOut();
            angles.append(layer.Angle());
        }
        QCOMPARE(angles, (QVector<int>{0, 45, 90, 135, 180, 225, 270, 315, 0}));
        page.show();
        const QImage veil = kit_test::Shot(&page, "LoadingLayer");
        QCOMPARE(QColor(veil.pixel(5, 5)), QColor(178, 178, 178));
        QCOMPARE(QColor(veil.pixel(100, 80)), QColor(255, 0, 0));
        layer.Stop();
        QVERIFY(!layer.IsLoading());
        QVERIFY(!layer.IsTimerActive());
        QVERIFY(layer.isHidden());
        QCOMPARE(layer.Angle(), 0);

        // No spinner: the timer never starts and the veil is painted alone, here opaque.
        LoadingLayer plain(nullptr, false, false);
        plain.setParent(&page);
        plain.setGeometry(page.rect());
        plain.Start();
        QVERIFY(!plain.IsTimerActive());
        const QImage opaque = page.grab().toImage();
        QCOMPARE(QColor(opaque.pixel(100, 80)), QColor(Qt::white));
        plain.Stop();
    }

    // A veil stands for its owner's loading: started while the owner is hidden (its page was
    // left) it shows nothing, shows once the owner is shown again (a window veil over the
    // owner), hides with the owner while still running, and stopped meanwhile stays away.
    void loadingVeilShowsOnlyWithItsOwner_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("child of the page") << 0;
        QTest::newRow("window owned by the page") << 1;
        QTest::newRow("child of a bar beside the page, owned by the page") << 2;
    }

    void loadingVeilShowsOnlyWithItsOwner()
    {
        QFETCH(int, kind);
        SkinSandbox sandbox;
        QWidget window;
        window.resize(400, 300);
        auto* bar = new QWidget(&window);
        bar->setGeometry(0, 0, 100, 300);
        auto* page = new QWidget(&window);
        page->setGeometry(100, 0, 300, 300);
        LoadingLayer* veil = nullptr;
        std::unique_ptr<LoadingLayer> windowVeil;
        if (kind == 0) {
            veil = new LoadingLayer(nullptr, true, true);
            veil->setParent(page);
        } else if (kind == 1) {
            windowVeil = std::make_unique<LoadingLayer>(nullptr, true, true);
            veil = windowVeil.get();
            veil->SetOwner(page);
        } else {
            veil = new LoadingLayer(nullptr, false, true);
            veil->setParent(bar);
            veil->SetOwner(page);
        }
        QCOMPARE(veil->isWindow(), kind == 1);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // Started while the page is hidden: nothing shows.
        page->hide();
        veil->Start();
        QVERIFY(veil->IsLoading());
        QVERIFY(!veil->isVisible());
        // The page shown again: the veil, over the page when a window.
        page->show();
        QVERIFY(veil->isVisible());
        if (kind == 1)
            QCOMPARE(veil->geometry(), QRect(page->mapToGlobal(QPoint(0, 0)), page->size()));
        // The page left: hidden, still running; the whole window hidden and shown alike.
        page->hide();
        QVERIFY(!veil->isVisible());
        QVERIFY(veil->IsLoading());
        page->show();
        window.hide();
        QVERIFY(!veil->isVisible());
        window.show();
        QVERIFY(veil->isVisible());
        // The window minimised (its widgets stay visible to Qt): hidden, still running; started
        // again while minimised: nothing shows; restored: shown.
        window.setWindowState(Qt::WindowMinimized);
        QTRY_VERIFY(window.isMinimized());
        QVERIFY(!veil->isVisible());
        QVERIFY(veil->IsLoading());
        veil->Stop();
        veil->Start();
        QVERIFY(!veil->isVisible());
        window.setWindowState(Qt::WindowNoState);
        QTRY_VERIFY(veil->isVisible());
        // Stopped while the page is hidden: it stays away when the page comes back.
        page->hide();
        veil->Stop();
        page->show();
        QVERIFY(!veil->isVisible());
        QVERIFY(!veil->IsLoading());
    }

    // A toast an answer raises shows only while its page is shown.
    void pageToastShowsOnlyWithItsPage()
    {
        PromptAnswerer prompts;
        QWidget window;
        window.resize(400, 300);
        auto* page = new QWidget(&window);
        page->setGeometry(0, 0, 400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(ModalPrompts::ShowPageToast(ToastParam_t{page, QStringLiteral("shown"), true, -1, -1}));
        page->hide();
        QVERIFY(!ModalPrompts::ShowPageToast(ToastParam_t{page, QStringLiteral("left"), true, -1, -1}));
        page->show();
        window.hide();
        QVERIFY(!ModalPrompts::ShowPageToast(ToastParam_t{page, QStringLiteral("window hidden"), true, -1, -1}));
        // No page: the desktop's toast, as ShowToast.
        QVERIFY(ModalPrompts::ShowPageToast(ToastParam_t{nullptr, QStringLiteral("desktop"), true, -1, -1}));
        QStringList texts;
        for (const ToastParam_t& toast : prompts.Toasts())
            texts << toast.text;
        QCOMPARE(texts, (QStringList{"shown", "desktop"}));
    }

    // Shown to a person: the page visible in windows that are all shown and not minimised.
    void pageShownAsAPersonSeesIt_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("shown");
        QTest::newRow("page shown") << "shown" << true;
        QTest::newRow("page hidden") << "page hidden" << false;
        QTest::newRow("window hidden (to the tray)") << "window hidden" << false;
        QTest::newRow("window minimised") << "window minimised" << false;
        QTest::newRow("dialog over the shown window") << "dialog" << true;
        QTest::newRow("dialog over the minimised window") << "dialog, window minimised" << false;
    }

    void pageShownAsAPersonSeesIt()
    {
        QFETCH(QString, state);
        QFETCH(bool, shown);
        QWidget window;
        window.resize(400, 300);
        auto* page = new QWidget(&window);
        page->setGeometry(0, 0, 400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QWidget* asked = page;
        if (state.startsWith(QLatin1String("dialog"))) {
            auto* dialog = new QDialog(&window);
            dialog->resize(200, 100);
            dialog->show();
            asked = new QWidget(dialog);
            asked->show();
        }
        if (state == QLatin1String("page hidden"))
            page->hide();
        if (state == QLatin1String("window hidden"))
            window.hide();
        if (state.endsWith(QLatin1String("minimised"))) {
            window.setWindowState(Qt::WindowMinimized);
            QTRY_VERIFY(window.isMinimized());
            QVERIFY(page->isVisible());  // as Qt sees it
        }
        QCOMPARE(ModalPrompts::PageShown(asked), shown);
        QVERIFY(ModalPrompts::PageShown(nullptr));
    }

    // What waits for its page runs once, when the page is shown again: a restore of the
    // minimised window, a show of the page left; dropped with its context or cancelled.
    void whatWaitsForThePageRunsOnceItIsShown()
    {
        QWidget window;
        window.resize(400, 300);
        auto* page = new QWidget(&window);
        page->setGeometry(0, 0, 400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        int runs = 0;
        QVERIFY(!ModalPrompts::WhenPageShown(page, nullptr, [&] { ++runs; }));
        QCOMPARE(runs, 1);

        window.setWindowState(Qt::WindowMinimized);
        QTRY_VERIFY(window.isMinimized());
        QPointer<QObject> waiter = ModalPrompts::WhenPageShown(page, nullptr, [&] { ++runs; });
        QVERIFY(waiter);
        auto context = std::make_unique<QObject>();
        QVERIFY(ModalPrompts::WhenPageShown(page, context.get(), [&] { runs += 100; }));
        context.reset();  // its context gone: never runs
        QPointer<QObject> cancelled = ModalPrompts::WhenPageShown(page, nullptr, [&] { runs += 1000; });
        delete cancelled.data();
        QCoreApplication::processEvents();
        QCOMPARE(runs, 1);
        window.setWindowState(Qt::WindowNoState);
        QTRY_COMPARE(runs, 2);
        QTRY_VERIFY(!waiter);

        page->hide();
        ModalPrompts::WhenPageShown(page, nullptr, [&] { ++runs; });
        QCoreApplication::processEvents();
        QCOMPARE(runs, 2);
        page->show();
        QTRY_COMPARE(runs, 3);
        page->hide();
        page->show();
        QCoreApplication::processEvents();
        QCOMPARE(runs, 3);
    }

    // An outcome the person needs is held while its page is not shown and told once it is; a
    // toast the page's state says enough of is dropped.
    void anOutcomeToastWaitsForItsPage()
    {
        PromptAnswerer prompts;
        QWidget window;
        window.resize(400, 300);
        auto* page = new QWidget(&window);
        page->setGeometry(0, 0, 400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.setWindowState(Qt::WindowMinimized);
        QTRY_VERIFY(window.isMinimized());
        QVERIFY(!ModalPrompts::ShowOutcomeToast(ToastParam_t{page, QStringLiteral("failed"), false, -1, -1}));
        QVERIFY(!ModalPrompts::ShowPageToast(ToastParam_t{page, QStringLiteral("done"), true, -1, -1}));
        QCoreApplication::processEvents();
        QVERIFY(prompts.Toasts().isEmpty());
        window.setWindowState(Qt::WindowNoState);
        QTRY_COMPARE(prompts.Toasts().size(), 1);
        QCOMPARE(prompts.Toasts().at(0).text, QStringLiteral("failed"));
        QCOMPARE(prompts.Toasts().at(0).parent, page);
        // Shown at once while the page is.
        QVERIFY(ModalPrompts::ShowOutcomeToast(ToastParam_t{page, QStringLiteral("again"), false, -1, -1}));
        QCOMPARE(prompts.Toasts().size(), 2);
        // The page gone before it is shown: dropped.
        page->hide();
        ModalPrompts::ShowOutcomeToast(ToastParam_t{page, QStringLiteral("lost with its page"), false, -1, -1});
        delete page;
        QCoreApplication::processEvents();
        QCOMPARE(prompts.Toasts().size(), 2);
    }

    void emptyStateTipsByKind_data()
    {
        QTest::addColumn<bool>("message");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("picture");  // index in the sandbox's nullpic order
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("refresh");
        QTest::newRow("0 choose") << false << 0 << 0 << "please select the device first" << false;
        QTest::newRow("1 cloud") << false << 1 << 2 << "no cloud record" << false;
        QTest::newRow("2 local") << false << 2 << 2 << "no local record" << false;
        QTest::newRow("3 offline") << false << 3 << 7 << "Device offline" << false;
        QTest::newRow("4 sd card") << false << 4 << 4 << "No sd card" << false;
        QTest::newRow("7 right") << false << 7 << 3 << "no right" << false;
        QTest::newRow("9 network") << false << 9 << 1
                                   << "The network is abnormal, please check the network connection" << true;
        QTest::newRow("11 deleted") << false << 11 << 6 << "Device has been deleted" << false;
        QTest::newRow("message 2") << true << 2 << 0 << "please select the device first" << false;
        QTest::newRow("message 3") << true << 3 << 5 << "no message" << false;
        QTest::newRow("message 6") << true << 6 << 1
                                   << "The network is abnormal, please check the network connection" << true;
        QTest::newRow("message 8") << true << 8 << 6 << "Device has been deleted" << false;
    }
    void emptyStateTipsByKind()
    {
        QFETCH(bool, message);
        QFETCH(int, kind);
        QFETCH(int, picture);
        QFETCH(QString, text);
        QFETCH(bool, refresh);
        SkinSandbox sandbox;
        CenterTipWidget tip;
        if (message)
            tip.SetMessageTipType(kind);
        else
            tip.SetTipType(kind, -1, -1);
        QCOMPARE(tip.GetTipType(), kind);
        auto* label = tip.findChild<QLabel*>(QStringLiteral("labelTip"));
        auto* image = tip.findChild<QLabel*>(QStringLiteral("labelPicture"));
        QCOMPARE(label->text(), text);
        QCOMPARE(QColor(image->pixmap(Qt::ReturnByValue).toImage().pixel(1, 1)), QColor(10 + 20 * picture, 100, 100));
        QCOMPARE(!tip.findChild<QWidget*>(QStringLiteral("btnToRefresh"))->isHidden(), refresh);
    }

    void emptyStateTipKeepsItsLookForUnknownKinds()
    {
        SkinSandbox sandbox;
        CenterTipWidget tip;
        QSignalSpy refresh(&tip, &CenterTipWidget::SignalRefresh);
        tip.SetTipType(9);
        tip.resize(576, 500);
        kit_test::Shot(&tip, "CenterTipWidget-network");
        auto* label = tip.findChild<QLabel*>(QStringLiteral("labelTip"));
        auto* button = tip.findChild<QPushButton*>(QStringLiteral("btnToRefresh"));
        button->click();
        QCOMPARE(refresh.count(), 1);
        for (int unknown : {5, 6, 8, 10}) {
            tip.SetTipType(unknown);
            QCOMPARE(label->text(), QStringLiteral("The network is abnormal, please check the network connection"));
            QVERIFY(button->isHidden());
        }
        // Kind 9 is unknown to the message list.
        tip.SetMessageTipType(3);
        tip.SetMessageTipType(9);
        QCOMPARE(label->text(), QStringLiteral("no message"));
        QVERIFY(button->isHidden());
        button->click();
        QCOMPARE(refresh.count(), 2);
    }
};

QTEST_MAIN(ToastsAndTipsTest)
#include "ToastsAndTipsTest.moc"
