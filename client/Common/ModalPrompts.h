#pragma once
// The one place every modal prompt, toast and file chooser of the program passes through.
//
// Windows never run a message box, a skinned dialog's exec, a toast or a file dialog themselves:
// they call ModalPrompts, which hands the request to the installed presenter. The program
// installs the skinned presenter of the widget kit; tests install an answerer that replies
// without a person (and fails on a prompt it did not expect). Unless one is installed, the
// kit's skinned presenter (SkinnedPrompts) serves.
//
// GUI thread only.
#include <QString>
#include <functional>

#include "Common/ToastParam.h"

class QDialog;
class QObject;
class QWidget;

class ModalPrompts {
public:
    // Message-box buttons (bit flags).
    enum Buttons { kOk = 1, kCancel = 2 };
    // Message-box answers.
    enum Answer { kAccepted = 1, kRefused = 2 };

    class Presenter {
    public:
        virtual ~Presenter() = default;
        // A modal message box with `text` and the `buttons` (kOk | kCancel); `screen` -1 is the
        // default screen. Returns kAccepted when left by OK, kRefused for any other way out.
        virtual int ShowMsgBox(QWidget* parent, const QString& text, int buttons, int screen) = 0;
        // One toast; nothing waits for it.
        virtual void ShowToast(const ToastParam_t& param) = 0;
        // Runs `dialog` modally (already placed by its caller) and returns what QDialog::exec
        // would return. Skinned dialogs report their outcome through their own state too.
        virtual int Exec(QDialog* dialog) = 0;
        // A file to open; empty when the chooser was cancelled.
        virtual QString ChooseOpenFile(QWidget* parent, const QString& caption, const QString& folder,
                                       const QString& filter) = 0;
        // A folder; empty when the chooser was cancelled.
        virtual QString ChooseFolder(QWidget* parent, const QString& caption, const QString& folder) = 0;
    };

    // Installs `presenter` (not owned; null restores the skinned presenter) and returns the one
    // it replaces.
    static Presenter* Install(Presenter* presenter);
    static Presenter* Current();

    static int ShowMsgBox(QWidget* parent, const QString& text, int buttons, int screen);
    static void ShowToast(const ToastParam_t& param);
    // A toast an answer raises for the page that asked (a reply of the logic, a download's
    // report): shown as ShowToast while its parent (the page) is shown to the person (PageShown);
    // dropped otherwise, so that nothing shows over the page the person went on to nor over
    // another program while the window is minimised. Only for what the page's own state already
    // tells (a success the list or picture shows). Returns whether it was shown.
    static bool ShowPageToast(const ToastParam_t& param);
    // A toast telling an outcome the person needs (a failure, a refusal and its reason): shown
    // now while its parent is shown to the person, else held and shown once the parent is shown
    // again (dropped only when the parent goes). Returns whether it was shown now.
    static bool ShowOutcomeToast(const ToastParam_t& param);
    // Whether `page` is shown to a person: no page given, or the page is visible and every window
    // it lies in (its own and those it stands over) is shown and not minimised. A minimised
    // window keeps its widgets visible to Qt; a window hidden to the tray is not visible. Every
    // veil, toast, question, dialog and player an answer starts asks this first.
    static bool PageShown(const QWidget* page);
    // Runs `run` once when `page` is shown to a person: now when it is (returns null), else on
    // the first show of the page or restore of its window afterwards (returns the waiter, which
    // deleting cancels). Dropped with `context` (null: the page) or with the page.
    static QObject* WhenPageShown(QWidget* page, QObject* context, std::function<void()> run);
    static int Exec(QDialog* dialog);
    static QString ChooseOpenFile(QWidget* parent, const QString& caption, const QString& folder,
                                  const QString& filter);
    static QString ChooseFolder(QWidget* parent, const QString& caption, const QString& folder);
};
