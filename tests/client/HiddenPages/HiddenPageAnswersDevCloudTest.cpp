// Answers that come after their page was left, in the whole program over the real logic library
// against devcloud, under a virtual X server (the veils are windows of their own there, stacked
// by the X server as on a desktop). devcloud runs the demo fixture with "Lobby entrance" holding
// a dozen cloud records a day (one page of the file list); the demo account signs in through the
// sign-in dialog.
//   - the playback page's file list: a record deleted on a slow cloud (OK to the question), the
//     live view chosen before the cloud answers: once it has answered and the list is being made
//     anew, nothing lies over the live grid (no veil, no toast), a click on a grid cell reaches
//     it and selects it; back on the playback page the list still loading shows its veil, and
//     then the whole list without the deleted record;
//   - the alarm page: a message deleted on a slow cloud, the live view chosen before the cloud
//     answers: no "delete success" toast and no veil over the live view; back on the alarm page
//     its list (asked anew) without the deleted message.
//
// The steps run in order on one session (the library object cannot come back after UnInstance).
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QJsonObject>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "../PlaybackPage/PlaybackDevCloudSession.h"
#include "ChannelRows.h"
#include "Common/LoadingLayer.h"
#include "EditedDemoFixture.h"
#include "Monitor/AlarmMessage/AlarmGraphicsView.h"
#include "Monitor/AlarmMessage/AlarmMessage.h"
#include "Monitor/AlarmMessage/AlarmMsgItem.h"
#include "Monitor/AlarmMessage/AlarmMsgView.h"
#include "Monitor/Playback/PlayBackRecordView.h"
#include "Monitor/Playback/PlayBackView.h"
#include "Monitor/Playback/PlaybackDateEditWidget.h"
#include "Monitor/Playback/VideoItem.h"
#include "Monitor/RealMonitor/RealMonitor.h"
#include "VideoWindow/QSinglePlayMnger.h"
#include "VideoWindow/QVideoWindow.h"
#include "VideoWindow/QWndManager.h"

using playback_devcloud::kWaitMs;

namespace {

const char* const kLobby = "c-0001";
constexpr int kRecordsPerDay = 12;  // one page of the file list
constexpr int kAlarmsPerDay = 12;   // one page of the alarm list
// Longer than every wait of the test: the cloud answers only when the test lets it.
constexpr int kSlowMs = 600000;

bool WriteFixture(const QString& path)
{
    return WriteEditedDemoFixture(path, [](QJsonObject& channel) {
        if (channel.value(QStringLiteral("id")).toString() == QLatin1String(kLobby)) {
            channel.insert(QStringLiteral("cloudRecordsPerDay"), kRecordsPerDay);
            channel.insert(QStringLiteral("alarmsPerDay"), kAlarmsPerDay);
        }
    });
}

// The program's veils shown now (windows of their own or children).
QList<LoadingLayer*> ShownVeils()
{
    QList<LoadingLayer*> shown;
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* veil = qobject_cast<LoadingLayer*>(widget);
        if (veil && veil->isVisible())
            shown << veil;
    }
    return shown;
}

QString Describe(const QList<LoadingLayer*>& veils)
{
    QStringList out;
    for (LoadingLayer* veil : veils) {
        const QRect r = veil->geometry();
        out << QStringLiteral("%1veil at %2,%3 %4x%5")
                   .arg(veil->isWindow() ? QStringLiteral("window ") : QString())
                   .arg(r.x())
                   .arg(r.y())
                   .arg(r.width())
                   .arg(r.height());
    }
    return out.join(QStringLiteral("; "));
}

}  // namespace

class HiddenPageAnswersDevCloudTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_files.isValid());
        const QString fixture = m_files.filePath(QStringLiteral("hidden.json"));
        QVERIFY(WriteFixture(fixture));
        std::vector<std::string> args = devcloudtest::DevCloudFixture::SignInArgs();
        args.insert(args.end(), {"--fixture", fixture.toStdString()});
        m_cloud = std::make_unique<devcloudtest::DevCloudFixture>(args, devcloudtest::DevCloudFixture::Media::kOn);
        QVERIFY2(m_cloud->Started(), m_cloud->StartError().c_str());
        // No newer version on offer: its window would stand over the live grid.
        QCOMPARE(m_cloud->Control("POST", "/_control/update", R"({"version": "0"})"), 200);
        playback_devcloud::Session::Options options;
        options.cloud = m_cloud.get();
        m_session = std::make_unique<playback_devcloud::Session>(options);
        const std::string failed = m_session->SignIn();
        QVERIFY2(failed.empty(), failed.c_str());
        QTRY_VERIFY_WITH_TIMEOUT((m_lobby = playback_devcloud::Session::ChannelId("DEMO00000001", 1)) >= 0, kWaitMs);
        m_shots = QStringLiteral(VESK_HIDDEN_PAGE_SHOTS);
        QDir(m_shots).removeRecursively();
        QVERIFY(QDir().mkpath(m_shots));
    }

    void cleanupTestCase()
    {
        if (m_cloud)
            m_cloud->ClearFaults();
        if (m_session && m_session->prompts)
            QCOMPARE(m_session->prompts->Unexpected(), QStringList());
        m_session.reset();
        m_cloud.reset();
    }

    // A delete confirmed on a slow cloud, then the live view: the answer veils nothing there,
    // and the playback page shows its list whole once shown again.
    void aDeleteAnsweredAfterThePageWasLeftVeilsNothing()
    {
        ShowCloudList();
        if (QTest::currentTestFailed())
            return;
        PlayBackView* files = m_session->page->FileView();
        QCOMPARE(files->CloudRecords().size(), kRecordsPerDay);
        QSet<qint64> kept;
        for (const ZRLogic::CloudRecordInfo_t& record : files->CloudRecords())
            kept.insert(record.iRecordId);
        const qint64 doomed = files->CloudRecords().first().iRecordId;
        kept.remove(doomed);

        // The first tile selected by a click, Delete, and OK to the question.
        PlayBackRecordView* grid = files->CloudView();
        VideoItem* tile = files->CloudTile(QString::number(doomed));
        QVERIFY(tile);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                          grid->mapFromScene(tile->mapToScene(QPointF(40, 30))));
        QVERIFY(files->DeleteButton()->isEnabled());
        devcloudtest::DevCloudFault slow;
        slow.group = "smbCloud";
        slow.operation = "DeleteCloudRecords";
        slow.delayMs = kSlowMs;
        slow.times = 1;
        QVERIFY(m_cloud->InjectFault(slow));
        const int toastsBefore = m_session->prompts->Toasts().size();
        m_session->prompts->ExpectMsgBox(QStringLiteral("delete cloud files"), ModalPrompts::kAccepted);
        QTest::mouseClick(files->DeleteButton(), Qt::LeftButton);
        QCOMPARE(m_session->prompts->Pending(), 0);

        // The live view, before the cloud answers.
        Monitor* monitor = m_session->window->MonitorPage();
        monitor->Button(Monitor::kLive)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!m_session->page->isVisible(), kWaitMs);
        auto* live = dynamic_cast<RealMonitor*>(monitor->GetRealMonitor());
        QVERIFY(live);
        QTRY_VERIFY_WITH_TIMEOUT(live->isVisible(), kWaitMs);

        // The delete is answered now; the list page it asks for next stays on its way (slow).
        QVERIFY(m_cloud->ClearFaults());
        slow.operation = "CloudRecordListDecrease";
        QVERIFY(m_cloud->InjectFault(slow));
        QTRY_VERIFY_WITH_TIMEOUT(files->IsPageRequestPending(true), kWaitMs);
        QVERIFY(files->CloudRecords().isEmpty());
        QVERIFY(files->Loading()->IsLoading());

        // Nothing over the live view: no veil, no toast.
        QVERIFY2(ShownVeils().isEmpty(), qPrintable(Describe(ShownVeils())));
        QCOMPARE(m_session->prompts->Toasts().size(), toastsBefore);
        const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
        QVERIFY(screen.save(m_shots + QStringLiteral("/live-after-delete.png")));

        // A click where a grid cell stands reaches that cell (the widget the window system
        // finds there) and selects it.
        QVideoWindow* video = live->VideoWindow();
        QVERIFY(video && video->isVisible());
        QWndManager* cells = video->Manager();
        int target = -1;
        for (int i = 0; i < cells->GetWndNum() && target == -1; ++i) {
            if (i != cells->GetSelectedWnd() && cells->Cell(i) && cells->Cell(i)->isVisible())
                target = i;
        }
        QVERIFY2(target != -1, "no other cell shown in the live grid");
        QSinglePlayMnger* cell = cells->Cell(target);
        const QPoint at = cell->mapToGlobal(cell->rect().center());
        QWidget* under = QApplication::widgetAt(at);
        QVERIFY2(under, "nothing of the program under the grid cell");
        QVERIFY2(under == cell || cell->isAncestorOf(under),
                 qPrintable(QStringLiteral("under the cell: %1 (%2)")
                                .arg(QString::fromLatin1(under->metaObject()->className()), under->objectName())));
        QTest::mouseClick(under, Qt::LeftButton, Qt::NoModifier, under->mapFromGlobal(at));
        QTRY_COMPARE_WITH_TIMEOUT(video->GetSelectedWnd(), target, kWaitMs);

        // Back on the playback page: the list still on its way shows its veil over the page.
        monitor->Button(Monitor::kPlayback)->click();
        QTRY_VERIFY_WITH_TIMEOUT(m_session->page->isVisible(), kWaitMs);
        QVERIFY(files->IsPageRequestPending(true));
        QTRY_VERIFY_WITH_TIMEOUT(files->Loading()->isVisible(), kWaitMs);
        const QRect veil = files->Loading()->geometry();
        QCOMPARE(veil, QRect(files->mapToGlobal(QPoint(0, 0)), files->size()));

        // The cloud answers: the list is whole, without the deleted record, and the veil gone.
        QVERIFY(m_cloud->ClearFaults());
        QTRY_VERIFY_WITH_TIMEOUT(!files->IsPageRequestPending(true), kWaitMs);
        QVERIFY(!files->Loading()->isVisible());
        QSet<qint64> listed;
        for (const ZRLogic::CloudRecordInfo_t& record : files->CloudRecords())
            listed.insert(record.iRecordId);
        QCOMPARE(listed, kept);
        QCOMPARE(grid->ItemList().size(), kRecordsPerDay - 1);
        QVERIFY(grid->isVisible());
        QVERIFY(!files->CloudTile(QString::number(doomed)));
    }

    // The alarm page's delete, answered after the live view was chosen: nothing over the live
    // view; the alarm list made anew shows once the page is shown again.
    void anAlarmDeleteAnsweredAfterThePageWasLeftShowsNothing()
    {
        Monitor* monitor = m_session->window->MonitorPage();
        monitor->Button(Monitor::kAlarm)->click();
        auto* page = dynamic_cast<AlarmMessage*>(monitor->GetAlarmMessage());
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(page->isVisible(), kWaitMs);
        AlarmMsgView* alarms = page->View();
        alarms->DateEdit()->SetDate(QDate::currentDate().addDays(-1));
        QVERIFY(ClickChannel(page->LeftBar()->Panel()->MainTree()->View(), QStringLiteral("Lobby entrance"), kWaitMs));
        QTRY_VERIFY_WITH_TIMEOUT(alarms->GetCurrentChannel() == m_lobby && !alarms->IsPagePending() &&
                                     alarms->ViewState() == 0 && alarms->MessageCount() == kAlarmsPerDay,
                                 kWaitMs);
        QSet<QString> kept;
        for (const ZRLogic::AlarmMsgInfo_t& message : alarms->Messages())
            kept.insert(QString::fromStdString(message.strAlarmId));
        const QString doomed = QString::fromStdString(alarms->Messages().first().strAlarmId);
        kept.remove(doomed);

        // The first tile selected by a click, Delete, and OK to the question, on a slow cloud.
        AlarmGraphicsView* grid = alarms->Grid();
        AlarmMsgItem* tile = alarms->Tile(doomed);
        QVERIFY(tile);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                          grid->mapFromScene(tile->mapToScene(QPointF(200, 60))));
        QVERIFY(alarms->DeleteButton()->isEnabled());
        devcloudtest::DevCloudFault slow;
        slow.group = "smbMessage";
        slow.operation = "DeleteAlarmMessage";
        slow.delayMs = kSlowMs;
        slow.times = 1;
        QVERIFY(m_cloud->InjectFault(slow));
        const int toastsBefore = m_session->prompts->Toasts().size();
        m_session->prompts->ExpectMsgBox(QStringLiteral("delete message"), ModalPrompts::kAccepted);
        QTest::mouseClick(alarms->DeleteButton(), Qt::LeftButton);
        QCOMPARE(m_session->prompts->Pending(), 0);

        // The live view; then the delete is answered, the list it asks anew stays on its way.
        monitor->Button(Monitor::kLive)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!page->isVisible(), kWaitMs);
        QVERIFY(m_cloud->ClearFaults());
        slow.operation = "AlarmMessageList";
        QVERIFY(m_cloud->InjectFault(slow));
        QTRY_VERIFY_WITH_TIMEOUT(alarms->IsPagePending() && alarms->MessageCount() == 0, kWaitMs);
        QVERIFY2(ShownVeils().isEmpty(), qPrintable(Describe(ShownVeils())));
        QCOMPARE(m_session->prompts->Toasts().size(), toastsBefore);

        // Back on the alarm page: its veil while the list loads, then the list without the
        // deleted message.
        monitor->Button(Monitor::kAlarm)->click();
        QTRY_VERIFY_WITH_TIMEOUT(page->isVisible(), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(alarms->Loading()->isVisible(), kWaitMs);
        QVERIFY(m_cloud->ClearFaults());
        QTRY_VERIFY_WITH_TIMEOUT(!alarms->IsPagePending() && alarms->ViewState() == 0, kWaitMs);
        QVERIFY(!alarms->Loading()->isVisible());
        QSet<QString> listed;
        for (const ZRLogic::AlarmMsgInfo_t& message : alarms->Messages())
            listed.insert(QString::fromStdString(message.strAlarmId));
        QCOMPARE(listed, kept);
        QVERIFY(!alarms->Tile(doomed));
        QCOMPARE(m_session->prompts->Toasts().size(), toastsBefore);
    }

