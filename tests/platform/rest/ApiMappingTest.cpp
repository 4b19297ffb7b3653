// Round trips of the JSON mapping: request structs to the body the server receives, and
// answer data to response structs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include <RestTestServer.h>
#include <tamrix/ApiTable.h>
#include <tamrix/Signature.h>
#include <tamrix/tamrix.h>

namespace {

using tamrixtest::AnswerText;
using tamrixtest::RestTestServer;

// Uses EXPECT because a fatal ASSERT cannot be used in a function that returns a value; after a
// failure the caller goes on with whatever was parsed.
vtl::Json::Value Parse(const std::string& text) {
    vtl::Json::Value value;
    EXPECT_TRUE(vtl::Json::Reader().parse(text, value)) << text;
    return value;
}

// Each test gets its own server and a client connected to it over loopback. A test sets the
// server's answer if it needs one, calls Send, then checks the body through LastBody and the
// response struct directly.
class ApiMappingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here skips the test body, but TearDown still runs, with m_client at 0.
        ASSERT_GT(m_server.Port(), 0);
        m_client = tamrix_client_create("127.0.0.1", m_server.Port(), false);
        ASSERT_NE(m_client, 0u);
    }
    void TearDown() override { tamrix_client_destroy(m_client); }

    // The untyped pointers let one helper serve all operations, so the compiler does not check
    // that request and response belong together.
    int Send(void* request, void* response) {
        return tamrix_client_request_with_cost(m_client, request, response, tamrixtest::kRequestSeconds,
                                               nullptr, nullptr, nullptr, false);
    }
    // The body the server received last, checked against the table.
    vtl::Json::Value LastBody(const char* group, const char* operation) {
        const auto seen = m_server.Requests();
        EXPECT_FALSE(seen.empty());
        // EXPECT_FALSE does not stop the function, and back() on an empty vector is undefined.
        if (seen.empty()) {
            return vtl::Json::Value();
        }
        EXPECT_EQ(seen.back().path, std::string("/api/") + group + "/" + operation);
        vtl::Json::Value body = Parse(seen.back().body);
        std::string error;
        // Checking against the table as well catches a body that matches a test's expectation but
        // not the declared request. The group and operation must exist in the table, since the
        // result of FindApi is dereferenced.
        EXPECT_TRUE(tamrix::ValidateJson(tamrix::FindApi(group, operation)->request, body, &error)) << error;
        return body;
    }

    RestTestServer m_server;
    tamrix_client_handle m_client = 0;
};

TEST_F(ApiMappingTest, TextListsAndNullTexts) {
    auto* request = tamrix_api_init_smbMessage_DeleteAlarmMessageRequest();
    auto* response = tamrix_api_init_smbMessage_DeleteAlarmMessageResponse();
    for (const char* id : {"a1", "a2", "a3"}) {
        char* text = const_string_new(id);
        // The list holds char pointers, so the address and size of the pointer are passed, not the
        // characters. The test does not free the texts itself.
        ASSERT_EQ(free_buffer_append(&request->alarmIds, &text, sizeof text), 0);
    }
    request->channelNo = const_string_new("12");
    request->corpId = const_string_new("corp-1");
    // deviceId left null: sent as ""
    ASSERT_EQ(Send(request, response), TAMRIX_OK);
    const vtl::Json::Value expected =
        Parse(R"({"alarmIds":["a1","a2","a3"],"channelNo":"12","corpId":"corp-1","deviceId":""})");
    EXPECT_EQ(LastBody("smbMessage", "DeleteAlarmMessage"), expected);
    // No reply was set in this test, so 10000 comes from the server's default answer.
    EXPECT_EQ(response->header.code, 10000);
    tamrix_object_release(request);
    tamrix_object_release(response);
}

