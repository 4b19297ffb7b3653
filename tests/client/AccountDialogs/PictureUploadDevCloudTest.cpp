// A picture framed in the picture dialog reaches devcloud through the title bar and the real
// logic library: the journal shows the upload token, the upload and the account update, and
// devcloud serves the uploaded bytes back at the picture's address.
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <string>

#include "ClientAppReset.h"
#include "DevCloudConnect.h"
#include "DevCloudFixture.h"
#include "LogicResponses.h"
#include "MainFrame/QGRTClientApp.h"
#include "MainFrame/TitleBarWidget.h"
#include "PromptAnswerer.h"
#include "SettingsSandbox.h"
#include "System/QSystem.h"
#include "UserManagerEvents.h"
#include "ZRLogicInterface.h"
#include "userinfo/ImageSelectArea.h"
#include "userinfo/ModifyUserImageDlg.h"

namespace {

// The cloud's business code of a successful call.
constexpr int kCloudOk = 10000;

QByteArray HttpGet(const QString& url, int* status)
{
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(QNetworkRequest(QUrl(url)));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    delete reply;
    return body;
}

}  // namespace

class PictureUploadDevCloudTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        m_cloud = std::make_unique<devcloudtest::DevCloudFixture>();
        QVERIFY2(m_cloud->Started(), m_cloud->StartError().c_str());
        QVERIFY(m_folder.isValid());
        QCOMPARE(LogicResponses::Load(m_folder.path().toStdString()), 0);
        m_user = LogicResponses::Module<ZRLogic::IUserManager>(ZRLogic::MODULE_USER);
        QVERIFY(m_user);
        m_user->AddObserver(&m_recorder);
        ZRLogic::ConnectParam_t connect = devcloudtest::ConnectParam(*m_cloud, "02:00:00:00:00:28");
        QCOMPARE(m_recorder.ResultOf(m_user->Connect(&connect)), 0);
        QCOMPARE(m_recorder.ResultOf(m_user->LoginAccount("", m_cloud->DemoAccount().c_str(),
                                                          m_cloud->DemoPassword().c_str())), 0);
        theClientApp.m_pUserManager = m_user;
        QSystem::Instance()->strCurUserTempPath = m_folder.filePath(QStringLiteral("Temp"));
    }
    void cleanupTestCase()
    {
        ResetClientApp();
        m_recorder.Unload(m_user);
        m_cloud.reset();
    }

    void framedPictureIsUploadedAndServed()
    {
        PromptAnswerer prompts;
        QWidget window;
        TitleBarWidget bar(&window);
        // The window the person sees (the answer's toast shows over it).
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* dlg = window.findChild<ModifyUserImageDlg*>();
        QVERIFY(dlg);
        QSignalSpy avatar(dlg, &ModifyUserImageDlg::SignalModifyAvatar);

        // A 680 x 200 picture, left half blue, right half yellow: the first frame sits in the middle.
        const QString source = m_folder.filePath(QStringLiteral("wide.png"));
        QImage wide(680, 200, QImage::Format_RGB32);
        wide.fill(QColor(30, 60, 220));
        for (int y = 0; y < 200; ++y)
            for (int x = 340; x < 680; ++x)
                wide.setPixelColor(x, y, QColor(240, 220, 20));
        QVERIFY(wide.save(source));

        QVERIFY(m_cloud->ClearJournal());
        dlg->show();
        prompts.ExpectOpenFile(source);
        QTest::mouseClick(dlg->SelectArea(), Qt::LeftButton, {}, QPoint(170, 100));
        QVERIFY(dlg->SelectArea()->HasPicture());
        // Move the frame to the left end: all blue.
        QTest::mousePress(dlg->SelectArea(), Qt::LeftButton, {}, QPoint(170, 100));
        QMouseEvent drag(QEvent::MouseMove, QPoint(-200, 100), dlg->SelectArea()->mapToGlobal(QPoint(-200, 100)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(dlg->SelectArea(), &drag);
        QTest::mouseRelease(dlg->SelectArea(), Qt::LeftButton, {}, QPoint(0, 100));
        QCOMPARE(dlg->SelectArea()->Frame(), QRect(0, 75, 50, 50));
        QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("m_pBtnConfirm")), Qt::LeftButton);
        QCOMPARE(avatar.count(), 1);
        const QString saved = avatar.first().first().toString();
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(!bytes.isEmpty());

        // The title bar hands the file to the user manager; the answer shows a success toast.
        QTRY_VERIFY_WITH_TIMEOUT(!prompts.Toasts().isEmpty(), 60000);
        QCOMPARE(prompts.Toasts().first().text, QStringLiteral("Success to modify the usericon of user!"));
        std::vector<std::string> ops;
        std::string url;
        for (const devcloudtest::DevCloudCall& call : m_cloud->Journal()) {
            ops.push_back(call.operation);
            QVERIFY2(call.code == kCloudOk, (call.operation + " answered " + std::to_string(call.code)).c_str());
            if (call.operation == "ModifyUserInfo")
                url = call.body["avatarUrl"].asString();
        }
        QCOMPARE(ops, (std::vector<std::string>{"TempFileUploadToken", "UploadFile", "ModifyUserInfo"}));
        QVERIFY(!url.empty());

        // devcloud serves the same bytes at that address: a 50 x 50 blue picture.
        int status = 0;
        const QByteArray served = HttpGet(QString::fromStdString(url), &status);
        QCOMPARE(status, 200);
        QCOMPARE(served, bytes);
        const QImage picture = QImage::fromData(served);
        QCOMPARE(picture.size(), QSize(50, 50));
        const QColor middle = picture.pixelColor(25, 25);
        QVERIFY(middle.blue() > 180 && middle.red() < 80);
        QCOMPARE(bar.UserImagePath(), saved);
        QCOMPARE(prompts.Unexpected(), QStringList());
    }

private:
    SettingsSandbox m_sandbox;
    QTemporaryDir m_folder;
    LogicResponses m_recorder;
    ZRLogic::IUserManager* m_user = nullptr;
    std::unique_ptr<devcloudtest::DevCloudFixture> m_cloud;
};

QTEST_MAIN(PictureUploadDevCloudTest)
#include "PictureUploadDevCloudTest.moc"
