// Fault drill: a live stream dies under a cell. The whole program over the real logic library
// and its real windows, offscreen, against devcloud with its media server: "Lobby entrance"
// plays in the first cell (coloured pictures that change); the server ends the stream; the
// cell shows "Disconnected, click refresh" over its refresh picture; the person clicks the
// picture and the channel plays again, its pictures changing again. The program's clock is
// held still, so the automatic re-open does not come first and the click is what plays it.
#include <QAbstractItemView>
#include <QCursor>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "Common/DeviceListPanel/DeviceListPanel.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeCtrl.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeDefine.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeView.h"
#include "ChannelRows.h"
#include "DevCloudFixture.h"
#include "ManualClock.h"
#include "Monitor/RealMonitor/RealLeftBar.h"
#include "Monitor/RealMonitor/RealMonitor.h"
#include "PictureChecks.h"
#include "SignedInProgram.h"
#include "VideoWindow/QPlayWndVideoDraw.h"
#include "VideoWindow/QPlayWndVideoNo.h"
#include "VideoWindow/QSinglePlayMnger.h"
#include "VideoWindow/QVideoWindow.h"
#include "VideoWindow/QWndManager.h"

using drill::kWaitMs;

namespace {

// The camera of the demo organisation the drill plays.
const char kSerial[] = "DEMO00000001";
const char kChannelName[] = "Lobby entrance";

}  // namespace

class StreamDiesDrillTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        m_program = std::make_unique<drill::SignedInProgram>();
        const QString failed = m_program->SignInToMonitorWithMedia(&m_cloud);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        m_page = m_program->LivePage();
        QVERIFY(m_page);
    }

    void cleanupTestCase()
    {
        if (m_program)
            QCOMPARE(m_program->Prompts().Unexpected(), QStringList());
        m_program.reset();
        m_cloud.reset();
    }

    void theChannelPlays()
    {
        QAbstractItemView* tree = m_page->LeftBar()->Panel()->MainTree()->View();
        QTRY_VERIFY_WITH_TIMEOUT(FindChannel(*tree->model(), QLatin1String(kChannelName)).isValid(), kWaitMs);
        m_page->VideoWindow()->SetSelectedWnd(0);
        QVERIFY(ClickChannel(tree, QLatin1String(kChannelName), kWaitMs, true));
        VerifyMovingVideo();
    }

    void theDeadStreamShowsItsStateAndTheRefreshPlaysItAgain()
    {
        QVERIFY(!Cell()->GetMask()->isVisible());
        ManualClock still(QDateTime::currentMSecsSinceEpoch());
        QCOMPARE(m_cloud->DropLive(kSerial, 1, 0), 1);

        QPlayWndVideoNo* mask = Cell()->GetMask();
        QTRY_VERIFY_WITH_TIMEOUT(mask->isVisible() && mask->Text() == QStringLiteral("Disconnected, click refresh"),
                                 kWaitMs);
        auto* refresh = mask->findChild<QPushButton*>(QStringLiteral("btnPixmap"));
        QVERIFY(refresh);
        QTRY_VERIFY_WITH_TIMEOUT(refresh->isVisible(), kWaitMs);
        // Nothing re-opened the stream by itself: the clock stands still.
        QCOMPARE(mask->GetVideoState(), 12);
        QVERIFY(m_cloud->LiveSessions().empty());

        QTest::mouseClick(refresh, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!mask->isVisible(), kWaitMs);
        VerifyMovingVideo();
        const std::vector<devcloudtest::DevCloudLiveSession> sessions = m_cloud->LiveSessions();
        QCOMPARE(int(sessions.size()), 1);
        QCOMPARE(sessions[0].serial, std::string(kSerial));
    }

private:
    QSinglePlayMnger* Cell() const { return m_page->VideoWindow()->Manager()->Cell(0); }
    // What a person sees of the first cell: camera pictures, coloured and changing.
    void VerifyMovingVideo()
    {
        const QString notSeen = MovingPictures(Cell()->GetDrawWnd(), kWaitMs);
        QVERIFY2(notSeen.isEmpty(), qPrintable(notSeen));
    }

    std::unique_ptr<drill::SignedInProgram> m_program;
    std::unique_ptr<devcloudtest::DevCloudFixture> m_cloud;
    RealMonitor* m_page = nullptr;
};

QTEST_MAIN(StreamDiesDrillTest)
#include "StreamDiesDrillTest.moc"
