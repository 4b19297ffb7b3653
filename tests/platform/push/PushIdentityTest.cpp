// Push id, broker credentials and the delivery envelope: pure functions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "push/CPMTypes.h"
#include "push/PushEnvelope.h"
#include "push/PushIdentity.h"
#include "push/PushSettings.h"

using Tarvolin::SDK::CPM_PARAMETER;
using Tarvolin::SDK::PushEnvelope;
using Tarvolin::SDK::PushIdentity;
using Tarvolin::SDK::PushSettings;

namespace {

// A bounded copy into a zero-filled field of the block, as its owner makes it.
template <size_t N>
void Put(char (&field)[N], const std::string& value) {
    // A value of N or more characters fills the field and leaves no terminator; a shorter one is
    // ended by the zeros MakeParam put there.
    std::memcpy(field, value.data(), std::min(N, value.size()));
}

CPM_PARAMETER MakeParam(const char* type, const char* clientId, const char* appId, const char* secret) {
    CPM_PARAMETER param;
    std::memset(&param, 0, sizeof(param));
    Put(param.szClientType, type);
    Put(param.szClientId, clientId);
    Put(param.szAppId, appId);
    // Key and secret get the same text, so the empty secret in the table below empties both
    // fields.
    Put(param.szAppKey, secret);
    Put(param.szAppSecret, secret);
    return param;
}

bool IsLowerHex(const std::string& text) {
    // Empty text passes too, so callers have to check the length themselves.
    return text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

}  // namespace

TEST(PushIdentityTest, PushIdIsTypeAndHashOfAppAndClient) {
    const std::string id = PushIdentity::MakePushId("pc", "00:11:22:33:44:55", PushSettings::kDefaultAppId);
    // Three characters for "pc-", then 16 hash bytes as two hex digits each. The check is fatal
    // because substr(3) below throws on a shorter id.
    ASSERT_EQ(id.size(), 3u + 32u);
    EXPECT_EQ(id.substr(0, 3), "pc-");
    EXPECT_TRUE(IsLowerHex(id.substr(3)));
    // Stable for the same inputs, different for another machine or another application.
    EXPECT_EQ(id, PushIdentity::MakePushId("pc", "00:11:22:33:44:55", PushSettings::kDefaultAppId));
    // Only the last digit of the client id differs, and on the next line only the app id, so each
    // input is shown to count on its own.
    EXPECT_NE(id, PushIdentity::MakePushId("pc", "00:11:22:33:44:56", PushSettings::kDefaultAppId));
    EXPECT_NE(id, PushIdentity::MakePushId("pc", "00:11:22:33:44:55", "{other}"));
    // The id carries no MQTT wildcard or level separator.
    EXPECT_EQ(id.find_first_of("+#/"), std::string::npos);
}

// The client id is passed before the app id but hashed after it: client "b" and app "a" give the
// text "a\nb". Swapped arguments would change the digest.
TEST(PushIdentityTest, PushIdMatchesKnownDigest) {
    // SHA-256("a\nb") = 7e18f737...; the id keeps its first 16 bytes.
    EXPECT_EQ(PushIdentity::MakePushId("pc", "b", "a"), "pc-7e18f737311b2dc3b2f269dd78396b03");
}

// The secret is the HMAC key and comes second in the call. Unlike the push id, the password keeps
// the whole digest: 32 bytes, 64 hex digits.
TEST(PushIdentityTest, PasswordIsHmacOfPushIdUnderSecret) {
    // RFC 4231 test case 2: HMAC-SHA256(key "Jefe", "what do ya want for nothing?").
    EXPECT_EQ(PushIdentity::MakePassword("what do ya want for nothing?", "Jefe"),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    // One argument changes per line, first the push id and then the secret, so a password that
    // ignored either would fail here.
    EXPECT_NE(PushIdentity::MakePassword("pc-1", "secret"), PushIdentity::MakePassword("pc-2", "secret"));
    EXPECT_NE(PushIdentity::MakePassword("pc-1", "secret"), PushIdentity::MakePassword("pc-1", "other"));
}

TEST(PushIdentityTest, FromParameterChecksTheBlock) {
    struct Case {
        const char* type;
        const char* clientId;
        const char* appId;
        const char* secret;
        bool ok;
    };
    // Each refused row breaks one rule. "{app}" and "secret" are accepted in
    // FullWidthFieldsNeedNoTerminator, so in these rows the marked field is what causes the
    // refusal.
    const Case cases[] = {
        {"pc", "00:11:22:33:44:55", "{6F1C2A9E-4B7D-4E85-9A3C-2D5E8B71F0A4}", "Vk7pQ2mX9sLr4TzN", true},
        {"", "00:11:22:33:44:55", "{app}", "secret", false},      // no client type
        {"PC", "00:11:22:33:44:55", "{app}", "secret", false},    // upper case
        {"p/c", "00:11:22:33:44:55", "{app}", "secret", false},   // topic separator
        {"pc", "", "{app}", "secret", false},                     // no client id
        {"pc", "00:11\n22", "{app}", "secret", false},            // control character
        {"pc", "00:11:22:33:44:55", "{app}", "", false},          // no secret
        {"pc", "00:11:22:33:44:55", "{a\tpp}", "secret", false},  // control character in app id
    };
    for (const Case& c : cases) {
        // The secret is left out of the trace; the row without one is still told apart by its
        // other fields.
        SCOPED_TRACE(std::string(c.type) + "|" + c.clientId + "|" + c.appId);
        const CPM_PARAMETER param = MakeParam(c.type, c.clientId, c.appId, c.secret);
        PushIdentity identity;
        std::string error;
        EXPECT_EQ(PushIdentity::FromParameter(param, identity, error), c.ok);
        if (c.ok) {
            // The expected values are built from the plain strings, so this also shows that the
            // zero padding of the fields does not get into the hash. The password is keyed over
            // the finished push id, not over the client id.
            EXPECT_EQ(identity.PushId(), PushIdentity::MakePushId(c.type, c.clientId, c.appId));
            EXPECT_EQ(identity.Password(), PushIdentity::MakePassword(identity.PushId(), c.secret));
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
}

TEST(PushIdentityTest, FullWidthFieldsNeedNoTerminator) {
    CPM_PARAMETER param = MakeParam("pc", "", "{app}", "secret");
    // Overwrites the empty client id set above. Reading the field as a C string would run on into
    // the memory behind it, so the reader has to stop at the field's width.
    std::memset(param.szClientId, 'A', sizeof(param.szClientId));  // 64 characters, no zero
    PushIdentity identity;
    std::string error;
    ASSERT_TRUE(PushIdentity::FromParameter(param, identity, error)) << error;
    // Losing the last character or reading one too many would hash a different text and give
    // another id.
    EXPECT_EQ(identity.PushId(), PushIdentity::MakePushId("pc", std::string(64, 'A'), "{app}"));
}

// The ack topic is one level below the delivery topic, so a subscription to exactly "push/pc-ab"
// does not receive the acks. A "/" inside the id would shift these levels.
TEST(PushIdentityTest, TopicsFollowThePushId) {
    EXPECT_EQ(PushIdentity::DeliveryTopic("pc-ab"), "push/pc-ab");
    EXPECT_EQ(PushIdentity::AckTopic("pc-ab"), "push/pc-ab/ack");
}

TEST(PushSettingsTest, DefaultsHaveTheirFixedWidths) {
    // Length 38 puts the closing brace at index 37, with 36 characters between the braces.
    EXPECT_EQ(std::strlen(PushSettings::kDefaultAppId), 38u);
    EXPECT_EQ(PushSettings::kDefaultAppId[0], '{');
    EXPECT_EQ(PushSettings::kDefaultAppId[37], '}');
    EXPECT_EQ(std::strlen(PushSettings::kDefaultAppSecret), 16u);
}

TEST(PushEnvelopeTest, ParsesValidDeliveries) {
    struct Case {
        std::string payload;
        bool idIsString;
        std::string message;
    };
    // In the first row the message is itself JSON inside a string: Parse removes one layer of
    // escapes and hands on the text unparsed. The second shows that an empty message is valid,
    // unlike an empty id. The third shows that key order and unknown keys do not matter.
    const Case cases[] = {
        {R"({"id":"d-1","message":"[{\"content\":{\"alert\":{\"msgType\":\"online\"}}}]"})", true,
         R"([{"content":{"alert":{"msgType":"online"}}}])"},
        {R"({"id":42,"message":""})", false, ""},
        {R"({"message":"x","id":"z","extra":true})", true, "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        PushEnvelope envelope;
        std::string error;
        ASSERT_TRUE(PushEnvelope::Parse(c.payload.data(), c.payload.size(), envelope, error)) << error;
        // The id keeps its JSON type because MakeAck has to send it back in the same form.
        EXPECT_EQ(envelope.Id().isString(), c.idIsString);
        EXPECT_EQ(envelope.Message(), c.message);
    }
}

TEST(PushEnvelopeTest, RejectsMalformedDeliveries) {
    // One character over the limit, the shortest id that is too long.
    const std::string longId(PushEnvelope::kMaxIdLength + 1, 'i');
    const std::string cases[] = {
        "",
        "not json",
        R"([{"id":"1","message":"x"}])",                // not an object
        R"({"message":"x"})",                           // no id
        R"({"id":"","message":"x"})",                   // empty id
        R"({"id":")" + longId + R"(","message":"x"})",  // id too long
        R"({"id":1.5,"message":"x"})",                  // id not an integer
        R"({"id":{"a":1},"message":"x"})",              // id not a scalar
        R"({"id":"1"})",                                // no message
        R"({"id":"1","message":["x"]})",                // message not a string
        R"({"id":"1","message":"x"} trailing)",         // extra text
        R"({"id":"1","id":"2","message":"x"})",         // duplicate key
    };
    for (const std::string& payload : cases) {
        SCOPED_TRACE(payload);
        PushEnvelope envelope;
        std::string error;
        EXPECT_FALSE(PushEnvelope::Parse(payload.data(), payload.size(), envelope, error));
        EXPECT_FALSE(error.empty());
    }
}

// A delivery nested far deeper than the reader allows is refused with a reason; it must not
// throw out of the broker's message callback.
TEST(PushEnvelopeTest, RejectsDeeplyNestedDelivery) {
    // Each level costs two bytes, one bracket on each side, so half the payload limit is about the
    // deepest nesting that fits. Taking off 64 levels frees 128 bytes for the 33 bytes of text
    // around the brackets.
    for (size_t depth : {size_t(1001), size_t(20000), PushEnvelope::kMaxPayload / 2 - 64}) {
        SCOPED_TRACE(depth);
        const std::string payload =
            R"({"id":"1","message":"x","extra":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
        // The payload must stay within the size limit, or it would be refused for its size and the
        // nesting check would not be reached.
        ASSERT_LE(payload.size(), PushEnvelope::kMaxPayload);
        PushEnvelope envelope;
        std::string error;
        // Starts as true so that a throw, which skips the assignment, cannot pass for a refusal.
        bool ok = true;
        EXPECT_NO_THROW(ok = PushEnvelope::Parse(payload.data(), payload.size(), envelope, error));
        EXPECT_FALSE(ok);
        EXPECT_NE(error.find("nested deeper"), std::string::npos) << error;
        // A refused delivery must not leave its message in the envelope, even though "message"
        // stands before the nested part.
        EXPECT_TRUE(envelope.Message().empty());
    }
    // Nesting within the limit is still read.
    const std::string payload =
        R"({"id":"1","message":"x","extra":)" + std::string(100, '[') + std::string(100, ']') + "}";
    PushEnvelope envelope;
    std::string error;
    EXPECT_TRUE(PushEnvelope::Parse(payload.data(), payload.size(), envelope, error)) << error;
    EXPECT_EQ(envelope.Message(), "x");
}

TEST(PushEnvelopeTest, RejectsOversizedDelivery) {
    // The message alone uses up the whole limit, so the JSON around it takes the payload over. The
    // text is otherwise well formed, which leaves size as the only reason to refuse it.
    std::string payload = R"({"id":"1","message":")" + std::string(PushEnvelope::kMaxPayload, 'x') + R"("})";
    PushEnvelope envelope;
    std::string error;
    EXPECT_FALSE(PushEnvelope::Parse(payload.data(), payload.size(), envelope, error));
    EXPECT_NE(error.find("larger"), std::string::npos);
}

TEST(PushEnvelopeTest, AckEchoesIdWithItsType) {
    // Compares the exact text: id first, no spaces, no line end. The string id keeps its quotes,
    // and the number 42 below has none.
    EXPECT_EQ(PushEnvelope::MakeAck(vtl::Json::Value("d-1"), "200"), R"({"id":"d-1","reply":"200"})");
    EXPECT_EQ(PushEnvelope::MakeAck(vtl::Json::Value(vtl::Json::Int64(42)), "200"),
              R"({"id":42,"reply":"200"})");
    // A quote in the id and a line break in the reply must come out escaped, or the ack would not
    // be valid JSON.
    EXPECT_EQ(PushEnvelope::MakeAck(vtl::Json::Value("q\"x"), "a\nb"), R"({"id":"q\"x","reply":"a\nb"})");
}
