/*
 * Reduces addresses to origin strings, so that trust becomes a comparison of text. The addresses
 * from the settings and the address being asked about pass through the same Of, so letter case or
 * a left-out default port cannot make equal origins differ. JudgeMainFrame does no comparing
 * itself: its caller hands in the result together with the kind of navigation.
 */
#include "QWebBrowser/WebOrigin.h"

#include "System/IniConfig.h"
#include "System/QSystem.h"

QString WebOrigin::Of(const QUrl& url)
{
    if (!url.isValid())
        return QString();
    const QString scheme = url.scheme().toLower();
    int defaultPort = 0;
    if (scheme == QLatin1String("https"))
        defaultPort = 443;
    else if (scheme == QLatin1String("http"))
        defaultPort = 80;
    else
        return QString();
    const QString host = url.host(QUrl::FullyEncoded).toLower();
    if (host.isEmpty())
        return QString();
    return QStringLiteral("%1://%2:%3").arg(scheme, host).arg(url.port(defaultPort));
}

QStringList WebOrigin::TrustedOrigins(const QString& apiPrefix, const QString& apiName, const QString& extraList)
{
    QStringList origins;
    auto add = [&origins](const QString& address) {
        // A malformed entry yields an empty origin and is dropped alone; the entries after it
        // still count.
        const QString origin = Of(QUrl(address.trimmed(), QUrl::StrictMode));
        if (!origin.isEmpty() && !origins.contains(origin))
            origins.append(origin);
    };
    if (!apiName.trimmed().isEmpty())
        add(apiPrefix.trimmed() + apiName.trimmed());
    const QStringList extra = extraList.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& entry : extra)
        add(entry);
    return origins;
}

bool WebOrigin::IsTrusted(const QUrl& url, const QStringList& trusted)
{
    const QString origin = Of(url);
    // The check for empty keeps an address without an origin from matching an empty entry in a
    // caller's list.
    return !origin.isEmpty() && trusted.contains(origin);
}

QStringList WebOrigin::Trusted()
{
    QSystem* system = QSystem::Instance();
    const QString group = system->Native ? QStringLiteral("Domain") : QStringLiteral("Domain_en");
    QString extra;
    // Without a settings object the list holds at most the origin built from ApiPrefix and
    // ApiName.
    if (system->m_pSettingsIni)
        extra = system->m_pSettingsIni->GetString(group, QStringLiteral("TrustedWebOrigins"), QString());
    return TrustedOrigins(system->ApiPrefix, system->ApiName, extra);
}

WebOrigin::Verdict WebOrigin::JudgeMainFrame(bool trustedTarget, QWebEnginePage::NavigationType type)
{
    if (trustedTarget)
        return Verdict::kLoad;
    switch (type) {
    case QWebEnginePage::NavigationTypeTyped:
    case QWebEnginePage::NavigationTypeReload:
    case QWebEnginePage::NavigationTypeBackForward:
        return Verdict::kLoad;
    case QWebEnginePage::NavigationTypeLinkClicked:
        return Verdict::kOpenOutside;
    default:
        return Verdict::kRefuse;
    }
}
