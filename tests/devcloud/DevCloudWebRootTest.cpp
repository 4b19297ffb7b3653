// devcloud's web root: which request paths name a file (in-process, over a folder made here),
// and the pages and pictures the program serves on GET, with the addresses it hands out for
// them.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "ApiHandlers.h"
#include "DevCloudFixture.h"
#include "SignedTestClient.h"
#include "WebRoot.h"

namespace devcloud {
namespace {

// A new folder under the test temp directory, filled by the helpers through paths relative to it
// and deleted with everything in it when the object goes out of scope. The root is empty when the
// folder could not be made, and then nothing is deleted.
class TempTree {
public:
    TempTree() {
        // mkdtemp writes the chosen name over the six X's in place, so it gets the string's own
        // buffer rather than c_str().
        std::string pattern = ::testing::TempDir() + "webroot-XXXXXX";
        char* made = mkdtemp(&pattern[0]);
        m_root = made ? made : "";
    }
    ~TempTree() {
        if (!m_root.empty()) {
            // The quotes keep a path with spaces as one argument. rm -rf removes symbolic links
            // themselves and does not follow them, so a link into another tree leaves that tree
            // whole.
            std::string command = "rm -rf '" + m_root + "'";
            EXPECT_EQ(std::system(command.c_str()), 0);
        }
    }
    const std::string& Root() const { return m_root; }
    // Makes one level only, so parents come first. A failed assertion here returns from the helper
    // alone; the calling test goes on.
    void Folder(const std::string& relative) { ASSERT_EQ(mkdir((m_root + "/" + relative).c_str(), 0700), 0); }
    void File(const std::string& relative, const std::string& text) {
        std::ofstream out(m_root + "/" + relative, std::ios::binary);
        out << text;
    }
    // The target is stored as given and is not checked. A relative one would be resolved from the
    // link's own folder, so callers pass absolute paths.
    void Link(const std::string& target, const std::string& relative) {
        ASSERT_EQ(symlink(target.c_str(), (m_root + "/" + relative).c_str()), 0);
    }

private:
    std::string m_root;
};

// Each refused path that could reach something has a real target on disk, so an empty result comes
// from the rule and not from a missing file.
TEST(WebRootTest, OnlyPlainPathsToRegularFilesBelowTheRoot) {
    TempTree outside;
    outside.File("secret.txt", "not for the web");
    TempTree tree;
    // The web root is one level down, so beside.txt really exists at "/../beside.txt".
    tree.Folder("web");
    const std::string web = tree.Root() + "/web";
    tree.File("web/index.html", "root page");
    tree.Folder("web/pages");
    tree.File("web/pages/index.html", "pages");
    tree.File("web/pages/a.js", "code");
    tree.Folder("web/empty");
    tree.File("beside.txt", "beside the root");
    tree.Link(outside.Root() + "/secret.txt", "web/out-file");
    tree.Link(outside.Root(), "web/out-folder");
    tree.Link(web + "/pages/a.js", "web/in-link.js");
    // Opening a FIFO for reading blocks until a writer comes, so a server that took it for a file
    // could hang.
    ASSERT_EQ(mkfifo((web + "/pipe").c_str(), 0600), 0);

    const WebRoot root(web);
    struct Case {
        const char* path;
        const char* file;  // relative to the root; "" for not found
    };
    // Folders give their index.html with or without the closing slash, and a link that stays
    // inside gives its target's path. Dot segments and doubled slashes are refused even where
    // tidying them would lead to an existing file: "/pages/../index.html" would be the root page.
    const Case cases[] = {
        {"/", "index.html"},
        {"/pages", "pages/index.html"},
        {"/pages/", "pages/index.html"},
        {"/pages/a.js", "pages/a.js"},
        {"/in-link.js", "pages/a.js"},
        {"/empty/", ""},
        {"/missing.html", ""},
        {"/../beside.txt", ""},
        {"/pages/../index.html", ""},
        {"/./index.html", ""},
        {"//index.html", ""},
        {"/pages//a.js", ""},
        {"/out-file", ""},
        {"/out-folder/secret.txt", ""},
        {"/pipe", ""},
        {"index.html", ""},
        {"", ""},
    };
    // FileFor returns paths with links resolved, and the temp directory may itself lie behind a
    // link, so expectations start from the resolved root. realpath allocates the buffer, hence the
    // free.
    char* canonical = realpath(web.c_str(), nullptr);
    ASSERT_NE(canonical, nullptr);
    const std::string base = canonical;
    std::free(canonical);
    for (const Case& c : cases) {
        const std::string expected = *c.file ? base + "/" + c.file : std::string();
        EXPECT_EQ(root.FileFor(c.path), expected) << c.path;
    }
    // The explicit length carries the NUL into the string; without it the path would end there and
    // name the existing index.html.
    EXPECT_EQ(root.FileFor(std::string("/index.html\0.png", 15)), "");
    EXPECT_EQ(WebRoot("").FileFor("/index.html"), "");
    EXPECT_EQ(WebRoot(tree.Root() + "/missing").FileFor("/"), "");
}

// Case is ignored, only the last extension counts, and a dot in a folder name is not one:
// "/w.d/README" gets the default type.
TEST(WebRootTest, MimeTypesByExtension) {
    EXPECT_EQ(WebRoot::MimeTypeOf("/w/index.html"), "text/html; charset=utf-8");
    EXPECT_EQ(WebRoot::MimeTypeOf("/w/app.JS"), "application/javascript; charset=utf-8");
    EXPECT_EQ(WebRoot::MimeTypeOf("/w/page.css"), "text/css; charset=utf-8");
    EXPECT_EQ(WebRoot::MimeTypeOf("/w/logo.png"), "image/png");
    EXPECT_EQ(WebRoot::MimeTypeOf("/w/photo.jpeg"), "image/jpeg");
    EXPECT_EQ(WebRoot::MimeTypeOf("/w.d/README"), "application/octet-stream");
    EXPECT_EQ(WebRoot::MimeTypeOf("/w/archive.tar.xz"), "application/octet-stream");
}

// Only a single leading slash with something after it gets the scheme, host and port in front.
// "//" already names another host, and full addresses, "" and "/" come back unchanged.
TEST(WebRootTest, RootRelativeFixtureAddressesNameDevcloudItself) {
    const ServiceAddress self{"127.0.0.1", 18080};
    EXPECT_EQ(OwnAddressOf(self, "/static/banners/welcome.png"), "http://127.0.0.1:18080/static/banners/welcome.png");
    EXPECT_EQ(OwnAddressOf(self, "https://cdn.example.com/x.png"), "https://cdn.example.com/x.png");
    EXPECT_EQ(OwnAddressOf(self, "//cdn.example.com/x.png"), "//cdn.example.com/x.png");
    EXPECT_EQ(OwnAddressOf(self, ""), "");
    EXPECT_EQ(OwnAddressOf(self, "/"), "/");
}

}  // namespace
}  // namespace devcloud

