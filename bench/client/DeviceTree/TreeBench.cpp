/*
 * Sets up and measures the device tree for the benches that share it: an offscreen application, a
 * window with one panel per tree mode, event-loop helpers, row counts and a heap figure. A bench
 * makes its Program first, since the windows and event loops need the QApplication it holds, then
 * a PanelWindow over a model. The load and the waits run the GUI thread's event loop, so the
 * helpers belong on that thread. The device manager and the model reach the panels through fields
 * of the global theClientApp, so only one PanelWindow should exist at a time.
 */
#include "TreeBench.h"

#include <malloc.h>

#include <QAbstractEventDispatcher>
#include <QAbstractItemModel>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QImage>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QLocale>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Common/DeviceListPanel/DeviceListPanel.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeCtrl.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeDefine.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeView.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeModel.h"
#include "MainFrame/QGRTClientApp.h"
#include "OrgFakeDeviceManager.h"
#include "SettingsSandbox.h"
#include "vtl/DPrintLog.h"

namespace treebench {

namespace {

Organisation OrganisationFromArgs(int argc, char** argv)
{
    Organisation organisation;
    // atoi gives 0 for text that is no number, so "abc" or "-5" becomes 1; a missing argument
    // keeps the default of the struct.
    if (argc > 1)
        organisation.channels = std::max(1, std::atoi(argv[1]));
    if (argc > 2)
        organisation.departments = std::max(1, std::atoi(argv[2]));
    return organisation;
}

}  // namespace

// The organisation is read in the initialiser list, before QApplication receives argc by reference
// and may take out the options it knows.
Program::Program(int& argc, char** argv) : organisation(OrganisationFromArgs(argc, argv))
{
    // Qt picks its platform plugin while QApplication is constructed, so this must be set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    m_app = std::make_unique<QApplication>(argc, argv);
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    vtl::DPrintLog::instance()->SetLevel(4);
    m_sandbox = std::make_unique<SettingsSandbox>();
    UseProgramResources();
}

Program::~Program() = default;

void UseProgramResources()
{
    const QString folder = QCoreApplication::applicationDirPath();
    if (!QFileInfo::exists(folder + QStringLiteral("/Skin"))) {
        std::printf("pictures: none in %s (rows drawn without icons)\n", qPrintable(folder));
        return;
    }
    // The skin path below is relative, so it resolves only once the working directory is the
    // program's folder.
    QDir::setCurrent(folder);
    const bool font = QFontDatabase::addApplicationFont(folder + QStringLiteral("/iconfont.ttf")) >= 0;
    // The program reads its main skin at start-up, long before a tree is drawn; so does this, and
    // the picture readers are loaded once here as they are there.
    const bool skin = !QImage(QStringLiteral("./Skin/theme1/main/maindlg.png")).isNull();
    std::printf("pictures: %s/Skin (main skin %s), icon font %s\n", qPrintable(folder), skin ? "read" : "missing",
                font ? "loaded" : "missing");
}

PanelWindow::PanelWindow(ZRLogic::IDeviceManager* pDeviceManager, QAbstractItemModel* pModel)
{
    theClientApp.m_pDeviceManager = pDeviceManager;
    theClientApp.m_pGroupTreeModel = pModel;
    auto* layout = new QHBoxLayout(&m_window);
    layout->setContentsMargins(0, 0, 0, 0);
    for (int mode = GroupTree::kModeLive; mode < GroupTree::kModeCount; ++mode) {
        auto* panel = new DeviceListPanel(&m_window);
        panel->Init(mode);
        panel->setFixedWidth(242);  // the panel's width at the left of its page
        layout->addWidget(panel);
        m_panels.push_back(panel);
    }
    layout->addStretch(1);
    m_window.resize(1920, 1080);
    m_window.show();
    if (!QTest::qWaitForWindowExposed(&m_window))
        std::printf("the window was not exposed\n");
    DrainEvents();
}

// The globals are cleared but their objects are not deleted: the caller owns both. The panels are
// children of the window and go with it.
PanelWindow::~PanelWindow()
{
    theClientApp.m_pDeviceManager = nullptr;
    theClientApp.m_pGroupTreeModel = nullptr;
}

// Runs until a round handles nothing, without waiting for timers not yet due. The cap on rounds
// ends it even if handlers keep posting new events.
void DrainEvents()
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    for (int round = 0; round < 100000; ++round) {
        QCoreApplication::sendPostedEvents();
        if (!dispatcher || !dispatcher->processEvents(QEventLoop::AllEvents))
            return;
    }
}

// After the first call, check runs on this thread every 20 ms, so success may be noticed that much
// late. At the time limit the last answer is returned.
bool RunUntil(const std::function<bool()>& check, int seconds)
{
    if (check())
        return true;
    // An event loop that sleeps until an event or a timer is due, as the program's own does.
    // (processEvents with a time limit drops WaitForMoreEvents: called in a loop it never sleeps,
    // and a GUI thread that spins is served late by a busy machine's scheduler.)
    QElapsedTimer timer;
    timer.start();
    QEventLoop loop;
    QTimer ask;
    ask.setInterval(20);
    bool held = false;
    QObject::connect(&ask, &QTimer::timeout, &loop, [&] {
        held = check();
        if (held || timer.elapsed() > seconds * 1000LL)
            loop.quit();
    });
    ask.start();
    loop.exec();
    return held;
}

bool LoadFake(OrgFakeDeviceManager& dm, GroupTreeModel& model, int channels)
{
    dm.NotifyLoad();
    // No pending tasks alone proves nothing, as that also holds before the first notification
    // arrives; the row count must match too.
    const bool loaded =
        RunUntil([&] { return model.PendingTaskCount() == 0 && ChannelRows(model) == channels; }, 600);
    dm.Core().WaitDelivered();
    DrainEvents();
    if (!loaded)
        std::printf("the organisation did not load\n");
    return loaded;
}

// Adds up the child counts of the top-level groups without looking at the children: 2,000
// departments cost 2,000 lookups, not 100,000.
int ChannelRows(const QAbstractItemModel& model)
{
    int count = 0;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex at = model.index(row, 0);
        if (at.data(RoleNodeType).toInt() == NodeGroup)
            count += model.rowCount(at);
    }
    return count;
}

int ExpandedChannelRows(const GroupTreeCtrl& tree)
{
    const GroupTreeView* view = tree.View();
    // The indexes must come from the view's own model, or isExpanded would not recognise them.
    const QAbstractItemModel* model = view->model();
    int count = 0;
    for (int row = 0; model && row < model->rowCount(); ++row) {
        const QModelIndex at = model->index(row, 0);
        if (at.data(RoleNodeType).toInt() == NodeGroup && view->isExpanded(at))
            count += model->rowCount(at);
    }
    return count;
}

size_t HeapInUse()
{
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    // Blocks that malloc maps separately are missing from uordblks, so hblkhd is added.
    return info.uordblks + info.hblkhd;
}

double Max(const std::vector<double>& values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

}  // namespace treebench
