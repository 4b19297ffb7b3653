// What a page may leave on this computer, in the real web engine (under Xvfb) with pages served
// by devcloud: what a page and a frame of another origin in it write to their console reaches
// the program's log cut and bounded, the page's ordinary lines whole; a page storing without end
// is stopped once the pages' folders pass their bound, a notice in its place and the folders
// emptied; a page making empty files without end is stopped the same way, told it was for the
// number of its entries, the folders walked off the GUI thread; a page storing a little, or many small entries as ordinary sites do, keeps
// what it stored.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <memory>

#include "Common/JSLoadUI/CommonJSLoadDlg.h"
#include "Common/LogLineBudget.h"
#include "DebugTool/QtMessageLog.h"
#include "DevCloudFixture.h"
#include "HostilePages.h"
#include "LogLines.h"
#include "PageScript.h"
#include "QWebBrowser/BrowserStorageWatch.h"
#include "QWebBrowser/QWebBrowser.h"
#include "QWebBrowser/StorageMeasure.h"
#include "SettingsSandbox.h"
#include "System/QSystem.h"

using page_script::Eval;
using page_script::WaitFor;

namespace {

constexpr int kLoadMs = 30000;
// Generous: the engine stores hundreds of mebibytes under a sanitizer on a loaded machine (and
// within a test function's own limit).
constexpr int kStoreMs = 240000;
constexpr qint64 kMiB = 1024 * 1024;

// The total characters of the log's lines that hold `text`.
qint64 CharsOfLinesWith(LogLines& log, const QString& text)
{
    std::lock_guard<std::mutex> lock(log.mutex);
    qint64 chars = 0;
    for (const QString& line : log.lines)
        chars += line.contains(text) ? line.size() : 0;
    return chars;
}

}  // namespace

class WebPageDiskTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        m_cloud = std::make_unique<devcloudtest::DevCloudFixture>();
        QVERIFY2(m_cloud->Started(), m_cloud->StartError().c_str());
        m_cache = m_sandbox.Root() + QStringLiteral("/BrowserCache");
        m_base = page_script::PointAtCloud(m_cloud->HttpPort(), m_cache);
    }
    void cleanup() { QVERIFY(m_cloud->ClearContent()); }
    void cleanupTestCase() { m_cloud.reset(); }

    // The page and its frame each write 60 lines of 300,000 characters, and the page calls an
    // object the channel does not know 60 times (Qt's messages through the program's handler, as
    // in the program): the log gets at most the page's bound of console lines, each cut, the
    // frame's among them, and one line saying how many were dropped; the channel's warnings
    // are cut too.
    void consoleOfAPageAndItsForeignFrameIsCutAndBounded()
    {
        constexpr int kLines = 60;
        constexpr int kChars = 300000;
        QVERIFY(hostile::ServeConsolePage(*m_cloud, kLines, kChars));
        LogLines log;
        QtMessageLog::Install();
        {
            CommonJSLoadDlg dlg(nullptr, false, false);
            dlg.resize(900, 700);
            dlg.show();
            QSignalSpy loaded(dlg.Browser(), &QWebBrowser::SgnLoadEnd);
            dlg.LoadUrl(m_base + QString::fromStdString(hostile::DeviceListPath()));
            QVERIFY(loaded.wait(kLoadMs));
            QTRY_VERIFY_WITH_TIMEOUT(log.Contains(QStringLiteral("ordinary console line 3")), kLoadMs);
            dlg.Browser()->RunJavaScript(QStringLiteral("pushMessage('silenceMessage', 'go')"));
            // The page hides its dialog once it and its frame are done.
            QTRY_VERIFY_WITH_TIMEOUT(!dlg.isVisible(), kStoreMs);
        }
        QtMessageLog::Uninstall();
        for (int line = 1; line <= 3; ++line)
            QCOMPARE(log.Count(QStringLiteral("ordinary console line %1 %2").arg(line).arg(QString(200, 'o'))), 1);
        const int pageLines = log.Count(QStringLiteral("eeeeeeeeee"));
        const int frameLines = log.Count(QStringLiteral("ffffffffff"));
        QVERIFY2(pageLines >= 1 && frameLines >= 1, qPrintable(QStringLiteral("%1 %2").arg(pageLines).arg(frameLines)));
        QVERIFY(pageLines + frameLines + 3 <= LogLineBudget::kMaxLines);
        QVERIFY(CharsOfLinesWith(log, QStringLiteral("[WEB CONSOLE]")) <= LogLineBudget::kMaxLines * 2600);
        QCOMPARE(log.Count(QStringLiteral("lines of the page dropped")), 1);
        const int channelLines = log.Count(QStringLiteral("Unknown object"));
        QVERIFY2(channelLines >= 1, "the channel's warnings are not in the log");
        QVERIFY(CharsOfLinesWith(log, QStringLiteral("Unknown object")) <= channelLines * 1400);
    }

    // 24 records of 16 MiB: the page is stopped past the bound, the notice is what its place
    // shows, and the folder is emptied.
    void aPageStoringWithoutEndIsStoppedWithANotice()
    {
        QVERIFY(hostile::ServeStoringPage(*m_cloud, 24, 16 << 20));
        LogLines log;
        CommonJSLoadDlg dlg(nullptr, false, false);
        QWebBrowser* browser = dlg.Browser();
        const QString notStarted = ShowAndGo(dlg);
        QVERIFY2(notStarted.isEmpty(), qPrintable(notStarted));
        QTRY_VERIFY_WITH_TIMEOUT(!browser->ShownStorageNotice().isEmpty(), kStoreMs);
        QCOMPARE(browser->ShownStorageNotice(), QWebBrowser::StorageNotice());
        QCOMPARE(Eval(browser, QStringLiteral("document.body.innerText")).toString().trimmed(),
                 QWebBrowser::StorageNotice());
        QVERIFY(!browser->IsTrustedPage());
        QVERIFY(BrowserStorageWatch::DiskUse(m_cache) < BrowserStorageWatch::kMaxBytes / 4);
        QVERIFY(log.Contains(QStringLiteral("page stopped for what it stored")));
        QVERIFY(dlg.isVisible());
    }

    // 4 records of 1 MiB: all read back, no notice, and they stay while the page is open.
    void anOrdinaryPageStoringALittleKeepsIt()
    {
        QVERIFY(hostile::ServeStoringPage(*m_cloud, 4, 1 << 20));
        QSystem::Instance()->SetWebLastingValue(QStringLiteral("calls.stored"), QString());
        CommonJSLoadDlg dlg(nullptr, false, false);
        QWebBrowser* browser = dlg.Browser();
        const QString notStarted = ShowAndGo(dlg);
        QVERIFY2(notStarted.isEmpty(), qPrintable(notStarted));
        QTRY_COMPARE_WITH_TIMEOUT(QSystem::Instance()->GetWebLastingValue(QStringLiteral("calls.stored")),
                                  QStringLiteral("stored 4"), kStoreMs);
        QVERIFY(browser->ShownStorageNotice().isEmpty());
        QVERIFY(BrowserStorageWatch::DiskUse(m_cache) >= 4 * kMiB);
    }

    // Empty files without end through the engine's file system API: no bytes to speak of, but
    // past the bound on entries the page is stopped with the same notice and the folders are
    // emptied; every walk ran on the watch's own thread.
    void aPageMakingEmptyFilesWithoutEndIsStoppedWithANotice()
    {
        QVERIFY(hostile::ServeEmptyFilesPage(*m_cloud));
        LogLines log;
        CommonJSLoadDlg dlg(nullptr, false, false);
        QWebBrowser* browser = dlg.Browser();
        BrowserStorageWatch& watch = BrowserStorageWatch::Instance();
        QSignalSpy over(&watch, &BrowserStorageWatch::SignalOverBound);
        const QString notStarted = ShowAndGo(dlg);
        QVERIFY2(notStarted.isEmpty(), qPrintable(notStarted));
        QTRY_VERIFY_WITH_TIMEOUT(!browser->ShownStorageNotice().isEmpty(), kStoreMs);
        // Told it was stopped for the number of its entries, not for their bytes.
        QCOMPARE(browser->ShownStorageNotice(), QWebBrowser::EntriesNotice());
        QCOMPARE(Eval(browser, QStringLiteral("document.body.innerText")).toString().trimmed(),
                 QWebBrowser::EntriesNotice());
        QVERIFY(browser->ShownStorageNotice().contains(QStringLiteral("more than 20000 files and folders")));
        QVERIFY(!browser->ShownStorageNotice().contains(QStringLiteral("MiB")));
        QVERIFY(log.Contains(QStringLiteral("page stopped for the number of entries it stored")));
        // Stopped for the number of its entries, not their bytes.
        QVERIFY(!over.isEmpty());
        QVERIFY(over.first().first().toLongLong() <= BrowserStorageWatch::kMaxBytes);
        QVERIFY(StorageMeasure::Count({m_cache}, -1, -1).entries < BrowserStorageWatch::kMaxEntries / 4);
        QVERIFY(watch.LastWalkThread() != nullptr);
        QCOMPARE(watch.LastWalkThread(), watch.MeasureThread());
        QVERIFY(watch.MeasureThread() != QThread::currentThread());
        QVERIFY(dlg.isVisible());
    }

    // localStorage keys, IndexedDB records and blobs, Cache Storage responses and files of its
    // file system, by the hundred and thousand: all read back, and measured after, the page
    // stays with no notice.
    void aPageStoringManySmallEntriesAsOrdinarySitesDoStaysOpen()
    {
        QVERIFY(hostile::ServeOrdinaryStoragePage(*m_cloud));
        QSystem::Instance()->SetWebLastingValue(QStringLiteral("calls.stored"), QString());
        CommonJSLoadDlg dlg(nullptr, false, false);
        QWebBrowser* browser = dlg.Browser();
        BrowserStorageWatch& watch = BrowserStorageWatch::Instance();
        QSignalSpy over(&watch, &BrowserStorageWatch::SignalOverBound);
        const QString notStarted = ShowAndGo(dlg);
        QVERIFY2(notStarted.isEmpty(), qPrintable(notStarted));
        QTRY_COMPARE_WITH_TIMEOUT(QSystem::Instance()->GetWebLastingValue(QStringLiteral("calls.stored")),
                                  QString::fromLatin1(hostile::OrdinaryStorageDone()), kStoreMs);
        // Two measures of the watch's own after all is stored.
        QSignalSpy measured(&watch, &BrowserStorageWatch::SignalMeasured);
        QTRY_VERIFY_WITH_TIMEOUT(measured.count() >= 2, kLoadMs);
        const StorageUse use = StorageMeasure::Count(watch.Folders(), -1, -1);
        qInfo("an ordinary page's storage: %lld entries, %lld bytes", static_cast<long long>(use.entries),
              static_cast<long long>(use.bytes));
        QVERIFY(use.entries >= 100);
        QVERIFY(use.entries < BrowserStorageWatch::kMaxEntries);
        QCOMPARE(over.count(), 0);
        QVERIFY(browser->ShownStorageNotice().isEmpty());
        QCOMPARE(Eval(browser, QStringLiteral("document.title")).toString(), QStringLiteral("ordinary storage"));
        QVERIFY(dlg.isVisible());
    }

private:
    // Shows the page's dialog, loads the device list's page in it and, once the page listens
    // for device messages, sends it "go". Empty when it did, else which step did not come.
    QString ShowAndGo(CommonJSLoadDlg& dlg)
    {
        dlg.resize(900, 700);
        dlg.show();
        QWebBrowser* browser = dlg.Browser();
        QSignalSpy loaded(browser, &QWebBrowser::SgnLoadEnd);
        dlg.LoadUrl(m_base + QString::fromStdString(hostile::DeviceListPath()));
        if (!loaded.wait(kLoadMs))
            return QStringLiteral("the page did not load");
        if (!WaitFor(browser, QStringLiteral("typeof window.pushMessage === 'function'")))
            return QStringLiteral("the page does not listen for device messages");
        browser->RunJavaScript(QStringLiteral("pushMessage('silenceMessage', 'go')"));
        return QString();
    }

    SettingsSandbox m_sandbox;
    std::unique_ptr<devcloudtest::DevCloudFixture> m_cloud;
    QString m_cache;
    QString m_base;
};

int main(int argc, char** argv)
{
    return page_script::RunInWebEngine<WebPageDiskTest>(argc, argv);
}
#include "WebPageDiskTest.moc"
