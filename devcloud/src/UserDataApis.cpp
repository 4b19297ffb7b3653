/*
 * Answers the client's data APIs from the read-only fixture (banners, organisations, mini apps,
 * pass-through answers) and from state gathered at run time (upload tokens, pictures, avatar
 * addresses). Changing an avatar takes three calls in order: TempFileUploadToken issues a token,
 * UploadFile spends it and returns a file address, and ModifyUserInfo accepts that address from
 * the same account. m_lock guards the tokens and avatars; the picture store has its own lock and
 * is called without m_lock held. Refusals go back as an ApiFailure with a code and a text.
 */
#include "UserDataApis.h"

#include <ZRSecurity.h>
#include "vtl/JsonText.h"

#include <algorithm>

#include "ApiHandlers.h"
#include "DevCloudCodes.h"
#include "FixtureModel.h"
#include "Random.h"

namespace devcloud {

namespace {

// A null member counts as absent: it clears *out and succeeds, so a caller that requires the text
// must test for empty itself. On a wrong type *out keeps its old value and *error names the key.
bool ReadText(const vtl::Json::Value& v, const char* key, std::string* out, std::string* error) {
    const vtl::Json::Value& m = v[key];
    if (m.isNull()) {
        out->clear();
        return true;
    }
    if (!m.isString()) {
        *error = std::string("\"") + key + "\" must be a string";
        return false;
    }
    *out = m.asString();
    return true;
}

const FixtureAccount* AccountOf(const FixtureModel& fixture, const ApiCall& call) {
    return fixture.FindAccount(call.caller.session.account);
}

vtl::Json::Value MiniAppsJson(const FixtureCorp& corp, const ServiceAddress& self) {
    vtl::Json::Value apps(vtl::Json::arrayValue);
    for (const FixtureMiniApp& m : corp.miniApps) {
        vtl::Json::Value a(vtl::Json::objectValue);
        a["appId"] = m.appId;
        a["appCode"] = m.appText6;
        a["appDesc"] = m.appDesc;
        a["appStatus"] = m.appStatus;
        a["appUrl"] = OwnAddressOf(self, m.appText5);
        a["appIcon"] = OwnAddressOf(self, m.appIcon);
        a["appName"] = m.appName;
        apps.append(a);
    }
    return apps;
}

}  // namespace

// Entries are appended to *out as they are read, so a failure part way leaves the earlier ones
// there; use *out only after a true result.
bool LoadUserDataFixture(const vtl::Json::Value& root, UserDataFixture* out, std::string* error) {
    const vtl::Json::Value& banners = root["banners"];
    const vtl::Json::Value& apis = root["transparentApis"];
    if ((!banners.isNull() && !banners.isArray()) || (!apis.isNull() && !apis.isArray())) {
        *error = "\"banners\" and \"transparentApis\" must be arrays";
        return false;
    }
    for (const auto& b : banners) {
        FixtureBanner banner;
        // The order matters: isObject comes first, so ReadText looks up keys only in an object.
        // ReadText has then set *error in the other failing cases, and the message below prefixes
        // it.
        if (!b.isObject() || !ReadText(b, "bannerId", &banner.bannerId, error) ||
            !ReadText(b, "title", &banner.title, error) ||
            !ReadText(b, "imageUrl", &banner.imageUrl, error)) {
            *error = "banner: " + (b.isObject() ? *error : std::string("each entry must be an object"));
            return false;
        }
        out->banners.push_back(banner);
    }
    for (const auto& a : apis) {
        FixtureTransparentApi api;
        // Unlike the banner texts, the name is required, because Transparent finds an entry by it.
        // An absent name reads as empty and is refused here.
        if (!a.isObject() || !ReadText(a, "apiName", &api.apiName, error) || api.apiName.empty()) {
            *error = "transparentApis: each entry needs an \"apiName\" text";
            return false;
        }
        const vtl::Json::Value& protocols = a["protocols"];
        if (!protocols.isArray()) {
            *error = "transparentApis: \"protocols\" must be an array of texts";
            return false;
        }
        for (const auto& p : protocols) {
            if (!p.isString()) {
                *error = "transparentApis: \"protocols\" must be an array of texts";
                return false;
            }
            api.protocols.push_back(p.asString());
        }
        // Only a literal true in "civil" makes this a civil entry; an absent or non-boolean value
        // leaves it to the business variant.
        api.saas = !a["civil"].isBool() || !a["civil"].asBool();
        const vtl::Json::Value& response = a["response"];
        if (!response.isObject() && !response.isArray()) {
            *error = "transparentApis: \"response\" must be a JSON object or array";
            return false;
        }
        // Serialised once at load. Transparent then returns this text as a string value, so the
        // client gets JSON inside a string, not a nested object.
        api.response = vtl::JsonText::WriteCompact(response, true);
        out->transparentApis.push_back(api);
    }
    return true;
}

UserDataApis::UserDataApis(const FixtureModel& fixture, const ServiceAddress& self)
    : m_fixture(fixture), m_self(self) {}

// The handlers capture this, so the object must outlive whatever add stores them in. Both
// pass-through APIs share Transparent, and the flag selects which fixture entries each can see;
// the civil one is open to callers without a session.
void UserDataApis::Register(const AddFunction& add) {
    add("smbClient", "BannerList", ApiAccess::Session, [this](const ApiCall& c) { return BannerList(c); });
    add("smbCorp", "CorpMiniAppList", ApiAccess::Session,
        [this](const ApiCall& c) { return CorpMiniAppList(c); });
    add("smbCorp", "CorpInfo", ApiAccess::Session, [this](const ApiCall& c) { return CorpInfo(c); });
    add("smbFile", "TempFileUploadToken", ApiAccess::Session,
        [this](const ApiCall& c) { return TempFileUploadToken(c); });
    add("smbFile", "UploadFile", ApiAccess::Session, [this](const ApiCall& c) { return UploadFile(c); });
    add("smbAccount", "ModifyUserInfo", ApiAccess::Session,
        [this](const ApiCall& c) { return ModifyUserInfo(c); });
    add("transparent", "SaasTransparent", ApiAccess::Session,
        [this](const ApiCall& c) { return Transparent(c, true); });
    add("transparent", "CivilTransparent", ApiAccess::Anyone,
        [this](const ApiCall& c) { return Transparent(c, false); });
}

// ModifyUserInfo calls this with an empty id to get the prefix it expects, so addresses handed out
// and addresses accepted keep the same form.
std::string UserDataApis::FileUrl(const std::string& fileId) const {
    return "http://" + m_self.host + ":" + std::to_string(m_self.httpPort) + "/files/" + fileId;
}

std::string UserDataApis::AvatarOf(const std::string& account) const {
    std::lock_guard<std::mutex> l(m_lock);
    auto it = m_avatars.find(account);
    return it == m_avatars.end() ? std::string() : it->second;
}

ApiResult UserDataApis::BannerList(const ApiCall& /*call*/) {
    ApiResult r;
    vtl::Json::Value banners(vtl::Json::arrayValue);
    for (const FixtureBanner& b : m_fixture.userData.banners) {
        vtl::Json::Value v(vtl::Json::objectValue);
        v["bannerId"] = b.bannerId;
        v["title"] = b.title;
        v["imageUrl"] = OwnAddressOf(m_self, b.imageUrl);
        banners.append(v);
    }
    r.data["banners"] = banners;
    return r;
}

ApiResult UserDataApis::CorpMiniAppList(const ApiCall& call) {
    const FixtureAccount* account = AccountOf(m_fixture, call);
    if (account == nullptr) {
        return ApiFailure(kCodeLoginException, "unknown account");
    }
    ApiResult r;
    vtl::Json::Value corps(vtl::Json::arrayValue);
    for (const std::string& corpId : account->corpIds) {
        const FixtureCorp* corp = m_fixture.FindCorp(corpId);
        // An id in the account's list that names no organisation is left out of the answer; the
        // others are still returned.
        if (corp == nullptr) {
            continue;
        }
        vtl::Json::Value c(vtl::Json::objectValue);
        c["corpId"] = corp->corpId;
        c["corpName"] = corp->corpName;
        c["corpIcon"] = OwnAddressOf(m_self, corp->corpIcon);
        c["sdkParam"] = corp->sdkParam;
        c["pushParam"] = corp->pushParam;
        c["miniApps"] = MiniAppsJson(*corp, m_self);
        corps.append(c);
    }
    r.data["corps"] = corps;
    return r;
}

ApiResult UserDataApis::CorpInfo(const ApiCall& call) {
    const std::string corpId = call.body["corpId"].asString();
    const FixtureCorp* corp = m_fixture.FindCorp(corpId);
    // Another account's organisation is answered like an unknown one.
    if (corp == nullptr || !m_fixture.AccountHasCorp(call.caller.session.account, corpId)) {
        return ApiFailure(kCodeBadParameter, "unknown organisation");
    }
    ApiResult r;
    r.data["corpName"] = corp->corpName;
    r.data["corpIcon"] = OwnAddressOf(m_self, corp->corpIcon);
    r.data["sdkParam"] = corp->sdkParam;
    r.data["miniApps"] = MiniAppsJson(*corp, m_self);
    return r;
}

ApiResult UserDataApis::TempFileUploadToken(const ApiCall& call) {
    if (call.body["count"].asInt() != 1 || call.body["fileType"].asString() != "ICON") {
        return ApiFailure(kCodeBadParameter, "one ICON file per token");
    }
    const std::string token = RandomAlnum(32);
    const int64_t expires = call.nowMs + kTokenLifetimeMs;
    {
        std::lock_guard<std::mutex> l(m_lock);
        // Expired tokens are swept before the capacity check; otherwise abandoned ones would fill
        // the table and block new uploads. The strict comparison keeps a token through its last
        // millisecond, matching the >= test in UploadFile.
        for (auto it = m_tokens.begin(); it != m_tokens.end();) {
            it = it->second.expiresMs < call.nowMs ? m_tokens.erase(it) : std::next(it);
        }
        if (m_tokens.size() >= kCapacity) {
            return ApiFailure(kCodeBadParameter, "too many open upload tokens");
        }
        m_tokens[token] = UploadToken{call.caller.session.account, expires};
    }
    ApiResult r;
    r.data["uploadToken"] = token;
    // The answer is in whole seconds, rounded down: a call at 1000500 ms expires at 1600500 ms and
    // reports "1600". The client is thus never told a time later than the real expiry.
    r.data["expireTime"] = std::to_string(expires / 1000);
    return r;
}

ApiResult UserDataApis::UploadFile(const ApiCall& call) {
    const std::string token = call.body["uploadToken"].asString();
    {
        // Lookup, check and removal share one lock, so two uploads racing with the same token
        // cannot both pass. The token is spent before the data is examined: a refused picture
        // needs a new token, while a failed check here leaves the token in place.
        std::lock_guard<std::mutex> l(m_lock);
        auto it = m_tokens.find(token);
        const bool valid = it != m_tokens.end() && it->second.account == call.caller.session.account &&
                           it->second.expiresMs >= call.nowMs;
        if (!valid) {
            return ApiFailure(kCodeBadParameter, "unknown or expired upload token");
        }
        m_tokens.erase(it);  // one file per token
    }
    const std::string data = call.body["filePath"]["data"].asString();
    // The longest padded Base64 text for the limit: 2097152 / 3 + 1 = 699051 groups of 4, or
    // 2796204 characters. Longer text is refused before any buffer is allocated for it. That many
    // groups can still hold 2097153 bytes, so the decoded length is checked again below.
    if (data.size() > (kMaxUploadBytes / 3 + 1) * 4) {
        return ApiFailure(kCodeBadParameter, "file too large");
    }
    // Decoded Base64 is shorter than its text, so this size is enough; the extra byte keeps the
    // buffer non-empty when the text is empty.
    std::vector<unsigned char> bytes(data.size() + 1);
    int length = 0;
    if (ZRSecurity::Base64Decode(data.data(), static_cast<int>(data.size()), bytes.data(), &length) !=
            ZRSecurity::kOk ||
        static_cast<size_t>(length) > kMaxUploadBytes) {
        return ApiFailure(kCodeBadParameter, "unreadable file");
    }
    std::string picture(bytes.begin(), bytes.begin() + length);
    // The store makes the same test, but answers every refusal with an empty id; testing here lets
    // the client learn the reason.
    if (UploadStore::PictureType(picture).empty()) {
        return ApiFailure(kCodeBadParameter, "only JPEG and PNG pictures are accepted");
    }
    const std::string fileId = m_uploads.Add(call.caller.session.account, std::move(picture));
    if (fileId.empty()) {
        return ApiFailure(kCodeBadParameter, "the file cannot be kept");
    }
    ApiResult r;
    r.data["fileId"] = fileId;
    r.data["fileUrl"] = FileUrl(fileId);
    return r;
}

ApiResult UserDataApis::ModifyUserInfo(const ApiCall& call) {
    const std::string url = call.body["avatarUrl"].asString();
    const std::string prefix = FileUrl("");
    // An address without the prefix becomes an empty id, which IsFileId rejects, so foreign
    // addresses and malformed ids end in the same refusal below.
    const std::string fileId = url.compare(0, prefix.size(), prefix) == 0 ? url.substr(prefix.size()) : "";
    std::shared_ptr<const UploadedFile> file =
        UploadStore::IsFileId(fileId) ? m_uploads.Find(fileId) : nullptr;
    // The file must still be in the store, so a picture evicted since its upload is refused too.
    // An unknown file and another account's file get the same answer.
    if (file == nullptr || file->owner != call.caller.session.account) {
        return ApiFailure(kCodeBadParameter, "the picture was not uploaded by this account");
    }
    std::lock_guard<std::mutex> l(m_lock);
    m_avatars[call.caller.session.account] = url;
    return ApiResult();
}

ApiResult UserDataApis::Transparent(const ApiCall& call, bool saas) {
    const std::string apiName = call.body["apiName"].asString();
    const std::string protocol = call.body["protocol"].asString();
    for (const FixtureTransparentApi& api : m_fixture.userData.transparentApis) {
        // One name may appear once for each variant, so both must match. The first match decides:
        // if it lacks the protocol the call fails, and later entries with the same name and
        // variant are not tried.
        if (api.apiName != apiName || api.saas != saas) {
            continue;
        }
        if (std::find(api.protocols.begin(), api.protocols.end(), protocol) == api.protocols.end()) {
            return ApiFailure(kCodeBadParameter, "protocol not served for this API");
        }
        ApiResult r;
        r.data["response"] = api.response;
        return r;
    }
    return ApiFailure(kCodeUnknownApi, "pass-through API not served");
}

}  // namespace devcloud
