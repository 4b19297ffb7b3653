#include <QTest>
#include <functional>

#include "ClientAppReset.h"
#include "Common/QCommon.h"
#include "FakeLogic.h"
#include "MainFrame/QGRTClientApp.h"

namespace {

using BoolTest = bool (*)(int64_t);

const std::map<QString, BoolTest>& Tests()
{
    static const std::map<QString, BoolTest> tests{
        {"PTZ", &QCommon::IsSupportPTZ},
        {"ZoomFocus", &QCommon::IsSupportZoomFocus},
        {"CloseCamera", &QCommon::IsSupportCloseCamera},
        {"AudioTalk", &QCommon::IsSupportAudioTalk},
        {"Siren", &QCommon::IsSupportSiren},
        {"WhiteLight", &QCommon::IsSupportWhiteLight},
        {"PlaybackByFilename", &QCommon::IsSupportPlaybackByFilename},
        {"PlaybackByFilename2", &QCommon::IsSupportPlaybackByFilename2},
        {"PBSV1", &QCommon::IsSupportPBSV1},
        {"TCM", &QCommon::IsSupportTCM},
        {"Dormant", &QCommon::IsSupportDormant},
        {"HSEncrypt", &QCommon::IsSupportHSEncrypt},
        {"AudioEncodeControlV2", &QCommon::IsSupportAudioEncodeControlV2},
        {"RTSV1", &QCommon::IsSupportRTSV1},
        {"TSV1", &QCommon::IsSupportTSV1},
        {"HeaderDetect", &QCommon::IsSupportHeaderDetect},
        {"Doorbell", &QCommon::IsDoorbellDevice},
    };
    return tests;
}

constexpr int64_t kChannel = 4242;

}  // namespace

class CapabilityTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        ResetClientApp();
        m_logic = std::make_unique<FakeLogic>();
        theClientApp.m_pDeviceManager = &m_logic->Device();
    }
    void cleanup()
    {
        ResetClientApp();
        m_logic.reset();
    }

    void abilityTests_data()
    {
        QTest::addColumn<QString>("test");
        QTest::addColumn<QString>("channelAbility");
        QTest::addColumn<QString>("deviceAbility");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("answer");
        QTest::newRow("PTZ on the channel") << "PTZ" << "PTZ" << "" << "PaaS" << true;
        QTest::newRow("PT on the device") << "PTZ" << "ZoomFocus" << "PT" << "PaaS" << true;
        QTest::newRow("no PTZ") << "PTZ" << "Zoom" << "Talk" << "PaaS" << false;
        QTest::newRow("zoom on device") << "ZoomFocus" << "" << "ZoomFocus" << "PaaS" << true;
        QTest::newRow("close camera on channel") << "CloseCamera" << "CloseCamera" << "" << "PaaS" << true;
        QTest::newRow("talk substring") << "AudioTalk" << "" << "AudioTalkV2" << "PaaS" << true;
        QTest::newRow("talk by platform") << "AudioTalk" << "" << "" << "Nimbrel" << true;
        QTest::newRow("talk by P2P") << "AudioTalk" << "" << "" << "P2P" << true;
        QTest::newRow("platform in lower case") << "AudioTalk" << "" << "" << "nimbrel" << false;
        QTest::newRow("talk on channel only") << "AudioTalk" << "AudioTalk" << "" << "PaaS" << false;
        QTest::newRow("siren word") << "Siren" << "" << "Siren ,TCM" << "PaaS" << true;
        QTest::newRow("siren longer word") << "Siren" << "" << "Siren2,WhiteLight" << "PaaS" << false;
        QTest::newRow("siren V2") << "Siren" << "" << "SirenV2" << "PaaS" << false;
        QTest::newRow("white light word") << "WhiteLight" << "" << "Siren2,WhiteLight" << "PaaS" << true;
        QTest::newRow("white light on channel") << "WhiteLight" << "WhiteLight" << "" << "PaaS" << false;
        QTest::newRow("dormant word") << "Dormant" << "" << " Dormant " << "PaaS" << true;
        QTest::newRow("by filename") << "PlaybackByFilename" << "" << "PlaybackByFilename" << "PaaS" << true;
        QTest::newRow("by filename 2") << "PlaybackByFilename2" << "" << "PlaybackByFilename" << "PaaS" << true;
        QTest::newRow("PBSV1") << "PBSV1" << "" << "PBSV1" << "PaaS" << true;
        QTest::newRow("TCM inside a word") << "TCM" << "" << "XTCMY" << "PaaS" << true;
        QTest::newRow("TCM on channel only") << "TCM" << "TCM" << "" << "PaaS" << false;
        QTest::newRow("HSEncrypt") << "HSEncrypt" << "" << "HSEncrypt" << "PaaS" << true;
        QTest::newRow("AudioEncodeControlV2") << "AudioEncodeControlV2" << "" << "AudioEncodeControlV2" << "PaaS"
                                              << true;
        QTest::newRow("RTSV1") << "RTSV1" << "" << "RTSV1" << "PaaS" << true;
        QTest::newRow("TSV1 exact part") << "TSV1" << "" << "A,TSV1,B" << "PaaS" << true;
        QTest::newRow("TSV1 with blank") << "TSV1" << "" << "A, TSV1" << "PaaS" << false;
        QTest::newRow("TSV1 inside RTSV1") << "TSV1" << "" << "RTSV1" << "PaaS" << false;
        QTest::newRow("header detect on device") << "HeaderDetect" << "" << "HeaderDetect" << "PaaS" << true;
    }
    void abilityTests()
    {
        QFETCH(QString, test);
        QFETCH(QString, channelAbility);
        QFETCH(QString, deviceAbility);
        QFETCH(QString, platform);
        QFETCH(bool, answer);
        ZRLogic::ChannelInfo_t info;
        info.iUniqueID = kChannel;
        info.strChannelAbility = channelAbility.toStdString();
        info.strDeviceAbility = deviceAbility.toStdString();
        info.strPlatform = platform.toStdString();
        m_logic->Device().AddChannel(info);
        QCOMPARE(Tests().at(test)(kChannel), answer);
    }

    void unknownChannelAnswersFalseEverywhere()
    {
        for (const auto& t : Tests())
            QVERIFY2(!t.second(777), qPrintable(t.first));
        QCOMPARE(QCommon::GetEncryptMode(777), -1);
        QVERIFY(!QCommon::HasAbility(777, "PTZ"));
        QVERIFY(!QCommon::IsPlatform(777, "PaaS"));
        QString id = "keep";
        QString name = "keep too";
        QCommon::GetDeviceIdAndChannelName(777, &id, &name);
        QCOMPARE(id, QString("keep"));
        QCOMPARE(name, QString("keep too"));
        theClientApp.m_pDeviceManager = nullptr;
        QVERIFY(!QCommon::IsSupportPTZ(kChannel));
        QVERIFY(!QCommon::HasRight(kChannel, 0));
    }

    void encryptionKind_data()
    {
        QTest::addColumn<QString>("deviceAbility");
        QTest::addColumn<int>("mode");
        QTest::newRow("both") << "HSEncrypt,TCM" << 3;
        QTest::newRow("TCM") << "TCM" << 3;
        QTest::newRow("HSEncrypt") << "HSEncrypt" << 1;
        QTest::newRow("neither") << "PTZ" << 0;
    }
    void encryptionKind()
    {
        QFETCH(QString, deviceAbility);
        QFETCH(int, mode);
        ZRLogic::ChannelInfo_t info;
        info.iUniqueID = kChannel;
        info.strDeviceAbility = deviceAbility.toStdString();
        m_logic->Device().AddChannel(info);
        QCOMPARE(QCommon::GetEncryptMode(kChannel), mode);
    }

    void namesPlatformAndAbilityWords()
    {
        ZRLogic::ChannelInfo_t info;
        info.iUniqueID = kChannel;
        info.strDeviceId = "SN0001";
        info.strChannelName = "raw";
        info.strDisplayName = "Lobby";
        info.strCatalog = "Doorbell";
        info.strChannelAbility = "Alpha";
        info.strDeviceAbility = "Beta";
        m_logic->Device().AddChannel(info);
        QString id;
        QString name;
        QCommon::GetDeviceIdAndChannelName(kChannel, &id, &name);
        QCOMPARE(id, QString("SN0001"));
        QCOMPARE(name, QString("Lobby"));
        QVERIFY(QCommon::IsDoorbellDevice(kChannel));
        QVERIFY(QCommon::IsPlatform(kChannel, "PaaS"));
        QVERIFY(!QCommon::IsPlatform(kChannel, "paas"));
        QVERIFY(QCommon::HasAbility(kChannel, "lph"));
        QVERIFY(QCommon::HasAbility(kChannel, "Beta"));
        QVERIFY(!QCommon::HasAbility(kChannel, "beta"));
    }

    void rightsAskTheDeviceManagerForAnyDepartment_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("word");
        QTest::newRow("live") << 0 << "Real";
        QTest::newRow("playback") << 1 << "RecordReplay";
        QTest::newRow("alarm") << 2 << "Alarm";
        QTest::newRow("config") << 3 << "Config";
        QTest::newRow("capture") << 4 << "Capture";
        QTest::newRow("recording") << 5 << "Recording";
        QTest::newRow("ptz") << 6 << "Ptz";
        QTest::newRow("talk") << 7 << "Talk";
    }
    void rightsAskTheDeviceManagerForAnyDepartment()
    {
        QFETCH(int, kind);
        QFETCH(QString, word);
        ZRLogic::ChannelInfo_t info;
        info.iUniqueID = kChannel;
        m_logic->Device().AddChannel(info);
        m_logic->Device().SetRights(kChannel, 11, "Other");
        QVERIFY(!QCommon::HasRight(kChannel, kind));
        m_logic->Device().SetRights(kChannel, 12, word.toStdString());
        QVERIFY(QCommon::HasRight(kChannel, kind));
        const std::vector<FakeCall> calls = m_logic->Device().Core().Calls("HasChannelRight");
        QCOMPARE(calls.back().args, "-1|4242|" + word.toStdString());
    }

    void otherRightKindsAskNothing()
    {
        for (int kind : {-1, 8, 100}) {
            QVERIFY(!QCommon::HasRight(kChannel, kind));
        }
        QCOMPARE(m_logic->Device().Core().CallCount("HasChannelRight"), 0);
    }

    void deviceEncryptionMode()
    {
        ZRLogic::ChannelInfo_t info;
        info.iUniqueID = 1;
        info.strDeviceId = QStringLiteral("SN-ü").toStdString();
        info.iEncryptMode = 1;
        m_logic->Device().AddChannel(info);
        info.iUniqueID = 2;
        info.strDeviceId = "SN-0";
        info.iEncryptMode = 0;
        m_logic->Device().AddChannel(info);
        QVERIFY(QCommon::IsDeviceEncryptMode(QStringLiteral("SN-ü")));
        QVERIFY(!QCommon::IsDeviceEncryptMode("SN-0"));
        QVERIFY(!QCommon::IsDeviceEncryptMode("unknown"));
    }

    void cloudRecordTypes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        for (const auto& [text, value] : std::vector<std::pair<const char*, int>>{
                 {"1", 1}, {"2", 2}, {"3", 3}, {"1001", 1001}, {"1004", 1004}, {"2000", 2000},
                 {"01", 1000}, {"", 1000}, {"4", 1000}})
            QTest::newRow(text[0] ? text : "empty") << QString(text) << value;
    }
    void cloudRecordTypes()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        QCOMPARE(QCommon::CloudRecordTypeToInt(text), value);
    }

private:
    std::unique_ptr<FakeLogic> m_logic;
};

QTEST_GUILESS_MAIN(CapabilityTest)
#include "CapabilityTest.moc"
