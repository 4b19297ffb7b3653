#pragma once
// The throw-away page given to the engine when a page asks for a new window (a link with a
// new-window target, window.open): it never loads anything. Its main frame's first navigation
// goes on as far as its request, which the page's own request interceptor stops, learning who
// asked for it (the origin of the frame that opened the window, a sub-frame's included); the
// address and that origin are reported once, and then the catcher deletes itself. A target that makes no
// network request (about:, data:) is never reported. GUI thread (Qt runs page interceptors
// on it).
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestInterceptor>

class NewWindowCatcher : public QWebEnginePage {
    Q_OBJECT
public:
    NewWindowCatcher(QWebEngineProfile* profile, QObject* parent);

Q_SIGNALS:
    // Emitted once, with the address the new window was to show and the origin that opened it
    // (empty when the engine did not say).
    void SignalTarget(QUrl url, QUrl initiator);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    class Interceptor : public QWebEngineUrlRequestInterceptor {
    public:
        explicit Interceptor(NewWindowCatcher* catcher) : QWebEngineUrlRequestInterceptor(catcher), m_pCatcher(catcher) {}
        void interceptRequest(QWebEngineUrlRequestInfo& info) override;

    private:
        NewWindowCatcher* m_pCatcher;
    };
    void Report(const QUrl& url, const QUrl& initiator);

    Interceptor* m_pInterceptor = nullptr;
    bool m_bStarted = false;  // the first main-frame navigation went on to its request
    bool m_bCaught = false;
};
