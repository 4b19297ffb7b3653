// Drill: a tour of four windows over the demo organisation, whose channels do not fill its last
// page, so that page leaves windows empty. The whole program over the real logic library and its
// real windows, offscreen, against devcloud with its media server. The demo's "Reception desk"
// (its device asks for its password) asks once when the tour first shows it; the person types
// the password on its cell and it plays. The tour then goes round (each page brought on at
// once, as its timer brings it after its interval), passing the short page that empties the
// window, and shows "Reception desk" in that window again: it plays without asking.
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

#include "DemoCounts.h"
#include "DevCloudFixture.h"
#include "DeviceManager/ChannelInfo.h"
#include "DeviceManager/IDeviceManager.h"
#include "LiveChannelsLoaded.h"
#include "MainFrame/QGRTClientApp.h"
#include "Monitor/RealMonitor/LiveViewRules.h"
#include "Monitor/RealMonitor/RealLeftBar.h"
#include "Monitor/RealMonitor/RealMonitor.h"
#include "Monitor/RealMonitor/RealPlayFunction.h"
#include "Monitor/RealMonitor/RtspPasswordVerifyDlg.h"
#include "Monitor/RealMonitor/TourRules.h"
#include "Monitor/RealMonitor/TourSetting.h"
#include "PictureChecks.h"
#include "SignedInProgram.h"
#include "VideoWindow/QPlayWndVideoDraw.h"
#include "VideoWindow/QPlayWndVideoNo.h"
#include "VideoWindow/QSinglePlayMnger.h"
#include "VideoWindow/QVideoWindow.h"
#include "VideoWindow/QWndManager.h"

using drill::kWaitMs;

namespace {

const char kChannelName[] = "Reception desk";
const char kAsksPassword[] = "Please input right device password";
constexpr int kSplit = 4;
constexpr int kAsksState = 14;

}  // namespace

class TourPasswordDrillTest : public QObject {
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
        if (m_page && m_page->IsTouring())
            m_page->StopTour();
        if (m_program)
            QCOMPARE(m_program->Prompts().Unexpected(), QStringList());
        m_program.reset();
        m_cloud.reset();
    }

    void aTourKeepsThePasswordTypedInAWindowItsShortPageEmpties()
    {
        BeginTour();
        if (QTest::currentTestFailed())
            return;
        const QVector<int64_t> channels = m_page->TourChannels();
        // The tour's pages, and the page and window of the password channel.
        int pages = 0;
        int deskPage = -1;
        int deskWindow = -1;
        for (int page = 0; pages == 0 || page != 0; ++pages) {
            const TourRules::Step step = TourRules::Plan(channels.size(), kSplit, page);
            for (size_t w = 0; w < step.windows.size(); ++w) {
                if (step.windows[w] >= 0 &&
                    NameOf(LiveViewRules::ChannelLow32(channels[step.windows[w]])) == QLatin1String(kChannelName)) {
                    deskPage = page;
                    deskWindow = int(w);
                }
            }
            page = step.iNextPage;
            QVERIFY(pages < channels.size() + 1);
        }
        QVERIFY2(deskPage >= 0, "the tour does not show the password channel");
        // The demo's channels leave the last page short, and it empties the channel's window.
        const TourRules::Step last = TourRules::Plan(channels.size(), kSplit, pages - 1);
        QVERIFY2(last.windows[deskWindow] == -1,
                 qPrintable(QStringLiteral("%1 channels: the last page does not empty window %2")
                                .arg(channels.size())
                                .arg(deskWindow)));

        // To the page that shows the channel: its cell asks, the person types the password.
        StepTourTo(deskPage);
        VerifyAsks(deskWindow);
        if (QTest::currentTestFailed())
            return;
        TypePasswordOnTheCell(deskWindow, QString::fromStdString(devcloudtest::DevCloudFixture::DemoDevicePassword()));
        QTRY_VERIFY_WITH_TIMEOUT(!Mask(deskWindow)->isVisible() || Mask(deskWindow)->GetVideoState() == kAsksState,
                                 kWaitMs);
        QVERIFY2(!Mask(deskWindow)->isVisible(), qPrintable("the cell shows: " + Mask(deskWindow)->Text()));

        // Round the tour once: through the short page, which empties the window, and back.
        bool emptied = false;
        for (int step = 0; step < pages; ++step) {
            StepTour();
            RealPlayWndInfo_t info;
            m_page->Engine()->GetWndInfo(deskWindow, &info);
            emptied = emptied || info.iChannelId == -1;
        }
        QVERIFY2(emptied, "the tour never emptied the window");
        QCOMPARE(m_shownPage, deskPage);

        // Back on its page the channel plays with the password typed the first time: no second
        // prompt (the answerer would report an unexpected one), no "asks" state on the cell.
        RealPlayWndInfo_t info;
        QVERIFY(m_page->Engine()->GetWndInfo(deskWindow, &info) == 0);
        QCOMPARE(NameOf(info.iChannelId), QString::fromLatin1(kChannelName));
        QPlayWndVideoNo* mask = Mask(deskWindow);
        QTRY_VERIFY_WITH_TIMEOUT(!mask->isVisible() || mask->GetVideoState() == kAsksState, kWaitMs);
        QVERIFY2(!mask->isVisible(), qPrintable("the cell asks again: " + mask->Text()));
        const QString notSeen = MovingPictures(Cell(deskWindow)->GetDrawWnd(), kWaitMs);
        QVERIFY2(notSeen.isEmpty(), qPrintable(notSeen));
        QCOMPARE(m_program->Prompts().Unexpected(), QStringList());
        SaveShot(QStringLiteral("tour-second-round"));
    }

