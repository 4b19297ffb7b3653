// WindowShadow: the installed double sees every call, per widget class, the way the popups
// make them (once per class, when the first window of the class gets its native handle); the
// real service is back after the double is removed.
#include <QEvent>
#include <QTest>
#include <QWidget>

#include "WindowShadowDouble.h"
#include "desktop/WindowShadow.h"

namespace {

// The popups' pattern: the first native window of each class removes the class shadow, with a
// flag of the class's own.
class ShadowedPopup : public QWidget {
public:
    ShadowedPopup() : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint) { resize(50, 50); }

protected:
    virtual bool& ClassShadowRemoved() = 0;
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::WinIdChange && !ClassShadowRemoved()) {
            ClassShadowRemoved() = true;
            desktop::WindowShadow::Instance().RemoveClassShadow(this);
        }
        return QWidget::event(event);
    }
};

class SplitPopup : public ShadowedPopup {
    Q_OBJECT
    bool& ClassShadowRemoved() override
    {
        static bool removed = false;
        return removed;
    }
};

class SpeedPopup : public ShadowedPopup {
    Q_OBJECT
    bool& ClassShadowRemoved() override
    {
        static bool removed = false;
        return removed;
    }
};

}  // namespace

class WindowShadowTest : public QObject {
    Q_OBJECT
private slots:
    void doubleCountsPerClass();
    void realServiceBackAfterUninstall();
};

void WindowShadowTest::doubleCountsPerClass()
{
    desktop::WindowShadowDouble shadow;
    QCOMPARE(desktop::WindowShadow::Install(&shadow), nullptr);
    QCOMPARE(&desktop::WindowShadow::Instance(), &shadow);

    SplitPopup first;
    SplitPopup second;
    SpeedPopup other;
    for (int round = 0; round < 3; ++round) {
        for (QWidget* popup : std::initializer_list<QWidget*>{&first, &second, &other}) {
            popup->show();
            QVERIFY(QTest::qWaitForWindowExposed(popup));
            popup->hide();
        }
    }
    QCOMPARE(shadow.Calls(), 2);
    QCOMPARE(shadow.CallsFor("SplitPopup"), 1);
    QCOMPARE(shadow.CallsFor("SpeedPopup"), 1);
    QCOMPARE(shadow.CallsFor("QWidget"), 0);
    shadow.RemoveClassShadow(nullptr);
    QCOMPARE(shadow.CallsFor(QByteArray()), 1);
    QCOMPARE(shadow.Calls(), 3);
    shadow.Reset();
    QCOMPARE(shadow.Calls(), 0);

    QCOMPARE(desktop::WindowShadow::Install(nullptr), &shadow);
}

void WindowShadowTest::realServiceBackAfterUninstall()
{
    desktop::WindowShadowDouble shadow;
    desktop::WindowShadow::Install(&shadow);
    desktop::WindowShadow::Install(nullptr);
    QVERIFY(&desktop::WindowShadow::Instance() != &shadow);
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Nothing to change on Linux: the call returns and the window is untouched.
    desktop::WindowShadow::Instance().RemoveClassShadow(&window);
    QVERIFY(window.isVisible());
    QCOMPARE(shadow.Calls(), 0);
}

QTEST_MAIN(WindowShadowTest)
#include "WindowShadowTest.moc"
