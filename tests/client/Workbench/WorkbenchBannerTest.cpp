// The workbench banner over the fake logic library and the real picture downloader, with a
// loopback picture server: it asks for the banner list once, shows the first banner's picture,
// and keeps the picture in use on every failure and on reports about other pictures.
#include <httplib.h>

#include <QBuffer>
#include <QSignalSpy>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "Common/DownloadManager/PictureDownloader.h"
#include "MainFrame/OperatePlatform/BannerWidget.h"
#include "UserManagerEvents.h"
#include "WorkbenchFixture.h"

using namespace workbench_test;

namespace {

const QColor kFirst(0xd0, 0x20, 0x20);
const QColor kSecond(0x20, 0xd0, 0x20);
const QColor kThird(0x20, 0x20, 0xd0);

// PNG is lossless, so the colour survives the download and tests can compare pixels exactly.
std::string Png(const QColor& colour)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    Plain(136, 18, colour).save(&buffer, "PNG");
    return bytes.toStdString();
}

// /banner/first.png, second.png, third.png: plain pictures; /banner/broken.png: not a picture;
// anything else 404. Counts the requests per path.
class BannerServer {
public:
    // Binding comes before the thread starts, so m_port is set before Url() can be called. The
    // wait for is_running() keeps a test from finishing, and the destructor from calling stop(),
    // before the server listens.
    BannerServer()
    {
        m_server.Get(R"(/banner/(\w+)\.png)", [this](const httplib::Request& req, httplib::Response& res) {
            // Counted before the name is looked at, so a request that ends in 404 counts too.
            Count(req.path);
            const std::string name = req.matches[1];
            static const std::map<std::string, QColor> colours{{"first", kFirst}, {"second", kSecond}, {"third", kThird}};
            // Sent as a successful PNG response, so the download itself works and only decoding
            // can fail.
            if (name == "broken") {
                res.set_content("<html>not a picture</html>", "image/png");
            } else if (colours.count(name)) {
                res.set_content(Png(colours.at(name)), "image/png");
            } else {
                res.status = 404;
            }
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::yield();
    }
    ~BannerServer()
    {
        // listen_after_bind() returns only once the server is stopped; joining first would wait
        // forever.
        m_server.stop();
        m_thread.join();
    }
    std::string Url(const std::string& name) const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + "/banner/" + name + ".png";
    }
    // Handlers count on the server's threads while the test reads, hence the lock. A name that was
    // not requested gets a fresh entry of 0.
    int Requests(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_counts["/banner/" + name + ".png"];
    }

private:
    void Count(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_counts[path];
    }

    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::map<std::string, int> m_counts;
};

// The base class is built first, so the sandbox folder exists when the downloader is given its
// path. Tests declare their page after the fixture, so the page is destroyed while the downloader,
// the server and the fake logic still live.
struct BannerFixture : Fixture {
    BannerFixture()
    {
        downloader = std::make_unique<PictureDownloader>(sandbox.Root() + QStringLiteral("/account"));
        theClientApp.m_pPictureDownloader = downloader.get();
    }
    // Runs before the members are destroyed, so the application object does not keep a pointer to
    // a deleted downloader.
    ~BannerFixture() { theClientApp.m_pPictureDownloader = nullptr; }

    // The user manager answers a banner list from its own thread.
    void Answer(int result, const std::vector<std::string>& urls)
    {
        auto event = std::make_unique<ZRLogic::UserManagerGetBannerListEvent>();
        event->iKind = 1;
        event->iSeq = 4711;  // any answer counts, whoever asked
        event->iResult = result;
        for (const std::string& url : urls) {
            ZRLogic::BannerInfo_t banner;
            banner.strImageUrl = url;
            banner.strBannerText2 = "two";
            event->vecBanner.push_back(banner);
        }
        logic.User().Core().Deliver(std::move(event));
        // Returning from here means the event was delivered, not that the page has drawn it; the
        // tests run the event loop before they look.
        logic.WaitDelivered();
    }

    std::unique_ptr<PictureDownloader> downloader;
    BannerServer server;
};

// The pictures are plain, so the centre pixel is enough to tell which one is on screen.
QColor Shown(BannerWidget* banner)
{
    const QImage shot = banner->grab().toImage();
    return QColor(shot.pixel(shot.width() / 2, shot.height() / 2));
}

}  // namespace

