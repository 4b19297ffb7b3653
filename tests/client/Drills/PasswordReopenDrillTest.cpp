// Fault drill: the stream of a device-password channel drops. The whole program over the real
// logic library and its real windows, offscreen, against devcloud with its media server: the
// demo's "Reception desk" (its device asks for its password) is double-clicked in the tree and
// its cell asks for the password; a wrong one is refused by the device and the cell asks again;
// the right one plays. Then the server ends the stream: the automatic re-open plays the channel
// again (pictures that change) without asking; the server ends it once more and the person's
// click on "Disconnected, click refresh" plays it again, without asking either. The program's
// clock is held still, so the automatic re-open comes only when the drill moves it.
#include <QAbstractItemView>
#include <QCursor>
#include <QDateTime>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "ChannelRows.h"
#include "Common/DeviceListPanel/DeviceListPanel.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeCtrl.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeView.h"
#include "DevCloudFixture.h"
#include "ManualClock.h"
#include "Monitor/RealMonitor/RealLeftBar.h"
#include "Monitor/RealMonitor/RealMonitor.h"
#include "Monitor/RealMonitor/RtspPasswordVerifyDlg.h"
#include "PictureChecks.h"
#include "SignedInProgram.h"
#include "VideoWindow/QPlayWndVideoDraw.h"
#include "VideoWindow/QPlayWndVideoNo.h"
#include "VideoWindow/QSinglePlayMnger.h"
#include "VideoWindow/QVideoWindow.h"
#include "VideoWindow/QWndManager.h"

using drill::kWaitMs;

namespace {

const char kSerial[] = "DEMO00000004";
const char kChannelName[] = "Reception desk";
const char kAsksPassword[] = "Please input right device password";

}  // namespace

class PasswordReopenDrillTest : public QObject {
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
        m_clock.reset();
        if (m_program)
            QCOMPARE(m_program->Prompts().Unexpected(), QStringList());
        m_program.reset();
        m_cloud.reset();
    }

    void theChannelAsksForItsPasswordAndARefusedOneAsksAgain()
    {
        QAbstractItemView* tree = m_page->LeftBar()->Panel()->MainTree()->View();
        QTRY_VERIFY_WITH_TIMEOUT(FindChannel(*tree->model(), QLatin1String(kChannelName)).isValid(), kWaitMs);
        m_page->VideoWindow()->SetSelectedWnd(0);
        QVERIFY(ClickChannel(tree, QLatin1String(kChannelName), kWaitMs, true));
        VerifyAsks();

        // The prompt lets a wrong password through as if the device's check had passed it: the
        // stream itself is refused, and the cell asks again.
        TypePasswordOnTheCell(QStringLiteral("not-the-password"));
        VerifyAsks();
    }

    void theRightPasswordPlays()
    {
        TypePasswordOnTheCell(QString::fromStdString(devcloudtest::DevCloudFixture::DemoDevicePassword()));
        VerifyMovingVideo();
        QCOMPARE(m_program->Prompts().Unexpected(), QStringList());
    }

    void afterADropTheAutomaticReopenPlaysWithoutAsking()
    {
        if (!m_clock)
            m_clock = std::make_unique<ManualClock>(QDateTime::currentMSecsSinceEpoch());
        DropAndWaitForRefresh();
        // Past the first re-open's gap: the page's own one-second timer re-opens the window.
        m_clock->Advance(2000);
        VerifyPlaysAgainWithoutAsking();
    }

    void afterADropClickRefreshPlaysWithoutAsking()
    {
        QPushButton* refresh = DropAndWaitForRefresh();
        QVERIFY(refresh);
        QTest::mouseClick(refresh, Qt::LeftButton);
        VerifyPlaysAgainWithoutAsking();
    }

private:
    QSinglePlayMnger* Cell() const { return m_page->VideoWindow()->Manager()->Cell(0); }
    QPlayWndVideoNo* Mask() const { return Cell()->GetMask(); }
    QPushButton* MaskButton() const { return Mask()->findChild<QPushButton*>(QStringLiteral("btnPixmap")); }

    void VerifyAsks()
    {
        QTRY_VERIFY_WITH_TIMEOUT(Mask()->isVisible() && Mask()->Text() == QLatin1String(kAsksPassword), kWaitMs);
        QCOMPARE(Mask()->GetVideoState(), 14);
    }

    // The person clicks the cell's password button and types `password` into the prompt.
    void TypePasswordOnTheCell(const QString& password)
    {
        QPushButton* button = MaskButton();
        QVERIFY(button);
        QTRY_VERIFY_WITH_TIMEOUT(button->isVisible(), kWaitMs);
        RtspPasswordVerifyDlg* dialog = m_page->PasswordDialog();
        m_program->Prompts().ExpectExec(dialog->objectName(), QDialog::Accepted, [password](QDialog* shown) {
            auto* prompt = static_cast<RtspPasswordVerifyDlg*>(shown);
            prompt->PasswordEdit()->setText(password);
            prompt->OkButton()->click();
        });
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(m_program->Prompts().Pending(), 0);
    }

    // The server ends the stream; the cell shows "Disconnected, click refresh" with its button.
    QPushButton* DropAndWaitForRefresh()
    {
        if (!m_clock)
            m_clock = std::make_unique<ManualClock>(QDateTime::currentMSecsSinceEpoch());
        const int dropped = m_cloud->DropLive(kSerial, 1, 0);
        if (dropped != 1) {
            QTest::qFail(qPrintable(QStringLiteral("sessions dropped: %1").arg(dropped)), __FILE__, __LINE__);
            return nullptr;
        }
        QPlayWndVideoNo* mask = Mask();
        auto showsRefresh = [mask] {
            return mask->isVisible() && mask->Text() == QStringLiteral("Disconnected, click refresh");
        };
        if (!QTest::qWaitFor(showsRefresh, kWaitMs)) {
            QTest::qFail(qPrintable("the cell shows: " + mask->Text()), __FILE__, __LINE__);
            return nullptr;
        }
        QPushButton* refresh = MaskButton();
        if (!refresh || !QTest::qWaitFor([refresh] { return refresh->isVisible(); }, kWaitMs))
            return nullptr;
        return refresh;
    }

    void VerifyPlaysAgainWithoutAsking()
    {
        QPlayWndVideoNo* mask = Mask();
        // Either the picture comes back, or the cell asks for the password (the fault).
        QTRY_VERIFY_WITH_TIMEOUT(!mask->isVisible() || mask->GetVideoState() == 14, kWaitMs);
        QVERIFY2(!mask->isVisible(), qPrintable("the cell shows: " + mask->Text()));
        VerifyMovingVideo();
        QCOMPARE(m_program->Prompts().Unexpected(), QStringList());
        const std::vector<devcloudtest::DevCloudLiveSession> sessions = m_cloud->LiveSessions();
        QCOMPARE(int(sessions.size()), 1);
        QCOMPARE(sessions[0].serial, std::string(kSerial));
    }

    // What a person sees of the first cell: camera pictures, coloured and changing.
    void VerifyMovingVideo()
    {
        const QString notSeen = MovingPictures(Cell()->GetDrawWnd(), kWaitMs);
        QVERIFY2(notSeen.isEmpty(), qPrintable(notSeen));
    }

    std::unique_ptr<drill::SignedInProgram> m_program;
    std::unique_ptr<devcloudtest::DevCloudFixture> m_cloud;
    std::unique_ptr<ManualClock> m_clock;
    RealMonitor* m_page = nullptr;
};

QTEST_MAIN(PasswordReopenDrillTest)
#include "PasswordReopenDrillTest.moc"