TEST_F(ApiMappingTest, NestedRecordListsInAnswers) {
    const char* data = R"({"corps":[
        {"corpId":"c1","corpName":"One","corpIcon":"i1","sdkParam":"s1","pushParam":"p1",
         "miniApps":[{"appId":"1","appCode":"t2","appDesc":"t3","appStatus":"t4","appUrl":"t5","appIcon":"t6",
                      "appName":"t7"},{"appId":"2"}]},
        {"corpId":"c2","miniApps":[]}]})";
    // The answer has to be set before Send, which waits for the response.
    m_server.Reply(200, AnswerText(10000, "", Parse(data)));
    auto* request = tamrix_api_init_smbCorp_CorpMiniAppListRequest();
    auto* response = tamrix_api_init_smbCorp_CorpMiniAppListResponse();
    ASSERT_EQ(Send(request, response), TAMRIX_OK);
    // A request without fields is sent as an empty object, not as null.
    EXPECT_EQ(LastBody("smbCorp", "CorpMiniAppList"), vtl::Json::Value(vtl::Json::objectValue));
    // Counts are checked with ASSERT before any element is read, because indexing past the end of
    // the list would be undefined.
    ASSERT_EQ(response->corps.count, 2);
    // The list's data pointer is untyped, so the cast has to name the element type that the
    // operation declares. The nested miniApps lists work the same way.
    const auto* corps = static_cast<const tamrix_smbCorp_CorpEntry*>(response->corps.data);
    EXPECT_STREQ(corps[0].corpId, "c1");
    EXPECT_STREQ(corps[0].corpName, "One");
    EXPECT_STREQ(corps[0].pushParam, "p1");
    ASSERT_EQ(corps[0].miniApps.count, 2);
    const auto* apps = static_cast<const tamrix_smbCorp_MiniAppEntry*>(corps[0].miniApps.data);
    EXPECT_STREQ(apps[0].appId, "1");
    EXPECT_STREQ(apps[0].appCode, "t2");
    EXPECT_STREQ(apps[0].appName, "t7");
    EXPECT_STREQ(apps[1].appId, "2");
    EXPECT_EQ(apps[1].appName, nullptr);  // absent text reads as null
    EXPECT_STREQ(corps[1].corpId, "c2");
    // Null marks a missing text in answers, while in requests a null text is sent as "". The two
    // directions are not symmetric.
    EXPECT_EQ(corps[1].corpName, nullptr);
    EXPECT_EQ(corps[1].miniApps.count, 0);
    tamrix_object_release(request);
    tamrix_object_release(response);
}

TEST_F(ApiMappingTest, NumbersAndTextsBothWays) {
    vtl::Json::Value data(vtl::Json::objectValue);
    data["total"] = 2;
    // Starts from the table's own description of a device entry, so fields not set below are
    // present with empty values. Index 1 relies on the device list being the second field of the
    // response.
    vtl::Json::Value device =
        tamrix::EmptyJson(*tamrix::FindApi("smbDevice", "DeviceChannelStatusList")->response[1].element);
    device["deviceId"] = "SN1";
    device["channelCount"] = 2;
    vtl::Json::Value channel(vtl::Json::objectValue);
    channel["status"] = "online";
    channel["channelNo"] = "1";
    // append stores a copy, so each level is completed before it goes into its parent: channel
    // into device, then device into data.
    device["channels"].append(channel);
    data["devices"].append(device);
    m_server.Reply(200, AnswerText(10000, "", data));

    auto* request = tamrix_api_init_smbDevice_DeviceChannelStatusListRequest();
    auto* response = tamrix_api_init_smbDevice_DeviceChannelStatusListResponse();
    request->corpId = const_string_new("corp");
    for (const char* serial : {"SN1", "SN2"}) {
        char* text = const_string_new(serial);
        ASSERT_EQ(free_buffer_append(&request->deviceIds, &text, sizeof text), 0);
    }
    ASSERT_EQ(Send(request, response), TAMRIX_OK);
    EXPECT_EQ(LastBody("smbDevice", "DeviceChannelStatusList"),
              Parse(R"({"corpId":"corp","deviceIds":["SN1","SN2"]})"));
    // The answer says total 2 but lists one device. Both are read as sent; total is not worked out
    // from the list.
    EXPECT_EQ(response->total, 2);
    ASSERT_EQ(response->devices.count, 1);
    const auto& got = static_cast<const tamrix_smbDevice_StatusDeviceEntry*>(response->devices.data)[0];
    EXPECT_STREQ(got.deviceId, "SN1");
    EXPECT_EQ(got.channelCount, 2);
    ASSERT_EQ(got.channels.count, 1);
    EXPECT_STREQ(static_cast<const tamrix_smbDevice_StatusChannelEntry*>(got.channels.data)[0].status,
                 "online");
    tamrix_object_release(request);
    tamrix_object_release(response);
}

