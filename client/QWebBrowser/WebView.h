#pragma once
// The program's web view: no context menu, nothing can be dropped onto the page, and a page
// whose render process ended is loaded again (at most RenderRestartBudget::kMaxRestarts times a
// minute; past that OnRenderRestartsExhausted runs and the page stays as it is).
//
// New windows are the page's business (CWebEnginePage): the view never makes a second view. It
// tells the page of every gesture of a person (a press of a mouse button or a key on the page's
// render widget), which the page's new-window budget counts.
//
// GUI thread only.
#include <QWebEnginePage>
#include <QWebEngineView>

#include "QWebBrowser/RenderRestartBudget.h"

class WebView : public QWebEngineView {
    Q_OBJECT
public:
    explicit WebView(QWidget* parent);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    QWebEngineView* createWindow(QWebEnginePage::WebWindowType type) override;
    void childEvent(QChildEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The render process ended once too often within the budget's window; the page is not
    // loaded again. Nothing by default.
    virtual void OnRenderRestartsExhausted();
    // Earlier restarts stop counting (a fresh load).
    void ResetRenderRestarts();

private:
    void OnRenderProcessEnded(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode);

    RenderRestartBudget m_restarts;
};
