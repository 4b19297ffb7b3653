#include "QWebBrowser/WebView.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QTimer>

#include "vtl/DPrintLog.h"

WebView::WebView(QWidget* parent) : QWebEngineView(parent)
{
    connect(this, &QWebEngineView::renderProcessTerminated, this, &WebView::OnRenderProcessEnded);
}

void WebView::contextMenuEvent(QContextMenuEvent* event)
{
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
    if (!m_restarts.TakeRestart()) {
        VTL_LOG("WebView::OnRenderProcessEnded", 6, "[WEB ERR] render process ended again, not reloaded, status[%d], exitCode[%d]",
                static_cast<int>(status), exitCode);
        OnRenderRestartsExhausted();
        return;
    }
    QTimer::singleShot(0, this, [this] { reload(); });
}
