// devcloud's media wiring in-process: the media catalogue derived from the fixture (demo data
// and a generated organisation), the access decisions it leads to, and the media options.
#include <gtest/gtest.h>

#include <ZRSecurity.h>

#include <optional>
#include <string>
#include <vector>

#include "DevCloudOptions.h"
#include "DeviceApis.h"
#include "FixtureMediaSource.h"
#include "FixtureModel.h"
#include "MediaAccess.h"
#include "MediaCatalog.h"
#include "OrgGenerator.h"

namespace devcloud {
namespace {

using media::AccessResult;
using media::ChannelAuth;

// Hashes exactly s.size() bytes. The tests use the resulting text both as the password digest
// handed to the media source and as the stream key a client presents.
std::string Md5(const std::string& s) {
    return ZRSecurity::Md5Digest(s.data(), static_cast<int>(s.size()));
}

// The demo fixture with a generated organisation of 40 channels (10 devices of 4 channels:
// device 6 has a custom key, device 9 is offline).
const FixtureModel& Model() {
    // Built on the first call and then shared, so a test that needs more devices must copy it. A
    // failed load is a non-fatal expectation reported in whichever test calls first; the model is
    // returned all the same, and the checks on demo devices then fail as well.
    static const FixtureModel model = [] {
        FixtureModel m;
        std::string error;
        EXPECT_TRUE(m.LoadFile(DEVCLOUD_DEMO_FIXTURE, &error)) << error;
        OrgGeneratorSettings g;
        // 40 channels at 4 a device give the serials GEN000000000 to GEN000000009, so GEN000000010
        // is the first one that must not be found.
        g.channels = 40;
        m.Append(GenerateOrganisation(g));
        return m;
    }();
    return model;
}

// One channel and the state expected for it. Where known is false, the online flags and auth are
// fillers that are never compared.
struct DeriveCase {
    const char* serial;
    int channel;
    bool known;  // the device and channel are in the catalogue
    bool deviceOnline;
    bool channelOnline;
    ChannelAuth auth;
};

// Looks up each row through FixtureMediaSource::Find and compares the device and channel it builds
// with the row; the trace names the row that failed.
TEST(FixtureMediaSourceTest, EveryFixtureChannelIsDerivedWithItsStateAndProtection) {
    const std::string digest = Md5(kDemoDevicePassword);
    FixtureMediaSource source(Model(), digest);
    // DEMO00000002/3 keeps the two online flags apart: the device is online while its channel is
    // not. For an offline device both flags are expected to be false.
    const DeriveCase cases[] = {
        {"DEMO00000001", 1, true, true, true, ChannelAuth::kNone},    // default encrypt mode
        {"DEMO00000002", 1, true, true, true, ChannelAuth::kKey},     // custom key
        {"DEMO00000002", 3, true, true, false, ChannelAuth::kKey},    // offline channel, online device
        {"DEMO00000002", 4, true, true, true, ChannelAuth::kKey},     //
        {"DEMO00000003", 1, true, false, false, ChannelAuth::kNone},  // offline device
        {"DEMO00000004", 1, true, true, true, ChannelAuth::kPassword},  // device password (TCM)
        {"SHOP00000001", 1, true, true, true, ChannelAuth::kNone},    // another corp
        {"GEN000000000", 4, true, true, true, ChannelAuth::kNone},    // generated
        {"GEN000000006", 2, true, true, true, ChannelAuth::kKey},     // generated, custom key
        {"GEN000000009", 1, true, false, false, ChannelAuth::kNone},  // generated, offline
        {"DEMO00000001", 2, false, true, true, ChannelAuth::kNone},   // no such channel
        {"GEN000000010", 1, false, true, true, ChannelAuth::kNone},   // beyond the generated ones
        {"NOPE", 1, false, true, true, ChannelAuth::kNone},           // no such device
    };
    for (const DeriveCase& c : cases) {
        SCOPED_TRACE(std::string(c.serial) + "/" + std::to_string(c.channel));
        std::optional<media::MediaDevice> device = source.Find(c.serial);
        // A missing device and a missing channel both count as unknown: DEMO00000001/2 finds the
        // device but count(2) is 0, while for NOPE the && keeps the empty optional from being
        // read.
        const bool known = device && device->mapChannels.count(c.channel) > 0;
        ASSERT_EQ(known, c.known);
        if (!known) {
            continue;
        }
        const media::MediaChannel& channel = device->mapChannels.at(c.channel);
        EXPECT_EQ(device->strSerial, c.serial);
        EXPECT_EQ(device->bOnline, c.deviceOnline);
        EXPECT_EQ(channel.bOnline, c.channelOnline);
        EXPECT_EQ(channel.iChannelNo, c.channel);
        EXPECT_EQ(channel.eAuth, c.auth);
        // Only digests: the stream key of a custom device is the password's digest text.
        EXPECT_EQ(device->strPasswordDigest, digest);
        // Only kKey channels carry a stream key. A kPassword channel such as DEMO00000004/1 has an
        // empty one, although its device still holds the password digest.
        EXPECT_EQ(channel.strStreamKey, c.auth == ChannelAuth::kKey ? digest : std::string());
    }
    // Every fixture device with a safe serial is served, each once.
    EXPECT_EQ(source.DeviceCount(), 5u + 10u);
}

// Calls MediaAuthOf directly, without a source. TCM in either ability list wins over the encrypt
// mode, and only without it does "custom" lead to a key.
TEST(FixtureMediaSourceTest, ProtectionFollowsAbilityThenEncryptMode) {
    struct Case {
        const char* deviceAbility;
        const char* channelAbility;
        const char* encryptMode;
        ChannelAuth auth;
    };
    // The fifth row fixes the order of the two rules: the channel has TCM and the device is in
    // custom mode, and the result is kPassword, not kKey.
    const Case cases[] = {
        {"", "Real", "default", ChannelAuth::kNone},
        {"PTZ,Talk", "Real,RecordReplay", "", ChannelAuth::kNone},
        {"", "Real", "custom", ChannelAuth::kKey},
        {"TCM", "Real", "default", ChannelAuth::kPassword},
        {"PTZ", "Real,TCM", "custom", ChannelAuth::kPassword},
        {"", "Real", "Custom", ChannelAuth::kNone},  // the word is matched exactly
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.deviceAbility) + "|" + c.channelAbility + "|" + c.encryptMode);
        FixtureDevice d;
        d.deviceId = "D1";
        d.deviceAbility = c.deviceAbility;
        d.encryptMode = c.encryptMode;
        FixtureChannel ch;
        ch.deviceId = "D1";
        ch.channelId = 1;
        ch.channelAbility = c.channelAbility;
        EXPECT_EQ(MediaAuthOf(d, ch), c.auth);
    }
}

