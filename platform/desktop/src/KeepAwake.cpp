#include "desktop/KeepAwake.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QList>
#include <QVariant>

namespace desktop {

namespace {

QString ApplicationName()
{
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("VeskPro") : name;
}

}  // namespace

KeepAwake::KeepAwake() : m_bus(QDBusConnection::sessionBus()) {}

KeepAwake::KeepAwake(const QDBusConnection& bus) : m_bus(bus) {}

KeepAwake::~KeepAwake()
{
    Release();
}

void KeepAwake::SetAwake(bool on)
{
    if (!on) {
        Release();
        return;
    }
    if (m_bHeld || !m_bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                       QString::fromLatin1(kInterface), QStringLiteral("Inhibit"));
    call << ApplicationName() << QStringLiteral("Video is playing");
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, kCallTimeoutMs);
    // No service, an error or an answer of another shape: the display is not held.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return;
    bool ok = false;
    const uint cookie = reply.arguments().constFirst().toUInt(&ok);
    if (!ok)
        return;
    m_cookie = cookie;
    m_bHeld = true;
}

bool KeepAwake::IsAwake() const
{
    return m_bHeld;
}

void KeepAwake::Release()
{
    if (!m_bHeld)
        return;
    m_bHeld = false;
    if (!m_bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                       QString::fromLatin1(kInterface), QStringLiteral("UnInhibit"));
    call << m_cookie;
    // The service drops the request by itself when our connection closes; a failed call
    // leaves nothing to do.
    m_bus.call(call, QDBus::Block, kCallTimeoutMs);
}

}  // namespace desktop
