/*
 * Routes message boxes, toasts, dialogs and file choosers to one replaceable presenter, and holds
 * back work whose page is not in view. The plain calls forward straight to Current(). PageShown
 * decides whether a page can be seen, and WhenPageShown either runs the work at once or leaves it
 * with a waiter object that watches the page and its window. The outcome toast builds on that
 * waiter, while the page toast is simply dropped.
 */
#include "Common/ModalPrompts.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <utility>

#include "Common/SkinnedPrompts.h"

namespace {

SkinnedPrompts& Skinned()
{
    static SkinnedPrompts skinned;
    return skinned;
}

ModalPrompts::Presenter* g_presenter = nullptr;

// Waits for a page to be shown to the person: looks again after each show of the page and each
// show or state change of its window (a restore), and runs its work once.
class ShownWaiter : public QObject {
public:
    // Owned by the context, or by the page when there is none, so the waiting work is dropped with
    // its owner. The page must not be null.
    ShownWaiter(QWidget* page, QObject* context, std::function<void()> run)
        : QObject(context ? context : page)
        , m_pPage(page)
        , m_pWindow(page->window())
        , m_run(std::move(run))
    {
        page->installEventFilter(this);
        if (m_pWindow != page)
            m_pWindow->installEventFilter(this);
        // With a separate context as parent, the end of the page would not otherwise remove the
        // waiter.
        connect(page, &QObject::destroyed, this, &QObject::deleteLater);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::WindowStateChange:
        case QEvent::WindowActivate:
        case QEvent::Expose:
            // Looked at once the event is through (a restore's state is set before its shows).
            if (!m_bLookPosted) {
                // Several events of one restore lead to a single queued look; Look clears the flag
                // so that later events can post again.
                m_bLookPosted = true;
                QMetaObject::invokeMethod(this, [this] { Look(); }, Qt::QueuedConnection);
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void Look()
    {
        m_bLookPosted = false;
        if (!m_run || !m_pPage || !ModalPrompts::PageShown(m_pPage))
            return;
        std::function<void()> run = std::move(m_run);
        // A moved-from std::function has an unspecified value, so it is emptied explicitly; the
        // test above then stops a second run.
        m_run = nullptr;
        if (m_pPage)
            m_pPage->removeEventFilter(this);
        if (m_pWindow)
            m_pWindow->removeEventFilter(this);
        deleteLater();
        // Runs last and from a local copy, because the work may destroy the page and this waiter
        // with it.
        run();
    }

    QPointer<QWidget> m_pPage;
    QPointer<QWidget> m_pWindow;
    std::function<void()> m_run;
    bool m_bLookPosted = false;
};

}  // namespace

ModalPrompts::Presenter* ModalPrompts::Install(Presenter* presenter)
{
    Presenter* previous = g_presenter;
    g_presenter = presenter;
    return previous;
}

ModalPrompts::Presenter* ModalPrompts::Current()
{
    return g_presenter ? g_presenter : &Skinned();
}

int ModalPrompts::ShowMsgBox(QWidget* parent, const QString& text, int buttons, int screen)
{
    return Current()->ShowMsgBox(parent, text, buttons, screen);
}

void ModalPrompts::ShowToast(const ToastParam_t& param)
{
    Current()->ShowToast(param);
}

bool ModalPrompts::PageShown(const QWidget* page)
{
    // No page counts as shown, so a toast without a parent is not held back.
    if (!page)
        return true;
    if (!page->isVisible())
        return false;
    // The page's window, and the windows it stands over (a dialog over the main window).
    for (const QWidget* window = page->window(); window;
         window = window->parentWidget() ? window->parentWidget()->window() : nullptr) {
        if (!window->isVisible() || window->isMinimized())
            return false;
    }
    return true;
}

QObject* ModalPrompts::WhenPageShown(QWidget* page, QObject* context, std::function<void()> run)
{
    if (!run)
        return nullptr;
    // The work runs inside this call, and null tells the caller that there is nothing to cancel. A
    // null page also ends here, so the waiter gets a real one.
    if (PageShown(page)) {
        run();
        return nullptr;
    }
    return new ShownWaiter(page, context, std::move(run));
}

bool ModalPrompts::ShowOutcomeToast(const ToastParam_t& param)
{
    if (PageShown(param.parent)) {
        Current()->ShowToast(param);
        return true;
    }
    const QPointer<QWidget> parent = param.parent;
    ToastParam_t held = param;
    // The raw parent pointer in the copied parameters could dangle by the time this runs, so it is
    // replaced from the guarded pointer and the toast skipped if that is null.
    WhenPageShown(param.parent, nullptr, [held, parent] {
        ToastParam_t shown = held;
        shown.parent = parent.data();
        if (shown.parent)
            Current()->ShowToast(shown);
    });
    return false;
}

bool ModalPrompts::ShowPageToast(const ToastParam_t& param)
{
    if (!PageShown(param.parent))
        return false;
    Current()->ShowToast(param);
    return true;
}

int ModalPrompts::Exec(QDialog* dialog)
{
    return Current()->Exec(dialog);
}

QString ModalPrompts::ChooseOpenFile(QWidget* parent, const QString& caption, const QString& folder,
                                     const QString& filter)
{
    return Current()->ChooseOpenFile(parent, caption, folder, filter);
}

QString ModalPrompts::ChooseFolder(QWidget* parent, const QString& caption, const QString& folder)
{
    return Current()->ChooseFolder(parent, caption, folder);
}