// Feeds the source entries it has to filter: three device entries shrink to one device, and four
// channel entries to two channels.
TEST(FixtureMediaSourceTest, UnsafeSerialsNegativeChannelsAndDuplicatesAreLeftOut) {
    FixtureModel m;
    for (const char* id : {"OK1", "bad/serial", "OK1"}) {
        FixtureDevice d;
        d.deviceId = id;
        // The list is empty only in the first round, so the first OK1 is online, while bad/serial
        // and the second OK1 are offline.
        d.status = m.devices.empty() ? "online" : "offline";  // the first entry of OK1 holds
        m.devices.push_back(d);
    }
    // Of 1, -1, 1 and 2 the negative number is dropped and the repeated 1 adds no second entry,
    // which leaves the keys 1 and 2.
    for (int no : {1, -1, 1, 2}) {
        FixtureChannel ch;
        ch.deviceId = "OK1";
        ch.channelId = no;
        m.channels.push_back(ch);
    }
    FixtureMediaSource source(m, Md5("pw"));
    EXPECT_EQ(source.DeviceCount(), 1u);
    EXPECT_FALSE(source.Find("bad/serial"));
    auto device = source.Find("OK1");
    ASSERT_TRUE(device);
    // Online can only come from the first OK1 entry; had the later duplicate replaced it, this
    // would be false.
    EXPECT_TRUE(device->bOnline);
    ASSERT_EQ(device->mapChannels.size(), 2u);
    EXPECT_TRUE(device->mapChannels.count(1) && device->mapChannels.count(2));
}

