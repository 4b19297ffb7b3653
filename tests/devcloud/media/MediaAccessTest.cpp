// The media server's access rule, path parsing and catalog loading.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "BoundedStep.h"
#include "MediaAccess.h"
#include "MediaCatalog.h"
#include "RtspLiveServer.h"
#include "ZRSecurity.h"

namespace devcloud {
namespace media {
namespace {

// One device with a channel for each kind of access: 1 is open, 2 has its own stream key, 3 goes
// by the device's password. Channel 3 carries no secret of its own, since the password is kept
// once on the device, as a digest.
MediaDevice Device(bool online) {
    MediaDevice d;
    d.strSerial = "D1";
    d.bOnline = online;
    d.strPasswordDigest = MediaCatalog::PasswordDigest("pw");
    d.mapChannels[1] = MediaChannel{1, ChannelAuth::kNone, ""};
    d.mapChannels[2] = MediaChannel{2, ChannelAuth::kKey, "k2"};
    d.mapChannels[3] = MediaChannel{3, ChannelAuth::kPassword, ""};
    return d;
}

// With known false, CheckAccess gets an empty optional instead of a device. A presented value of
// nullopt means that no secret came at all, which is told apart from a wrong one: channel 2 gives
// kNeedCredentials for nullopt but kWrongKey for "k3", both with status 401.
struct AccessCase {
    bool known;
    bool online;
    int channel;
    std::optional<std::string> presented;
    AccessResult result;
    int status;
};

TEST(MediaAccessTest, EveryOutcomeHasItsOwnResultAndStatus) {
    // The rows also fix which check wins. An open channel ignores whatever is presented, channel 9
    // of a known device gives the same kUnknown as an unknown device, and an offline device gives
    // 503 even to the right key. A wrong key is 401, a wrong password 403.
    const AccessCase cases[] = {
        {true, true, 1, std::nullopt, AccessResult::kOk, 200},
        {true, true, 1, std::string("anything"), AccessResult::kOk, 200},
        {true, true, 2, std::nullopt, AccessResult::kNeedCredentials, 401},
        {true, true, 2, std::string("k2"), AccessResult::kOk, 200},
        {true, true, 2, std::string("k3"), AccessResult::kWrongKey, 401},
        {true, true, 2, std::string("pw"), AccessResult::kWrongKey, 401},
        {true, true, 3, std::string("pw"), AccessResult::kOk, 200},
        {true, true, 3, std::string("k2"), AccessResult::kWrongPassword, 403},
        {true, true, 9, std::nullopt, AccessResult::kUnknown, 404},
        {false, true, 1, std::nullopt, AccessResult::kUnknown, 404},
        {true, false, 2, std::string("k2"), AccessResult::kOffline, 503},
    };
    for (const AccessCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.channel) + (c.presented ? "/" + *c.presented : "/-"));
        std::optional<MediaDevice> device;
        if (c.known)
            device = Device(c.online);
        // The form is left to its default, which compares the text as the stream key itself: "k2"
        // opens channel 2, whose stored key is "k2".
        AccessResult result = CheckAccess(device, c.channel, c.presented);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(AccessStatus(result), c.status);
    }
}

// A cloud record is asked for with the typed text: the server makes the stream key from it as
// the client does (the text's MD5 digest) and compares that. A device password is typed in
// either form.
TEST(MediaAccessTest, TypedTextOpensAKeyChannelThroughTheStreamKeyMadeFromIt) {
    const std::string typed = "Vault key 7";
    MediaDevice device = Device(true);
    device.mapChannels[2].strStreamKey = ZRSecurity::Md5Digest(typed.data(), static_cast<int>(typed.size()));
    const std::string made = device.mapChannels[2].strStreamKey;
    EXPECT_EQ(StreamKeyFromText(typed), made);
    struct Case {
        int channel;
        std::string presented;
        SecretForm form;
        AccessResult result;
    };
    // On channel 2 the same two strings swap results with the form. As typed text, made is
    // digested once more and no longer matches; as a stream key, typed is compared undigested and
    // fails. On channel 3 the password's digest is refused, so knowing what the catalog stores
    // does not stand in for the password.
    const Case cases[] = {
        {2, typed, SecretForm::kTypedText, AccessResult::kOk},
        {2, made, SecretForm::kTypedText, AccessResult::kWrongKey},
        {2, "", SecretForm::kTypedText, AccessResult::kWrongKey},
        {2, made, SecretForm::kStreamKey, AccessResult::kOk},
        {2, typed, SecretForm::kStreamKey, AccessResult::kWrongKey},
        {3, "pw", SecretForm::kTypedText, AccessResult::kOk},
        {3, MediaCatalog::PasswordDigest("pw"), SecretForm::kTypedText, AccessResult::kWrongPassword},
        {1, "anything", SecretForm::kTypedText, AccessResult::kOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.channel) + "/" + c.presented);
        EXPECT_EQ(CheckAccess(device, c.channel, c.presented, c.form), c.result);
    }
    // A channel without a stream key opens to nothing, whatever its digest would be.
    device.mapChannels[2].strStreamKey.clear();
    EXPECT_EQ(CheckAccess(device, 2, std::string(), SecretForm::kTypedText), AccessResult::kWrongKey);
}

