#pragma once
// The object an embedded page reaches as "native" through the web channel: `print` writes to
// the program's log, `query` asks for data, `transparentRequest` sends a request to the cloud.
// It only forwards: the answers come from the backend (the hosting dialog).
//
// A call whose texts together are longer than PageCallBounds::kMaxMessageChars (more than any
// message of the page's transport may carry) is refused first: "" or false, print writes
// nothing, the backend and the gate are not reached, and one line says so.
//
// Before every call it asks its gate (set by the browser) whether the page shown may be
// served; a refused call answers "" or false, print writes nothing, and the backend is not
// reached. Without a gate every call is refused; without a backend query answers "" and
// transparentRequest false, and nothing is logged.
//
// Only the three slots are published to pages; the backend and the gate are set from C++.
// Every line it logs passes the page's PageLog (set by the browser; one of its own without):
// so many lines a minute for the whole page, each of the page's texts cut to the budget's
// text bound. The backend bounds what it takes itself.
//
// GUI thread only: the web channel delivers the page's calls there.
#include <QObject>
#include <QString>
#include <functional>

#include "QWebBrowser/PageLog.h"

class IJavaScriptBackend;

class native : public QObject {
    Q_OBJECT
public:
    // Asked with the call's name ("print", "transparentRequest" or the query's name); false
    // refuses the call.
    using CallGate = std::function<bool(const QString& strName)>;

    native();

    // Called once by the hosting dialog with itself; not owned.
    void SetJavaScriptBackend(IJavaScriptBackend* pBackend);
    void SetCallGate(CallGate gate);
    // The page's log budget (not owned); null: its own.
    void SetLog(PageLog* pLog) { m_pLog = pLog; }

    // Whether the answer or parameter of a query may be written to the log: false for the
    // queries that carry keys, passwords, session data or page data.
    static bool IsLoggableQuery(const QString& strName);

public Q_SLOTS:
    void print(QString s);
    QString query(QString name, QString param);
    bool transparentRequest(QString definedData, QString protocol, QString apiName, QString request, bool saas,
                            int timeout);

private:
    bool Admit(const QString& strName) const;
    // False (and logged) when the call's texts together are over the message bound.
    bool WithinMessageBound(const char* szCall, const QString& strName, qint64 nChars);
    PageLog& Log() { return m_pLog ? *m_pLog : m_ownLog; }

    IJavaScriptBackend* m_pBackend = nullptr;
    CallGate m_gate;
    PageLog m_ownLog;
    PageLog* m_pLog = nullptr;
};
