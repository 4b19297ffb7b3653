/*
 * Checks which member names count as secret and how their values are replaced by *** in log text.
 * IsSecretName is tried on names alone, then MaskSecrets on whole texts, JSON or not, where
 * everything outside the masked values must come back byte for byte.
 */
#include <gtest/gtest.h>

#include <tamrix/LogMask.h>

namespace {

TEST(LogMaskTest, SecretNames) {
    for (const char* name : {"password", "newPassword", "pass_word_x", "PASSWD", "pwd", "devicePwd", "key",
                             "streamKey", "appSecret", "token", "uploadToken", "refresh_token", "signature",
                             "sign", "sessionId", "session-id", "auth", "Authorization"}) {
        EXPECT_TRUE(tamrix::IsSecretName(name)) << name;
    }
    // "keyword" holds "key" and "signal" starts with "sign", so a plain substring search would
    // wrongly match them.
    for (const char* name :
         {"account", "service", "deviceId", "keyword", "signal", "imageData", "sdkParam", ""}) {
        EXPECT_FALSE(tamrix::IsSecretName(name)) << name;
    }
}

TEST(LogMaskTest, MasksValuesOfSecretMembers) {
    struct Case {
        const char* in;
        const char* out;
    };
    // A masked value becomes a string whatever it was, so 12345 turns into "***". A value cut off
    // before its closing quote still gets one.
    const Case cases[] = {
        {R"({"account":"bob","password":"hunter2"})", R"({"account":"bob","password":"***"})"},
        {R"({"token" : "a\"b", "x":1})", R"({"token" : "***", "x":1})"},
        {R"({"key":12345,"n":2})", R"({"key":"***","n":2})"},
        {R"({"data":{"sessionId":"s1","list":[{"token":"t"}]}})",
         R"({"data":{"sessionId":"***","list":[{"token":"***"}]}})"},
        // escaped JSON inside a string value
        {R"({"request":"{\"password\":\"p\",\"a\":1}"})", R"({"request":"{\"password\":\"***\",\"a\":1}"})"},
        // cut-off text
        {R"({"a":"b","token":"abc)", R"({"a":"b","token":"***")"},
        // secret names as values are left alone
        {R"({"name":"password","value":"x"})", R"({"name":"password","value":"x"})"},
        {"not json at all", "not json at all"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tamrix::MaskSecrets(c.in), c.out) << c.in;
    }
}

TEST(LogMaskTest, TextWithoutSecretsIsUnchanged) {
    const std::string text =
        R"({"code":10000,"message":"ok","data":{"list":["a","b"],"n":-1.5e3,"t":true,"u":"\u4e2d\n"}})";
    EXPECT_EQ(tamrix::MaskSecrets(text), text);
}

}  // namespace
