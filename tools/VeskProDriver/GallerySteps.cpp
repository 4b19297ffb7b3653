/*
 * Opens, clicks, scrolls, photographs and closes the program's windows by name. Names are matched
 * against the widgets shown at that moment, so no step keeps a widget from one tick to the next.
 * Clicks, closing and the dialogs that run modally are queued and start after the step has
 * returned. A step may therefore be done before its window exists: shot-window waits for the
 * window, close-window fails if it is not there.
 */
#include "GallerySteps.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDialog>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPixmap>
#include <QPointer>
#include <QScrollBar>
#include <QScreen>
#include <QTimer>
#include <QTreeView>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <map>

#include "Common/QGRTMsgBox.h"
#include "MainFrame/AppWindowFactory.h"
#include "MainFrame/ExitDlg.h"
#include "MainFrame/MainFrame.h"
#include "MainFrame/TitleBarWidget.h"
#include "Monitor/RealMonitor/RealMonitor.h"
#include "ProgramDriver.h"
#include "System/CloudDecodeConfirmDlg.h"
#include "System/FeedbackDlg.h"
#include "VideoWindow/QVideoWindow.h"

namespace {

using Outcome = ProgramDriver::Outcome;

// The screen around a window: its shadow margin and a little of what lies behind it.
constexpr int kShotMargin = 12;

// The class name is the object's exact one, not that of a base class: a widget made as a subclass
// does not answer to its parent class's name.
bool Named(const QWidget* widget, const QString& name)
{
    return widget->objectName() == name || QLatin1String(widget->metaObject()->className()) == name;
}

// The shown top-level window (dialog, pop-up) called `name`; "popup" is the open pop-up menu.
QWidget* ShownWindowNamed(const QString& name)
{
    if (name == QLatin1String("popup"))
        return QApplication::activePopupWidget();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && Named(widget, name))
            return widget;
    }
    return nullptr;
}

// The first shown widget called `name` inside the program's shown windows.
QWidget* ShownWidgetNamed(const QString& name)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        if (Named(window, name))
            return window;
        for (QWidget* child : window->findChildren<QWidget*>()) {
            if (child->isVisible() && Named(child, name))
                return child;
        }
    }
    return nullptr;
}

// A window can be visible to Qt before the window system shows it; isExposed() tells when it is
// really there. On the offscreen platform being visible is enough.
bool OnScreen(QWidget* window)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return true;
    return window->windowHandle() && window->windowHandle()->isExposed();
}

MainFrame* Main()
{
    return qobject_cast<MainFrame*>(ProgramDriver::ShownWindow(QStringLiteral("MainFrame")));
}

// A dialog of the program shown over the main window, deleted when it closes.
template <typename Dialog>
bool ShowOwnDialog(QWidget* parent, QString* why)
{
    if (!parent) {
        *why = QStringLiteral("the main window is not shown");
        return false;
    }
    // show() returns at once, so this needs no timer, unlike the dialogs that run their own loop.
    auto* dialog = new Dialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    return true;
}

