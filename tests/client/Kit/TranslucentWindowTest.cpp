// The translucent-window helpers on a dialog made as the program makes its dialogs: with a real
// parent (a title bar inside a shown window), marking itself a window before or after it asks
// for its shadow, with and without a compositor (the desktop's Compositing service doubled).
// The room round the dialog's background is settled on the dialog's own window only: the
// parent's window keeps its shape and its layout, whatever the order.
#include <QGraphicsEffect>
#include <QRegion>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "Common/TranslucentWindow.h"
#include "CompositingDouble.h"

using Room = TranslucentWindow::Room;
Q_DECLARE_METATYPE(TranslucentWindow::Room)

namespace {

// The program's main window, shown: its layout holds one widget, the title bar, that the
// program's pop-ups take as their parent.
struct MainWindowWithTitleBar {
    MainWindowWithTitleBar() : window(nullptr, Qt::FramelessWindowHint)
    {
        layout = new QVBoxLayout(&window);
        layout->setContentsMargins(4, 4, 4, 4);
        titleBar = new QWidget(&window);
        layout->addWidget(titleBar);
        window.resize(600, 400);
        window.show();
    }
    QWidget window;
    QVBoxLayout* layout = nullptr;
    QWidget* titleBar = nullptr;
};

}  // namespace

class TranslucentWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theRoomIsSettledOnTheDialogsOwnWindow_data()
    {
        QTest::addColumn<bool>("composited");
        QTest::addColumn<Room>("room");
        QTest::addColumn<bool>("flagsFirst");
        for (bool composited : {false, true}) {
            for (Room room : {Room::kDrop, Room::kKeep}) {
                for (bool flagsFirst : {true, false}) {
                    const QString name = QStringLiteral("%1, %2 room, window flags %3")
                                             .arg(composited ? "composited" : "plain X11")
                                             .arg(room == Room::kDrop ? "dropped" : "kept")
                                             .arg(flagsFirst ? "first" : "last");
                    QTest::newRow(qPrintable(name)) << composited << room << flagsFirst;
                }
            }
        }
    }

    void theRoomIsSettledOnTheDialogsOwnWindow()
    {
        QFETCH(bool, composited);
        QFETCH(Room, room);
        QFETCH(bool, flagsFirst);

        MainWindowWithTitleBar main;
        QWidget& mainWindow = main.window;
        QVBoxLayout* mainLayout = main.layout;
        QWidget* titleBar = main.titleBar;
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));

        // A pop-up made with the title bar as parent: a child of it until it marks itself a
        // window; its layout keeps a room of 10 pixels round its background.
        desktop::CompositingDouble compositing(composited);
        desktop::Compositing::Install(&compositing);
        auto* dialog = new QWidget(titleBar);
        auto* layout = new QVBoxLayout(dialog);
        layout->setContentsMargins(10, 10, 10, 10);
        auto* background = new QWidget(dialog);
        layout->addWidget(background);
        dialog->resize(300, 200);
        const Qt::WindowFlags popup = Qt::Dialog | Qt::FramelessWindowHint;
        if (flagsFirst)
            dialog->setWindowFlags(popup);
        TranslucentWindow::Apply(dialog);
        TranslucentWindow::GiveShadow(background, 8, room);
        if (!flagsFirst)
            dialog->setWindowFlags(popup);
        desktop::Compositing::Install(nullptr);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));

        // The main window is left whole: no shape, its layout as it was.
        QCOMPARE(mainWindow.mask(), QRegion());
        QCOMPARE(mainLayout->contentsMargins(), QMargins(4, 4, 4, 4));
        QCOMPARE(titleBar->mask(), QRegion());

        QCOMPARE(background->graphicsEffect() != nullptr, composited);
        if (composited) {
            // The room is see-through, for the shadow.
            QCOMPARE(layout->contentsMargins(), QMargins(10, 10, 10, 10));
            QCOMPARE(dialog->mask(), QRegion());
        } else if (room == Room::kDrop) {
            // No room: the background fills the dialog.
            QCOMPARE(layout->contentsMargins(), QMargins(0, 0, 0, 0));
            QCOMPARE(background->geometry(), dialog->rect());
            QCOMPARE(dialog->mask(), QRegion());
        } else {
            // The room is kept and shaped away, following the background.
            QCOMPARE(layout->contentsMargins(), QMargins(10, 10, 10, 10));
            QCOMPARE(dialog->mask(), QRegion(10, 10, 280, 180));
            dialog->resize(400, 250);
            QTRY_COMPARE(dialog->mask(), QRegion(10, 10, 380, 230));
        }
        QCOMPARE(mainWindow.mask(), QRegion());
        delete dialog;
    }

    void aDialogThatIsItsOwnBackgroundHasNoRoom()
    {
        // A dialog that asks for its own shadow (it has no background inside it), made with a
        // title bar as parent and marking itself a window afterwards: without a compositor
        // nothing happens to either window, before or after it shows.
        MainWindowWithTitleBar main;
        QWidget& mainWindow = main.window;
        QVBoxLayout* mainLayout = main.layout;
        QWidget* titleBar = main.titleBar;
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
        desktop::CompositingDouble compositing(false);
        desktop::Compositing::Install(&compositing);
        auto* dialog = new QWidget(titleBar);
        dialog->resize(300, 200);
        TranslucentWindow::GiveShadow(dialog, 14, Room::kDrop);
        TranslucentWindow::GiveShadow(dialog, 14, Room::kKeep);
        desktop::Compositing::Install(nullptr);
        QCOMPARE(mainWindow.mask(), QRegion());
        dialog->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(mainLayout->contentsMargins(), QMargins(4, 4, 4, 4));
        QCOMPARE(mainWindow.mask(), QRegion());
        QCOMPARE(dialog->mask(), QRegion());
        delete dialog;
    }
};

QTEST_MAIN(TranslucentWindowTest)
#include "TranslucentWindowTest.moc"
