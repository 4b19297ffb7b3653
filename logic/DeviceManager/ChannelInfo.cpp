#include "DeviceManager/ChannelInfo.h"

#include "vtl/Json.h"
#include "vtl/JsonText.h"

namespace ZRLogic {

namespace {

// A member read as text: strings as they are, numbers and booleans as their text, "" otherwise.
std::string MemberText(const vtl::Json::Value& obj, const char* key) {
    const vtl::Json::Value& v = obj[key];
    if (v.isString() || v.isNumeric() || v.isBool()) {
        return v.asString();
    }
    return std::string();
}

// A member read as a 32-bit integer: numbers that fit, 0 otherwise (absent included).
int32_t MemberInt(const vtl::Json::Value& obj, const char* key) {
    const vtl::Json::Value& v = obj[key];
    if (v.isNumeric() && v.isConvertibleTo(vtl::Json::intValue)) {
        return v.asInt();
    }
    return 0;
}

}  // namespace

std::string ChannelInfo_t::ToJson() const {
    vtl::Json::Value root(vtl::Json::objectValue);
    root["id"] = strId;
    root["deviceId"] = strDeviceId;
    root["catalog"] = strCatalog;
    root["deviceName"] = strDeviceName;
    root["deviceAbility"] = strDeviceAbility;
    root["encryptMode"] = iEncryptMode;
    root["channelId"] = iChannelId;
    root["channelName"] = strChannelName;
    root["status"] = strStatus;
    root["channelAbility"] = strChannelAbility;
    root["lastOffLineTime"] = strLastOffLineTime;
    vtl::Json::FastWriter writer;
    return writer.write(root);
}

bool ChannelInfo_t::FromJson(const std::string& strJson) {
    // Standard JSON only: no comments, nothing after the value.
    vtl::Json::Value root;
    if (!vtl::JsonText::Read(strJson, &root, vtl::JsonReadOptions::Standard())) {
        return false;
    }
    // Valid JSON that is not an object carries no channel: treated like a text that does not parse.
    if (!root.isObject()) {
        return false;
    }
    strId = MemberText(root, "id");
    strDeviceId = MemberText(root, "deviceId");
    strCatalog = MemberText(root, "catalog");
    strDeviceName = MemberText(root, "deviceName");
    strDeviceAbility = MemberText(root, "deviceAbility");
    iEncryptMode = MemberInt(root, "encryptMode");
    iChannelId = MemberInt(root, "channelId");
    strChannelName = MemberText(root, "channelName");
    strDisplayName = strChannelName;
    strStatus = MemberText(root, "status");
    bOnline = (strStatus != "offline");
    strChannelAbility = MemberText(root, "channelAbility");
    strLastOffLineTime = MemberText(root, "lastOffLineTime");
    return true;
}

}  // namespace ZRLogic