class GallerySteps : public QObject {
public:
    explicit GallerySteps(ProgramDriver* driver) : QObject(driver), m_driver(driver)
    {
        driver->AddStep("click", [this](const QString& name, QString* why) { return Click(name, why); });
        driver->AddStep("open", [this](const QString& what, QString* why) { return Open(what, why); });
        driver->AddStep("shot-window", [this](const QString& arg, QString* why) { return ShotWindow(arg, why); });
        driver->AddStep("close-window", [this](const QString& name, QString* why) { return CloseWindow(name, why); });
        driver->AddStep("scroll-end", [](const QString& name, QString*) { return ScrollToEnd(name); });
        driver->AddStep("expand-all", [](const QString& name, QString*) { return ExpandAll(name); });

        // Each opener gives true once its window is shown or its opening is queued, and false with
        // the reason in *why.
        m_openers["password"] = [](QString* why) { return Later(why, &TitleBarWidget::OnShowPasswordDlg); };
        m_openers["user-picture"] = [](QString* why) { return Later(why, &TitleBarWidget::OnShowModifyIconDlg); };
        m_openers["exit"] = [](QString* why) { return ShowOwnDialog<ExitDlg>(Main(), why); };
        m_openers["feedback"] = [](QString* why) { return ShowOwnDialog<FeedbackDlg>(Main(), why); };
        m_openers["cloud-decode"] = [](QString* why) { return ShowOwnDialog<CloudDecodeConfirmDlg>(Main(), why); };
        // Made by the program's own factory, without a parent, as the hidden entry makes it.
        m_openers["test-config"] = [](QString* why) {
            QDialog* dialog = AppWindowFactory::Current().CreateTestVersionConfigs();
            if (!dialog) {
                *why = QStringLiteral("the program makes no test-version dialog");
                return false;
            }
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->show();
            return true;
        };
        m_openers["message-box"] = [](QString* why) {
            MainFrame* window = Main();
            if (!window) {
                *why = QStringLiteral("the main window is not shown");
                return false;
            }
            // Tied to the main window, so the call is dropped if that window goes first. The box
            // lives on the stack of the queued call, and its object name is one that shot-window
            // and close-window can find it by.
            QTimer::singleShot(0, window, [window] {
                QGRTMsgBox box(window);
                box.setObjectName(QStringLiteral("QGRTMsgBox"));
                box.ShowMessage(QCoreApplication::translate("UserInfoDlg", "Are you sure to logout?"), 3, -1);
            });
            return true;
        };
        m_openers["live-menu"] = [](QString* why) {
            RealMonitor* page = ProgramDriver::ShownLivePage();
            if (!page || !page->isVisible()) {
                *why = QStringLiteral("the live view is not shown");
                return false;
            }
            QWidget* grid = page->VideoWindow();
            // A quarter of the way in from the top left: 200, 150 in a grid of 800 by 600. The
            // cursor is moved before the menu slot is queued, so it is there when the slot runs.
            QCursor::setPos(grid->mapToGlobal(QPoint(grid->width() / 4, grid->height() / 4)));
            QMetaObject::invokeMethod(page, "OnPopupMenu", Qt::QueuedConnection, Q_ARG(int, 0), Q_ARG(int, 0),
                                      Q_ARG(int, 0));
            return true;
        };
    }

private:
    // Runs a title bar slot that shows its dialog modally, from the event loop after the step.
    static bool Later(QString* why, void (TitleBarWidget::*slot)())
    {
        MainFrame* window = Main();
        if (!window || !window->m_pTitleBarWidget) {
            *why = QStringLiteral("the main window is not shown");
            return false;
        }
        // The title bar is the timer's context, so the slot is not called if the title bar is gone
        // by then. Called directly, the modal dialog would hold up the step until it closed.
        QTimer::singleShot(0, window->m_pTitleBarWidget, slot);
        return true;
    }

    // Waits for the widget to be shown but fails at once if it is disabled. kDone means the click
    // is queued, not that it has taken effect.
    Outcome Click(const QString& name, QString* why)
    {
        QWidget* target = ShownWidgetNamed(name);
        if (!target)
            return Outcome::kWait;
        if (!target->isEnabled()) {
            *why = QStringLiteral("%1 is disabled").arg(name);
            return Outcome::kFail;
        }
        QPointer<QWidget> guarded(target);
        QTimer::singleShot(0, this, [guarded] {
            if (!guarded)
                return;
            // Buttons go through click(), which needs no mouse position; other widgets get a press
            // and a release at their centre.
            if (auto* button = qobject_cast<QAbstractButton*>(guarded.data())) {
                button->click();
                return;
            }
            const QPoint centre = guarded->rect().center();
            ProgramDriver::SendLeftMouse(guarded, QEvent::MouseButtonPress, centre);
            if (guarded)
                ProgramDriver::SendLeftMouse(guarded, QEvent::MouseButtonRelease, centre);
        });
        return Outcome::kDone;
    }

    static Outcome ScrollToEnd(const QString& name)
    {
        auto* area = qobject_cast<QAbstractScrollArea*>(ShownWidgetNamed(name));
        // A missing widget and one of another type both end as null here and are waited for, as is
        // a scroll bar that is hidden.
        if (!area || !area->verticalScrollBar()->isVisible())
            return Outcome::kWait;
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        return Outcome::kDone;
    }

