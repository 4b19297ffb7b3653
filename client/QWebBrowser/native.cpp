/*
 * Takes the calls of a page and passes them to the backend once they are admitted. The checks run
 * in a fixed order, cheapest first: the size of the texts, then whether a backend is set (print
 * needs none), then the gate. Served calls are logged after the backend has answered, so that the
 * line can carry the result. Each line first takes from the log budget; when that is spent the
 * line is missing, but the call's outcome is the same.
 */
#include "QWebBrowser/native.h"

#include <QSet>

#include "Common/LogLineBudget.h"
#include "Common/TextCut.h"
#include "QWebBrowser/IJavaScriptBackend.h"
#include "QWebBrowser/PageCallBounds.h"
#include "vtl/DPrintLog.h"

namespace {

// Masked in the trace: what stands in place of a text that must not be logged.
QByteArray Masked(const QString& text)
{
    // Only the length shows: a text of 12 characters is logged as "<12 chars>".
    return QStringLiteral("<%1 chars>").arg(text.size()).toUtf8();
}

// A page's text as the log takes it: cut to the page budget's text bound (a page may hand over
// megabytes).
QByteArray Logged(const QString& text, int maxChars = LogLineBudget::kMaxTextChars)
{
    return TextCut::Cut(text, maxChars).toUtf8();
}

}  // namespace

native::native() : QObject(nullptr) {}

void native::SetJavaScriptBackend(IJavaScriptBackend* pBackend)
{
    m_pBackend = pBackend;
}

void native::SetCallGate(CallGate gate)
{
    m_gate = std::move(gate);
}

bool native::IsLoggableQuery(const QString& strName)
{
    // Keys, passwords, device passwords and the session (rows that sign or hash what the page
    // hands in, the login information), the clipboard and the page's own stored values.
    static const QSet<QString> kSecret = {
        QStringLiteral("getVerificationCode"),  QStringLiteral("transformInformation"),
        QStringLiteral("anotherTransformInformation"), QStringLiteral("civilRequestSign"),
        QStringLiteral("GetClientInfo"),        QStringLiteral("dmsRequestSign"),
        QStringLiteral("transformInformationAndBase64"), QStringLiteral("DealDevInfo"),
        QStringLiteral("getLastingMap"),        QStringLiteral("setLastingMap"),
        QStringLiteral("ClipboardSetText"),     QStringLiteral("AddUserLogReport"),
    };
    // Names are compared exactly, case included. A query missing from the list has its parameter
    // and answer logged, so a new one that carries secrets must be added.
    return !kSecret.contains(strName);
}

bool native::Admit(const QString& strName) const
{
    // An empty std::function would throw when called, so it is tested first and counts as a
    // refusal.
    return m_gate && m_gate(strName);
}

bool native::WithinMessageBound(const char* szCall, const QString& strName, qint64 nChars)
{
    // The bound itself is still allowed; one character more is refused.
    if (nChars <= PageCallBounds::kMaxMessageChars)
        return true;
    if (Log().Take())
        VTL_LOG("native::WithinMessageBound", 2, "[WEB ERR] refused, call[%s], name[%s], chars[%lld] over %d", szCall,
            Logged(strName, TextCut::kLine).constData(), static_cast<long long>(nChars), PageCallBounds::kMaxMessageChars);
    return false;
}

void native::print(QString s)
{
    if (!WithinMessageBound("print", QString(), s.size()))
        return;
    if (!Admit(QStringLiteral("print")))
        return;
    if (Log().Take())
        VTL_LOG("native::print", 2, "[WEB INFO], print[%s]", Logged(s).constData());
}

QString native::query(QString name, QString param)
{
    // The sum is made in 64 bits so that two long texts cannot overflow an int. The order matters:
    // an oversized call never reaches the gate.
    if (!WithinMessageBound("query", name, qint64(name.size()) + param.size()) || !m_pBackend || !Admit(name))
        return QString();
    // Stays empty if the backend sets nothing, and the page then gets "".
    QString result;
    m_pBackend->OnQuery(name, param, result);
    const bool loggable = IsLoggableQuery(name);
    if (Log().Take())
        VTL_LOG("native::query", 2, "[WEB INFO], query, name[%s], param[%s], ret[%s]",
            Logged(name, TextCut::kLine).constData(), loggable ? Logged(param).constData() : Masked(param).constData(),
            loggable ? Logged(result).constData() : Masked(result).constData());
    return result;
}

bool native::transparentRequest(QString definedData, QString protocol, QString apiName, QString request, bool saas,
                                int timeout)
{
    const qint64 nChars = qint64(definedData.size()) + protocol.size() + apiName.size() + request.size();
    // The gate is asked under this fixed name, not under apiName, so it cannot tell one cloud
    // request from another.
    if (!WithinMessageBound("transparentRequest", apiName, nChars) || !m_pBackend ||
        !Admit(QStringLiteral("transparentRequest")))
        return false;
    bool ok = false;
    m_pBackend->TransparentRequest(definedData, protocol, apiName, request, saas, timeout, ok);
    // The protocol and the request text are left out of the line.
    if (Log().Take())
        VTL_LOG("native::transparentRequest", 2, "[WEB INFO], Web transparentRet: definedData[%s], apiName[%s], bRet[%d]",
            Logged(definedData, TextCut::kLine).constData(), Logged(apiName, TextCut::kLine).constData(), ok ? 1 : 0);
    return ok;
}