TEST(MediaAccessTest, BasicCredentialsGiveThePasswordPart) {
    // The lengths passed, 11 here and 7 below, are those of the texts. Only the first colon parts
    // user from password, so "key:se:cret" gives "se:cret" with its colon kept.
    std::string b64 = ZRSecurity::Base64Encode("key:se:cret", 11);
    EXPECT_EQ(PasswordFromBasicAuth("Basic " + b64), std::optional<std::string>("se:cret"));
    EXPECT_EQ(PasswordFromBasicAuth("Digest abc"), std::nullopt);
    EXPECT_EQ(PasswordFromBasicAuth("Basic !!!"), std::nullopt);
    std::string noColon = ZRSecurity::Base64Encode("nocolon", 7);
    EXPECT_EQ(PasswordFromBasicAuth("Basic " + noColon), std::nullopt);
}

// AES-128 needs a key of exactly 16 bytes. The same secret must give the same key each time, or
// segments encrypted under it earlier could not be decrypted with the key handed out later.
TEST(MediaAccessTest, HlsKeysAreSixteenBytesAndDifferPerSecret) {
    std::string a = HlsKeyFromSecret("k1");
    EXPECT_EQ(a.size(), 16u);
    EXPECT_EQ(a, HlsKeyFromSecret("k1"));
    EXPECT_NE(a, HlsKeyFromSecret("k2"));
}

// When ok is false the remaining fields are fillers and are not compared.
struct PathCase {
    const char* path;
    bool ok;
    const char* serial;
    int channel;
    bool main;
};

TEST(RtspPathTest, ParsesLivePathsAndRefusesTheRest) {
    // A trailing stream part, as in the address a client sets up a stream with, is accepted.
    // Refused are an unknown stream name, a channel that is no number or has seven digits, a
    // serial with a dot, another first folder and a path that ends early.
    const PathCase cases[] = {
        {"/live/D1/2/main", true, "D1", 2, true},  {"/live/D1/2/sub/stream=0", true, "D1", 2, false},
        {"/live/D1/2/other", false, "", 0, false}, {"/live/D1/x/main", false, "", 0, false},
        {"/live/D.1/2/main", false, "", 0, false}, {"/record/D1/2/main", false, "", 0, false},
        {"/live/D1", false, "", 0, false},         {"/live/D1/1234567/main", false, "", 0, false},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.path);
        std::string serial;
        // Starts at a value no case expects, so a parse that succeeds without setting the channel
        // is caught.
        int channel = -1;
        bool main = false;
        ASSERT_EQ(RtspLiveServer::ParsePath(c.path, &serial, &channel, &main), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(serial, c.serial);
        EXPECT_EQ(channel, c.channel);
        EXPECT_EQ(main, c.main);
    }
}

TEST(MediaCatalogTest, LoadsDevicesAndRefusesBadOnesWhole) {
    MediaCatalog catalog;
    vtl::Json::Value root;
    vtl::Json::Reader reader;
    ASSERT_TRUE(reader.parse(R"({"devices":[{"serial":"A1","online":false,"password":"p",
        "channels":[{"no":1},{"no":2,"auth":"key","key":"k"},{"no":3,"auth":"password"}]}]})",
                             root));
    // LoadJson returns an error text; an empty one means the catalog was loaded.
    EXPECT_EQ(catalog.LoadJson(root), "");
    auto device = catalog.FindDevice("A1");
    ASSERT_TRUE(device);
    EXPECT_FALSE(device->bOnline);
    EXPECT_EQ(device->mapChannels.at(2).eAuth, ChannelAuth::kKey);
    EXPECT_EQ(device->mapChannels.at(3).eAuth, ChannelAuth::kPassword);
    EXPECT_TRUE(catalog.SetOnline("A1", true));
    EXPECT_FALSE(catalog.SetOnline("nope", true));

    // Each text breaks one rule: no device list, no serial, a slash in the serial, a key channel
    // without a key, a password channel on a device without a password, an unknown kind of access,
    // a channel without a number.
    const char* bad[] = {
        R"({})",
        R"({"devices":[{"channels":[]}]})",
        R"({"devices":[{"serial":"a/b","channels":[]}]})",
        R"({"devices":[{"serial":"B","channels":[{"no":1,"auth":"key"}]}]})",
        R"({"devices":[{"serial":"B","channels":[{"no":1,"auth":"password"}]}]})",
        R"({"devices":[{"serial":"B","channels":[{"no":1,"auth":"magic"}]}]})",
        R"({"devices":[{"serial":"B","channels":[{"auth":"none"}]}]})",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        // A new catalog for each text, so that an empty device list afterwards shows that this
        // text left nothing behind.
        MediaCatalog fresh;
        vtl::Json::Value value;
        // The texts are well-formed JSON, so the refusal comes from LoadJson and not from the
        // parser.
        ASSERT_TRUE(reader.parse(text, value));
        EXPECT_NE(fresh.LoadJson(value), "");
        EXPECT_TRUE(fresh.Devices().empty());
    }
}

// A shutdown step that never returns does not hold its caller beyond the limit; one that
// returns is reported finished.
TEST(BoundedStepTest, AStepThatNeverReturnsIsLeftBehind) {
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    // The step holds its own copy of the shared future, because it goes on running after this call
    // has returned. Nothing sets the promise before the next line, so the 50 ms always run out.
    EXPECT_FALSE(FinishesWithin([released] { released.wait(); }, std::chrono::milliseconds(50)));
    release->set_value();  // lets the stuck step end before the test program does
    bool ran = false;
    EXPECT_TRUE(FinishesWithin([&ran] { ran = true; }, std::chrono::seconds(60)));
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace media
}  // namespace devcloud
