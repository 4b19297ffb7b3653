/*
 * Adds five steps to the driver that look up the program's widgets by object name, act on them and
 * print what they show. The driver asks a step again and again, so no step blocks: each call looks
 * at the present state, does at most one stage and answers wait, done or fail. What must last
 * between calls sits in the members of one SeamSteps object. Clicks that may open or close a modal
 * dialog are posted to the event loop, so the step has returned before they are delivered. A
 * right-clicks step normally comes before test-config, which waits for the dialog to appear.
 */
#include "SeamSteps.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QGraphicsItem>
#include <QApplication>
#include <QComboBox>
#include <QCheckBox>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeDefine.h"
#include "Common/SinglePlayerDlg.h"
#include "MainFrame/QGRTClientApp.h"
#include "Monitor/AlarmMessage/AlarmGraphicsView.h"
#include "Monitor/AlarmMessage/AlarmMessage.h"
#include "Monitor/AlarmMessage/AlarmMsgItem.h"
#include "Monitor/AlarmMessage/AlarmMsgView.h"
#include "Monitor/AlarmMessage/AlarmRecordPlayer.h"
#include "Monitor/Monitor.h"
#include "Monitor/MonitorConfig/MonitorConfig.h"
#include "ProgramDriver.h"
#include "StepSupport.h"

