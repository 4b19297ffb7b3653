/*
 * Shows a file in the desktop's file manager. Reveal asks the file manager over the D-Bus session
 * bus to select the file, and if that fails it opens the containing folder through the UrlOpener.
 * Empty paths, missing files and folders are refused.
 */
#include "desktop/FileRevealer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

#include "desktop/UrlOpener.h"

namespace desktop {

namespace {

// How long the file manager may take to answer before the folder is opened instead.
constexpr int kShowItemsTimeoutMs = 3000;

}  // namespace

FileRevealer::FileRevealer(UrlOpener* opener) : m_pOpener(opener)
{
    // Without an opener from the caller, one is made and owned here. The destructor deletes only
    // that one; a passed opener must outlive this object.
    if (!m_pOpener) {
        m_pOwnOpener = new UrlOpener();
        m_pOpener = m_pOwnOpener;
    }
}

FileRevealer::~FileRevealer()
{
    delete m_pOwnOpener;
}

bool FileRevealer::Reveal(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return false;
    const QString absolute = info.absoluteFilePath();
    if (ShowItem(QUrl::fromLocalFile(absolute).toString(QUrl::FullyEncoded)))
        return true;
    return OpenFolder(info.absolutePath());
}

bool FileRevealer::ShowItem(const QString& fileUrl)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{fileUrl} << QString();
    // Blocks the calling thread for up to three seconds. An error or a timeout is not a reply
    // message and leads to the folder being opened.
    const QDBusMessage answer = bus.call(call, QDBus::Block, kShowItemsTimeoutMs);
    return answer.type() == QDBusMessage::ReplyMessage;
}

bool FileRevealer::OpenFolder(const QString& folder)
{
    return m_pOpener->OpenFolder(folder);
}

}  // namespace desktop
