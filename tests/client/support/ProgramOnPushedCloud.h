#pragma once
// The whole program (a ProgramSession) against devcloud with its MQTT broker (CloudWithBroker),
// in a settings sandbox pointed at that cloud: what the devcloud tests of the main window and
// of pushed alarms share. The session is made first: its machine id decides the push identity
// the broker takes. Finish closes the program and lists the prompts no step expected; the
// object then drops the session, the cloud and the sandbox in that order.
//
// Header only; the test links what ProgramSession and CloudWithBroker need. GUI thread only.
#include <QByteArray>
#include <QDir>
#include <QStringList>
#include <memory>
#include <utility>

#include "CloudWithBroker.h"
#include "ProgramSession.h"
#include "SettingsSandbox.h"

class ProgramOnPushedCloud {
public:
    // pages: the monitor's page factory (not owned); cloudArgs: what CloudWithBroker takes;
    // systemConfig: SystemConfig.ini's text in the public folder (none when empty).
    template <typename... CloudArgs>
    ProgramOnPushedCloud(MonitorPageFactory* pages, const QByteArray& systemConfig, CloudArgs&&... cloudArgs)
    {
        program = std::make_unique<ProgramSession>(pages);
        pushed = std::make_unique<CloudWithBroker>(std::forward<CloudArgs>(cloudArgs)...);
        if (!pushed->Started())
            return;
        QDir().mkpath(sandbox.PublicDir());
        ProgramSession::WriteCloudSettings(sandbox, pushed->Cloud().HttpPort());
        if (!systemConfig.isEmpty())
            sandbox.WritePublicFile("SystemConfig.ini", systemConfig);
        SettingsSandbox::ReloadSettings();
    }
    ProgramOnPushedCloud(const ProgramOnPushedCloud&) = delete;
    ProgramOnPushedCloud& operator=(const ProgramOnPushedCloud&) = delete;

    // Closes the program's session; the prompts that came without a step expecting them.
    QStringList Finish()
    {
        program->Close();
        return program->Prompts().Unexpected();
    }

    SettingsSandbox sandbox;
    std::unique_ptr<CloudWithBroker> pushed;
    std::unique_ptr<ProgramSession> program;
};
