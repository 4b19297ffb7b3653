// Fault drill: the cloud's answers to the pages come back malformed (not JSON), oversize (more
// than the REST client takes), or slow (later than the request's time-out, or late but within
// it). The whole program over the real logic library, signed in to devcloud, offscreen; each
// page asks as a person's action would, and shows what the table says:
//   live page      the device-password check (the device operation): a failed answer shows
//                  "Please input right device password!" under the field and the prompt stays
//                  open with OK enabled; a late answer within the time-out is taken;
//   playback page  the file list's device records (the device operation): a failed answer
//                  shows the network tip with its Refresh button; a late one lists the records;
//   alarm page     the channel's alarm messages: a failed answer shows the network tip with its
//                  Refresh button; a late one lists the messages.
// Every row is answered within the request's time-out and the grace: never a hang.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "Common/CenterTipWidget.h"
#include "DevCloudFixture.h"
#include "DeviceManager/IDeviceManager.h"
#include "Monitor/AlarmMessage/AlarmMsgView.h"
#include "Monitor/Playback/PlayBackView.h"
#include "Monitor/Playback/PlaybackDateEditWidget.h"
#include "Monitor/RealMonitor/RealMonitor.h"
#include "Monitor/RealMonitor/RtspPasswordVerifyDlg.h"
#include "SignedInProgram.h"

namespace {

// The request time-out of these answers is 10 s; a hung row waits that long.
constexpr int kAnswerWaitMs = 10000 + drill::kWaitMs;
// The password prompt gives up by itself only after the request's time-out and a grace; the
// drill waits past that too, so the prompt's own answer is always seen (and must be the
// request's, not the prompt's own give-up).
constexpr int kPromptWaitMs = int(RtspPasswordVerifyDlg::kAnswerTimeoutMs) + drill::kWaitMs;

enum class Fault { kMalformed, kOversize, kPastTimeout, kLate };

struct Row {
    const char* name;
    Fault fault;
    bool tip;  // whether the page shows its failure tip (else the normal answer)
};

// clang-format off
const Row kRows[] = {
    {"malformed",             Fault::kMalformed,   true},
    {"oversize",              Fault::kOversize,    true},
    {"slow past its time-out", Fault::kPastTimeout, true},
    {"slow within it",        Fault::kLate,        false},
};
// clang-format on

// The row's fault for the next `times` calls of the operation.
devcloudtest::DevCloudFault FaultOf(const Row& row, const char* group, const char* operation, int times = 1)
{
    devcloudtest::DevCloudFault f;
    f.group = group;
    f.operation = operation;
    f.times = times;
    switch (row.fault) {
    case Fault::kMalformed:
        f.malformed = true;
        break;
    case Fault::kOversize:
        f.oversize = true;
        break;
    case Fault::kPastTimeout:
        f.hang = true;
        break;
    case Fault::kLate:
        f.delayMs = 3000;
        break;
    }
    return f;
}

const char kNetworkTip[] = "The network is abnormal, please check the network connection";

// The tip's text and whether its Refresh button is offered, as a person sees them.
QString TipText(CenterTipWidget* tip)
{
    return tip->findChild<QLabel*>(QStringLiteral("labelTip"))->text();
}
bool OffersRefresh(CenterTipWidget* tip)
{
    return tip->findChild<QPushButton*>(QStringLiteral("btnToRefresh"))->isVisible();
}

}  // namespace

class DeviceAnswerFaultDrillTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        m_program = std::make_unique<drill::SignedInProgram>();
        m_cloud = std::make_unique<devcloudtest::DevCloudFixture>(devcloudtest::DevCloudFixture::SignInArgs());
        QVERIFY2(m_cloud->Started(), m_cloud->StartError().c_str());
        QVERIFY(m_program->SignInTo(*m_cloud));
        QVERIFY(m_program->OpenMonitor());
        m_live = m_program->LivePage();
        QVERIFY(m_live);
        ZRLogic::IDeviceManager* devices = theClientApp.m_pDeviceManager;
        // The organisation arrives device by device: wait for both channels read here.
        QTRY_VERIFY_WITH_TIMEOUT((m_lobby = devices->GetChannelUID("DEMO00000001", 1)) != -1 &&
                                     (m_backDoor = devices->GetChannelUID("DEMO00000002", 4)) != -1,
                                 60000);
    }

    void cleanupTestCase()
    {
        if (m_program)
            QCOMPARE(m_program->Prompts().Unexpected(), QStringList());
        if (m_cloud)
            m_cloud->ClearFaults();
        m_program.reset();
        m_cloud.reset();
    }

    void livePageDevicePasswordCheck()
    {
        RtspPasswordVerifyDlg* dialog = m_live->PasswordDialog();
        const QString right = QString::fromStdString(devcloudtest::DevCloudFixture::DemoDevicePassword());
        for (const Row& row : kRows) {
            QVERIFY(m_cloud->InjectFault(FaultOf(row, "smbDevice", "DeviceOperating")));
            dialog->SetDevice(QStringLiteral("DEMO00000001"), 1, false);
            dialog->Reset();
            bool answered = false;
            QString tip;
            bool okEnabled = false;
            m_program->Prompts().ExpectExec(dialog->objectName(), QDialog::Accepted, [&](QDialog*) {
                dialog->PasswordEdit()->setText(right);
                dialog->OkButton()->click();
                answered = QTest::qWaitFor([dialog] { return !dialog->IsWaiting(); }, kPromptWaitMs);
                // The answerer runs the prompt without showing it: the tip's own flag says
                // whether a person would see it.
                tip = dialog->ErrorTip()->isHidden() ? QString() : dialog->ErrorTip()->text();
                okEnabled = dialog->OkButton()->isEnabled();
            });
            const int result = dialog->ExecOnScreen(-1);
            QVERIFY2(answered, row.name);
            if (row.tip) {
                QVERIFY2(tip == QStringLiteral("Please input right device password!"), qPrintable(row.name + (": " + tip)));
                QVERIFY2(okEnabled, row.name);
                QVERIFY2(dialog->result() != QDialog::Accepted, row.name);
            } else {
                QVERIFY2(tip.isEmpty(), qPrintable(row.name + (": " + tip)));
                QVERIFY2(dialog->result() == QDialog::Accepted, row.name);
            }
            Q_UNUSED(result);
            dialog->hide();
            QVERIFY(m_cloud->ClearFaults());
        }
    }

    void playbackPageDeviceRecords()
    {
        QWidget host;
        host.resize(1100, 760);
        auto* view = new PlayBackView(&host);
        view->setGeometry(0, 0, 1100, 760);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        view->SetMode(PlayBackView::kDevice);
        view->DateWidget()->SetDate(QDate::currentDate().addDays(-1));
        for (const Row& row : kRows) {
            // The month's record days are asked first, on the same device operation.
            QVERIFY(m_cloud->InjectFault(FaultOf(row, "smbDevice", "DeviceOperating", 2)));
            view->SelectChannel(m_backDoor);
            CenterTipWidget* tip = view->LocalTip();
            QVERIFY2(!tip->isVisible(), row.name);  // loading
            // The answer shows either way: the tip, or the records.
            QVERIFY2(QTest::qWaitFor([&] { return tip->isVisible() || !view->DeviceRecords().isEmpty(); },
                                     kAnswerWaitMs),
                     row.name);
            if (row.tip) {
                QVERIFY2(tip->isVisible(), row.name);
                QCOMPARE(TipText(tip), QString::fromLatin1(kNetworkTip));
                QVERIFY2(OffersRefresh(tip), row.name);
                QVERIFY2(view->DeviceRecords().isEmpty(), row.name);
            } else {
                QVERIFY2(!tip->isVisible(), row.name);
                QVERIFY2(!view->DeviceRecords().isEmpty(), row.name);
            }
            QVERIFY(m_cloud->ClearFaults());
        }
    }

    void alarmPageMessages()
    {
        QWidget host;
        host.resize(1100, 760);
        auto* view = new AlarmMsgView(&host);
        view->setGeometry(0, 0, 1100, 760);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        for (const Row& row : kRows) {
            QVERIFY(m_cloud->InjectFault(FaultOf(row, "smbMessage", "AlarmMessageList")));
            view->ShowChannel(m_lobby, true);
            CenterTipWidget* tip = view->Tip();
            QVERIFY2(view->ViewState() == 1, row.name);  // loading
            QVERIFY2(QTest::qWaitFor([&] { return view->ViewState() != 1; }, kAnswerWaitMs), row.name);
            if (row.tip) {
                QVERIFY2(tip->isVisible(), row.name);
                QCOMPARE(TipText(tip), QString::fromLatin1(kNetworkTip));
                QVERIFY2(OffersRefresh(tip), row.name);
            } else {
                QVERIFY2(!tip->isVisible(), row.name);
                QVERIFY2(view->MessageCount() > 0, row.name);
            }
            QVERIFY(m_cloud->ClearFaults());
        }
    }

private:
    std::unique_ptr<drill::SignedInProgram> m_program;
    std::unique_ptr<devcloudtest::DevCloudFixture> m_cloud;
    RealMonitor* m_live = nullptr;
    int64_t m_lobby = -1;
    int64_t m_backDoor = -1;
};

QTEST_MAIN(DeviceAnswerFaultDrillTest)
#include "DeviceAnswerFaultDrillTest.moc"
