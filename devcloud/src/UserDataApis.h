#pragma once
// UserDataApis: devcloud's answers to the signed-in account's data APIs: banners, the account's
// organisations with their mini apps, one organisation's data, the picture upload (upload token,
// upload, user update) and a small set of pass-through APIs with answers from the fixture.
//
// UserDataFixture is the part of the fixture these APIs read ("banners" and
// "transparentApis"); LoadUserDataFixture checks and reads it.
//
// Threads: any (uploads and tokens have their own lock; the fixture is read-only).
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <vtl/Json.h>

#include "ApiRegistrar.h"
#include "UploadStore.h"

namespace devcloud {

class FixtureModel;
struct ServiceAddress;

struct FixtureBanner {
    std::string bannerId, title, imageUrl;
};

// One pass-through API: its name, the protocols it answers to and the JSON text it answers.
struct FixtureTransparentApi {
    std::string apiName;
    std::vector<std::string> protocols;
    bool saas = true;  // answered to the business variant (else to the civil one)
    std::string response;
};

struct UserDataFixture {
    std::vector<FixtureBanner> banners;
    std::vector<FixtureTransparentApi> transparentApis;
};

// Reads root["banners"] and root["transparentApis"] (both optional arrays).
bool LoadUserDataFixture(const vtl::Json::Value& root, UserDataFixture* out, std::string* error);

class UserDataApis {
public:
    using Handler = ApiHandler;
    using AddFunction = ApiRegistrar;

    // Largest picture accepted by UploadFile.
    static constexpr size_t kMaxUploadBytes = 2 * 1024 * 1024;
    static constexpr int64_t kTokenLifetimeMs = 10 * 60 * 1000;
    static constexpr size_t kCapacity = 1000;  // tokens and files kept at most

    UserDataApis(const FixtureModel& fixture, const ServiceAddress& self);

    // Registers every API of this unit through add.
    void Register(const AddFunction& add);

    // The picture address an account set last ("" when none). Any thread.
    std::string AvatarOf(const std::string& account) const;
    // The uploaded pictures.
    const UploadStore& Uploads() const { return m_uploads; }
    // The address of an uploaded file.
    std::string FileUrl(const std::string& fileId) const;

private:
    ApiResult BannerList(const ApiCall& call);
    ApiResult CorpMiniAppList(const ApiCall& call);
    ApiResult CorpInfo(const ApiCall& call);
    ApiResult TempFileUploadToken(const ApiCall& call);
    ApiResult UploadFile(const ApiCall& call);
    ApiResult ModifyUserInfo(const ApiCall& call);
    ApiResult Transparent(const ApiCall& call, bool saas);

    struct UploadToken {
        std::string account;
        int64_t expiresMs = 0;
    };

    const FixtureModel& m_fixture;
    const ServiceAddress& m_self;
    mutable std::mutex m_lock;
    std::map<std::string, UploadToken> m_tokens;   // token -> owner
    std::map<std::string, std::string> m_avatars;  // account -> file address
    UploadStore m_uploads{kCapacity};
};

}  // namespace devcloud
