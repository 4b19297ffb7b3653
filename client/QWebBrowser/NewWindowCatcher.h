#pragma once
// The throw-away page given to the engine when a page asks for a new window (a link with a
// new-window target, window.open): it never loads anything; the first address its main frame
// is sent to is reported once, and then the catcher deletes itself. GUI thread.
#include <QUrl>
#include <QWebEnginePage>

class NewWindowCatcher : public QWebEnginePage {
    Q_OBJECT
public:
    NewWindowCatcher(QWebEngineProfile* profile, QObject* parent);

Q_SIGNALS:
    // Emitted once, with the address the new window was to show.
    void SignalTarget(QUrl url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    bool m_bCaught = false;
};