private:
    // The playback page in its file mode on the cloud tab, with yesterday's records of "Lobby
    // entrance" listed.
    void ShowCloudList()
    {
        Monitor* monitor = m_session->window->MonitorPage();
        monitor->Button(Monitor::kPlayback)->click();
        m_session->page = dynamic_cast<Playback*>(monitor->GetPlayback());
        QVERIFY(m_session->page);
        QTRY_VERIFY_WITH_TIMEOUT(m_session->page->isVisible(), kWaitMs);
        QPushButton* mode = m_session->page->Button("btnMode");
        if (!mode->isChecked())
            QTest::mouseClick(mode, Qt::LeftButton);
        PlayBackView* files = m_session->page->FileView();
        QVERIFY(files->isVisible());
        QTest::mouseClick(m_session->page->Button("btnCloud"), Qt::LeftButton);
        files->DateWidget()->SetDate(QDate::currentDate().addDays(-1));
        QVERIFY(ClickChannel(m_session->page->LeftBar()->Panel()->MainTree()->View(),
                             QStringLiteral("Lobby entrance"), kWaitMs, true));
        QTRY_VERIFY_WITH_TIMEOUT(!files->IsPageRequestPending(true) && files->CloudRecords().size() == kRecordsPerDay,
                                 kWaitMs);
    }

    QTemporaryDir m_files;
    std::unique_ptr<devcloudtest::DevCloudFixture> m_cloud;
    std::unique_ptr<playback_devcloud::Session> m_session;
    int64_t m_lobby = -1;
    QString m_shots;
};

QTEST_MAIN(HiddenPageAnswersDevCloudTest)
#include "HiddenPageAnswersDevCloudTest.moc"
