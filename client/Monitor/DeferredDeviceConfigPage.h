#pragma once
// DeferredDeviceConfigPage: the monitor page's device-configuration page as an empty place in
// the stack until a person first opens it; only then is the real page (a web page: the web engine
// starts with it) made, filling the place, and it loads the organisation's page if a load was
// asked for meanwhile. Until then LoadPage only remembers the ask, and a device message has no
// page to reach (an opened page loads the devices' current state).
//
// GUI thread only.
#include <QString>
#include <QWidget>
#include <functional>

#include "Monitor/IDeviceConfigPage.h"

class QShowEvent;

class DeferredDeviceConfigPage : public QWidget, public IDeviceConfigPage {
    Q_OBJECT
public:
    // makePage makes the real page (without a parent) when the place is first shown.
    explicit DeferredDeviceConfigPage(std::function<IDeviceConfigPage*()> makePage, QWidget* parent = nullptr);

    void LoadPage() override;
    void PushSilenceMessage(QString strJson) override;
    QWidget* PageWidget() override { return this; }

    // The real page once made, else null.
    IDeviceConfigPage* Page() const { return m_pPage; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::function<IDeviceConfigPage*()> m_makePage;
    IDeviceConfigPage* m_pPage = nullptr;  // owned through its widget, a child of this place
    bool m_bLoadAsked = false;
};
