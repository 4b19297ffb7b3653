#pragma once
// LiveViewFrame: the main window as the live view sees it, for the tests under a window manager:
// a top-level window holding the page under a search box (where the keyboard is before a screen
// mode), handed to the page as the application's main window. The page stays the world's.
// GUI thread of the test.
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include "MainFrame/IMainWindow.h"
#include "MainFrame/QGRTClientApp.h"
#include "Monitor/RealMonitor/RealMonitor.h"

class LiveViewFrame : public IMainWindow {
public:
    explicit LiveViewFrame(RealMonitor* page) : m_page(page)
    {
        auto* layout = new QVBoxLayout(&widget);
        search = new QLineEdit(&widget);
        search->setObjectName(QStringLiteral("search"));
        layout->addWidget(search);
        layout->addWidget(page);
        widget.resize(1280, 860);
        theClientApp.m_pMainFrame = this;
    }
    ~LiveViewFrame() override
    {
        theClientApp.m_pMainFrame = nullptr;
        m_page->setParent(nullptr);  // the world deletes the page
    }
    QWidget* Widget() override { return &widget; }
    void OnLogout() override {}
    void OnQuit() override {}
    ILiveView* GetRealMonitor() override { return m_page; }
    bool IsTitleBarEnabled() const override { return true; }
    void SetTitleBarEnabled(bool) override {}
    void SetTopMost(bool) override {}

    QWidget widget;
    QLineEdit* search = nullptr;

private:
    RealMonitor* m_page;
};
