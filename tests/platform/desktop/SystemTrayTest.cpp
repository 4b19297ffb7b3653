// SystemTray: showing the icon only where the desktop has a tray, the menu kept as data and
// reported by id, clicks reported only from a shown icon; the real icon's hand-over (its
// QSystemTrayIcon and menu) with the availability forced, and the platform's own answer.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>

#include "SystemTrayDouble.h"
#include "SystemTrayMakerDouble.h"
#include "desktop/SystemTray.h"
#include "desktop/SystemTrayMaker.h"

using desktop::SystemTray;
using desktop::SystemTrayDouble;
using desktop::TrayMenu;
using desktop::TrayMenuEntry;

Q_DECLARE_METATYPE(QSystemTrayIcon::ActivationReason)

namespace {

QIcon SomeIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::darkBlue);
    return QIcon(pixmap);
}

// Show, a separator, a disabled entry, Exit.
TrayMenu SampleMenu()
{
    return {TrayMenuEntry::Item(1, QStringLiteral("Show Application")), TrayMenuEntry::Separator(),
            TrayMenuEntry::Item(5, QStringLiteral("Not now"), false),
            TrayMenuEntry::Item(3, QStringLiteral("Exit"))};
}

// The real icon with the desktop's tray forced present, so the hand-over runs on any platform.
class TrayWithTray : public SystemTray {
protected:
    bool SystemTrayAvailable() const override { return true; }
};

QSystemTrayIcon* RealIcon(const SystemTray& tray)
{
    return tray.findChild<QSystemTrayIcon*>();
}

}  // namespace

class SystemTrayTest : public QObject {
    Q_OBJECT

private slots:
    void showOnlyWithATrayAndAPicture_data();
    void showOnlyWithATrayAndAPicture();
    void withoutATrayNothingIsReported();
    void menuEntriesReportTheirId_data();
    void menuEntriesReportTheirId();
    void theMenuFollowsTheMomentItOpens();
    void clicksOnlyFromAShownIcon();
    void realIconCarriesTheModel();
    void realIconReportsClicksAndChoices();
    void platformAnswer();
    void makerGivesDoubles();
};

void SystemTrayTest::showOnlyWithATrayAndAPicture_data()
{
    QTest::addColumn<bool>("available");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<bool>("shown");
    QTest::newRow("tray and picture") << true << true << true;
    QTest::newRow("tray, no picture") << true << false << false;
    QTest::newRow("no tray") << false << true << false;
    QTest::newRow("neither") << false << false << false;
}

void SystemTrayTest::showOnlyWithATrayAndAPicture()
{
    QFETCH(bool, available);
    QFETCH(bool, picture);
    QFETCH(bool, shown);
    SystemTrayDouble tray(available);
    if (picture)
        tray.SetIcon(SomeIcon());
    tray.SetToolTip(QStringLiteral("veskPro"));
    QCOMPARE(tray.Available(), available);
    QCOMPARE(tray.Show(), shown);
    QCOMPARE(tray.Show(), shown);   // a second Show puts nothing more on the desktop
    QCOMPARE(tray.IsVisible(), shown);
    QCOMPARE(tray.Shows(), shown ? 1 : 0);
    tray.Hide();
    tray.Hide();
    QVERIFY(!tray.IsVisible());
    QCOMPARE(tray.Hides(), shown ? 1 : 0);
    QCOMPARE(tray.ToolTip(), QStringLiteral("veskPro"));
}

// Without a tray the icon, tool tip and menu are kept and the owner's code runs as usual, but
// nothing can reach it from the desktop; once a tray comes, Show puts the icon there.
void SystemTrayTest::withoutATrayNothingIsReported()
{
    SystemTrayDouble tray(false);
    tray.SetIcon(SomeIcon());
    tray.SetMenu(SampleMenu());
    QSignalSpy activated(&tray, &SystemTray::Activated);
    QSignalSpy aboutToShow(&tray, &SystemTray::MenuAboutToShow);
    QSignalSpy chosen(&tray, &SystemTray::MenuEntryTriggered);

    QVERIFY(!tray.Show());
    QCOMPARE(tray.Menu(), SampleMenu());
    QVERIFY(!tray.Click(QSystemTrayIcon::DoubleClick));
    QVERIFY(tray.OpenMenu().isEmpty());
    QVERIFY(!tray.Choose(3));
    QCOMPARE(activated.count() + aboutToShow.count() + chosen.count(), 0);
    QCOMPARE(tray.Shows(), 0);

    tray.SetAvailable(true);
    QVERIFY(tray.Show());
    QVERIFY(tray.Choose(3));
    QCOMPARE(chosen.count(), 1);
}

