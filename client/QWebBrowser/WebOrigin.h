#pragma once
// Which pages the program trusts, and what a navigation of the page's main frame may do.
//
// An origin is "scheme://host:port" of an http or https address (host in lower case, the
// scheme's default port written out); no other kind of address has one, so file, data and
// about pages are never trusted. The trusted origins are those of the cloud's web address
// (ApiPrefix followed by ApiName in Settings.ini) and of the comma list TrustedWebOrigins of
// the same settings group (empty by default).
//
// Any thread for the pure functions; Trusted() reads the settings (GUI thread).
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWebEnginePage>

class WebOrigin {
public:
    enum class Verdict {
        kLoad,         // the page may go there
        kOpenOutside,  // a link to another origin: the system's browser opens it
        kRefuse,       // nothing happens
    };

    // The origin of an address; empty when it has none.
    static QString Of(const QUrl& url);
    // The trusted origins of these settings values, without duplicates, in order.
    static QStringList TrustedOrigins(const QString& apiPrefix, const QString& apiName, const QString& extraList);
    static bool IsTrusted(const QUrl& url, const QStringList& trusted);
    // The trusted origins of the program's settings now.
    static QStringList Trusted();

    // What a navigation of the main frame to an address of trusted or foreign origin may do.
    // Trusted targets load. Foreign ones load only when the program asked for them (typed, a
    // reload of the page shown, or a step in its history); a link goes outside; anything else
    // (script, form, redirect) is refused.
    static Verdict JudgeMainFrame(bool trustedTarget, QWebEnginePage::NavigationType type);
};
