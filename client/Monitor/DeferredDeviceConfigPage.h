#pragma once
// DeferredDeviceConfigPage: the monitor page's device-configuration page as an empty place in
// the stack until a person first opens it; only then is the real page (a web page: the web engine
// starts with it) made, filling the place.
//
// Making the page holds the GUI thread for a while (the engine starts), so the place shows its
// loading state first: when it is shown without a page, it puts up its loading layer (an opaque
// veil with the turning loading picture), has it drawn on the screen, and makes the page in the
// next turn of the event loop. The layer stays over the made page until that page's first load
// has ended (at once when no load was asked), so the tab never shows the page before it, nor
// an empty page while it loads.
//
// Until the page is made the place keeps what arrives for it and hands it over when the page is
// made: the load request (only the last one counts) and the device messages that came after it,
// in their order. A load request drops the messages kept before it: they were meant for the
// document the new load replaces. The messages reach a page that was asked to load only once
// that load has ended (IDeviceConfigPage::WhenLoadEnds), so that they run in the loaded
// document; messages arriving meanwhile join them in order. What is kept is bounded: at most
// kMaxKeptMessages messages and kMaxKeptBytes bytes of text (UTF-16, as held); beyond either
// bound the oldest are dropped (a message bigger than the byte bound alone is not kept), and
// the number dropped is logged at the hand-over.
//
// A made page that hides itself (a web page's "closeWindow") leaves its place blank until the
// place is shown again (its tab chosen after another, the monitor tab opened again): then the
// page shows again, as the stack's own page would.
//
// When the page cannot be made (its library does not load), the place shows the network tip
// (CenterTipWidget kind 9, "wgtTip") with its Refresh button, which tries to make the page
// again (showing the loading state first, as above); what is kept waits for that.
//
// GUI thread only.
#include <QString>
#include <QStringList>
#include <QWidget>
#include <deque>
#include <functional>

#include "Monitor/IDeviceConfigPage.h"

class CenterTipWidget;
class LoadingLayer;
class QResizeEvent;
class QShowEvent;

class DeferredDeviceConfigPage : public QWidget, public IDeviceConfigPage {
    Q_OBJECT
public:
    static constexpr int kMaxKeptMessages = 200;
    static constexpr qint64 kMaxKeptBytes = 2 * 1024 * 1024;

    // makePage makes the real page (without a parent) when the place is first shown; null when
    // it cannot.
    explicit DeferredDeviceConfigPage(std::function<IDeviceConfigPage*()> makePage, QWidget* parent = nullptr);

    void LoadPage() override;
    void PushSilenceMessage(QString strJson) override;
    QWidget* PageWidget() override { return this; }

    // The real page once made, else null.
    IDeviceConfigPage* Page() const { return m_pPage; }
    // The device messages kept for the page, oldest first, and whether a load waits for it.
    QStringList KeptMessages() const;
    bool LoadKept() const { return m_bLoadAsked && !m_pPage; }
    // The tip shown while the page cannot be made; null until the first failure.
    CenterTipWidget* Tip() const { return m_pTip; }
    // The loading layer over the place while its page is made and first loads.
    LoadingLayer* Loading() const { return m_pLoading; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Shows the loading state and makes the page in the next turn (once).
    void BeginMaking();
    // The turn after BeginMaking: the loading state drawn, then the page made (while the place
    // is still shown; else the next showing begins again).
    void MakeWhenShown();
    // Makes the page and hands over what was kept; shows the tip when it cannot.
    void MakePage();
    void ShowLoading();
    void HideLoading();
    void ShowTip();
    void Keep(QString strJson);
    void DropKept();
    // The made page's load has ended: the kept messages run in it, oldest first.
    void HandOver();

    std::function<IDeviceConfigPage*()> m_makePage;
    IDeviceConfigPage* m_pPage = nullptr;  // owned through its widget, a child of this place
    CenterTipWidget* m_pTip = nullptr;     // child of this place
    LoadingLayer* m_pLoading = nullptr;    // child of this place
    bool m_bMakeQueued = false;      // a MakeWhenShown is queued
    bool m_bLoadAsked = false;
    bool m_bMakeFailed = false;      // the last try failed: only Refresh tries again
    bool m_bWaitingForLoad = false;  // the made page loads; messages wait for the load's end
    std::deque<QString> m_kept;
    qint64 m_keptBytes = 0;
    int m_dropped = 0;  // messages dropped by the bounds since the last hand-over
};
