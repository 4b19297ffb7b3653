// The playback page's time axis of the whole program over the real logic library against
// devcloud and its media server, offscreen: the demo account signs in, the monitor tile opens,
// the playback page is switched to its time axis; a channel dropped on a window draws its
// day's records on the window's axis and plays the first one (pictures not grey, changing),
// its play record naming cloud lists whose answer came;
// the indicator let go 600 s into a record plays from there and the player reports the
// record's begin + 600; a cloud list the service refuses shows the window's network state.
//
// The steps run in order on one session (PlaybackDevCloudSession.h).
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "KTGui/KTTimeAxis.h"
#include "Monitor/Playback/PlayBackFunction.h"
#include "Monitor/Playback/PlaybackBottomBar.h"
#include "Monitor/Playback/TimeAxisRules.h"
#include "PlaybackDevCloudSession.h"
#include "PictureChecks.h"
#include "VideoWindow/QPlayWndVideoDraw.h"
#include "VideoWindow/QPlayWndVideoNo.h"
#include "VideoWindow/QSinglePlayMnger.h"
#include "VideoWindow/QVideoWindow.h"
#include "VideoWindow/QWndManager.h"

using playback_devcloud::kWaitMs;

class PlaybackDevCloudTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { m_session = std::make_unique<playback_devcloud::Session>(); }

    void cleanupTestCase()
    {
        if (m_session && m_session->prompts)
            QCOMPARE(m_session->prompts->Unexpected(), QStringList());
        m_session.reset();
    }

    void signInOpensThePlaybackTimeAxis()
    {
        const std::string failed = m_session->Open();
        QVERIFY2(failed.empty(), failed.c_str());
        QVERIFY(Axis()->isVisible());
        m_lobby = m_session->ChannelId("DEMO00000001", 1);  // "Lobby entrance"
        QVERIFY(m_lobby >= 0);
    }

    // A drop draws the day's records on the window's axis and plays the first (on a day without
    // records the day before is taken: the demo channel records on about three days of four).
    void aDropDrawsTheBarsAndPlays()
    {
        QVERIFY(m_session->page && m_lobby >= 0);
        QVERIFY(m_session->DropAndPlay(0, 0, m_lobby));
        const PlaybackWndInfo_t record = Axis()->WindowRecord(0, 0);
        QVERIFY(!record.vecCloudRecord.empty());
        QCOMPARE(Axis()->BottomBar(0)->TimeAxis(0)->TimeList(1).size(), int(record.vecCloudRecord.size()));
        // The window's record: cloud lists, whose answer came and started playback.
        QVERIFY(record.bCloudRecord);
        QVERIFY(record.bRecordListArrived);

        QWidget* surface = Grid()->Cell(0)->GetDrawWnd();
        QImage first;
        QTRY_VERIFY_WITH_TIMEOUT(ColouredShare(first = surface->grab().toImage()) > 0.2, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(surface->grab().toImage() != first, kWaitMs);
        Axis()->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/playback_time_axis_devcloud.png"));
    }

    void theIndicatorSeeks600SecondsIn()
    {
        QVERIFY(m_session->page && m_lobby >= 0);
        const PlaybackWndInfo_t record = Axis()->WindowRecord(0, 0);
        QVERIFY(!record.vecCloudRecord.empty());
        const qint64 begin = TimeAxisRules::RecordSeconds(record.vecCloudRecord.front().strBeginTime);
        QSignalSpy times(Axis()->Engine(), &PlayBackFunction::SignalPlayerTime);
        Axis()->OnPlayIndicatorValueChanged((begin + 600) * 1000);
        QCOMPARE(Axis()->WindowRecord(0, 0).iRecordIndex, 0);
        const auto reported = [&] {
            for (const QList<QVariant>& t : times)
                if (t.at(0).toInt() == 100 && t.at(1).toLongLong() >= begin + 600 &&
                    t.at(1).toLongLong() <= begin + 610)
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(reported(), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(State(0), 1, kWaitMs);
    }

    void aRefusedListShowsTheNetworkState()
    {
        QVERIFY(m_session->page && m_lobby >= 0);
        devcloudtest::DevCloudFault fault;
        fault.group = "smbCloud";
        fault.operation = "CloudRecordListDecrease";
        fault.httpStatus = 500;
        QVERIFY(m_session->cloud->InjectFault(fault));
        Axis()->VideoWindow(0)->SetSelectedWnd(1);
        Axis()->OnAcceptDropEvent(playback_devcloud::DropBytes(m_lobby), 8);
        QTRY_COMPARE_WITH_TIMEOUT(State(1), 7, kWaitMs);
        QVERIFY(Grid()->Cell(1)->GetMask()->isVisible());
        QVERIFY(Axis()->WindowRecord(0, 1).bCloudRecord);
        QVERIFY(!Axis()->WindowRecord(0, 1).bRecordListArrived);
        QVERIFY(m_session->cloud->ClearFaults());
        Axis()->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/playback_time_axis_fault.png"));
    }

private:
    PlaybackTimeAxis* Axis() const { return m_session->page->TimeAxis(); }
    QWndManager* Grid() const { return Axis()->VideoWindow(0)->Manager(); }
    int State(int window) const { return Axis()->VideoWindow(0)->GetVideoState(window); }

    std::unique_ptr<playback_devcloud::Session> m_session;
    int64_t m_lobby = -1;
};

QTEST_MAIN(PlaybackDevCloudTest)
#include "PlaybackDevCloudTest.moc"
