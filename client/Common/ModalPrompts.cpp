#include "Common/ModalPrompts.h"

#include <QWidget>

#include "Common/SkinnedPrompts.h"

namespace {

SkinnedPrompts& Skinned()
{
    static SkinnedPrompts skinned;
    return skinned;
}

ModalPrompts::Presenter* g_presenter = nullptr;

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
    return !page || page->isVisible();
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
