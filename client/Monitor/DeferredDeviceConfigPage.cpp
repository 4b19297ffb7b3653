/*
 * Holds the place of a page that is costly to make and builds it on first showing. showEvent leads
 * through BeginMaking, a queued MakeWhenShown and MakePage to HandOver, which empties the message
 * queue into the new page. Until then LoadPage leaves a flag and PushSilenceMessage fills the
 * queue. m_bWaitingForLoad keeps messages queued while the first load runs or the queue is being
 * emptied, so their order holds.
 */
#include "Monitor/DeferredDeviceConfigPage.h"

#include <QMetaObject>
#include <QPointer>
#include <QResizeEvent>
#include <QShowEvent>
#include <QVBoxLayout>
#include <utility>

#include "Common/CenterTipWidget.h"
#include "Common/LoadingLayer.h"
#include "vtl/DPrintLog.h"

namespace {

constexpr int kNetworkTip = 9;

qint64 BytesOf(const QString& text)
{
    // A QChar takes two bytes, so a text of 1000 characters counts as 2000. m_keptBytes must grow
    // and shrink by this same measure.
    return static_cast<qint64>(text.size()) * static_cast<qint64>(sizeof(QChar));
}

}  // namespace

DeferredDeviceConfigPage::DeferredDeviceConfigPage(std::function<IDeviceConfigPage*()> makePage, QWidget* parent)
    : QWidget(parent), m_makePage(std::move(makePage))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Opaque, with the turning picture; outside the layout, over whatever the place holds.
    m_pLoading = new LoadingLayer(nullptr, true, false);
    m_pLoading->setParent(this);
    m_pLoading->setObjectName(QStringLiteral("wgtLoading"));
    m_pLoading->setGeometry(rect());
    m_pLoading->hide();
}

QStringList DeferredDeviceConfigPage::KeptMessages() const
{
    QStringList out;
    for (const QString& text : m_kept)
        out << text;
    return out;
}

void DeferredDeviceConfigPage::LoadPage()
{
    DropKept();
    if (m_pPage)
        m_pPage->LoadPage();
    else
        m_bLoadAsked = true;
}

void DeferredDeviceConfigPage::PushSilenceMessage(QString strJson)
{
    if (m_pPage && !m_bWaitingForLoad)
        m_pPage->PushSilenceMessage(strJson);
    else
        Keep(std::move(strJson));
}

void DeferredDeviceConfigPage::Keep(QString strJson)
{
    // Checked before queuing: a 3 MB text let into the queue would push out every older message
    // and then be dropped itself.
    if (BytesOf(strJson) > kMaxKeptBytes) {
        ++m_dropped;
        return;
    }
    m_keptBytes += BytesOf(strJson);
    m_kept.push_back(std::move(strJson));
    // A loop, because one large message can displace several small ones. By count alone, the 201st
    // message drops the first.
    while (!m_kept.empty() && (static_cast<int>(m_kept.size()) > kMaxKeptMessages || m_keptBytes > kMaxKeptBytes)) {
        m_keptBytes -= BytesOf(m_kept.front());
        m_kept.pop_front();
        ++m_dropped;
    }
}

void DeferredDeviceConfigPage::DropKept()
{
    // m_dropped stays as it is, because it counts only messages lost to the bounds.
    m_kept.clear();
    m_keptBytes = 0;
}

void DeferredDeviceConfigPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_pPage) {
        // After a failure another showing does not try again; the tip's Refresh reaches
        // BeginMaking directly.
        if (!m_bMakeFailed)
            BeginMaking();
        return;
    }
    // A page that closed itself (a web page's "closeWindow" hides it) shows again whenever its
    // place is shown, as the stack's own page would: else the tab stays blank for the session.
    QWidget* widget = m_pPage->PageWidget();
    if (widget->isHidden())
        widget->show();
}

void DeferredDeviceConfigPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_pLoading->setGeometry(rect());
}

void DeferredDeviceConfigPage::BeginMaking()
{
    if (m_pPage || !m_makePage)
        return;
    if (m_pTip)
        m_pTip->hide();
    ShowLoading();
    // Showing, hiding and showing the place again before the queued turn must not queue a second
    // making.
    if (m_bMakeQueued)
        return;
    m_bMakeQueued = true;
    QMetaObject::invokeMethod(this, &DeferredDeviceConfigPage::MakeWhenShown, Qt::QueuedConnection);
}

void DeferredDeviceConfigPage::MakeWhenShown()
{
    // Cleared before the visibility check, so that a place hidden meanwhile can queue the making
    // again when next shown.
    m_bMakeQueued = false;
    if (m_pPage || !isVisible())
        return;
    // What the window shows now (the place with its loading state, the tab's button chosen)
    // reaches the screen before the page holds the thread.
    window()->repaint();
    MakePage();
}

void DeferredDeviceConfigPage::MakePage()
{
    if (m_pPage || !m_makePage)
        return;
    IDeviceConfigPage* page = m_makePage();
    if (!page) {
        m_bMakeFailed = true;
        HideLoading();
        ShowTip();
        return;
    }
    m_bMakeFailed = false;
    m_pPage = page;
    if (m_pTip)
        m_pTip->hide();
    QWidget* widget = m_pPage->PageWidget();
    layout()->addWidget(widget);
    widget->show();
    // The page's widget became a child after the layer and so lies above it; this puts the layer
    // back on top.
    m_pLoading->raise();
    if (!m_bLoadAsked) {
        HideLoading();
        HandOver();
        return;
    }
    // Set before LoadPage, so that a message arriving during that call is queued too. HandOver
    // clears it.
    m_bWaitingForLoad = true;
    m_pPage->LoadPage();
    // Turns null when the place is destroyed, so a late callback returns without touching its
    // members.
    QPointer<DeferredDeviceConfigPage> self(this);
    m_pPage->WhenLoadEnds([self] {
        if (!self)
            return;
        self->HideLoading();
        self->HandOver();
    });
}

void DeferredDeviceConfigPage::ShowLoading()
{
    m_pLoading->setGeometry(rect());
    m_pLoading->Start();
}

void DeferredDeviceConfigPage::HideLoading()
{
    m_pLoading->Stop();
}

void DeferredDeviceConfigPage::ShowTip()
{
    // Made once and reused, so Refresh stays connected only once however often the making fails.
    if (!m_pTip) {
        m_pTip = new CenterTipWidget(this);
        m_pTip->setObjectName(QStringLiteral("wgtTip"));
        layout()->addWidget(m_pTip);
        connect(m_pTip, &CenterTipWidget::SignalRefresh, this, &DeferredDeviceConfigPage::BeginMaking);
    }
    m_pTip->SetTipType(kNetworkTip);
    m_pTip->show();
}

void DeferredDeviceConfigPage::HandOver()
{
    if (m_dropped > 0) {
        VTL_LOG("DeferredDeviceConfigPage::HandOver", 4, "%d device messages dropped before the page could take them",
                m_dropped);
        m_dropped = 0;
    }
    // A message may come while one of these runs; it waits behind them.
    m_bWaitingForLoad = true;
    while (!m_kept.empty() && m_pPage) {
        // The text leaves the queue and the byte count before the page gets it, so a LoadPage or a
        // new message during that call finds both in agreement.
        QString text = std::move(m_kept.front());
        m_kept.pop_front();
        m_keptBytes -= BytesOf(text);
        m_pPage->PushSilenceMessage(text);
    }
    m_bWaitingForLoad = false;
}
