#pragma once
// The world of a live-engine test (a FakeLogicWorld lending the video player, device and user
// managers, with the application object put back into its load state before and after, and the
// program around the engine stood in for by an AppStandInWorld): capture/record/temp folders
// in the sandbox and a capture sound that counts its plays. GUI thread.
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "AppStandInWorld.h"
#include "Common/TonePreview.h"
#include "FakeLogicWorld.h"
#include "System/QSystem.h"

namespace live_test {

// A capture sound that counts instead of sounding.
class CountingTone : public TonePreview {
public:
    CountingTone(const QString& file, QObject* parent, int* plays) : TonePreview(file, parent), m_plays(plays) {}
    void Play() override { ++*m_plays; }
    void Stop() override {}

private:
    int* m_plays;
};

struct World : FakeLogicWorld, AppStandInWorld {
    World() : FakeLogicWorld(kVideoPlayer | kDeviceManager | kUserManager, AppObject::kResetAround)
    {
        previousTone = TonePreview::Install([this](const QString& file, QObject* parent) -> TonePreview* {
            toneFiles << file;
            return new CountingTone(file, parent, &tonePlays);
        });
        QSystem* system = QSystem::Instance();
        system->strCurCapPath = Folder("Capture");
        system->strCurRecPath = Folder("Record");
        system->strCurUserTempPath = Folder("Temp");
    }
    ~World() { TonePreview::Install(previousTone); }

    // The path arguments of the player's calls of one operation, in order.
    std::vector<std::string> PathsOf(const std::string& op)
    {
        std::vector<std::string> paths;
        for (const FakeCall& call : logic.Video().Core().Calls(op))
            paths.push_back(call.args.substr(call.args.find('|') + 1));
        return paths;
    }
    void AddChannel(int64_t uid, const std::string& serial, int channelNo, const std::string& name,
                    const std::string& deviceName = "Device")
    {
        ZRLogic::ChannelInfo_t info;
        info.iUniqueID = uid;
        info.strDeviceId = serial;
        info.iChannelId = channelNo;
        info.strChannelName = name;
        info.strDisplayName = name;
        info.strDeviceName = deviceName;
        logic.Device().AddChannel(info);
    }

    int tonePlays = 0;
    QStringList toneFiles;
    TonePreview::Maker previousTone;
};

}  // namespace live_test