namespace devcloudtest {
namespace {

// One devcloud process serves the whole suite, so what a test changes in it stays for the next one
// unless undone.
class DevCloudWebTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_cloud = new DevCloudFixture(); }
    static void TearDownTestSuite() {
        delete s_cloud;
        s_cloud = nullptr;
    }
    // A fatal failure here skips the test body, so a devcloud that did not start is reported with
    // its error instead of as failed requests.
    void SetUp() override { ASSERT_TRUE(s_cloud->Started()) << s_cloud->StartError(); }

    static DevCloudFixture* s_cloud;
};
DevCloudFixture* DevCloudWebTest::s_cloud = nullptr;

// Bytes a test crafted for a web path are served there instead of the web root's file, until
// cleared; control and API paths cannot be crafted.
TEST_F(DevCloudWebTest, CraftedContentReplacesAFileUntilCleared) {
    httplib::Client web(s_cloud->Host(), s_cloud->HttpPort());
    // The NUL in the middle shows that content is carried by length. The 22 bytes are 8 of PNG
    // signature, 7 of "hostile", the NUL, 5 of "bytes" and the literal's closing NUL.
    const std::string crafted("\x89PNG\r\n\x1a\nhostile\0bytes", 22);
    ASSERT_TRUE(s_cloud->SetContent("/static/banners/welcome.png", "image/png", crafted));
    auto r = web.Get("/static/banners/welcome.png");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, crafted);
    EXPECT_EQ(r->get_header_value("Content-Type"), "image/png");
    // The path needs no file behind it in the web root.
    ASSERT_TRUE(s_cloud->SetContent("/static/never-there.jpg", "image/jpeg", "x"));
    r = web.Get("/static/never-there.jpg");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "x");
    EXPECT_FALSE(s_cloud->SetContent("/_control/journal", "text/plain", "x"));
    EXPECT_FALSE(s_cloud->SetContent("/api/smbAccount/LoginAccount", "text/plain", "x"));
    // A path without a leading slash is refused too.
    EXPECT_FALSE(s_cloud->SetContent("relative", "text/plain", "x"));

    ASSERT_TRUE(s_cloud->ClearContent());
    r = web.Get("/static/banners/welcome.png");
    ASSERT_TRUE(r);
    // The crafted bytes begin with the same four as a real PNG, so the signature check below could
    // not tell them apart alone.
    EXPECT_NE(r->body, crafted);
    EXPECT_EQ(r->body.compare(0, 4, "\x89PNG"), 0);
    r = web.Get("/static/never-there.jpg");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404);
}