namespace {

using Outcome = ProgramDriver::Outcome;

constexpr int kSeriesClicks = 6;
// What the first opening of the test-version dialog types into its version field and leaves
// unsaved: a later opening shows it again when it is the same dialog.
const char kUnsavedVersion[] = "0.0.1-unsaved";

// A visible widget may not have reached the display yet, so steps wait for its native window to be
// exposed. A window without a native handle counts as not on screen.
bool OnScreen(QWidget* window)
{
    // On the offscreen platform there is no display to wait for, so being shown is enough.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return true;
    return window->windowHandle() && window->windowHandle()->isExposed();
}

// Searches the whole tree below the parent, not just direct children. The result is null when the
// name is missing or belongs to a widget of another class.
template <typename Widget>
Widget* Child(QWidget* parent, const char* name)
{
    return parent->findChild<Widget*>(QLatin1String(name));
}

// Tries label, line edit and button in turn, so callers need not know the widget's class. A
// missing widget gives a marker such as "<no btnOk>" in the report instead of failing the step.
QString TextOf(QWidget* parent, const char* name)
{
    if (auto* label = Child<QLabel>(parent, name))
        return label->text();
    if (auto* edit = Child<QLineEdit>(parent, name))
        return edit->text();
    if (auto* button = Child<QAbstractButton>(parent, name))
        return button->text();
    return QStringLiteral("<no %1>").arg(QLatin1String(name));
}

// One right-button press and release at `at` (the window's coordinates), delivered to the
// deepest widget there as the window system delivers it: a widget that does not take the
// click hands it on to its parent.
void RightClick(QWidget* window, const QPoint& at)
{
    QWidget* target = window->childAt(at);
    // With no child at the spot, the window itself takes the click.
    if (!target)
        target = window;
    // The event needs the target's own coordinates: for a target whose corner is at (100, 20) in
    // the window, a click at (200, 30) becomes (100, 10).
    const QPoint local = target->mapFrom(window, at);
    const QPoint global = window->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    // The held buttons are those after the event, so the release names the right button but
    // reports none held, unlike the press.
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

class SeamSteps : public QObject {
public:
    explicit SeamSteps(ProgramDriver* driver) : QObject(driver), m_driver(driver)
    {
        driver->AddStep("right-clicks", [this](const QString& name, QString* why) { return RightClicks(name, why); });
        driver->AddStep("test-config", [this](const QString& from, QString* why) { return TestConfig(from, why); });
        driver->AddStep("settings-texts", [this](const QString&, QString* why) { return SettingsTexts(why); });
        driver->AddStep("monitor-settings", [this](const QString&, QString* why) { return MonitorSettings(why); });
        driver->AddStep("alarm-tile-play", [this](const QString& channel, QString* why) { return AlarmTilePlay(channel, why); });
    }

private:
    // Done here means the clicks are queued, not that they have been delivered; a later step has
    // to wait for their effect.
    Outcome RightClicks(const QString& name, QString* why)
    {
        if (name.isEmpty()) {
            *why = QStringLiteral("right-clicks needs the name of a window");
            return Outcome::kFail;
        }
        QWidget* window = ProgramDriver::ShownWindow(name);
        if (!window || !OnScreen(window))
            return Outcome::kWait;
        // The top middle of the window: beside the title, clear of every control.
        const QPoint at(window->width() / 2, 30);
        // A button or line edit would take the click itself, so the step fails rather than report
        // clicks the window never got. Other children, such as labels, are let through.
        if (QWidget* under = window->childAt(at); under && (qobject_cast<QAbstractButton*>(under) ||
                                                            qobject_cast<QLineEdit*>(under))) {
            *why = QStringLiteral("%1 has a control at the spot the clicks go to").arg(name);
            return Outcome::kFail;
        }
        QPointer<QWidget> guarded(window);
        // Sent directly, a click that runs a dialog modally would keep this step from returning
        // until the dialog closed. From the timer, the step ends first and the dialog's own event
        // loop can serve the steps that follow.
        QTimer::singleShot(0, this, [guarded, at] {
            // Each click may hide or delete the window, so the guarded pointer and visibility are
            // checked before every one and the series may end early.
            for (int i = 0; i < kSeriesClicks && guarded && guarded->isVisible(); ++i)
                RightClick(guarded, at);
        });
        return Outcome::kDone;
    }

    // Works in two stages told apart by m_configClosing: first report the dialog and post the
    // click on cancel, then wait until the dialog is hidden.
    Outcome TestConfig(const QString& from, QString* why)
    {
        QWidget* dialog = ProgramDriver::ShownWindow(QStringLiteral("TestVersionConfigs"));
        // Must come before the check for a shown dialog: in this stage a missing dialog means
        // success, while in the first stage it means keep waiting.
        if (m_configClosing) {
            if (dialog)
                return Outcome::kWait;
            m_configClosing = false;
            return Outcome::kDone;
        }
        if (!dialog || !OnScreen(dialog))
            return Outcome::kWait;
        QWidget* beneath = ProgramDriver::ShownWindow(from);
        if (!beneath) {
            *why = QStringLiteral("the test-version dialog is shown, but %1 is not").arg(from);
            return Outcome::kFail;
        }
        if (dialog != theClientApp.m_pTestVersionConfigs) {
            *why = QStringLiteral("the test-version dialog shown is not the application object's");
            return Outcome::kFail;
        }
        auto* version = Child<QLineEdit>(dialog, "edtJsServerVersion");
        auto* cancel = Child<QPushButton>(dialog, "btnCancel");
        auto* protocol = Child<QComboBox>(dialog, "cmbProtocol");
        auto* logAll = Child<QRadioButton>(dialog, "rbtnAll");
        if (!version || !cancel || !protocol || !logAll) {
            *why = QStringLiteral("the test-version dialog lacks its fields or its cancel button");
            return Outcome::kFail;
        }
        // The first dialog is remembered through a QPointer, which turns null if that dialog is
        // deleted; "another instance" is therefore printed only while the remembered one still
        // exists.
        const bool first = !m_firstConfig;
        if (first)
            m_firstConfig = dialog;
        QWidget* parent = dialog->parentWidget();
        // One arg call takes at most nine strings, so it fills %1 to %9 and leaves %10 and %11 to
        // the second call.
        m_driver->Report(
            QStringLiteral("test-config over %1: %2, modal %3, parent %4, title \"%5\", save \"%6\", server \"%7\", "
                           "port \"%8\", protocol \"%9\", version \"%10\", log %11")
                .arg(from, first ? QStringLiteral("first instance")
                                 : (m_firstConfig == dialog ? QStringLiteral("the same instance")
                                                            : QStringLiteral("another instance")),
                     QApplication::activeModalWidget() == dialog ? QStringLiteral("yes") : QStringLiteral("no"),
                     parent ? parent->objectName() : QStringLiteral("none"), dialog->windowTitle(),
                     TextOf(dialog, "btnOk"), TextOf(dialog, "edtServer"), TextOf(dialog, "edtPort"),
                     protocol->currentText())
                .arg(version->text(), logAll->isChecked() ? QStringLiteral("all") : QStringLiteral("default")));
        // Typed after the report, so the first line shows the text the dialog opened with. Later
        // openings leave the field alone and report what they find there.
        if (first)
            version->setText(QLatin1String(kUnsavedVersion));
        // Set before the click is posted, so the next call goes to the closing stage and does not
        // report a second time.
        m_configClosing = true;
        QPointer<QPushButton> guarded(cancel);
        QTimer::singleShot(0, this, [guarded] {
            if (guarded)
                guarded->click();
        });
        return Outcome::kWait;
    }

    Outcome SettingsTexts(QString* /*why*/)
    {
        QWidget* settings = ProgramDriver::ShownWindow(QStringLiteral("SystemSetting"));
        if (!settings || !OnScreen(settings))
            return Outcome::kWait;
        auto* update = Child<QPushButton>(settings, "btnUpdate");
        // The version text is simplified because line breaks in it would split the report: "a", a
        // break and "b" become "a b". A missing update button is reported as hidden.
        m_driver->Report(QStringLiteral("settings: version \"%1\", links \"%2\", \"%3\", \"%4\", notice \"%5\", update button %6")
                             .arg(TextOf(settings, "labVersionInfo").simplified(), TextOf(settings, "btnTarvolinWebsite"),
                                  TextOf(settings, "btnServiceArgeement"), TextOf(settings, "btnPrivacyAgreement"),
                                  TextOf(settings, "lblDetail_2"),
                                  update && update->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden")));
        return Outcome::kDone;
    }

    Outcome MonitorSettings(QString* why)
    {
        Monitor* monitor = driversteps::ShownMonitor();
        MonitorConfig* page = monitor ? monitor->GetMonitorConfig() : nullptr;
        // Monitor and page may still be null here; the code below uses the page unchecked and so
        // relies on done being answered only once it exists.
        const Outcome shown =
            driversteps::ShowMonitorView(monitor, Monitor::kMonitorConfig, page, QStringLiteral("settings"), why);
        if (shown != Outcome::kDone)
            return shown;
        auto* prompt = Child<QCheckBox>(page, "ckbNewMessage");
        if (!prompt) {
            *why = QStringLiteral("the monitor settings page has no alarm prompt box");
            return Outcome::kFail;
        }
        // Counts the tone buttons that are visible, from 0 to 4; a missing or hidden one lowers
        // the number without failing the step.
        int tones = 0;
        for (const char* name : {"btnTone1", "btnTone2", "btnTone3", "btnTone4"}) {
            auto* tone = Child<QRadioButton>(page, name);
            if (tone && tone->isVisible())
                ++tones;
        }
        // Each further arg call fills the lowest place marker left, so the order of the calls
        // matters: tones goes to %5, then the version to %6.
        m_driver->Report(QStringLiteral("monitor settings: \"%1\", \"%2\", \"%3\", prompt %4, tones %5, version \"%6\"")
                             .arg(TextOf(page, "lblTitle"), TextOf(page, "lblStoragePath"), TextOf(page, "lblMessagePrompt"),
                                  prompt->isChecked() ? QStringLiteral("on") : QStringLiteral("off"))
                             .arg(tones)
                             .arg(TextOf(page, "labelCurrentVersion")));
        return Outcome::kDone;
    }


    // An empty m_tileKey marks the first stage: pick the channel, wait for its list and press a
    // tile's record button. Once the key is set, later calls skip the tree and the list and just
    // watch the player.
    Outcome AlarmTilePlay(const QString& channel, QString* why)
    {
        Monitor* monitor = driversteps::ShownMonitor();
        auto* page = monitor ? dynamic_cast<AlarmMessage*>(monitor->GetAlarmMessage()) : nullptr;
        const Outcome shown = driversteps::ShowMonitorView(monitor, Monitor::kAlarm, page, QStringLiteral("alarm"), why);
        if (shown != Outcome::kDone)
            return shown;
        AlarmMsgView* view = page->View();
        if (m_tileKey.isEmpty()) {
            QAbstractItemView* tree = driversteps::TreeOf(page->LeftBar());
            if (!tree)
                return Outcome::kWait;
            // A name that matches no channel cannot be told from a tree still loading, so it ends
            // by the step's time limit and not by a failure here.
            const QModelIndex row = driversteps::FindChannel(
                tree->model(), [&](const QModelIndex& at) { return at.data(RoleName).toString() == channel; });
            if (!row.isValid())
                return Outcome::kWait;  // the tree may still be filling
            const int64_t id = row.data(RoleId).toLongLong();
            if (view->GetCurrentChannel() != id) {
                // The page may need several calls to take up the channel, so a click that
                // succeeded is not repeated; one that failed is tried again on the next call.
                if (!m_channelClicked)
                    m_channelClicked = driversteps::ClickRow(tree, row, false);
                return Outcome::kWait;
            }
            // The list's states: 0 listed, 3 no alarms, 6 network error; others still loading.
            if (view->IsPagePending())
                return Outcome::kWait;
            if (view->ViewState() == 3 || view->ViewState() == 6) {
                *why = QStringLiteral("the alarm page lists no alarms of %1 (state %2)").arg(channel).arg(view->ViewState());
                return Outcome::kFail;
            }
            AlarmMsgItem* tile = nullptr;
            for (QGraphicsItem* item : view->Grid()->ItemList()) {
                // The cast is assigned inside the test, so tile is null again after an item of
                // another kind and stays null if the grid holds no alarm tile.
                if ((tile = dynamic_cast<AlarmMsgItem*>(item)))
                    break;
            }
            if (view->ViewState() != 0 || !tile)
                return Outcome::kWait;
            if (!driversteps::PressTileRecordButton(view->Grid(), tile))
                return Outcome::kWait;
            // Key and text are copied so that later calls do not depend on the tile, which may be
            // gone by then. Setting the key also switches the step to its second stage.
            m_tileKey = tile->Key();
            m_tileText = tile->Title() + QLatin1Char(' ') + tile->Time();
            m_video.Reset();
            return Outcome::kWait;
        }
        AlarmRecordPlayer* player = view->Player();
        QString record;
        const Outcome plays = driversteps::AlarmRecordPlays(player, &m_video, &record, why);
        if (plays != Outcome::kDone)
            return plays;
        SinglePlayerDlg* dialog = player->Dialog();
        // Prints both the pressed tile's alarm and the alarm the player names, so a reader of the
        // output can compare them.
        m_driver->Report(QStringLiteral("alarm tile playing: alarm %1 (\"%2\") of \"%3\" from the alarm page in %4, "
                                        "playing alarm %5, %6")
                             .arg(m_tileKey, m_tileText, channel, QLatin1String(dialog->metaObject()->className()),
                                  player->GetAlarmId(), record));
        // Cleared so that the step can run again in the same script, for this channel or another.
        m_tileKey.clear();
        m_channelClicked = false;
        return Outcome::kDone;
    }

    ProgramDriver* m_driver;
    QPointer<QWidget> m_firstConfig;
    bool m_configClosing = false;
    // True from a successful click on the channel's row until the step is done.
    bool m_channelClicked = false;
    QString m_tileKey;   // the alarm whose tile's record button was pressed
    QString m_tileText;
    driversteps::MovingVideo m_video;
};

}  // namespace

// The object is not leaked: the driver is its QObject parent and deletes it. The driver's own
// members, among them the step functions that capture it, are destroyed before that.
void AddSeamSteps(ProgramDriver* driver)
{
    new SeamSteps(driver);
}
