/*
 * Adapts the engine's view through event overrides and one signal. Child widgets are watched as
 * they are added, and the presses seen there are reported to the page before the event goes on its
 * way. When the render process ends, the restart budget decides between a reload and the exhausted
 * hook.
 */
#include "QWebBrowser/WebView.h"

#include <QChildEvent>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QTimer>

#include "QWebBrowser/CWebEnginePage.h"
#include "vtl/DPrintLog.h"

WebView::WebView(QWidget* parent) : QWebEngineView(parent)
{
    connect(this, &QWebEngineView::renderProcessTerminated, this, &WebView::OnRenderProcessEnded);
}

void WebView::contextMenuEvent(QContextMenuEvent* event)
{
    // Accepting without calling the base class shows no menu and keeps the event from going on to
    // the parent widget.
    event->accept();
}

void WebView::dragEnterEvent(QDragEnterEvent* event)
{
    event->ignore();
}

void WebView::dropEvent(QDropEvent* event)
{
    event->ignore();
}

void WebView::childEvent(QChildEvent* event)
{
    QWebEngineView::childEvent(event);
    // The engine's render widget (made again after a render process restart) takes the input.
    if (event->type() == QEvent::ChildAdded && event->child()->isWidgetType())
        event->child()->installEventFilter(this);
}

bool WebView::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::TouchBegin:
        // The filter only observes: the event still reaches the widget below. A page of another
        // class gets no gesture noted.
        if (auto* page = qobject_cast<CWebEnginePage*>(this->page()))
            page->NoteUserGesture();
        break;
    default:
        break;
    }
    return QWebEngineView::eventFilter(watched, event);
}

QWebEngineView* WebView::createWindow(QWebEnginePage::WebWindowType /*type*/)
{
    return nullptr;
}

void WebView::OnRenderRestartsExhausted() {}

void WebView::ResetRenderRestarts()
{
    m_restarts.Reset();
}

void WebView::OnRenderProcessEnded(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode)
{
    // Asking also counts the restart, so this must be called once per ended process.
    if (!m_restarts.TakeRestart()) {
        VTL_LOG("WebView::OnRenderProcessEnded", 6, "[WEB ERR] render process ended again, not reloaded, status[%d], exitCode[%d]",
                static_cast<int>(status), exitCode);
        OnRenderRestartsExhausted();
        return;
    }
    // The reload waits for the event loop, so it runs after this signal's handlers have returned;
    // with the view as context it is dropped if the view is destroyed first.
    QTimer::singleShot(0, this, [this] { reload(); });
}