void SystemTrayTest::menuEntriesReportTheirId_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("reported");
    QTest::newRow("first entry") << 1 << true;
    QTest::newRow("last entry") << 3 << true;
    QTest::newRow("disabled entry") << 5 << false;
    QTest::newRow("separator's id") << 0 << false;
    QTest::newRow("not in the menu") << 2 << false;
    QTest::newRow("negative") << -1 << false;
}

void SystemTrayTest::menuEntriesReportTheirId()
{
    QFETCH(int, id);
    QFETCH(bool, reported);
    SystemTrayDouble tray;
    tray.SetIcon(SomeIcon());
    tray.SetMenu(SampleMenu());
    QVERIFY(tray.Show());
    QSignalSpy chosen(&tray, &SystemTray::MenuEntryTriggered);
    QCOMPARE(tray.Choose(id), reported);
    QCOMPARE(chosen.count(), reported ? 1 : 0);
    if (reported)
        QCOMPARE(chosen.first().first().toInt(), id);
}

// The context gesture reports Context first, then lets the owner fit the menu to the moment
// (Show or Hide after the window's state); the entries offered are the fitted ones.
void SystemTrayTest::theMenuFollowsTheMomentItOpens()
{
    SystemTrayDouble tray;
    tray.SetIcon(SomeIcon());
    QVERIFY(tray.Show());
    bool windowShown = true;
    QStringList order;
    connect(&tray, &SystemTray::Activated, this, [&](QSystemTrayIcon::ActivationReason reason) {
        order << QStringLiteral("activated %1").arg(int(reason));
    });
    connect(&tray, &SystemTray::MenuAboutToShow, this, [&] {
        order << QStringLiteral("about to show");
        tray.SetMenu({windowShown ? TrayMenuEntry::Item(2, QStringLiteral("Hide Application"))
                                  : TrayMenuEntry::Item(1, QStringLiteral("Show Application")),
                      TrayMenuEntry::Item(3, QStringLiteral("Exit"))});
    });

    TrayMenu offered = tray.OpenMenu();
    QCOMPARE(order, (QStringList{QStringLiteral("activated %1").arg(int(QSystemTrayIcon::Context)),
                                 QStringLiteral("about to show")}));
    QCOMPARE(offered.size(), 2);
    QCOMPARE(offered.first().id, 2);
    QCOMPARE(offered.first().text, QStringLiteral("Hide Application"));
    QVERIFY(!tray.Choose(1));

    windowShown = false;
    offered = tray.OpenMenu();
    QCOMPARE(offered.first().id, 1);
    QCOMPARE(offered.first().text, QStringLiteral("Show Application"));
    QVERIFY(tray.Choose(1));
    QVERIFY(!tray.Choose(2));
    QCOMPARE(tray.MenuChanges(), 2);
}

void SystemTrayTest::clicksOnlyFromAShownIcon()
{
    SystemTrayDouble tray;
    tray.SetIcon(SomeIcon());
    QSignalSpy activated(&tray, &SystemTray::Activated);
    QVERIFY(!tray.Click(QSystemTrayIcon::DoubleClick));
    QVERIFY(tray.Show());
    for (auto reason : {QSystemTrayIcon::Trigger, QSystemTrayIcon::DoubleClick,
                        QSystemTrayIcon::MiddleClick, QSystemTrayIcon::Context})
        QVERIFY(tray.Click(reason));
    tray.Hide();
    QVERIFY(!tray.Click(QSystemTrayIcon::DoubleClick));
    QCOMPARE(activated.count(), 4);
    QCOMPARE(activated.at(1).first().value<QSystemTrayIcon::ActivationReason>(),
             QSystemTrayIcon::DoubleClick);
}

// The hand-over of the real object: one QSystemTrayIcon with the picture, the tool tip and a
// context menu built from the entries, kept up to date while shown.
void SystemTrayTest::realIconCarriesTheModel()
{
    TrayWithTray tray;
    tray.SetIcon(SomeIcon());
    tray.SetToolTip(QStringLiteral("veskPro"));
    tray.SetMenu(SampleMenu());
    QVERIFY(!RealIcon(tray));
    QVERIFY(tray.Show());
    QSystemTrayIcon* icon = RealIcon(tray);
    QVERIFY(icon);
    QVERIFY(icon->isVisible());
    QVERIFY(!icon->icon().isNull());
    QCOMPARE(icon->toolTip(), QStringLiteral("veskPro"));

    QMenu* menu = icon->contextMenu();
    QVERIFY(menu);
    const QList<QAction*> actions = menu->actions();
    QCOMPARE(actions.size(), 4);
    QCOMPARE(actions.at(0)->text(), QStringLiteral("Show Application"));
    QVERIFY(actions.at(0)->isEnabled());
    QVERIFY(actions.at(1)->isSeparator());
    QCOMPARE(actions.at(2)->text(), QStringLiteral("Not now"));
    QVERIFY(!actions.at(2)->isEnabled());
    QCOMPARE(actions.at(3)->text(), QStringLiteral("Exit"));

    tray.SetToolTip(QStringLiteral("other"));
    QCOMPARE(icon->toolTip(), QStringLiteral("other"));
    tray.SetMenu({TrayMenuEntry::Item(7, QStringLiteral("Only"))});
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("Only"));

    tray.Hide();
    QVERIFY(!icon->isVisible());
    QVERIFY(tray.Show());
    QCOMPARE(RealIcon(tray), icon);
    QVERIFY(icon->isVisible());
}

