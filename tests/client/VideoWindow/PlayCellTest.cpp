// One play cell: the render surface's aspect fit, the reports of mouse, wheel, drag and drop,
// the cell-format drag with its distance from the press, and what each state shows.
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include "VideoTestSupport.h"
#include "VideoWindow/QPlayWndVideoDraw.h"
#include "VideoWindow/QPlayWndVideoNo.h"
#include "VideoWindow/QSinglePlayMnger.h"

using namespace VideoTest;

namespace {

// A cell whose drags are recorded instead of run (a drag's loop waits for a person) and whose
// drops come from a chosen source.
class TestCell : public QSinglePlayMnger {
public:
    using QSinglePlayMnger::QSinglePlayMnger;
    // What DropSource() reports as the origin of a drop; null stands for a drag from another
    // program, as in Qt's own QDropEvent::source().
    QObject* source = nullptr;
    // The payload of each drag the cell would have started, in order.
    QList<QByteArray> drags;

protected:
    void ExecDrag(QDrag* pDrag) override
    {
        const QMimeData* mime = pDrag->mimeData();
        // A failing QCOMPARE returns from this function only, so the drag is then missing from the
        // list the test checks.
        QCOMPARE(mime->formats(), QStringList{"VideoWindow-Dragdrop"});
        drags << mime->data("VideoWindow-Dragdrop");
        // Nothing runs the drag here, so it has to be disposed of by hand. Deletion is put off
        // because the caller may still hold the pointer, and the payload is taken first since the
        // drag owns its mime data.
        pDrag->deleteLater();
    }
    QObject* DropSource(const QDropEvent*) const override { return source; }
};

// One sgnChildActive signal without its first argument, the sending cell. The kind is kept as an
// int so that tests can compare it with plain numbers.
struct Report {
    int kind;
    QVariant payload;
};

QList<Report> Reports(const QSignalSpy& spy)
{
    QList<Report> reports;
    for (const auto& args : spy)
        reports << Report{static_cast<int>(args.at(1).value<_ActiveType>()), args.at(2)};
    return reports;
}

// Kinds in the order they were emitted, so a comparison with a list checks order and number as
// well as the values.
QList<int> Kinds(const QSignalSpy& spy)
{
    QList<int> kinds;
    for (const Report& r : Reports(spy))
        kinds << r.kind;
    return kinds;
}

void SendMouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, const QPoint& pos)
{
    // In Qt, button is the one that caused the event and buttons those held after it: a release
    // has NoButton as buttons, a move has NoButton as button.
    QMouseEvent event(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}

// The caller owns the returned object; the drag and drop events built from it do not take it over.
QMimeData* Mime(const char* format, const QByteArray& bytes)
{
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(format), bytes);
    return mime;
}

}  // namespace

class PlayCellTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The spies can record and return the enum argument only if its type is registered, so
        // this has to precede the first QSignalSpy.
        qRegisterMetaType<_ActiveType>();
        m_sandbox = MakeSkinSandbox();
    }

    void aspectModesPlaceTheSurface_data()
    {
        QTest::addColumn<QSize>("cell");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<QRect>("surface");
        QTest::newRow("16:9 in 400x400") << QSize(400, 400) << 7 << 0 << 0 << QRect(0, 87, 400, 225);
        QTest::newRow("3:4 in 400x300") << QSize(400, 300) << 4 << 0 << 0 << QRect(87, 0, 225, 300);
        QTest::newRow("fill") << QSize(400, 300) << 1 << 0 << 0 << QRect(0, 0, 400, 300);
        QTest::newRow("custom 16:9") << QSize(400, 400) << 0 << 16 << 9 << QRect(0, 87, 400, 225);
        QTest::newRow("custom without size fills") << QSize(400, 300) << 0 << 0 << 9 << QRect(0, 0, 400, 300);
        QTest::newRow("unknown mode fills") << QSize(400, 300) << 11 << 0 << 0 << QRect(0, 0, 400, 300);
    }
    void aspectModesPlaceTheSurface()
    {
        QFETCH(QSize, cell);
        QFETCH(int, mode);
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(QRect, surface);
        QWidget host;
        QSinglePlayMnger c(&host, 0);
        c.resize(cell);
        // Starts from the filled cell, so that the return value of the next call tells whether the
        // mode under test moved the surface.
        c.SetScaleMode(1, 0, 0);
        const bool moved = c.SetScaleMode(mode, w, h);
        QCOMPARE(c.GetDrawWnd()->geometry(), surface);
        // A mode that fills the cell leaves the surface where it was and returns false, even
        // though the mode itself may have changed.
        QCOMPARE(moved, surface != QRect(QPoint(0, 0), cell));
        QVERIFY(!c.SetScaleMode(mode, w, h));  // the same mode again moves nothing
        // The surface answers the media SDK with its own size.
        int fw = 0, fh = 0;
        c.GetDrawWnd()->GetFrameSize(&fw, &fh);
        QCOMPARE(QSize(fw, fh), surface.size());
    }

    void customRatioIsKeptUntilAnotherMode()
    {
        QWidget host;
        QSinglePlayMnger c(&host, 0);
        c.resize(400, 400);
        c.SetScaleMode(0, 16, 9);
        QCOMPARE(c.GetScaleWidth(), 16);
        QCOMPARE(c.GetScaleHeight(), 9);
        c.SetScaleMode(3, 16, 9);
        // The ratio belongs to mode 0 alone: mode 3 is passed 16 and 9 as well, but both are
        // stored as 0.
        QCOMPARE(c.GetScaleWidth(), 0);
        QCOMPARE(c.GetScaleHeight(), 0);
        QCOMPARE(c.GetScaleMode(), 3);
    }

    void wheelReportsWholeNotches_data()
    {
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("steps");
        QTest::newRow("120") << 120 << 1;
        QTest::newRow("-120") << -120 << -1;
        // Less than a full notch rounds to 0 steps, yet a report is still sent, as the count of 1
        // below demands.
        QTest::newRow("100") << 100 << 0;
        QTest::newRow("360") << 360 << 3;
    }
    void wheelReportsWholeNotches()
    {
        QFETCH(int, delta);
        QFETCH(int, steps);
        QWidget host;
        QSinglePlayMnger c(&host, 0);
        QSignalSpy spy(&c, &QSinglePlayMnger::sgnChildActive);
        // The delta is an angle in eighths of a degree, 120 for one notch of a usual wheel, so 360
        // makes 3 steps. The pixel delta is left empty.
        QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&c, &wheel);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<QSinglePlayMnger*>(), &c);
        QCOMPARE(Reports(spy).at(0).kind, 11);
        QCOMPARE(Reports(spy).at(0).payload.toInt(), steps);
    }

    void buttonsReportPressReleaseRightClickAndDoubleClick()
    {
        QWidget host;
        QSinglePlayMnger c(&host, 3);
        c.resize(400, 400);
        c.SetScaleMode(7, 0, 0);  // surface at (0, 87)
        QSignalSpy spy(&c, &QSinglePlayMnger::sgnChildActive);

        SendMouse(&c, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(10, 20));
        SendMouse(&c, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPoint(10, 20));
        // A left click gives 15 for the press and 16 for the release.
        QCOMPARE(Kinds(spy), (QList<int>{15, 16}));
        spy.clear();

        SendMouse(&c, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, QPoint(10, 20));
        // A right release reports the click, kind 3, ahead of the general release, kind 16.
        QCOMPARE(Kinds(spy), (QList<int>{3, 16}));
        // Release position in surface coordinates, not clamped.
        QCOMPARE(Reports(spy).at(0).payload.toPoint(), QPoint(10, -67));
        spy.clear();

        SendMouse(&c, QEvent::MouseButtonDblClick, Qt::RightButton, Qt::RightButton, QPoint(10, 20));
        // Only the left button makes a double click.
        QCOMPARE(spy.count(), 0);
        SendMouse(&c, QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, QPoint(10, 20));
        QCOMPARE(Kinds(spy), (QList<int>{2}));
        // The surface begins at y = 87, so the click at 20 is -67 there and is raised to 0, unlike
        // in the right click above.
        QCOMPARE(Reports(spy).at(0).payload.toPoint(), QPoint(10, 0));  // negatives raised to 0
        spy.clear();
        c.EmitDoubleClick();
        // Without a mouse event there is no position, and the report carries (0, 0).
        QCOMPARE(Reports(spy).at(0).payload.toPoint(), QPoint(0, 0));
    }

    void dragStartsOnlyPastThirtyPixelsFromThePress()
    {
        QWidget host;
        TestCell c(&host, 12);
        c.resize(400, 300);
        QSignalSpy spy(&c, &QSinglePlayMnger::sgnChildActive);
        // The cell remembers this point, and the moves that follow are measured from it.
        SendMouse(&c, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(200, 150));
        // Far from the cell's corner, but within 30 pixels of the press: no drag.
        for (const QPoint& p : {QPoint(201, 150), QPoint(230, 150), QPoint(170, 180), QPoint(200, 120)})
            SendMouse(&c, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, p);
        // The distance is taken per axis and has to exceed 30: (230, 150) is exactly 30 away, and
        // (170, 180) is 30 off on both axes, about 42 in a straight line, yet neither starts a
        // drag.
        QVERIFY(c.drags.isEmpty());
        SendMouse(&c, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, QPoint(200, 181));
        // The payload is the cell's index as decimal text.
        QCOMPARE(c.drags, (QList<QByteArray>{"12"}));
        // Moves with the button held raise nothing; without it they report kind 17.
        QCOMPARE(Kinds(spy), (QList<int>{15}));
        SendMouse(&c, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, QPoint(5, 5));
        QCOMPARE(Kinds(spy), (QList<int>{15, 17}));
        QCOMPARE(c.drags.size(), 1);
    }

    void noDragWithoutBothFlags()
    {
        QWidget host;
        TestCell c(&host, 2);
        c.resize(400, 300);
        // 0 sets neither flag, 1 only the drag flag and 2 only the drop flag. The move goes 90
        // pixels on both axes, so distance cannot be what prevents the drag.
        for (int flags = 0; flags < 3; ++flags) {
            c.SetDragEnable(flags == 1);
            c.SetDropEnable(flags == 2);
            SendMouse(&c, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(10, 10));
            SendMouse(&c, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, QPoint(100, 100));
        }
        QVERIFY(c.drags.isEmpty());
    }

    void drops_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("dropFlag");
        QTest::addColumn<bool>("dragFlag");
        QTest::addColumn<QString>("source");  // "cell", "other", "none"
        QTest::addColumn<bool>("entered");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QList<int>>("kinds");
        // With the drop flag clear the cell refuses the drag on entry, and a drop delivered anyway
        // raises no report.
        QTest::newRow("channel, flag clear") << "Channel-DragDrop" << false << true << "other" << false << false
                                             << QList<int>{};
        // An accepted drop gives two reports: 19, then the kind for the format, 8 for channels and
        // 7 for groups.
        QTest::newRow("channel") << "Channel-DragDrop" << true << true << "other" << true << true << QList<int>{19, 8};
        // The drag flag is clear here, and the drop is still taken: receiving depends on the drop
        // flag.
        QTest::newRow("group") << "Group-DragDrop" << true << false << "other" << true << true << QList<int>{19, 7};
        // A cell dropped on a cell may enter, but the event is left unaccepted and only 19 is
        // reported.
        QTest::newRow("cell on cell") << "VideoWindow-Dragdrop" << true << true << "cell" << true << false
                                      << QList<int>{19};
        QTest::newRow("cell format, drag flag clear")
            << "VideoWindow-Dragdrop" << true << false << "cell" << true << false << QList<int>{19};
        // The same format from an object that is no cell adds kind 6 with the data, though the
        // event still stays unaccepted.
        QTest::newRow("cell format from elsewhere")
            << "VideoWindow-Dragdrop" << true << true << "other" << true << false << QList<int>{19, 6};
        // Without a source inside the program the drag may enter, but its data is not passed on.
        QTest::newRow("from another program") << "Channel-DragDrop" << true << true << "none" << true << false
                                              << QList<int>{19};
        // An unknown format is turned away even with both flags set.
        QTest::newRow("other format") << "text/plain" << true << true << "other" << false << false << QList<int>{};
    }
    void drops()
    {
        QFETCH(QString, format);
        QFETCH(bool, dropFlag);
        QFETCH(bool, dragFlag);
        QFETCH(QString, source);
        QFETCH(bool, entered);
        QFETCH(bool, accepted);
        QFETCH(QList<int>, kinds);
        QWidget host;
        TestCell target(&host, 1);
        QSinglePlayMnger otherCell(&host, 2);
        QObject elsewhere;
        target.SetDropEnable(dropFlag);
        target.SetDragEnable(dragFlag);
        target.source = source == "cell" ? static_cast<QObject*>(&otherCell)
                                         : (source == "other" ? &elsewhere : nullptr);
        // Channel ids as the tree writes them: big-endian 64-bit values, passed on unchanged.
        const QByteArray bytes = QByteArray::fromHex("000000000000002a8000000000000001");
        QMimeData* mime = Mime(format.toLatin1().constData(), bytes);
        QSignalSpy spy(&target, &QSinglePlayMnger::sgnChildActive);

        QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        // Cleared before sending, so that an accepted event afterwards can only be the cell's
        // doing.
        enter.setAccepted(false);
        QCoreApplication::sendEvent(&target, &enter);
        QCOMPARE(enter.isAccepted(), entered);
        QDropEvent drop(QPointF(5, 5), Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        drop.setAccepted(false);
        QCoreApplication::sendEvent(&target, &drop);
        QCOMPARE(drop.isAccepted(), accepted);
        QCOMPARE(Kinds(spy), kinds);
        // Only rows with a second report carry the dropped data. It is compared byte for byte, so
        // an id with its top bit set, like the second one, must come through unaltered.
        if (kinds.size() == 2)
            QCOMPARE(Reports(spy).at(1).payload.toByteArray(), bytes);
        // The mime data served both events, so it may go only after the last use.
        delete mime;
    }

    void statesShowTheSurfaceOrTheMask()
    {
        QWidget host;
        QSinglePlayMnger c(&host, 0);
        c.resize(320, 240);
        c.SetScaleMode(1, 0, 0);
        host.resize(320, 240);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        c.SetVideoState(3);
        QVERIFY(!c.GetMask()->isHidden());
        // Mask and surface take turns: in state 3 the mask covers the cell and the surface is
        // hidden, in state 1 it is the other way round.
        QVERIFY(c.GetDrawWnd()->isHidden());
        // Grabbing the cell includes its child widgets, so the logo painted by the mask is found
        // in the shot. Only its colour is searched for, not its place.
        QImage shot = c.grab().toImage();
        QVERIFY(CountPixels(shot, shot.rect(), [](const QColor& col) { return col == LogoColour(); }) > 0);

        // Playing: the surface paints the newest picture once the own look is off.
        c.SetVideoState(1);
        c.SetDrawUpdatesEnabled(false);
        QVERIFY(c.GetMask()->isHidden());
        QVERIFY(!c.GetDrawWnd()->isHidden());
        QImage frame(320, 240, QImage::Format_RGB32);
        frame.fill(QColor(250, 10, 200));
        // Passes a raw pointer with the line length in bytes; the frame stays alive until after
        // the grab below.
        c.GetDrawWnd()->OnFrame(frame.constBits(), 320, 240, frame.bytesPerLine());
        shot = c.grab().toImage();
        QCOMPARE(shot.pixelColor(160, 120), QColor(250, 10, 200));
        QCOMPARE(c.GetVideoState(), 1);
        // The handle the cell gives out is that of its surface, not its own.
        QCOMPARE(c.GetWndHandle(), c.GetDrawWnd()->Handle());
    }

    void maskButtonsBecomeCellSignalsWithTheIndex()
    {
        QWidget host;
        // An index other than 0 shows that the signals carry the cell's own number and not a
        // default.
        QSinglePlayMnger c(&host, 9);
        QSignalSpy buy(&c, &QSinglePlayMnger::sgnBtnBuyUnlimit);
        QSignalSpy cloud(&c, &QSinglePlayMnger::sgnBtnBuyCloud);
        QSignalSpy alarm(&c, &QSinglePlayMnger::sgnBtnOpenAlarm);
        QSignalSpy reports(&c, &QSinglePlayMnger::sgnChildActive);
        // The slots are called directly, so the buttons need not be visible in the current state.
        c.GetMask()->OnBtnBuyUnlimit();
        c.GetMask()->OnBtnBuyCloud();
        c.GetMask()->OnBtnOpenAlarm();
        // The picture button reports the state the cell is in, so the state has to be set before
        // the click.
        c.SetVideoState(12);
        c.GetMask()->OnBtnPixmap();
        QCOMPARE(buy.at(0).at(0).toInt(), 9);
        QCOMPARE(cloud.at(0).at(0).toInt(), 9);
        QCOMPARE(alarm.at(0).at(0).toInt(), 9);
        // The list holds 18 alone, so the three buttons before it raised their own signals without
        // a general report.
        QCOMPARE(Kinds(reports), (QList<int>{18}));
        QCOMPARE(Reports(reports).at(0).payload.toInt(), 12);
    }

private:
    // Holds the skin sandbox from initTestCase until the test object is destroyed.
    std::unique_ptr<SettingsSandbox> m_sandbox;
};

QTEST_MAIN(PlayCellTest)
#include "PlayCellTest.moc"
