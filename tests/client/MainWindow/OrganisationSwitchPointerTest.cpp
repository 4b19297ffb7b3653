// The whole program against devcloud, offscreen, with the pointer as the window system hands it
// to the program: with the monitor tab open, the person presses and releases on the title bar's
// organisation name (the title bar's switcher takes the release and opens the list), double-clicks
// the other organisation and answers the question, Cancel and then OK. When the pointer then
// crosses a bare part of the main window with no button held, the window stays where it is and
// the pointer takes the shape its place on the edge gives (a resize there); a
// press and drag on the title bar still moves it.
//
// The steps run in order on one session: the library object cannot come back after UnInstance.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QListWidget>
#include <QTest>
#include <QWindow>
#include <memory>

#include "DevCloudFixture.h"
#include "MainFrame/CorpListDlg.h"
#include "MainFrame/MainFrameGeometry.h"
#include "MainFrame/TitleBarWidget.h"
#include "MainWindowFixture.h"
#include "ProgramSession.h"

namespace {

constexpr int kWaitMs = 120000;  // bounds a broken build; a loaded machine takes its time

// A double click as a hand gives it: press, release, the second press, release.
void DoubleClick(QWidget* target, const QPoint& at)
{
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(target, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, at);
}

// A point of the window where no child lies (the window itself takes the pointer there), away
// from `avoid` by more than a drag's threshold; null when there is none.
QPoint BarePoint(QWidget* window, const QPoint& avoid)
{
    for (int y = window->height() - 1; y >= 0; y -= 2) {
        for (int x = window->width() - 1; x >= 0; x -= 2) {
            const QPoint at(x, y);
            if (!window->childAt(at) && (at - avoid).manhattanLength() > 40)
                return at;
        }
    }
    return QPoint();
}

// A point of the title bar where none of its children lies, the title bar's own background.
QPoint TitleBarBackground(MainFrame* window)
{
    QWidget* title = window->m_pTitleBarWidget;
    for (int y = 10; y < qMin(50, title->height()); y += 2) {
        for (int x = title->width() / 2; x < title->width() - 10; x += 3) {
            const QPoint inWindow = title->mapTo(window, QPoint(x, y));
            if (window->childAt(inWindow) == title)
                return inWindow;
        }
    }
    return QPoint();
}

}  // namespace

class OrganisationSwitchPointerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        m_cloud = std::make_unique<devcloudtest::DevCloudFixture>(devcloudtest::DevCloudFixture::SignInArgs());
        QVERIFY2(m_cloud->Started(), m_cloud->StartError().c_str());
        m_sandbox = std::make_unique<SettingsSandbox>();
        QDir().mkpath(m_sandbox->PublicDir());
        ProgramSession::WriteCloudSettings(*m_sandbox, m_cloud->HttpPort());
        SettingsSandbox::ReloadSettings();
        ResetClientApp();
        m_program = std::make_unique<ProgramSession>(&m_pages);
        QVERIFY(m_program->SignInAsDemo(*m_cloud));
        m_window = ProgramSession::Window();
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        // The cloud offers a newer version: its dialog comes up over the main window, and the
        // person closes it first.
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget(), kWaitMs);
        QCOMPARE(QApplication::activeModalWidget()->objectName(), QStringLiteral("VersionUpdateDlg"));
        auto* later = QApplication::activeModalWidget()->findChild<QPushButton*>(QStringLiteral("btnClose"));
        QVERIFY(later);
        later->click();
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), kWaitMs);
    }

    void cleanupTestCase()
    {
        if (m_program) {
            m_program->Close();
            QCOMPARE(m_program->Prompts().Unexpected(), QStringList());
        }
        m_program.reset();
        m_sandbox.reset();
        m_cloud.reset();
    }

    void theWindowStaysAfterAnOrganisationSwitchIsAnswered_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("Cancel") << int(ModalPrompts::kRefused);
        QTest::newRow("OK") << int(ModalPrompts::kAccepted);
    }
    void theWindowStaysAfterAnOrganisationSwitchIsAnswered()
    {
        QFETCH(int, answer);
        QVERIFY(m_window);
        // A module tab is open: the switch asks first.
        if (m_window->GetTabCount() < 2)
            QCOMPARE(ProgramSession::OpenMonitor(m_window), QString());
        QCOMPARE(m_window->GetTabCount(), 2);
        TitleBarWidget* title = m_window->m_pTitleBarWidget;
        CorpListDlg* list = title->GetCorpListDlg();
        QVERIFY(list);
        const QString before = title->CurCorpId();

        // Press and release on the organisation's name, as the window system delivers them.
        auto* name = m_window->findChild<QLabel*>(QStringLiteral("labCorpName"));
        QVERIFY(name && name->isVisible());
        const QPoint pressed = name->mapTo(m_window, name->rect().center());
        QTest::mousePress(m_window->windowHandle(), Qt::LeftButton, Qt::NoModifier, pressed);
        QTest::mouseRelease(m_window->windowHandle(), Qt::LeftButton, Qt::NoModifier, pressed);
        QTRY_VERIFY_WITH_TIMEOUT(list->isVisible(), kWaitMs);

        // The other organisation double-clicked; the question answered.
        QListWidgetItem* other = nullptr;
        QListWidgetItem* current = nullptr;
        for (int row = 0; row < list->List()->count(); ++row) {
            QListWidgetItem* item = list->List()->item(row);
            (item->data(Qt::UserRole).toString() == before ? current : other) = item;
        }
        QVERIFY(other && current);
        QListWidget* rows = list->List();
        const auto inView = [rows](QListWidgetItem* item) {
            const QRect rect = rows->visualItemRect(item);
            return rect.isValid() && rows->viewport()->rect().contains(rect.center());
        };
        QTRY_VERIFY_WITH_TIMEOUT(inView(other) && inView(current), kWaitMs);
        m_program->Prompts().ExpectMsgBox(CorpListDlg::SwitchQuestion(other->text()), answer);
        DoubleClick(rows->viewport(), rows->visualItemRect(other).center());
        QCOMPARE(m_program->Prompts().Pending(), 0);
        if (answer == ModalPrompts::kAccepted) {
            QTRY_VERIFY_WITH_TIMEOUT(title->CurCorpId() != before, kWaitMs);
            QTRY_COMPARE_WITH_TIMEOUT(m_window->GetTabCount(), 1, kWaitMs);
        } else {
            QCOMPARE(title->CurCorpId(), before);
            // The person leaves the list on the current organisation's row.
            DoubleClick(rows->viewport(), rows->visualItemRect(current).center());
        }
        QTRY_VERIFY_WITH_TIMEOUT(!list->isVisible(), kWaitMs);

        // The pointer crosses a bare part of the window, no button held: the window stays.
        const QPoint at = m_window->pos();
        const QPoint bare = BarePoint(m_window, pressed);
        QVERIFY2(!bare.isNull(), "the main window shows no bare part");
        QTest::mouseMove(m_window->windowHandle(), bare);
        QCOMPARE(m_window->pos(), at);
        // Over the window's edge the pointer shows the shape of a resize there, as before the switch.
        QCOMPARE(m_window->cursor().shape(),
                 MainFrameGeometry::CursorFor(MainFrameGeometry::RegionAt(bare, m_window->size())));
        QTest::mouseMove(m_window->windowHandle(), bare + QPoint(-3, -3));
        QCOMPARE(m_window->pos(), at);

        // A press and drag on the title bar still moves the window.
        const QPoint grip = TitleBarBackground(m_window);
        QVERIFY2(!grip.isNull(), "the title bar shows no background");
        QTest::mousePress(m_window->windowHandle(), Qt::LeftButton, Qt::NoModifier, grip);
        QTest::mouseMove(m_window->windowHandle(), grip + QPoint(40, 20));
        QTRY_COMPARE_WITH_TIMEOUT(m_window->pos(), at + QPoint(40, 20), kWaitMs);
        QTest::mouseRelease(m_window->windowHandle(), Qt::LeftButton, Qt::NoModifier, grip);
        QTest::mouseMove(m_window->windowHandle(), bare);
        QCOMPARE(m_window->pos(), at + QPoint(40, 20));
    }

private:
    std::unique_ptr<devcloudtest::DevCloudFixture> m_cloud;
    std::unique_ptr<SettingsSandbox> m_sandbox;
    main_window_test::ProgramPages m_pages;
    std::unique_ptr<ProgramSession> m_program;
    MainFrame* m_window = nullptr;
};

QTEST_MAIN(OrganisationSwitchPointerTest)
#include "OrganisationSwitchPointerTest.moc"