TEST_F(DevCloudWebTest, ServesPagesAndPicturesWithTheirTypes) {
    httplib::Client web(s_cloud->Host(), s_cloud->HttpPort());
    struct Case {
        const char* path;
        const char* type;
        const char* contains;
    };
    // "index%2Ehtml" shows that escapes are decoded before the lookup, and the "?client=pro" rows
    // that the query is no part of the file name.
    const Case cases[] = {
        {"/video-monitor/index.html", "text/html; charset=utf-8", "/video-monitor/app.js"},
        {"/video-monitor/1.0.0/index.html", "text/html; charset=utf-8", "/video-monitor/app.js"},
        {"/video-monitor/app.js", "application/javascript; charset=utf-8", "device.config.get"},
        {"/agreement/", "text/html; charset=utf-8", "privacy_policy"},
        {"/friend/", "text/html; charset=utf-8", "deleteFriend"},
        {"/share/", "text/html; charset=utf-8", "showConfirmWindow"},
        {"/apps/monitor/", "text/html; charset=utf-8", "Monitor"},
        {"/static/banners/welcome.png", "image/png", "\x89PNG"},
        {"/static/icons/footfall.png", "image/png", "\x89PNG"},
        {"/static/logos/corp-demo.png", "image/png", "\x89PNG"},
        {"/static/avatars/default.png", "image/png", "\x89PNG"},
        {"/video-monitor/index%2Ehtml", "text/html; charset=utf-8", "app.js"},
        // The account and enterprise pages the sign-in dialog opens.
        {"/sign-up?client=pro", "text/html; charset=utf-8", "<title>Sign up</title>"},
        {"/reset-pwd?client=pro", "text/html; charset=utf-8", "<title>Reset password</title>"},
        {"/", "text/html; charset=utf-8", "Create an enterprise"},
    };
    for (const Case& c : cases) {
        auto r = web.Get(c.path);
        ASSERT_TRUE(r) << c.path;
        EXPECT_EQ(r->status, 200) << c.path;
        EXPECT_EQ(r->get_header_value("Content-Type"), c.type) << c.path;
        EXPECT_NE(r->body.find(c.contains), std::string::npos) << c.path;
    }
    // Escaped dots and slashes are held to the same rules as plain ones, and "/static" gives 404
    // rather than a listing.
    for (const char* path : {"/missing.html", "/%2e%2e/%2e%2e/etc/passwd", "/static/%2e%2e/%2e%2e/CMakeCache.txt",
                             "/video-monitor/..%2findex.html", "/static"}) {
        auto r = web.Get(path);
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->status, 404) << path;
    }
    // The API is unchanged beside the pages.
    SignedTestClient api(s_cloud->Host(), s_cloud->HttpPort());
    // The pre-login identity signs this request, so no account has to sign in first.
    api.SetAuth("default\\" + s_cloud->PreLoginIdentity(), s_cloud->PreLoginKey());
    EXPECT_EQ(api.Post("smbClient", "LatestVersion", R"({"clientType":"PC"})").Code(), 10000);
}

}  // namespace
}  // namespace devcloudtest
