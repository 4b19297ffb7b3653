#include "Monitor/DeferredDeviceConfigPage.h"

#include <QShowEvent>
#include <QVBoxLayout>
#include <utility>

DeferredDeviceConfigPage::DeferredDeviceConfigPage(std::function<IDeviceConfigPage*()> makePage, QWidget* parent)
    : QWidget(parent), m_makePage(std::move(makePage))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void DeferredDeviceConfigPage::LoadPage()
{
    if (m_pPage)
        m_pPage->LoadPage();
    else
        m_bLoadAsked = true;
}

void DeferredDeviceConfigPage::PushSilenceMessage(QString strJson)
{
    if (m_pPage)
        m_pPage->PushSilenceMessage(strJson);
}

void DeferredDeviceConfigPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_pPage || !m_makePage)
        return;
    m_pPage = m_makePage();
    if (!m_pPage)
        return;
    QWidget* widget = m_pPage->PageWidget();
    layout()->addWidget(widget);
    widget->show();
    if (m_bLoadAsked)
        m_pPage->LoadPage();
}