private:
    QSinglePlayMnger* Cell(int window) const { return m_page->VideoWindow()->Manager()->Cell(window); }
    QPlayWndVideoNo* Mask(int window) const { return Cell(window)->GetMask(); }
    QPushButton* MaskButton(int window) const
    {
        return Mask(window)->findChild<QPushButton*>(QStringLiteral("btnPixmap"));
    }

    QString NameOf(int channelId) const
    {
        std::vector<int64_t> ids;
        theClientApp.m_pDeviceManager->GetRealChannelList(&ids);
        for (int64_t id : ids) {
            ZRLogic::ChannelInfo_t channel;
            if (LiveViewRules::ChannelLow32(id) == channelId &&
                theClientApp.m_pDeviceManager->GetChannelInfo(id, &channel) == 0)
                return QString::fromStdString(channel.strDisplayName);
        }
        return QString();
    }

    // The left bar's tour button, its settings answered as a person does: four windows, the
    // shortest interval. The tour's first page is opened at once.
    void BeginTour()
    {
        // The tour takes the channels the program holds when it begins, and each department's
        // channels come in after the monitor shows the departments: all of the demo
        // organisation's are waited for first.
        const int online = DemoOnlineTotal(
            DemoCounts(QString::fromStdString(devcloudtest::DevCloudFixture::DemoFixtureFile()), "corp-demo"));
        QVERIFY(online > 0);
        const QString missing = WaitForLiveChannels(online, kWaitMs);
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
        QPushButton* button = m_page->LeftBar()->TourButton();
        QVERIFY(button);
        QTRY_VERIFY_WITH_TIMEOUT(button->isVisible() && button->isEnabled(), kWaitMs);
        m_program->Prompts().ExpectExec(m_page->TourDialog()->objectName(), 0, [](QDialog* d) {
            auto* dialog = static_cast<TourSetting*>(d);
            dialog->SplitButton(TourSetting::ButtonOfSplit(kSplit))->setChecked(true);
            dialog->IntervalEdit()->setText(QString::number(TourSetting::kMinInterval));
            dialog->BeginButton()->click();
        });
        // The bar hands its click on from the event loop.
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_program->Prompts().Pending(), 0, kWaitMs);
        QVERIFY(m_page->IsTouring());
        // Its pages come only when the drill brings them (not by the wall clock while it waits).
        m_page->TourTimer()->stop();
        QCOMPARE(m_page->VideoWindow()->GetWndNum(), kSplit);
        m_shownPage = 0;
        m_expected = TourRules::Plan(m_page->TourChannels().size(), kSplit, 0);
        VerifyWindowsHoldThePlan();
    }

    // The tour's timer fires as after its interval; the windows hold the next page's channels.
    void StepTour()
    {
        m_shownPage = m_page->TourIndex();
        m_expected = TourRules::Plan(m_page->TourChannels().size(), kSplit, m_shownPage);
        QMetaObject::invokeMethod(m_page->TourTimer(), "timeout");
        VerifyWindowsHoldThePlan();
    }

    void StepTourTo(int page)
    {
        for (int steps = 0; m_shownPage != page && steps <= m_page->TourChannels().size(); ++steps)
            StepTour();
        QCOMPARE(m_shownPage, page);
    }

    void VerifyWindowsHoldThePlan()
    {
        const QVector<int64_t> channels = m_page->TourChannels();
        for (size_t w = 0; w < m_expected.windows.size(); ++w) {
            const int index = m_expected.windows[w];
            const int wanted = index >= 0 ? LiveViewRules::ChannelLow32(channels[index]) : -1;
            RealPlayWndInfo_t info;
            QTRY_VERIFY_WITH_TIMEOUT(m_page->Engine()->GetWndInfo(int(w), &info) == 0 && info.iChannelId == wanted,
                                     kWaitMs);
        }
    }

    void VerifyAsks(int window)
    {
        QPlayWndVideoNo* mask = Mask(window);
        QTRY_VERIFY_WITH_TIMEOUT(mask->isVisible() && mask->Text() == QLatin1String(kAsksPassword), kWaitMs);
        QCOMPARE(mask->GetVideoState(), kAsksState);
    }

    // The person clicks the cell's password button and types `password` into the prompt.
    void TypePasswordOnTheCell(int window, const QString& password)
    {
        QPushButton* button = MaskButton(window);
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

    // The tour's grid as the program paints it, kept in the build folder for a person to see.
    void SaveShot(const QString& name)
    {
        QDir().mkpath(QStringLiteral(VESK_DRILL_SHOTS));
        const QImage shot = m_page->VideoWindow()->grab().toImage();
        QVERIFY(!shot.isNull());
        QVERIFY(shot.save(QStringLiteral(VESK_DRILL_SHOTS) + "/" + name + ".png"));
    }

    std::unique_ptr<drill::SignedInProgram> m_program;
    std::unique_ptr<devcloudtest::DevCloudFixture> m_cloud;
    RealMonitor* m_page = nullptr;
    TourRules::Step m_expected;
    int m_shownPage = -1;  // the tour's page the windows show
};

QTEST_MAIN(TourPasswordDrillTest)
#include "TourPasswordDrillTest.moc"