// What the desktop does with the real icon (a click, the menu opening, an action chosen) is
// reported by id; the menu can be refitted while it opens; a hidden icon reports nothing.
void SystemTrayTest::realIconReportsClicksAndChoices()
{
    TrayWithTray tray;
    tray.SetIcon(SomeIcon());
    tray.SetMenu(SampleMenu());
    QVERIFY(tray.Show());
    QSystemTrayIcon* icon = RealIcon(tray);
    QMenu* menu = icon->contextMenu();
    QSignalSpy activated(&tray, &SystemTray::Activated);
    QSignalSpy chosen(&tray, &SystemTray::MenuEntryTriggered);
    connect(&tray, &SystemTray::MenuAboutToShow, this, [&tray] {
        tray.SetMenu({TrayMenuEntry::Item(2, QStringLiteral("Hide Application")),
                      TrayMenuEntry::Item(3, QStringLiteral("Exit"))});
    });

    emit icon->activated(QSystemTrayIcon::DoubleClick);
    QCOMPARE(activated.count(), 1);
    QCOMPARE(activated.first().first().value<QSystemTrayIcon::ActivationReason>(),
             QSystemTrayIcon::DoubleClick);

    emit menu->aboutToShow();
    QCOMPARE(menu->actions().size(), 2);
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("Hide Application"));
    menu->actions().first()->trigger();
    menu->actions().last()->trigger();
    QCOMPARE(chosen.count(), 2);
    QCOMPARE(chosen.at(0).first().toInt(), 2);
    QCOMPARE(chosen.at(1).first().toInt(), 3);

    // Refitting the menu from within a chosen entry is safe.
    connect(&tray, &SystemTray::MenuEntryTriggered, this,
            [&tray] { tray.SetMenu({TrayMenuEntry::Item(9, QStringLiteral("Again"))}); });
    menu->actions().first()->trigger();
    QCOMPARE(chosen.count(), 3);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(menu->actions().size(), 1);

    tray.Hide();
    emit icon->activated(QSystemTrayIcon::DoubleClick);
    menu->actions().first()->trigger();
    QCOMPARE(activated.count(), 1);
    QCOMPARE(chosen.count(), 3);
}

// The platform's own answer: where it has no tray (offscreen, a bare X server) nothing is put on
// the desktop; where it has one the icon shows.
void SystemTrayTest::platformAnswer()
{
    SystemTray tray;
    tray.SetIcon(SomeIcon());
    tray.SetMenu(SampleMenu());
    const bool available = QSystemTrayIcon::isSystemTrayAvailable();
    QCOMPARE(tray.Available(), available);
    QCOMPARE(tray.Show(), available);
    QCOMPARE(tray.IsVisible(), available);
    QCOMPARE(RealIcon(tray) != nullptr, available);
    QCOMPARE(tray.Menu(), SampleMenu());
}

void SystemTrayTest::makerGivesDoubles()
{
    QObject owner;
    SystemTray* real = desktop::SystemTrayMaker::Instance().Make(&owner);
    QVERIFY(real);
    QCOMPARE(real->parent(), &owner);
    QVERIFY(!qobject_cast<SystemTrayDouble*>(real));

    desktop::SystemTrayMakerDouble maker(false);
    desktop::SystemTrayMaker::Install(&maker);
    auto* window = new QObject;
    SystemTray* made = desktop::SystemTrayMaker::Instance().Make(window);
    QCOMPARE(maker.Last(), qobject_cast<SystemTrayDouble*>(made));
    QVERIFY(maker.Last());
    made->SetIcon(SomeIcon());
    QVERIFY(!made->Show());
    maker.SetAvailable(true);
    QVERIFY(made->Show());
    QCOMPARE(maker.Last()->Shows(), 1);
    delete window;
    QVERIFY(maker.Made().isEmpty());
    QCOMPARE(maker.Last(), static_cast<SystemTrayDouble*>(nullptr));
    desktop::SystemTrayMaker::Install(nullptr);
    QVERIFY(&desktop::SystemTrayMaker::Instance() != static_cast<desktop::SystemTrayMaker*>(&maker));
}

QTEST_MAIN(SystemTrayTest)
#include "SystemTrayTest.moc"