// The decisions the media server makes on derived channels, with what the client presents.
TEST(FixtureMediaSourceTest, DerivedChannelsAcceptWhatTheClientSends) {
    const std::string password = kDemoDevicePassword;
    // A copy, because the device added below must not reach the shared model: the device count of
    // 15 expected by the derivation test would become 16.
    FixtureModel m = Model();
    // The values go in by position, so their order has to match FixtureDevice. TCM as the ability
    // makes this a password device although its encrypt mode is default.
    m.devices.push_back(
        FixtureDevice{"corp-demo", "TCM0001", "TCM camera", "IPC", "TCM", "default", "online"});
    // The channel's own ability is left unset, so its protection comes from the device's ability
    // alone.
    FixtureChannel tcm;
    tcm.deviceId = "TCM0001";
    tcm.channelId = 1;
    tcm.status = "online";
    m.channels.push_back(tcm);
    FixtureMediaSource source(m, Md5(password));
    media::MediaCatalog catalog;
    // The lambda holds a reference to source, which therefore has to outlive the catalogue;
    // declaring source first makes it the later of the two to be destroyed.
    catalog.SetSource([&source](const std::string& serial) { return source.Find(serial); });
    struct Case {
        const char* serial;
        int channel;
        // std::nullopt means that the client sent no credentials, which gives kNeedCredentials on
        // a protected channel; a text that does not match gives kWrongKey or kWrongPassword.
        std::optional<std::string> presented;
        AccessResult result;
    };
    // 12 is the length of the serial DEMO00000001.
    const std::string serialKey = ZRSecurity::GenerateRecordKey("DEMO00000001", 12);
    // The two protections take opposite forms of the same secret: a key channel accepts the digest
    // and refuses the clear password, a password channel the reverse. The offline state goes
    // before the key, as DEMO00000002/3 shows: the right key still gives kOffline.
    const Case cases[] = {
        {"DEMO00000001", 1, std::nullopt, AccessResult::kOk},
        {"DEMO00000001", 1, serialKey, AccessResult::kOk},  // default mode: whatever key
        {"DEMO00000002", 1, std::nullopt, AccessResult::kNeedCredentials},
        {"DEMO00000002", 1, Md5(password), AccessResult::kOk},   // the unlock prompt's key
        {"DEMO00000002", 1, password, AccessResult::kWrongKey},  // the clear password is not the key
        {"DEMO00000002", 1, Md5("other"), AccessResult::kWrongKey},
        {"DEMO00000002", 3, Md5(password), AccessResult::kOffline},
        {"DEMO00000003", 1, std::nullopt, AccessResult::kOffline},
        {"TCM0001", 1, std::nullopt, AccessResult::kNeedCredentials},
        {"TCM0001", 1, password, AccessResult::kOk},  // the device password prompt's text
        {"TCM0001", 1, Md5(password), AccessResult::kWrongPassword},
        {"TCM0001", 1, std::string("wrong"), AccessResult::kWrongPassword},
        {"NOPE", 1, std::nullopt, AccessResult::kUnknown},
        {"DEMO00000001", 9, std::nullopt, AccessResult::kUnknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.serial) + "/" + std::to_string(c.channel) + " " +
                     (c.presented ? *c.presented : std::string("-")));
        // FindDevice asks the source through the lambda. Its result is passed on unchecked, so an
        // unknown device (NOPE) and an unknown channel (DEMO00000001/9) both end as kUnknown.
        EXPECT_EQ(media::CheckAccess(catalog.FindDevice(c.serial), c.channel, c.presented), c.result);
    }
    // An online change kept beside a device of the source.
    EXPECT_TRUE(catalog.SetOnline("DEMO00000001", false));
    // The same request gave kOk in the loop above. The change stays in the catalogue, so it has to
    // come after the loop, or the DEMO00000001 rows would fail.
    EXPECT_EQ(media::CheckAccess(catalog.FindDevice("DEMO00000001"), 1, std::nullopt),
              AccessResult::kOffline);
    EXPECT_FALSE(catalog.SetOnline("NOPE", false));
    EXPECT_TRUE(catalog.Devices().empty());  // nothing is copied out of the fixture
}

// One command line and its expected outcome. Where ok is false the remaining fields are fillers,
// since the loop goes on before it compares them.
struct OptionsCase {
    std::vector<std::string> args;
    bool ok;
    bool media;
    int rtsp;
    int http;
    const char* cache;
};

TEST(DevCloudMediaOptionsTest, MediaOptionsNeedMediaAndExcludeAnExternalServer) {
    // Port 0 is a valid value, while 65536 is one above the largest TCP port. The last two rows
    // differ: one gives an empty cache path, the other ends the line with no value at all.
    const OptionsCase cases[] = {
        {{}, true, false, 18554, 18081, ""},
        {{"--media"}, true, true, 18554, 18081, ""},
        {{"--media", "--rtsp-port", "0", "--media-http-port", "0", "--media-cache", "/tmp/c"},
         true,
         true,
         0,
         0,
         "/tmp/c"},
        {{"--rtsp-port", "0"}, false, false, 0, 0, ""},
        {{"--media-cache", "/tmp/c"}, false, false, 0, 0, ""},
        {{"--media", "--media-server", "127.0.0.1:9000"}, false, false, 0, 0, ""},
        {{"--media", "--rtsp-port", "65536"}, false, false, 0, 0, ""},
        {{"--media", "--media-http-port", "x"}, false, false, 0, 0, ""},
        {{"--media", "--media-cache", ""}, false, false, 0, 0, ""},
        {{"--media", "--media-cache"}, false, false, 0, 0, ""},
    };
    for (const OptionsCase& c : cases) {
        std::string line;
        for (const std::string& a : c.args) {
            line += a + " ";
        }
        SCOPED_TRACE(line);
        const ParsedOptions p = ParseOptions(c.args);
        // An empty error text is the parser's sign of success. A row that disagrees ends the whole
        // test and prints the error, so the options below are read only after a good parse.
        ASSERT_EQ(p.error.empty(), c.ok) << p.error;
        if (!c.ok) {
            continue;
        }
        EXPECT_EQ(p.options.media, c.media);
        EXPECT_EQ(p.options.rtspPort, c.rtsp);
        EXPECT_EQ(p.options.mediaHttpPort, c.http);
        EXPECT_EQ(p.options.mediaCache, c.cache);
    }
    EXPECT_NE(OptionsUsage().find("--media-http-port"), std::string::npos);
}

}  // namespace
}  // namespace devcloud
