// The playback page over the fake logic: it opens on the file list with "Cloud Record" checked
// and underlined and the mode button hidden; the tabs switch the record source of the mode
// shown and move the underline; a reset returns to cloud records; the page's month query goes
// out only for a known, non-P2P channel; the program's factory makes this page; the collapse
// handle flips its state on a click. A screenshot is kept.
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include "Monitor/MonitorPageFactory.h"
#include "Monitor/Playback/PlayBackView.h"
#include "Monitor/Playback/Playback.h"
#include "Monitor/Playback/ShrinkWidget.h"
#include "PlaybackWorld.h"

using namespace playback_test;

namespace {
struct Page {
    ManualClock clock{QDateTime(Today(), QTime(12, 0)).toMSecsSinceEpoch()};
    SettingsSandbox sandbox;
    mutable FakeLogic logic;  // read by const helpers
    PromptAnswerer prompts;
    std::unique_ptr<Playback> page;

    Page()
    {
        theClientApp.m_pDeviceManager = &logic.Device();
        theClientApp.m_pVideoPlayer = &logic.Video();
        theClientApp.m_pRecordManager = &logic.Record();
        theClientApp.m_pUserManager = &logic.User();
        logic.Device().AddChannel(OnlineChannel(kCam, "SN-A", 1, "Lobby entrance"));
        auto p2p = OnlineChannel(kOther, "SN-P", 1, "Porch");
        p2p.strPlatform = "P2P";
        logic.Device().AddChannel(p2p);
        page.reset(static_cast<Playback*>(MonitorPageFactory::Current().CreatePlaybackPage(nullptr)));
        page->resize(900, 671);
        page->show();
        const bool exposed = QTest::qWaitForWindowExposed(page.get());
        Q_UNUSED(exposed);
    }
    ~Page()
    {
        page.reset();
        ResetClientApp();
    }
    QPushButton* Cloud() const { return page->Button("btnCloud"); }
    QPushButton* Device() const { return page->Button("btnDevice"); }
    QPushButton* Mode() const { return page->Button("btnMode"); }
    QStackedWidget* Stack() const { return page->findChild<QStackedWidget*>(QStringLiteral("stackedWidget")); }
    QRect UnderOf(QPushButton* button) const
    {
        return Playback::TabUnderLineRect(button->mapTo(page.get(), QPoint(0, 0)), button->size());
    }
    int BitmapQueries() const { return int(logic.Record().Core().Calls("QueryCloudRecordBitmap").size()); }
};
}  // namespace

class PlaybackPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void underlineGeometry_data()
    {
        QTest::addColumn<QPoint>("topLeft");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("cloud tab") << QPoint(230, 13) << QSize(74, 22) << QRect(258, 39, 18, 4);
        QTest::newRow("odd width rounds down") << QPoint(0, 0) << QSize(61, 22) << QRect(21, 26, 18, 4);
        QTest::newRow("narrow button") << QPoint(5, 5) << QSize(10, 10) << QRect(1, 19, 18, 4);
    }
    void underlineGeometry()
    {
        QFETCH(QPoint, topLeft);
        QFETCH(QSize, size);
        QFETCH(QRect, expected);
        QCOMPARE(Playback::TabUnderLineRect(topLeft, size), expected);
    }

    void opensOnTheFileListWithCloudRecords()
    {
        BuiltResources look;
        Page p;
        QCOMPARE(p.Stack()->currentWidget(), static_cast<QWidget*>(p.page->FileView()));
        QCOMPARE(p.Stack()->indexOf(p.page->TimeAxis()), 0);
        QVERIFY(p.Cloud()->isChecked());
        QVERIFY(!p.Device()->isChecked());
        QVERIFY(!p.Mode()->isVisible());
        QVERIFY(p.Mode()->isChecked());
        QVERIFY(p.page->TabUnderLine()->isVisible());
        QCOMPARE(p.page->TabUnderLine()->geometry(), p.UnderOf(p.Cloud()));
        QCOMPARE(p.page->TabUnderLine()->objectName(), QStringLiteral("m_pTabUnderLine"));
        p.page->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/playback_page.png"));
    }

    // The tabs switch the source of the mode shown and carry the underline along; a tree
    // refresh (reset, then the tree state) returns to cloud records.
    void tabsSwitchTheSource_data()
    {
        QTest::addColumn<bool>("fileMode");
        QTest::newRow("file list") << true;
        QTest::newRow("time axis") << false;
    }
    void tabsSwitchTheSource()
    {
        QFETCH(bool, fileMode);
        Page p;
        if (!fileMode) {
            p.Mode()->setChecked(false);
            p.page->OnRecordModeChanged();
            QCOMPARE(p.Stack()->currentWidget(), static_cast<QWidget*>(p.page->TimeAxis()));
            QVERIFY(p.Mode()->text().endsWith(QStringLiteral("File Mode")));
        }
        QTest::mouseClick(p.Device(), Qt::LeftButton);
        QVERIFY(p.Device()->isChecked() && !p.Cloud()->isChecked());
        QCOMPARE(p.page->FileView()->Mode(), fileMode ? 1 : 0);
        QCOMPARE(p.page->TimeAxis()->Mode(), fileMode ? 0 : 1);
        QCOMPARE(p.page->TabUnderLine()->geometry(), p.UnderOf(p.Device()));
        QTest::mouseClick(p.Cloud(), Qt::LeftButton);
        QCOMPARE(p.page->FileView()->Mode(), 0);
        QCOMPARE(p.page->TimeAxis()->Mode(), 0);
        QCOMPARE(p.page->TabUnderLine()->geometry(), p.UnderOf(p.Cloud()));

        QTest::mouseClick(p.Device(), Qt::LeftButton);
        p.page->Reset();
        p.page->InitTreeState(0);
        QVERIFY(p.Cloud()->isChecked());
        QCOMPARE(p.page->FileView()->Mode(), 0);
        QCOMPARE(p.page->TabUnderLine()->geometry(), p.UnderOf(p.Cloud()));
    }

    // The page's own month query: none before a channel is chosen or for a P2P channel; a
    // chosen channel is passed to the file list and its refresh asks for the month.
    void monthQueryOnlyForAKnownChannel()
    {
        Page p;
        p.page->OnRefresh();
        p.page->RequeryRecords();
        QCOMPARE(p.BitmapQueries(), 0);
        p.page->OnChannelDblClicked(kOther);
        int before = p.BitmapQueries();  // the file list asks for itself
        p.page->OnRefresh();
        QCOMPARE(p.BitmapQueries(), before);
        p.page->OnChannelDblClicked(kCam);
        QCOMPARE(p.page->SelectedChannel(), kCam);
        before = p.BitmapQueries();
        p.page->OnRefresh();
        QCOMPARE(p.BitmapQueries(), before + 1);
        QCOMPARE(QString::fromStdString(p.logic.Record().Core().Calls("QueryCloudRecordBitmap").back().args),
                 QStringLiteral("%1||-1|-1|-1|-1").arg(kCam));
        QCOMPARE(p.page->PendingCount(), 0);
        p.page->OnCalendarMonthChanged(2026, 3);
        QCOMPARE(p.page->PendingCount(), 1);
    }

    // The collapse handle: a click flips the state and says so, SetShrink only sets it; white
    // with a light grey top and right edge.
    void shrinkHandle()
    {
        ShrinkWidget handle;
        QSignalSpy said(&handle, &ShrinkWidget::SignalShrink);
        QCOMPARE(handle.size(), QSize(23, 62));
        QCOMPARE(handle.Button()->geometry(), QRect(2, 6, 18, 50));
        QTest::mouseClick(handle.Button(), Qt::LeftButton);
        QVERIFY(handle.IsShrink());
        QCOMPARE(said.size(), 1);
        QCOMPARE(said.at(0).at(0).toBool(), true);
        handle.SetShrink(false);
        QVERIFY(!handle.IsShrink() && !handle.Button()->isChecked());
        QCOMPARE(said.size(), 1);
        QTest::mouseClick(handle.Button(), Qt::LeftButton);
        QCOMPARE(said.last().at(0).toBool(), true);
        const QImage picture = handle.grab().toImage();
        QCOMPARE(picture.pixelColor(10, 0), QColor(229, 229, 229));
        QCOMPARE(picture.pixelColor(22, 30), QColor(229, 229, 229));
        QCOMPARE(picture.pixelColor(1, 30), QColor(Qt::white));
    }
};

QTEST_MAIN(PlaybackPageTest)
#include "PlaybackPageTest.moc"
