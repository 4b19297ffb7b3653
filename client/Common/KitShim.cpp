/*
 * Holds the main window pointer, a picture cache and a few small text and toast helpers.
 */
#include "Common/KitShim.h"

#include <map>
#include <memory>
#include <QPointer>
#include <QWidget>

#include "Common/ModalPrompts.h"

namespace {
// A QPointer turns null when the window is destroyed, so MainWindow() returns null, not a dangling
// pointer.
QPointer<QWidget> g_main;
}

QWidget* KitShim::MainWindow()
{
    return g_main.data();
}

void KitShim::SetMainWindow(QWidget* window)
{
    g_main = window;
}

QImage* KitShim::GetLocalPic(const QString& path)
{
    static std::map<QString, std::unique_ptr<QImage>> cache;
    // A new path inserts an empty entry, loaded just below. The cache keeps ownership, so callers
    // must not delete the image.
    auto& image = cache[path];
    if (!image)
        image = std::make_unique<QImage>(path);
    return image.get();
}

int KitShim::GetDisplayLength(const QString& text)
{
    int length = text.size();
    for (QChar c : text) {
        // Characters in this range count twice: one Latin letter plus one of them gives 3.
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FA5)
            ++length;
    }
    return length;
}

void KitShim::ShowToast(const ToastParam_t& param)
{
    ModalPrompts::ShowToast(param);
}

QString KitShim::UiFontFamily()
{
    return QStringLiteral("WenQuanYi Micro Hei");
}

QString KitShim::LanguageCode()
{
    return QStringLiteral("en");
}
