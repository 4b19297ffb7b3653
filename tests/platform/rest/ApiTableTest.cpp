/*
 * Checks the table that describes every API: its group and operation, its request and response
 * fields, and its optional page list. The tests walk AllApis and look entries up with FindApi,
 * then use the same field lists to build empty JSON and to validate bodies. Validation stops at
 * the first bad member and reports its path, so the expected texts depend on the exact nesting.
 * The last test expands TAMRIX_APIS instead, which ties the generated C constructors to their
 * group and operation names.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include <tamrix/ApiTable.h>
#include <tamrix/tamrix.h>

namespace {

TEST(ApiTableTest, HoldsTheTwentyNineApisOnce) {
    const std::set<std::string> expected = {
        "smbAccount/CheckImageCode",
        "smbAccount/CheckLoginQRCode",
        "smbAccount/GetImageCode",
        "smbAccount/GetLoginQRCode",
        "smbAccount/LoginAccount",
        "smbAccount/Logout",
        "smbAccount/ModifyUserInfo",
        "smbClient/BannerList",
        "smbClient/CleanPushConfig",
        "smbClient/GetServerConfig",
        "smbClient/LatestVersion",
        "smbClient/SetPushConfig",
        "smbCloud/CloudRecordBitmap",
        "smbCloud/CloudRecordListDecrease",
        "smbCloud/DeleteCloudRecords",
        "smbCloud/GetCloudRecordByToken",
        "smbCorp/CorpInfo",
        "smbCorp/CorpMiniAppList",
        "smbDept/CorpDeptListInLine",
        "smbDevice/DeviceChannelListByDept",
        "smbDevice/DeviceChannelStatusList",
        "smbDevice/DeviceOperating",
        "smbFile/TempFileUploadToken",
        "smbFile/UploadFile",
        "smbMessage/AlarmMessageBitmap",
        "smbMessage/AlarmMessageList",
        "smbMessage/DeleteAlarmMessage",
        "transparent/SaasTransparent",
        "transparent/CivilTransparent",
    };
    std::set<std::string> seen;
    for (const tamrix::ApiSpec& api : tamrix::AllApis()) {
        // The second part of insert's result is false for a duplicate, so an API listed twice
        // fails here even though the set comparison after the loop would not notice it.
        EXPECT_TRUE(seen.insert(std::string(api.group) + "/" + api.operation).second) << api.name;
        // Addresses are compared, not contents: FindApi must return the table's own entry, so
        // AllApis has to hand out the same lasting objects on each call.
        EXPECT_EQ(tamrix::FindApi(api.group, api.operation), &api);
        EXPECT_EQ(tamrix::ApiPath(api), std::string("/api/") + api.group + "/" + api.operation);
    }
    // Set equality works both ways: an API missing from the table and one added without being
    // listed above both fail. Adding an API means extending the expected set as well.
    EXPECT_EQ(seen, expected);
    // The lookup is case-sensitive, and an unknown operation in a known group gives null rather
    // than a near match.
    EXPECT_EQ(tamrix::FindApi("smbaccount", "LoginAccount"), nullptr);
    EXPECT_EQ(tamrix::FindApi("smbAccount", "Nothing"), nullptr);
    // The success code depends on the API: two operations of the same group differ, 1000 against
    // 10000, so callers cannot compare with one constant.
    EXPECT_EQ(tamrix::SuccessCode(*tamrix::FindApi("transparent", "CivilTransparent")), 1000);
    EXPECT_EQ(tamrix::SuccessCode(*tamrix::FindApi("transparent", "SaasTransparent")), 10000);
}

// Checks one level of fields and calls itself for the element type of each record list. Names must
// be unique within their own level, and the dotted path built on the way down tells where a
// duplicate sits.
void CheckFields(const std::vector<tamrix::FieldSpec>& fields, const std::string& where) {
    std::set<std::string> names;
    for (const tamrix::FieldSpec& field : fields) {
        EXPECT_TRUE(names.insert(field.name).second) << where << "." << field.name;
        EXPECT_STREQ(field.name, field.json);
        EXPECT_TRUE(field.name[0] >= 'a' && field.name[0] <= 'z') << field.name;
        // Holds in both directions: a record list must have an element description, and a field of
        // another kind must have none. The recursion below relies on the pointer alone.
        EXPECT_EQ(field.kind == tamrix::FieldKind::RecordList, field.element != nullptr) << field.name;
        if (field.element) {
            CheckFields(*field.element, where + "." + field.name);
        }
    }
}

TEST(ApiTableTest, FieldsAreWellFormed) {
    for (const tamrix::ApiSpec& api : tamrix::AllApis()) {
        CheckFields(api.request, std::string(api.name) + " request");
        CheckFields(api.response, std::string(api.name) + " response");
    }
    // Declared order as the managers fill them.
    const tamrix::ApiSpec* list = tamrix::FindApi("smbMessage", "AlarmMessageList");
    ASSERT_NE(list, nullptr);
    // The size is asserted before indexing, since reading past the end of the vector would be
    // undefined. Inserting or reordering request fields breaks the index checks that follow.
    ASSERT_EQ(list->request.size(), 8u);
    EXPECT_EQ(list->request[0].kind, tamrix::FieldKind::Int);
    EXPECT_STREQ(list->request[2].name, "lastAlarmId");
    EXPECT_STREQ(list->request[7].name, "deviceId");
    const tamrix::ApiSpec* status = tamrix::FindApi("smbDevice", "DeviceChannelStatusList");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->request[1].kind, tamrix::FieldKind::StringList);
    ASSERT_EQ(status->response[1].element->size(), 6u);
    // A record list inside a record list: entry 1 of the device fields is itself a list, which the
    // nested validation test uses as its channels.
    EXPECT_EQ((*status->response[1].element)[1].kind, tamrix::FieldKind::RecordList);
    const tamrix::ApiSpec* channels = tamrix::FindApi("smbDevice", "DeviceChannelListByDept");
    ASSERT_NE(channels, nullptr);
    EXPECT_EQ(channels->response[1].element->size(), 18u);
    EXPECT_TRUE(tamrix::FindApi("smbAccount", "LoginAccount")->request.empty());
    EXPECT_EQ(tamrix::FindApi("smbAccount", "LoginAccount")->response.size(), 10u);
}

// The page lists name a request field of the count asked (a number or a text) and a record
// list of the answer, for exactly the three paged APIs.
TEST(ApiTableTest, PageListsNameTheirFields) {
    std::set<std::string> paged;
    for (const tamrix::ApiSpec& api : tamrix::AllApis()) {
        // The two names come as a pair: both null for an API without pages, both set for a paged
        // one.
        ASSERT_EQ(api.pageCount == nullptr, api.pageList == nullptr) << api.name;
        if (!api.pageCount) {
            continue;
        }
        paged.insert(api.name);
        bool count = false;
        for (const tamrix::FieldSpec& field : api.request) {
            // The comparison binds tighter than && and |=, so count becomes true if one single
            // field has both the right name and a fitting kind. The std::string makes it compare
            // characters instead of pointers.
            count |= std::string(field.name) == api.pageCount &&
                     (field.kind == tamrix::FieldKind::Int || field.kind == tamrix::FieldKind::String);
        }
        bool list = false;
        for (const tamrix::FieldSpec& field : api.response) {
            list |= std::string(field.name) == api.pageList && field.kind == tamrix::FieldKind::RecordList;
        }
        EXPECT_TRUE(count) << api.name;
        EXPECT_TRUE(list) << api.name;
    }
    EXPECT_EQ(paged, (std::set<std::string>{"smbMessage_AlarmMessageList", "smbCloud_CloudRecordListDecrease",
                                            "smbDevice_DeviceChannelListByDept"}));
}

TEST(ApiTableTest, EmptyJsonValidates) {
    for (const tamrix::ApiSpec& api : tamrix::AllApis()) {
        std::string error;
        // EmptyJson must include each member that validation requires, with a value of the right
        // type, for requests and responses alike. Later tests rely on this when they start from an
        // empty body and spoil one member.
        EXPECT_TRUE(tamrix::ValidateJson(api.request, tamrix::EmptyJson(api.request), &error))
            << api.name << error;
        EXPECT_TRUE(tamrix::ValidateJson(api.response, tamrix::EmptyJson(api.response), &error))
            << api.name << error;
    }
}

TEST(ApiTableTest, ValidateJsonNamesTheFirstBadMember) {
    const tamrix::ApiSpec* api = tamrix::FindApi("smbDevice", "DeviceChannelStatusList");
    ASSERT_NE(api, nullptr);
    struct Case {
        const char* json;
        bool ok;
        const char* error;
    };
    // Unknown members such as extra are accepted, while a missing or mistyped one is refused. List
    // positions count from 0, so the number in ["a",2] is reported as deviceIds[1]. An accepted
    // body leaves the error empty.
    const Case cases[] = {
        {R"({"corpId":"c","deviceIds":["a","b"]})", true, ""},
        {R"({"corpId":"c","deviceIds":[],"extra":1})", true, ""},
        {R"({"deviceIds":[]})", false, "corpId: missing"},
        {R"({"corpId":1,"deviceIds":[]})", false, "corpId: expected a string"},
        {R"({"corpId":"c","deviceIds":["a",2]})", false, "deviceIds[1]: expected a string"},
        {R"({"corpId":"c","deviceIds":"a"})", false, "deviceIds: expected an array of strings"},
        {R"(["corpId"])", false, "body: expected an object"},
    };
    for (const Case& c : cases) {
        vtl::Json::Value value;
        vtl::Json::Reader reader;
        ASSERT_TRUE(reader.parse(c.json, value)) << c.json;
        std::string error;
        EXPECT_EQ(tamrix::ValidateJson(api->request, value, &error), c.ok) << c.json;
        EXPECT_EQ(error, c.error) << c.json;
    }
    // nested records and numbers
    const tamrix::ApiSpec* statusList = api;
    vtl::Json::Value answer = tamrix::EmptyJson(statusList->response);
    vtl::Json::Value device = tamrix::EmptyJson(*statusList->response[1].element);
    // An object without members is added as the only channel, so the first thing missing is its
    // status, two lists deep: devices[0].channels[0].status.
    device["channels"].append(vtl::Json::Value(vtl::Json::objectValue));
    answer["devices"].append(device);
    std::string error;
    EXPECT_FALSE(tamrix::ValidateJson(statusList->response, answer, &error));
    EXPECT_EQ(error, "devices[0].channels[0].status: missing");
    // The channel is repaired first, so that total is the only member left to fail in the next
    // check. The two element steps go from the device fields to the channel fields.
    answer["devices"][0]["channels"][0] = tamrix::EmptyJson(*(*statusList->response[1].element)[1].element);
    answer["total"] = 1.5;
    EXPECT_FALSE(tamrix::ValidateJson(statusList->response, answer, &error));
    EXPECT_EQ(error, "total: expected a 32-bit integer");
    answer["total"] = 3;
    EXPECT_TRUE(tamrix::ValidateJson(statusList->response, answer, &error)) << error;
}

TEST(ApiTableTest, ValidateJsonChecksFiles) {
    const tamrix::ApiSpec* upload = tamrix::FindApi("smbFile", "UploadFile");
    ASSERT_NE(upload, nullptr);
    vtl::Json::Value body = tamrix::EmptyJson(upload->request);
    // A file field is an object in JSON, and its data member carries the content as Base64 text.
    body["filePath"]["data"] = "aGVsbG8=";
    std::string error;
    EXPECT_TRUE(tamrix::ValidateJson(upload->request, body, &error)) << error;
    // The space and the exclamation mark are outside the Base64 alphabet, so the error names the
    // inner member, not just filePath.
    body["filePath"]["data"] = "not base64!";
    EXPECT_FALSE(tamrix::ValidateJson(upload->request, body, &error));
    EXPECT_EQ(error, "filePath.data: expected Base64");
}

// Every constructor makes a zeroed object of its own API that its release function frees.
TEST(ApiTableTest, ConstructorsMatchTheTable) {
// Expands to one block per API. The # operator turns the arguments into texts that join around a
// dot, so smbAccount and GetImageCode give "smbAccount.GetImageCode"; the table's own name and the
// path use an underscore and a slash instead.
#define CHECK_API_CONSTRUCTORS(name, group, operation)                          \
    {                                                                           \
        tamrix_##name##Request* request = tamrix_api_init_##name##Request();    \
        tamrix_##name##Response* response = tamrix_api_init_##name##Response(); \
        ASSERT_NE(request, nullptr);                                            \
        ASSERT_NE(response, nullptr);                                           \
        EXPECT_STREQ(request->header.api_name, #group "." #operation);          \
        EXPECT_EQ(request->header.uri, nullptr);                                \
        EXPECT_EQ(response->header.http_status, 0);                             \
        EXPECT_EQ(response->header.content, nullptr);                           \
        ASSERT_NE(request->header.release, nullptr);                            \
        request->header.release(request);                                       \
        tamrix_object_release(response);                                        \
    }
    TAMRIX_APIS(CHECK_API_CONSTRUCTORS)
#undef CHECK_API_CONSTRUCTORS
    tamrix_object_release(nullptr);
}

}  // namespace