    static Outcome ExpandAll(const QString& name)
    {
        auto* tree = qobject_cast<QTreeView*>(ShownWidgetNamed(name));
        if (!tree)
            return Outcome::kWait;
        tree->expandAll();
        return Outcome::kDone;
    }

    Outcome Open(const QString& what, QString* why)
    {
        const auto opener = m_openers.find(what);
        if (opener == m_openers.end()) {
            *why = QStringLiteral("nothing called \"%1\" to open").arg(what);
            return Outcome::kFail;
        }
        return opener->second(why) ? Outcome::kDone : Outcome::kFail;
    }

    Outcome ShotWindow(const QString& argument, QString* why)
    {
        // "ExitDlg/exit" gives the window ExitDlg and the file exit; "ExitDlg" alone serves as
        // both. In "ExitDlg/a/b" the file is a/b, which the check below refuses.
        const QString name = argument.section(QLatin1Char('/'), 0, 0);
        const QString file = argument.contains(QLatin1Char('/')) ? argument.section(QLatin1Char('/'), 1) : name;
        if (name.isEmpty() || file.isEmpty() || file.contains(QLatin1Char('/')) || file.startsWith(QLatin1Char('.'))) {
            *why = QStringLiteral("shot-window needs NAME or NAME/FILE with a plain file name");
            return Outcome::kFail;
        }
        QWidget* window = ShownWindowNamed(name);
        if (!window || !OnScreen(window)) {
            // Starts the count over: the window has to be on the screen for five ticks running,
            // four that wait and a fifth that takes the picture.
            m_settled = 0;
            return Outcome::kWait;
        }
        // A few more turns of the event loop, so that what the window loads at showing is painted.
        if (++m_settled < 5)
            return Outcome::kWait;
        m_settled = 0;
        QPixmap picture;
        QScreen* screen = window->screen();
        if (QGuiApplication::platformName() != QLatin1String("offscreen") && screen) {
            // A window of 400 by 300 at 100, 100 gives a picture of 424 by 324 from 88, 88; what
            // would lie off the screen is cut away.
            const QRect around =
                window->frameGeometry().adjusted(-kShotMargin, -kShotMargin, kShotMargin, kShotMargin) &
                screen->geometry();
            picture = screen->grabWindow(0, around.x(), around.y(), around.width(), around.height());
        }
        // Still null on the offscreen platform, without a screen or after a failed grab: the
        // window then paints itself, without its surroundings.
        if (picture.isNull())
            picture = window->grab();
        if (picture.isNull()) {
            *why = QStringLiteral("%1 gave no picture").arg(name);
            return Outcome::kFail;
        }
        return m_driver->SaveShot(picture, file, why) ? Outcome::kDone : Outcome::kFail;
    }

    Outcome CloseWindow(const QString& name, QString* why)
    {
        QWidget* window = ShownWindowNamed(name);
        if (!window) {
            // No window means success if this step asked it to close, and failure if it did not.
            // The flag is cleared either way for the next use.
            const bool asked = m_closeAsked;
            m_closeAsked = false;
            if (!asked)
                *why = QStringLiteral("%1 is not shown").arg(name);
            return asked ? Outcome::kDone : Outcome::kFail;
        }
        if (!m_closeAsked) {
            m_closeAsked = true;
            QPointer<QWidget> guarded(window);
            QTimer::singleShot(0, this, [guarded] {
                if (!guarded)
                    return;
                // reject() ends a dialog with the rejected result, also when it is run by exec();
                // close() serves for the other windows.
                if (auto* dialog = qobject_cast<QDialog*>(guarded.data()))
                    dialog->reject();
                else
                    guarded->close();
            });
        }
        return Outcome::kWait;
    }

    ProgramDriver* m_driver;
    std::map<QString, std::function<bool(QString*)>> m_openers;
    int m_settled = 0;
    bool m_closeAsked = false;
};

}  // namespace

void AddGallerySteps(ProgramDriver* driver)
{
    new GallerySteps(driver);
}