// Each test builds its own fixture, so call and request counts start from zero and no picture
// carries over from another test.
class WorkbenchBannerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void asksOnceAndObservesWhileAlive()
    {
        BannerFixture f;
        // Made on the heap so the test can delete it and then check that the banner took itself
        // off the observer list, while the fake logic is still there to ask.
        auto* page = new OperatePlatform;
        QCOMPARE(f.logic.User().Core().CallCount("GetBannerList"), 1);
        const auto observers = f.logic.User().Core().Observers();
        QVERIFY(std::find(observers.begin(), observers.end(), page->Banner()) != observers.end());
        // A change of organisation must not ask for the list again, so the count stays at 1.
        page->ChangeCorp(QStringLiteral("corp-a"));
        QCOMPARE(f.logic.User().Core().CallCount("GetBannerList"), 1);
        delete page;
        QVERIFY(f.logic.User().Core().Observers().empty());
    }

    void firstOfThree()
    {
        BannerFixture f;
        OperatePlatform page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        BannerWidget* banner = page.Banner();
        QCOMPARE(Shown(banner), kDefaultBanner);

        // The spy is attached before the answer, so no report can slip by uncounted.
        QSignalSpy reports(f.downloader.get(), &PictureDownloader::SignalDownloadFinish);
        f.Answer(0, {f.server.Url("first"), f.server.Url("second"), f.server.Url("third")});
        // The address is taken first and the picture follows after the download, so each is polled
        // for separately.
        QTRY_COMPARE(banner->BannerUrl(), QString::fromStdString(f.server.Url("first")));
        QTRY_COMPARE(Shown(banner), kFirst);
        QCOMPARE(f.server.Requests("first"), 1);
        QCOMPARE(f.server.Requests("second"), 0);
        QCOMPARE(f.server.Requests("third"), 0);

        // The picture fills the banner at any size.
        page.resize(1600, 900);
        // The banner is 40 pixels narrower than the page: 1600 gives 1560, and 1560 * 185 / 1360
        // is 212 in whole numbers.
        QTRY_COMPARE(banner->height(), 1560 * 185 / 1360);
        QCOMPARE(Shown(banner), kFirst);
        const QImage shot = banner->grab().toImage();
        QCOMPARE(QColor(shot.pixel(2, 2)), kFirst);
        QCOMPARE(QColor(shot.pixel(shot.width() - 3, shot.height() - 3)), kFirst);

        // A finished download of another picture (a tile icon, say) leaves the banner alone.
        const int before = reports.size();
        f.downloader->Get(QString::fromStdString(f.server.Url("second")));
        QTRY_VERIFY(reports.size() > before);
        // Lets slots queued by the report run first; otherwise the checks below could pass before
        // the banner had a chance to react.
        QCoreApplication::processEvents();
        QCOMPARE(Shown(banner), kFirst);
        QCOMPARE(banner->BannerUrl(), QString::fromStdString(f.server.Url("first")));
    }

    // In "download fails" the first address answers 404 while the second would work, which shows
    // that the banner does not move on to the next entry. In the rows with fetched false, no
    // download may start at all.
    void failuresKeepThePicture_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("names");  // banners, by picture name on the server
        QTest::addColumn<bool>("fetched");       // whether the downloader is asked
        QTest::newRow("failed answer") << 1 << QStringList{"first"} << false;
        QTest::newRow("empty list") << 0 << QStringList{} << false;
        QTest::newRow("download fails") << 0 << QStringList{"missing", "second"} << true;
        QTest::newRow("not a picture") << 0 << QStringList{"broken"} << true;
    }
    void failuresKeepThePicture()
    {
        QFETCH(int, result);
        QFETCH(QStringList, names);
        QFETCH(bool, fetched);
        BannerFixture f;
        OperatePlatform page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QSignalSpy reports(f.downloader.get(), &PictureDownloader::SignalDownloadFinish);
        std::vector<std::string> urls;
        for (const QString& name : names)
            urls.push_back(f.server.Url(name.toStdString()));
        f.Answer(result, urls);
        if (fetched) {
            QTRY_COMPARE(reports.size(), 1);
            // Argument 1 of the report is the address, argument 0 the result and argument 2 the
            // local file.
            QCOMPARE(reports.at(0).at(1).toString(), QString::fromStdString(urls.front()));
            QCOMPARE(f.server.Requests(names.front().toStdString()), 1);
        }
        // With nothing fetched there is no report to wait for, so one round of events gives a
        // wrong reaction its chance to show.
        QCoreApplication::processEvents();
        QCOMPARE(Shown(page.Banner()), kDefaultBanner);
        QCOMPARE(f.server.Requests("second"), 0);
        // Checked again after the events ran: one report per failed download, so no second attempt
        // has reported by then.
        QCOMPARE(reports.size(), fetched ? 1 : 0);
    }

    void noRequestPosted()
    {
        BannerFixture f;
        // The fake refuses the request with -1. The call is still counted, and the count of 1
        // below shows that the page does not retry while it is being shown.
        f.logic.User().Core().SetAnswer("GetBannerList", -1);
        OperatePlatform page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(f.logic.User().Core().CallCount("GetBannerList"), 1);
        QCOMPARE(Shown(page.Banner()), kDefaultBanner);
        QVERIFY(page.Banner()->BannerUrl().isEmpty());
    }

    void reportBeforeAnyList()
    {
        // A successful report of an address the banner never asked for, before its list came.
        BannerFixture f;
        OperatePlatform page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        WritePicture(f.ProgramFile("other.png"), Plain(10, 10, kSecond));
        // The address in this report is empty, and so is the banner's own until a list arrives.
        // Comparing the two alone would therefore match and show this picture, which exists and
        // has a colour that would be noticed.
        Q_EMIT f.downloader->SignalDownloadFinish(0, QString(), f.ProgramFile("other.png"));
        QCoreApplication::processEvents();
        QCOMPARE(Shown(page.Banner()), kDefaultBanner);
    }
};

// The tests create widgets, which need the QApplication that this macro sets up before running the
// slots.
QTEST_MAIN(WorkbenchBannerTest)
#include "WorkbenchBannerTest.moc"
