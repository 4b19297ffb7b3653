#pragma once
// One signed-in session of the whole program against devcloud with its media server, for the
// file list's devcloud test and benchmark: devcloud runs a copy of the demo fixture in which
// "Lobby entrance" records 72 cloud records a day and "Back door" 72 device records a day; the
// demo account signs in through the sign-in dialog, the monitor page loads the organisation,
// and the three channels' ids are read. A file list of its own is then shown in a window.
// GUI thread. Header only.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <functional>
#include <memory>
#include <string>

#include "../MainWindow/MainWindowFixture.h"
#include "DevCloudFixture.h"
#include "DeviceManager/IDeviceManager.h"
#include "Monitor/Monitor.h"
#include "Monitor/Playback/PlayBackView.h"
#include "Monitor/Playback/PlaybackDateEditWidget.h"
#include "ProgramSession.h"

namespace file_list_cloud {

constexpr int kWaitMs = 120000;  // bounds a broken build; a loaded machine takes its time

// The demo fixture with the two dense channels, written to `path`.
inline bool WriteDenseFixture(const QString& path)
{
    QFile demo(QString::fromStdString(devcloudtest::DevCloudFixture::DemoFixtureFile()));
    if (!demo.open(QIODevice::ReadOnly))
        return false;
    std::function<QJsonValue(const QJsonValue&)> dense = [&](const QJsonValue& value) -> QJsonValue {
        if (value.isArray()) {
            QJsonArray out;
            for (const QJsonValue& v : value.toArray())
                out.append(dense(v));
            return out;
        }
        if (!value.isObject())
            return value;
        QJsonObject object = value.toObject();
        for (const QString& key : object.keys())
            object[key] = dense(object[key]);
        if (object.value(QStringLiteral("id")) == QJsonValue(QStringLiteral("c-0001")))
            object[QStringLiteral("cloudRecordsPerDay")] = 72;
        if (object.value(QStringLiteral("id")) == QJsonValue(QStringLiteral("c-0005")))
            object[QStringLiteral("deviceRecordsPerDay")] = 72;
        return object;
    };
    const QJsonObject root = dense(QJsonDocument::fromJson(demo.readAll()).object()).toObject();
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(QJsonDocument(root).toJson()) > 0;
}

class Session {
public:
    Session() = default;
    ~Session() { Stop(); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Empty on success, else what failed.
    QString Start()
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        sandbox = std::make_unique<SettingsSandbox>();
        QDir().mkpath(sandbox->PublicDir());
        const QString fixture = sandbox->PublicDir() + QStringLiteral("/dense.json");
        if (!WriteDenseFixture(fixture))
            return QStringLiteral("cannot write the fixture");
        std::vector<std::string> args = devcloudtest::DevCloudFixture::SignInArgs();
        args.push_back("--fixture");
        args.push_back(fixture.toStdString());
        cloud = std::make_unique<devcloudtest::DevCloudFixture>(args, devcloudtest::DevCloudFixture::Media::kOn);
        if (!cloud->Started())
            return QString::fromStdString(cloud->StartError());
        ProgramSession::WriteCloudSettings(*sandbox, cloud->HttpPort());
        SettingsSandbox::ReloadSettings();
        ResetClientApp();
        m_program = std::make_unique<ProgramSession>(&pages);
        prompts = &m_program->Prompts();

        if (!m_program->SignInAsDemo(*cloud))
            return QStringLiteral("sign-in failed");
        window = m_program->Window();
        if (!window)
            return QStringLiteral("no main window");
        realPopup = theClientApp.m_pMessageNotification;
        theClientApp.m_pMessageNotification = &popup;

        const QString notOpen = ProgramSession::OpenMonitor(window);
        if (!notOpen.isEmpty())
            return notOpen;
        ZRLogic::IDeviceManager* devices = theClientApp.m_pDeviceManager;
        // The organisation arrives device by device: wait for every channel read here.
        const bool loaded = QTest::qWaitFor(
            [&] {
                lobby = devices->GetChannelUID("DEMO00000001", 1);
                aisle = devices->GetChannelUID("DEMO00000002", 1);
                backDoor = devices->GetChannelUID("DEMO00000002", 4);
                return lobby != -1 && aisle != -1 && backDoor != -1;
            },
            kWaitMs);
        if (!loaded)
            return QStringLiteral("channels missing: lobby %1, aisle %2, back door %3")
                .arg(lobby)
                .arg(aisle)
                .arg(backDoor);

        host = std::make_unique<QWidget>();
        host->resize(1100, 760);
        view = new PlayBackView(host.get());
        view->setGeometry(0, 0, 1100, 760);
        host->show();
        if (!QTest::qWaitForWindowExposed(host.get()))
            return QStringLiteral("the window was not shown");
        return QString();
    }

    // Chooses the channel on the latest day before today that has records in the view's mode;
    // false when none of the last eight days has.
    bool ShowDayWithRecords(int64_t channel)
    {
        for (int back = 1; back <= 8; ++back) {
            view->DateWidget()->SetDate(QDate::currentDate().addDays(-back));
            view->SelectChannel(channel);
            const bool cloudMode = view->Mode() == PlayBackView::kCloud;
            if (!QTest::qWaitFor([&] { return !view->IsPageRequestPending(cloudMode); }, kWaitMs))
                return false;
            if (!(cloudMode ? view->CloudRecords().isEmpty() : view->DeviceRecords().isEmpty()))
                return true;
        }
        return false;
    }

    void Stop()
    {
        if (!m_program)
            return;
        host.reset();
        view = nullptr;
        if (theClientApp.m_pMessageNotification == &popup)
            theClientApp.m_pMessageNotification = realPopup;
        prompts = nullptr;
        m_program.reset();  // closes the program, then puts back what it replaced
        sandbox.reset();
        cloud.reset();
    }

    std::unique_ptr<devcloudtest::DevCloudFixture> cloud;
    std::unique_ptr<SettingsSandbox> sandbox;
    // The program session's answerer while the session runs.
    PromptAnswerer* prompts = nullptr;
    main_window_test::ProgramPages pages;
    main_window_test::PopupDouble popup;
    INotificationPopup* realPopup = nullptr;
    MainFrame* window = nullptr;
    std::unique_ptr<QWidget> host;
    PlayBackView* view = nullptr;
    int64_t lobby = -1;
    int64_t aisle = -1;
    int64_t backDoor = -1;

private:
    std::unique_ptr<ProgramSession> m_program;
};

}  // namespace file_list_cloud
