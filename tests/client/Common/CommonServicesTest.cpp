/*
 * Checks the client's shared helpers: message boxes, toasts, pictures, page addresses, time texts,
 * disk space, the client id, UI events, tones and background disposal. All tests run in one
 * process, so they share singletons such as QCommon, QSystem and the installed desktop services.
 * Several tests therefore replace a service with a double through an Install call that returns the
 * previous one, which is later put back. Slots ending in _data supply rows for the slot of the
 * same name. The test of the program's own sound library needs a process in which no real sound
 * has played, so the other sound tests install a library of their own.
 */
#include <QBitmap>
#include <QDialog>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <mutex>
#include <utility>
#include <vector>

#include "ClientAppReset.h"
#include "Common/BackgroundDisposal.h"
#include "Common/ClientId.h"
#include "Common/DesktopServices.h"
#include "DiskSpaceDouble.h"
#include "MachineIdDouble.h"
#include "Common/QCommon.h"
#include "Common/SoundClip.h"
#include "Common/SoundLibrary.h"
#include "Common/TonePreview.h"
#include "LogLines.h"
#include "MainFrame/QGRTClientApp.h"
#include "MainFrame/QGRTUIEvent.h"
#include "PromptAnswerer.h"
#include "SettingsSandbox.h"
#include "System/QSystem.h"
#include "vtl/JsonText.h"

namespace {

// Records the payload of UI events sent to it, so a test can compare the numbers that arrived as
// well as how many events there were.
class UiEventCatcher : public QObject {
public:
    // One inner list per event received, holding its five values in order.
    QList<QList<int>> values;

protected:
    bool event(QEvent* e) override
    {
        // The type is compared first because the static_cast below has no run-time check of its
        // own.
        if (e->type() == QGRTUIEvent::kType) {
            auto* ui = static_cast<QGRTUIEvent*>(e);
            values.append({ui->m_iValue1, ui->m_iValue2, ui->m_iValue3, ui->m_iValue4, ui->m_iValue5});
            return true;
        }
        // Other events still need QObject's own handling, for example deferred deletion.
        return QObject::event(e);
    }
};

// A clip of a stand-in sound library: counts what is asked of it.
class CountingClip : public SoundClip {
public:
    // The parent is passed on so that the clip joins the QObject tree, where the tests look it up
    // with findChild.
    CountingClip(const QString& file, QObject* parent) : SoundClip(parent), m_file(file) {}
    QString FileName() const override { return m_file; }
    void SetLoops(int loops) override { m_loops = loops; }
    int Loops() const override { return m_loops; }
    void Play() override { ++plays; }
    void Stop() override { ++stops; }
    // Public, because the tests read the counters directly after casting the clip they found back
    // to this type.
    int plays = 0;
    int stops = 0;

private:
    QString m_file;
    int m_loops = 1;
};

// A plain function, since the loader given to SoundLibrary returns the address of such a factory.
// The clip belongs to its parent, as usual for QObjects.
SoundClip* MakeCountingClip(const QString& file, QObject* parent)
{
    return new CountingClip(file, parent);
}

// Installs a sound library for one test.
class SoundLibraryScope {
public:
    // Keeps the library that was installed before, so that the destructor can put it back. Declare
    // the library ahead of the scope: locals are destroyed in reverse order, so the old library is
    // back before the test's own one goes away.
    explicit SoundLibraryScope(SoundLibrary* library) : m_previous(SoundLibrary::Install(library)) {}
    ~SoundLibraryScope() { SoundLibrary::Install(m_previous); }

private:
    // Held only to be reinstalled; this class does not delete it.
    SoundLibrary* m_previous;
};

// Whether a library whose file name starts with `name` is mapped into this process.
bool Mapped(const QString& name)
{
    // On Linux this file lists the files mapped into the process by path. The slash put before the
    // name ties the match to the start of a path component, while the open end lets
    // "libQt5Multimedia.so" also match a name with a version suffix. If the list cannot be opened,
    // the answer is false.
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && QString::fromLatin1(maps.readAll()).contains(QLatin1Char('/') + name);
}

}  // namespace

class CommonServicesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function, and again before each data row, so a row does
    // not start with the client state of the row before.
    void init() { ResetClientApp(); }

    // Only the answer 1 gives 1. The rows 0, 2 and 7 must all come out as 2, so a caller can treat
    // whatever is not 1 as a refusal.
    void messageBoxAnswersOneOrTwo_data()
    {
        QTest::addColumn<int>("presenterAnswer");
        QTest::addColumn<int>("result");
        QTest::newRow("OK") << 1 << 1;
        QTest::newRow("refused") << 2 << 2;
        QTest::newRow("closed another way") << 0 << 2;
        QTest::newRow("odd answer") << 7 << 2;
    }
    void messageBoxAnswersOneOrTwo()
    {
        QFETCH(int, presenterAnswer);
        QFETCH(int, result);
        PromptAnswerer prompts;
        // The answer has to be registered before ShowMsgBox runs, because the call returns the
        // result directly.
        prompts.ExpectMsgBox("Delete?", presenterAnswer);
        QCOMPARE(QCommon::ShowMsgBox(nullptr, "Delete?", 3, -1), result);
        // Nothing pending means the prompt was really asked; a result produced without asking
        // would leave the expectation unused.
        QCOMPARE(prompts.Pending(), 0);
    }

    // The same parameters are sent twice and must be recorded twice: equal toasts are not merged.
    void toastsPassThroughWithTheirParameters()
    {
        PromptAnswerer prompts;
        QWidget parent;
        ToastParam_t param;
        param.parent = &parent;
        param.text = "Saved";
        param.success = true;
        param.startY = 10;
        param.endY = 40;
        QCommon::ShowToast(param);
        QCommon::ShowToast(param);
        QCOMPARE(prompts.Toasts().size(), 2);
        QCOMPARE(prompts.Toasts().at(0).text, QString("Saved"));
        QCOMPARE(prompts.Toasts().at(0).parent, &parent);
        QCOMPARE(prompts.Toasts().at(0).endY, 40);
    }

    void picturesAreLoadedOncePerPath()
    {
        SettingsSandbox sandbox;
        const QString path = sandbox.Root() + "/red.png";
        // The sides differ, so a picture with width and height swapped would fail the size check.
        QImage red(4, 3, QImage::Format_ARGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(path));
        QCommon* common = QCommon::Instance();
        QImage* first = common->GetLocalPic(path);
        QVERIFY(first);
        QCOMPARE(first->size(), QSize(4, 3));
        QCOMPARE(first->pixelColor(0, 0), QColor(Qt::red));
        // With the file gone, the second request can only be met from memory. Comparing pointers
        // also shows that no second QImage was made.
        QVERIFY(QFile::remove(path));
        QCOMPARE(common->GetLocalPic(path), first);

        QImage* missing = common->GetLocalPic(sandbox.Root() + "/missing.png");
        // A failed load gives a valid pointer to a null image, and that result is kept too.
        // Callers therefore have to test isNull(), not the pointer.
        QVERIFY(missing);
        QVERIFY(missing->isNull());
        QCOMPARE(common->GetLocalPic(sandbox.Root() + "/missing.png"), missing);
    }

    void roundedPictureHasTransparentCorners()
    {
        QCommon* common = QCommon::Instance();
        // A null source gives a null result instead of an empty picture of some size.
        QVERIFY(common->GetRoundedPixmap(QPixmap(), 5, 5).isNull());
        QPixmap source(40, 20);
        source.fill(Qt::blue);
        // Converted to a format with a known alpha channel, so that the pixel checks do not depend
        // on how the platform stores pixmaps.
        const QImage rounded = common->GetRoundedPixmap(source, 8, 8).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(rounded.size(), QSize(40, 20));
        QCOMPARE(qAlpha(rounded.pixel(0, 0)), 0);
        // (39, 19) is the last pixel of a 40 by 20 picture, the corner opposite (0, 0). The middle
        // must keep its full colour, so the rounding may clear the corners only.
        QCOMPARE(qAlpha(rounded.pixel(39, 19)), 0);
        QCOMPARE(rounded.pixelColor(20, 10), QColor(Qt::blue));
    }

    // GetLastPageIndex gives the entry below the top, or -1 when there are fewer than two. The
    // stack is static and outlives each test, so this one empties it at both ends.
    void backStackOfPages()
    {
        QCommon::Pop2Pages();  // empties whatever an earlier test left
        QCommon::PushPageWillGo(7);
        QCommon::PushPageWillGo(7);
        QCOMPARE(QCommon::GetLastPageIndex(), -1);  // one entry only
        QCommon::PushPageWillGo(2);                 // top-level: starts again
        // The stack is now 2, 9, so the page to go back to is 2. The earlier 7 went when page 2
        // started the stack again.
        QCommon::PushPageWillGo(9);
        QCOMPARE(QCommon::GetLastPageIndex(), 2);
        QCommon::PushPageWillGo(0);
        QCommon::PushPageWillGo(7);
        // Page 0 starts again as well, which makes the stack 0, 7, 9 with 7 below the top.
        QCommon::PushPageWillGo(9);
        QCOMPARE(QCommon::GetLastPageIndex(), 7);
        // Removes 9 and 7 and leaves 0 alone, so there is no page to go back to.
        QCommon::Pop2Pages();
        QCOMPARE(QCommon::GetLastPageIndex(), -1);
        // Page 5 does not start the stack again: it is put on top of 0, which becomes the last
        // page.
        QCommon::PushPageWillGo(5);
        QCOMPARE(QCommon::GetLastPageIndex(), 0);
        QCommon::Pop2Pages();
        // The pop above already emptied the stack; a further one must do no harm.
        QCommon::Pop2Pages();
        QCOMPARE(QCommon::GetLastPageIndex(), -1);
    }

    // The version is part of the path only when the pages come from the server, and not for types
    // 1 and 2, whose addresses never carry it. An unlisted type leaves both the folder and the
    // page name empty, which gives the double slash after the host.
    void pageAddresses_data()
    {
        QTest::addColumn<bool>("fromServer");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("url");
        QTest::newRow("device list") << true << 0 << "https://h5.example/video-monitor/1.2.0/index.html#/device-list";
        QTest::newRow("device list, local") << false << 0 << "https://h5.example/video-monitor/index.html#/device-list";
        QTest::newRow("service") << true << 1 << "https://h5.example/agreement/index.html#/service";
        QTest::newRow("privacy") << true << 2 << "https://h5.example/agreement/index.html#/privacy_policy";
        QTest::newRow("other type") << true << 5 << "https://h5.example//1.2.0/index.html#/";
        QTest::newRow("other type, local") << false << 5 << "https://h5.example//index.html#/";
    }
    void pageAddresses()
    {
        QFETCH(bool, fromServer);
        QFETCH(int, type);
        QFETCH(QString, url);
        SettingsSandbox sandbox;
        QSystem* s = QSystem::Instance();
        // The address is built from these QSystem fields, so they have to be set before
        // GetWebPageUrl is called.
        s->ApiName = "h5.example";
        s->ApiVersion = "1.2.0";
        s->FromServer = fromServer;
        QCOMPARE(QCommon::GetWebPageUrl(type), url);
    }

    void timeTexts()
    {
        // 25 * 3600 + 61 is 25 hours, 1 minute and 1 second. Hours run on past 24 and may take
        // three digits, as in the 100 hour case.
        QCOMPARE(QCommon::FormatSeconds(25 * 3600 + 61), QString("25:01:01"));
        QCOMPARE(QCommon::FormatSeconds(0), QString("00:00:00"));
        QCOMPARE(QCommon::FormatSeconds(100 * 3600), QString("100:00:00"));
        // 3725 is 3600 + 2 * 60 + 5. Hours and minutes that are zero are left out, but seconds are
        // always written, so 3600 gives hours and seconds with no minutes between them.
        QCOMPARE(QCommon::FormatDuration(3725), QString("01Hours02Minutes05Seconds"));
        QCOMPARE(QCommon::FormatDuration(59), QString("59Seconds"));
        QCOMPARE(QCommon::FormatDuration(0), QString("00Seconds"));
        QCOMPARE(QCommon::FormatDuration(3600), QString("01Hours00Seconds"));
        // Building the time from local parts and formatting it back as local time makes the
        // expected texts independent of the machine's time zone.
        const qint64 t = QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)).toSecsSinceEpoch();  // local time
        QCOMPARE(QCommon::FormatTimeOfDay(t), QString("07:08:09"));
        QCOMPARE(QCommon::FormatDateTime(t), QString("2024/03/05 07:08:09"));
    }

    void loginInformationForPages()
    {
        SettingsSandbox sandbox;
        QSystem* s = QSystem::Instance();
        // Both "-v2" parts must be missing from the "api" value, which is expected to be
        // "api.example".
        s->ServerAddress = "api-v2.example-v2";
        s->ServerPort = 443;
        s->LanguageCode = "en";
        s->m_strVersion = "1.0.0";
        theClientApp.m_strUserName = QStringLiteral("Zoë");
        // The line break in the password checks that the text stays on one line: neither a value
        // nor the layout of the JSON may bring in a raw break.
        theClientApp.m_strPassword = "pw\nline";
        theClientApp.m_strSessionId = "sess";
        const QString text = QCommon::GetLoginInfoJson();
        QVERIFY(!text.contains('\n'));
        QVERIFY(!text.contains('\r'));
        vtl::Json::Value root;
        // The text is parsed instead of compared as a whole, so the order of the keys and the
        // spacing are free to change.
        QVERIFY(vtl::JsonText::Read(text.toStdString(), &root, vtl::JsonReadOptions::Standard()));
        QCOMPARE(QString::fromStdString(root["api"].asString()), QString("api.example"));
        // The port has to be a JSON number; a quoted "443" would fail here.
        QVERIFY(root["port"].isInt());
        QCOMPARE(root["port"].asInt(), 443);
        QCOMPARE(QString::fromStdString(root["username"].asString()), QStringLiteral("Zoë"));
        QCOMPARE(root["project"].asString(), std::string("Base"));
        QCOMPARE(root["ClientOS"].asString(), std::string("Linux"));
        QCOMPARE(root["LanguageCode"].asString(), std::string("en"));
        QCOMPARE(root["clientVersion"].asString(), std::string("1.0.0"));
        QCOMPARE(QString::fromStdString(root["mac"].asString()), QCommon::Instance()->GetMacAddress());
        QCOMPARE(s->ServerAddress, QString("api-v2.example-v2"));  // the setting keeps its text
    }

    // The limit is 50 * 1048576 = 52428800 bytes. The first row is 49 * 1048576 + 1048575 =
    // 52428799, one byte below it and so low, while the exact limit is not low. A failed query,
    // given as -1, counts as low.
    void diskSpaceLowBelowFiftyMebibytes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<bool>("low");
        QTest::newRow("49 MiB and some bytes") << qint64(49) * 1048576 + 1048575 << true;
        QTest::newRow("exactly 50 MiB") << qint64(50) * 1048576 << false;
        QTest::newRow("one byte") << qint64(1) << true;
        QTest::newRow("many GiB") << qint64(200) * 1073741824 << false;
        QTest::newRow("query failed") << qint64(-1) << true;
    }
    void diskSpaceLowBelowFiftyMebibytes()
    {
        QFETCH(qint64, bytes);
        QFETCH(bool, low);
        desktop::DiskSpaceDouble disk(bytes);
        desktop::DiskSpace* previous = DesktopServices::Install(&disk);
        QCOMPARE(QCommon::IsDiskSpaceLow(QStringLiteral("/media/überall/rec")), low);
        DesktopServices::Install(previous);
        // Exactly one query, with the path passed on unchanged, including its non-ASCII letter.
        QCOMPARE(disk.Queries(), QStringList{QStringLiteral("/media/überall/rec")});
    }

    void clientIdComesFromTheMachineIdWithoutAnInterface()
    {
        // Whatever this machine's interfaces, the id is a real interface's or the machine id's.
        desktop::MachineIdDouble machine("0123456789abcdef0123456789abcdef");
        desktop::MachineId* previous = DesktopServices::Install(&machine);
        const QString id = QCommon::Instance()->GetMacAddress();
        // Put back before anything is compared, because a failed QCOMPARE returns from the
        // function at once and the double is a local object.
        DesktopServices::Install(previous);
        QList<ClientId::Interface> real;
        for (const ClientId::Interface& i : ClientId::SystemInterfaces()) {
            // Loopback interfaces must not supply the id, so leaving them out here does not change
            // what Choose returns.
            if (!i.loopback)
                real.append(i);
        }
        // The expected value is worked out from the interfaces of the machine running the test, so
        // it holds with network interfaces and without.
        QCOMPARE(id, ClientId::Choose(real, "0123456789abcdef0123456789abcdef"));
    }

    // The characters from U+4E00 to U+9FA5 count as two, both ends included, so the two end
    // characters give 4. Their outer neighbours U+4DFF and U+9FA6 count as one each and give 2.
    // The mixed text is 2 * 1 + 2 * 2 = 6.
    void displayLengthCountsIdeographsTwice_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("length");
        QTest::newRow("latin") << "ab" << 2;
        QTest::newRow("mixed") << QStringLiteral("ab中文") << 6;
        QTest::newRow("range ends") << QStringLiteral("\u4E00\u9FA5") << 4;
        QTest::newRow("outside range") << QStringLiteral("\u4DFF\u9FA6") << 2;
        QTest::newRow("empty") << "" << 0;
    }
    void displayLengthCountsIdeographsTwice()
    {
        QFETCH(QString, text);
        QFETCH(int, length);
        QCOMPARE(QCommon::GetDisplayLength(text), length);
    }

    void numberLists()
    {
        // An empty list gives an empty text; otherwise commas stand only between numbers, without
        // spaces.
        QCOMPARE(QCommon::JoinIntList({}), std::string());
        QCOMPARE(QCommon::JoinIntList({1, -2, 30}), std::string("1,-2,30"));
        // 9000000000 does not fit in 32 bits, so a conversion through int would show.
        QCOMPARE(QCommon::JoinInt64List({9000000000LL, 0}), std::string("9000000000,0"));
    }

    void operatingSystemTexts()
    {
        QCommon* common = QCommon::Instance();
        QCOMPARE(common->GetClientOS(), QString("Linux"));
        QVERIFY(!common->GetWinVersion().isEmpty());
        // The list may be empty on a machine without a network. The checks only say what must not
        // be in it: the loopback address and empty texts.
        const QStringList addresses = common->GetIPv4Addresses();
        QVERIFY(!addresses.contains("127.0.0.1"));
        QVERIFY(!addresses.contains(QString()));
    }

    void clientIdTable_data()
    {
        QTest::addColumn<QStringList>("addresses");  // "lo:" marks a loopback
        QTest::addColumn<QByteArray>("machineId");
        QTest::addColumn<QString>("expected");  // "derived" = from the machine id
        // The loopback and the interface without an address are passed over, and the first of the
        // two usable addresses wins.
        QTest::newRow("first real interface")
            << QStringList{"lo:00:00:00:00:00:00", "", "52:54:00:12:34:56", "52:54:00:AB:CD:EF"}
            << QByteArray("id") << "52:54:00:12:34:56";
        QTest::newRow("loopback only") << QStringList{"lo:00:00:00:00:00:00"} << QByteArray("abc") << "derived";
        // A loopback is passed over because of its flag, even when its address looks usable.
        QTest::newRow("loopback with an address") << QStringList{"lo:02:00:00:00:00:01"} << QByteArray("abc")
                                                  << "derived";
        QTest::newRow("all zero") << QStringList{"00:00:00:00:00:00", ""} << QByteArray("abc") << "derived";
        QTest::newRow("none") << QStringList{} << QByteArray("abc") << "derived";
        // With no interface and no machine id there is nothing to derive from, and the id is
        // empty.
        QTest::newRow("none and no machine id") << QStringList{} << QByteArray() << "";
    }
    void clientIdTable()
    {
        QFETCH(QStringList, addresses);
        QFETCH(QByteArray, machineId);
        QFETCH(QString, expected);
        QList<ClientId::Interface> interfaces;
        for (const QString& a : addresses) {
            ClientId::Interface i;
            i.loopback = a.startsWith("lo:");
            // Drops the three characters of the "lo:" mark, so "lo:02:00:00:00:00:01" becomes a
            // loopback with the address 02:00:00:00:00:01.
            i.hardwareAddress = i.loopback ? a.mid(3) : a;
            interfaces.append(i);
        }
        const QString id = ClientId::Choose(interfaces, machineId);
        if (expected == "derived") {
            QCOMPARE(id, ClientId::FromMachineId(machineId));
            // A derived id has the form of a hardware address: six pairs of upper-case hex digits
            // with colons between them.
            QVERIFY(QRegularExpression("^[0-9A-F]{2}(:[0-9A-F]{2}){5}$").match(id).hasMatch());
            // The two lowest bits of the first octet are checked. An octet of 52 would pass, as
            // 0x52 & 0x02 is 2 and 0x52 & 0x01 is 0; 53 would fail the second check.
            const int first = id.left(2).toInt(nullptr, 16);
            QCOMPARE(first & 0x02, 0x02);  // locally administered
            QCOMPARE(first & 0x01, 0);     // unicast
        } else {
            QCOMPARE(id, expected);
        }
    }

    void derivedIdsDifferPerMachine()
    {
        QVERIFY(ClientId::FromMachineId("machine-a") != ClientId::FromMachineId("machine-b"));
        // A trailing line break, as found when the id is read from a text file, must not change
        // the result.
        QCOMPARE(ClientId::FromMachineId("machine-a"), ClientId::FromMachineId("machine-a\n"));
        QVERIFY(!QCommon::Instance()->GetMacAddress().isEmpty());
        QVERIFY(QCommon::Instance()->GetMacAddress() != "00:00:00:00:00:00");
    }

    void uiEventCarriesFiveValues()
    {
        UiEventCatcher catcher;
        QCommon::PostUIEvent(&catcher, 1, 2, 3, 4, 5);
        // A null receiver must be accepted and must not add an event to the catcher.
        QCommon::PostUIEvent(nullptr, 1, 2, 3, 4, 5);
        // Posted events wait in a queue; this delivers those meant for the catcher at once,
        // without running an event loop.
        QCoreApplication::sendPostedEvents(&catcher);
        QCOMPARE(catcher.values, (QList<QList<int>>{{1, 2, 3, 4, 5}}));
    }

    // The sound library is loaded by the first sound played, once; tones made before that load
    // nothing.
    void soundLibraryLoadsAtTheFirstSoundOnly()
    {
        int loads = 0;
        // The library calls this loader when it needs the clip factory, so the counter shows both
        // when loading happens and how often.
        SoundLibrary library([&loads] {
            ++loads;
            return &MakeCountingClip;
        });
        SoundLibraryScope scope(&library);
        QObject owner;
        TonePreview* first = TonePreview::Create(QStringLiteral("/sounds/1.wav"), &owner);
        TonePreview* second = TonePreview::Create(QStringLiteral("/sounds/2.wav"), &owner);
        // Stopping a tone that never played must neither load the library nor create a clip.
        first->Stop();
        QCOMPARE(loads, 0);
        QVERIFY(!library.Loaded());
        QVERIFY(owner.findChildren<SoundClip*>().isEmpty());

        first->Play();
        QCOMPARE(loads, 1);
        QVERIFY(library.Loaded());
        // The clip is a child of its tone. The cast gives access to the counters and also proves
        // that the clip came from this test's factory.
        auto* clip = dynamic_cast<CountingClip*>(first->findChild<SoundClip*>());
        QVERIFY(clip);
        QCOMPARE(clip->FileName(), QStringLiteral("/sounds/1.wav"));
        QCOMPARE(clip->plays, 1);
        first->Play();
        first->Stop();
        // The second Play used the clip made by the first one, which is why that clip counts two
        // plays.
        QCOMPARE(first->findChildren<SoundClip*>().size(), 1);
        QCOMPARE(clip->plays, 2);
        QCOMPARE(clip->stops, 1);

        // Each tone has a clip of its own, but both clips come from the one loaded library.
        second->Play();
        QCOMPARE(loads, 1);
        auto* secondClip = dynamic_cast<CountingClip*>(second->findChild<SoundClip*>());
        QVERIFY(secondClip);
        QCOMPARE(secondClip->FileName(), QStringLiteral("/sounds/2.wav"));
        QCOMPARE(secondClip->plays, 1);
    }

    // A sound library that cannot be loaded leaves every tone silent and is logged once.
    void missingSoundLibraryLeavesTonesSilent()
    {
        // Set up before the first Play, so that the line about the failed load is among those
        // counted.
        LogLines log;
        SoundLibrary missing([] { return SoundLibrary::LoadBesideProgram("libVeskProNoSuchSound.so"); });
        SoundLibraryScope scope(&missing);
        QObject owner;
        TonePreview* tone = TonePreview::Create(QStringLiteral("/sounds/1.wav"), &owner);
        tone->Play();
        tone->Stop();
        // Three plays by two tones follow one failed load. The single log line expected below
        // shows that the failure is not reported again for each play.
        tone->Play();
        TonePreview::Create(QStringLiteral("/sounds/2.wav"), &owner)->Play();
        QVERIFY(!missing.Loaded());
        QVERIFY(owner.findChildren<SoundClip*>().isEmpty());
        QCOMPARE(log.Count(QStringLiteral("no sound: cannot load libVeskProNoSuchSound.so")), 1);
    }

    // The program's own sound library: nothing of it, nor of Qt's multimedia module, is in the
    // process before the first sound (no test of this program plays one before); the first tone
    // loads it, later ones use it.
    void programSoundLibraryComesWithTheFirstTone()
    {
        // These checks come before any tone is made, since their value lies in the change from not
        // mapped to mapped around the first Play.
        QVERIFY(!SoundLibrary::Process().Loaded());
        QVERIFY(!Mapped(QString::fromLatin1(SoundLibrary::kFileName)));
        QVERIFY(!Mapped(QStringLiteral("libQt5Multimedia.so")));
        LogLines log;
        QTemporaryDir folder;
        QObject owner;
        // Only the name is used: no such file is written, so the test is about loading the
        // library, not about hearing a sound.
        const QString file = folder.filePath(QStringLiteral("tone.wav"));
        TonePreview::Create(file, &owner)->Play();
        QVERIFY(SoundLibrary::Process().Loaded());
        QVERIFY(Mapped(QString::fromLatin1(SoundLibrary::kFileName)));
        QVERIFY(Mapped(QStringLiteral("libQt5Multimedia.so")));
        // findChild searches the whole tree, so it reaches the clip through the tone that lies
        // between it and the owner.
        SoundClip* clip = owner.findChild<SoundClip*>();
        QVERIFY(clip);
        QCOMPARE(clip->FileName(), file);
        QCOMPARE(clip->Loops(), 1);
        TonePreview::Create(file, &owner)->Play();
        // The second tone adds a clip of its own, while the load is still logged only once.
        QCOMPARE(owner.findChildren<SoundClip*>().size(), 2);
        QCOMPARE(log.Count(QStringLiteral("libVeskProSound.so loaded in")), 1);
    }

    // What is handed to the disposal thread is destroyed there, in the order handed over, and
    // WaitIdle returns only when all of it is gone; the caller keeps nothing of it.
    void disposalFreesOnItsOwnThreadInOrder()
    {
        // Reports its own end: the destructor notes the number and the thread it ran on. Having a
        // move constructor and no copy constructor, it can only be moved, so each number stands
        // for one live object.
        struct Recorder {
            std::mutex* mutex;
            std::vector<std::pair<int, QThread*>>* ends;
            int number;
            QString shared;  // a string the caller still holds: counted atomically
            ~Recorder()
            {
                // Without this test, the empty shell left by a move would be recorded as a second
                // end of the same number.
                if (!mutex)
                    return;  // moved from
                // The destructor is expected to run on the disposal thread, while the list belongs
                // to the test.
                std::lock_guard<std::mutex> lock(*mutex);
                ends->emplace_back(number, QThread::currentThread());
            }
            Recorder(std::mutex* m, std::vector<std::pair<int, QThread*>>* e, int n, QString s)
                : mutex(m), ends(e), number(n), shared(std::move(s))
            {
            }
            // Setting the source's mutex to null marks it as moved from, which is what the
            // destructor looks for.
            Recorder(Recorder&& other) noexcept
                : mutex(std::exchange(other.mutex, nullptr)), ends(other.ends), number(other.number),
                  shared(std::move(other.shared))
            {
            }
        };
        std::mutex mutex;
        std::vector<std::pair<int, QThread*>> ends;
        const QString kept = QStringLiteral("a name the caller keeps");
        // Three separate hand-overs of one record each, so the order checked below is the order
        // between calls to Dispose.
        for (int i = 1; i <= 3; ++i) {
            std::vector<Recorder> records;
            records.emplace_back(&mutex, &ends, i, kept);
            // A record left behind in this vector would end here on the test's own thread and fail
            // the thread check below.
            BackgroundDisposal::Dispose(std::move(records));
        }
        // Has to come before the lock is taken: waiting with the mutex held would block the
        // destructors that need it, and the wait would not end.
        BackgroundDisposal::WaitIdle();
        std::lock_guard<std::mutex> lock(mutex);
        QCOMPARE(static_cast<int>(ends.size()), 3);
        for (int i = 0; i < 3; ++i) {
            // Numbers start at 1 and the index at 0, so entry 0 must be record 1.
            QCOMPARE(ends[static_cast<size_t>(i)].first, i + 1);
            QVERIFY(ends[static_cast<size_t>(i)].second != QThread::currentThread());
        }
        QCOMPARE(kept, QStringLiteral("a name the caller keeps"));
    }

    void recordAndAlarmTypeTexts()
    {
        // The text is not simply 1000 plus the type: 1 gives "1001", but 2 gives "1004".
        QCOMPARE(QCommon::RecordTypeToText(1), QString("1001"));
        QCOMPARE(QCommon::RecordTypeToText(2), QString("1004"));
        QCOMPARE(QCommon::RecordTypeToText(0), QString("1000"));
        bool first = true;
        bool second = true;
        QCommon::ClassifyAlarmType("videoMotion", &first, &second);
        QVERIFY(first && second);
        // The same two flags are used for each call, so the values that turn false here and below
        // show that the function writes them and does not just leave them as they were.
        QCommon::ClassifyAlarmType("storageEmpty", &first, &second);
        QVERIFY(first && !second);
        QCommon::ClassifyAlarmType("online", &first, &second);
        QVERIFY(!first && !second);
        QCOMPARE(QCommon::InvalidId64(), int64_t(-1));
    }
};

// Creates the application object that QWidget and QPixmap need before the first of them is made.
QTEST_MAIN(CommonServicesTest)
#include "CommonServicesTest.moc"