TEST_F(ApiMappingTest, LoginAnswerTextsInOrder) {
    vtl::Json::Value data(vtl::Json::objectValue);
    const auto& fields = tamrix::FindApi("smbAccount", "LoginAccount")->response;
    // Each field gets its place in the table as its value, "v1", "v2" and so on, under the JSON
    // name the table gives. Two members mapped the wrong way round would then show each other's
    // number.
    for (size_t i = 0; i < fields.size(); ++i) {
        data[fields[i].json] = "v" + std::to_string(i + 1);
    }
    m_server.Reply(200, AnswerText(10000, "", data));
    auto* request = tamrix_api_init_smbAccount_LoginAccountRequest();
    auto* response = tamrix_api_init_smbAccount_LoginAccountResponse();
    ASSERT_EQ(Send(request, response), TAMRIX_OK);
    // Listed in the table's order, so entry i must hold "v" followed by i + 1: token is "v1" and
    // uuid, the tenth, is "v10".
    const char* const got[] = {response->token,  response->refreshToken, response->expireTime,
                               response->userId, response->account,      response->nickname,
                               response->email,  response->sessionId,    response->avatarUrl,
                               response->uuid};
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_STREQ(got[i], ("v" + std::to_string(i + 1)).c_str());
    }
    tamrix_object_release(request);
    tamrix_object_release(response);
}

TEST_F(ApiMappingTest, FileFieldSendsTheFileBytes) {
    char path[] = "/tmp/tamrix-upload-XXXXXX";
    // mkstemp writes the real name over the X's, so path must be a writable array and is usable
    // only after this call.
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // The explicit length of 11 is needed because the bytes contain a zero, where a plain C string
    // would end after 8. It also shows that the upload is not cut at that zero.
    const std::string bytes("\x89PNG\r\n\x1a\n\0\x01\x02", 11);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);

    auto* request = tamrix_api_init_smbFile_UploadFileRequest();
    auto* response = tamrix_api_init_smbFile_UploadFileResponse();
    request->uploadToken = const_string_new("up-1");
    request->filePath = const_string_new(path);
    ASSERT_EQ(Send(request, response), TAMRIX_OK);
    const vtl::Json::Value body = LastBody("smbFile", "UploadFile");
    // Only the file name is sent, without its directory; substr(5) drops "/tmp/".
    EXPECT_EQ(body["filePath"]["name"].asString(), std::string(path).substr(5));
    std::string decoded;
    ASSERT_TRUE(tamrix::Base64Decode(body["filePath"]["data"].asString(), &decoded));
    EXPECT_EQ(decoded, bytes);
    std::remove(path);

    // a missing file is refused before anything is sent
    const size_t sent = m_server.Requests().size();
    // The request still holds the path of the file just removed. The unchanged request count shows
    // that the file is read before anything goes out.
    EXPECT_EQ(Send(request, response), TAMRIX_ERR_ARGUMENT);
    // The response is filled in even though no request was sent, and the error names the field at
    // fault.
    EXPECT_STREQ(response->header.error, "request not sent: filePath: file cannot be read");
    EXPECT_EQ(m_server.Requests().size(), sent);
    tamrix_object_release(request);
    tamrix_object_release(response);
}

TEST_F(ApiMappingTest, WrongElementSizeIsRefused) {
    auto* request = tamrix_api_init_smbCloud_DeleteCloudRecordsRequest();
    auto* response = tamrix_api_init_smbCloud_DeleteCloudRecordsResponse();
    const int notAPointer = 5;
    // The append itself succeeds, because the buffer takes elements of any size. The mismatch is
    // found when the request is mapped: an int of 4 bytes where a pointer, 8 bytes on a 64-bit
    // system, is expected.
    ASSERT_EQ(free_buffer_append(&request->recordIds, &notAPointer, sizeof notAPointer), 0);
    EXPECT_EQ(Send(request, response), TAMRIX_ERR_ARGUMENT);
    // The server is new for this test, so an empty list means that nothing was sent at all.
    EXPECT_TRUE(m_server.Requests().empty());
    tamrix_object_release(request);
    tamrix_object_release(response);
}

}  // namespace
