// The version-update dialog: the comparison that decides whether a version is offered, the
// answers it takes from the user manager (delivered from the fake's own thread) and what they
// leave in the run's process-wide values, one dialog per request, a request that cannot be
// posted, the drag limits, "Update version" without an offered update, and the update helper's
// report told at the next start in the program's language.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTextEdit>
#include <QTranslator>

#include "SettingsDialogFixture.h"
#include "System/UpdateInstaller.h"
#include "System/UpdateReportNotice.h"

using namespace settings_test;

namespace {

QList<QVariant> Only(QSignalSpy& spy)
{
    if (spy.count() != 1)
        return {};
    return spy.takeFirst();
}

}  // namespace

class VersionUpdateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void versionComparison_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("offered");
        QTest::newRow("equal") << "1.2.0" << "1.2.0" << false;
        QTest::newRow("missing number counts as 0") << "1.2" << "1.2.0" << false;
        QTest::newRow("missing number on the client") << "1.2" << "1.2.1" << true;
        QTest::newRow("missing number on the server") << "1.2.1" << "1.2" << false;
        QTest::newRow("numbers, not texts") << "1.9" << "1.10" << true;
        QTest::newRow("older server") << "1.10" << "1.9" << false;
        QTest::newRow("first difference decides") << "1.2.9" << "1.3.0" << true;
        QTest::newRow("first difference decides, older") << "2.0.0" << "1.9.9" << false;
        QTest::newRow("a piece that is no number reads 0") << "1.0.5" << "1.a.6" << true;
        QTest::newRow("a letter piece is not newer") << "1.1" << "1.a" << false;
        QTest::newRow("empty server version") << "1.2.0" << "" << false;
        QTest::newRow("empty client version") << "" << "0.0.1" << true;
        QTest::newRow("unequal lengths, longer client") << "1.2.0.0.1" << "1.2.0.1" << true;
        QTest::newRow("empty pieces dropped") << "1..2" << "1.2" << false;
    }
    void versionComparison()
    {
        QFETCH(QString, client);
        QFETCH(QString, server);
        QFETCH(bool, offered);
        QCOMPARE(VersionUpdateDlg::IsNewerThan(client, server), offered);
    }

    void isNewVersionComparesWithVersionIni()
    {
        Fixture f("1.2");
        QVERIFY(!VersionUpdateDlg::IsNewVersion("1.2.0"));
        QVERIFY(VersionUpdateDlg::IsNewVersion("1.2.0.1"));
    }

    void answers_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("force");
        QTest::addColumn<bool>("success");
        QTest::addColumn<bool>("newVersion");
        QTest::addColumn<bool>("forced");
        QTest::newRow("failed") << 7 << "9.0.0" << "true" << false << false << false;
        QTest::newRow("empty version") << 0 << "" << "true" << true << false << false;
        QTest::newRow("same version") << 0 << "1.2.0" << "true" << true << false << false;
        QTest::newRow("newer, forced") << 0 << "1.3.0" << "true" << true << true << true;
        QTest::newRow("newer, not forced") << 0 << "1.3.0" << "false" << true << true << false;
        QTest::newRow("newer, other force text") << 0 << "1.3.0" << "TRUE" << true << true << false;
    }
    void answers()
    {
        QFETCH(int, result);
        QFETCH(QString, version);
        QFETCH(QString, force);
        QFETCH(bool, success);
        QFETCH(bool, newVersion);
        QFETCH(bool, forced);
        Fixture f;
        VersionUpdateDlg dialog(nullptr);
        QSignalSpy spy(&dialog, &VersionUpdateDlg::SignalQueryInfoCallback);
        dialog.QueryUpgradeInfo(false);
        QCOMPARE(f.logic.User().Core().CallCount("GetLatestVersion"), 1);
        f.ReplyVersion(f.LastSeq("GetLatestVersion"), result, version.toUtf8().constData(),
                       force.toUtf8().constData(), "https://127.0.0.1/p.tar.gz", "notes");
        QCOMPARE(Only(spy), (QList<QVariant>{success, newVersion, forced}));
        QCOMPARE(VersionUpdateDlg::HasNewVersion(), newVersion);
        QCOMPARE(VersionUpdateDlg::PackageUrl(),
                 newVersion ? QStringLiteral("https://127.0.0.1/p.tar.gz") : QString());
        QCOMPARE(dialog.findChild<QTextEdit*>("textEdit")->toPlainText(), newVersion ? "notes" : "");
    }

    void laterAnswersKeepOrClearTheRunsValues()
    {
        Fixture f;
        VersionUpdateDlg dialog(nullptr);
        QSignalSpy spy(&dialog, &VersionUpdateDlg::SignalQueryInfoCallback);
        dialog.QueryUpgradeInfo(true);
        f.ReplyVersion(f.LastSeq("GetLatestVersion"), 0, "2.0", "false", "https://127.0.0.1/a.tar.gz");
        QVERIFY(VersionUpdateDlg::HasNewVersion());

        // A failed answer changes nothing.
        dialog.QueryUpgradeInfo(true);
        f.ReplyVersion(f.LastSeq("GetLatestVersion"), 3, "", "false");
        QVERIFY(VersionUpdateDlg::HasNewVersion());
        QCOMPARE(VersionUpdateDlg::PackageUrl(), QStringLiteral("https://127.0.0.1/a.tar.gz"));

        // A successful answer with nothing newer clears the flag; the address stays.
        dialog.QueryUpgradeInfo(true);
        f.ReplyVersion(f.LastSeq("GetLatestVersion"), 0, "1.0", "false");
        QVERIFY(!VersionUpdateDlg::HasNewVersion());
        QCOMPARE(VersionUpdateDlg::PackageUrl(), QStringLiteral("https://127.0.0.1/a.tar.gz"));
        QCOMPARE(spy.count(), 3);
    }

    void eachDialogTakesOnlyItsOwnAnswer()
    {
        Fixture f;
        VersionUpdateDlg first(nullptr);
        VersionUpdateDlg second(nullptr);
        QSignalSpy firstSpy(&first, &VersionUpdateDlg::SignalQueryInfoCallback);
        QSignalSpy secondSpy(&second, &VersionUpdateDlg::SignalQueryInfoCallback);
        first.QueryUpgradeInfo(true);
        const int firstSeq = f.LastSeq("GetLatestVersion");
        second.QueryUpgradeInfo(false);
        const int secondSeq = f.LastSeq("GetLatestVersion");
        QVERIFY(firstSeq != secondSeq);

        f.ReplyVersion(secondSeq, 0, "1.3", "true", "https://127.0.0.1/x");
        QCOMPARE(firstSpy.count(), 0);
        QCOMPARE(Only(secondSpy), (QList<QVariant>{true, true, true}));

        f.ReplyVersion(firstSeq, 5, "", "false");
        QCOMPARE(Only(firstSpy), (QList<QVariant>{false, false, false}));
        QCOMPARE(secondSpy.count(), 0);

        // Each number is answered once: a repeat reaches nobody.
        f.ReplyVersion(firstSeq, 0, "1.4", "false");
        QCOMPARE(firstSpy.count() + secondSpy.count(), 0);
    }

    void aRequestThatCannotBePostedIsAnsweredAtOnce()
    {
        Fixture f;
        f.logic.User().Core().SetAnswer("GetLatestVersion", -1);
        VersionUpdateDlg dialog(nullptr);
        QSignalSpy spy(&dialog, &VersionUpdateDlg::SignalQueryInfoCallback);
        dialog.QueryUpgradeInfo(true);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(Only(spy), (QList<QVariant>{false, false, false}));
        QVERIFY(!VersionUpdateDlg::HasNewVersion());

        // An event that happens to carry -1 is not taken for it.
        f.ReplyVersion(-1, 0, "9.9", "true");
        QCOMPARE(spy.count(), 0);
    }

    void dragStopsAtTheScreenEdges_data()
    {
        QTest::addColumn<QPoint>("wanted");
        QTest::addColumn<QPoint>("placed");
        // A 420x420 dialog on a 1920x1080 area.
        QTest::newRow("inside") << QPoint(100, 200) << QPoint(100, 200);
        QTest::newRow("past the left edge") << QPoint(-30, 200) << QPoint(0, 200);
        QTest::newRow("past the top edge") << QPoint(100, -5) << QPoint(100, 0);
        QTest::newRow("past the right edge") << QPoint(1700, 200) << QPoint(1499, 200);
        QTest::newRow("at the right limit") << QPoint(1500, 200) << QPoint(1499, 200);
        QTest::newRow("just inside the right limit") << QPoint(1499, 200) << QPoint(1499, 200);
        QTest::newRow("past the bottom edge") << QPoint(100, 900) << QPoint(100, 659);
        QTest::newRow("past two edges") << QPoint(-1, 5000) << QPoint(0, 659);
    }
    void dragStopsAtTheScreenEdges()
    {
        QFETCH(QPoint, wanted);
        QFETCH(QPoint, placed);
        QCOMPARE(VersionUpdateDlg::ClampDragPosition(wanted, QSize(420, 420), QSize(1920, 1080)), placed);
    }

    void draggingMovesTheDialogWithinTheScreen()
    {
        Fixture f;
        VersionUpdateDlg dialog(nullptr);
        dialog.move(50, 50);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QPoint start = dialog.pos();
        QTest::mousePress(&dialog, Qt::LeftButton, Qt::NoModifier, QPoint(200, 20));
        QMouseEvent move(QEvent::MouseMove, QPointF(200, 20), QPointF(dialog.mapToGlobal(QPoint(200, 20)) +
                                                                   QPoint(-500, 30)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&dialog, &move);
        QCOMPARE(dialog.pos(), QPoint(0, start.y() + 30));
        QTest::mouseRelease(&dialog, Qt::LeftButton, Qt::NoModifier, QPoint(200, 20));
        QMouseEvent after(QEvent::MouseMove, QPointF(200, 20), QPointF(dialog.mapToGlobal(QPoint(300, 300))),
                          Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&dialog, &after);
        QCOMPARE(dialog.pos(), QPoint(0, start.y() + 30));
    }

    void showAtCenterCentresOnTheRectangle()
    {
        Fixture f;
        VersionUpdateDlg dialog(nullptr);
        dialog.ShowAtCenter(QPoint(100, 50), 1001, 700);
        QCOMPARE(dialog.pos(), QPoint(100 + (1001 - 420) / 2, 50 + (700 - 420) / 2));
        QVERIFY(dialog.isVisible());
    }

    void updateWithoutAnOfferRunsNothing()
    {
        Fixture f;
        VersionUpdateDlg dialog(nullptr);
        dialog.findChild<QPushButton*>("btnVersionUpdate")->click();
        // A newer version offered by an answer that was not this run's successful one.
        dialog.QueryUpgradeInfo(false);
        f.ReplyVersion(f.LastSeq("GetLatestVersion"), 2, "9.0", "false", "https://127.0.0.1/p.tar.gz");
        dialog.findChild<QPushButton*>("btnVersionUpdate")->click();
        QCoreApplication::sendPostedEvents();
        QVERIFY(f.launcher.Starts().isEmpty());
        QVERIFY(!QDir(f.sandbox.PublicDir() + "/Updates").exists());
    }

    // The update helper's report, taken over at the next start: a failure is shown with the
    // program's own text for its reason code and logged with the helper's words; one without a
    // code (an older helper's) or with a code the program does not know is shown without a
    // reason; an installed update only logged; a malformed report shows nothing; each is
    // removed so that it is told once.
    void theHelpersReportIsToldOnce_data()
    {
        QTest::addColumn<QByteArray>("report");
        QTest::addColumn<QString>("shown");
        QTest::newRow("failed") << QByteArray("result=failed\nversion=2.0.0\ncode=package-unverified\n"
                                              "reason=the package's signature does not verify\n")
                                << "The update could not be installed: the update package's checksum or "
                                   "signature is not valid";
        QTest::newRow("the new version did not stay up")
            << QByteArray("result=failed\nversion=2.0.0\ncode=new-version-failed\n"
                          "reason=the new version does not start (it ended 3 ms after its start with exit "
                          "status 127); the previous version was put back\n")
            << "The update could not be installed: the new version did not start properly; the previous "
               "version was put back";
        QTest::newRow("the new version closed at once")
            << QByteArray("result=failed\nversion=2.0.0\ncode=new-version-ended\n"
                          "reason=the new version does not start (it ended 4 ms after its start with exit status 0 "
                          "before it said it started); the previous version was put back\n")
            << "The update could not be installed: the new version closed as soon as it started; the previous "
               "version was put back";
        QTest::newRow("the new version stopped")
            << QByteArray("result=failed\nversion=2.0.0\ncode=new-version-stopped\n"
                          "reason=the new version does not start (it stopped 5 ms after its start by signal 19 "
                          "(Stopped (signal)) before it said it started); the previous version was put back\n")
            << "The update could not be installed: the new version stopped while it was starting; the previous "
               "version was put back";
        QTest::newRow("the new version never said it started")
            << QByteArray("result=failed\nversion=2.0.0\ncode=new-version-unresponsive\n"
                          "reason=the new version does not start (it did not say it started within 10000 ms); "
                          "the previous version was put back\n")
            << "The update could not be installed: the new version did not finish starting in time; the previous "
               "version was put back";
        QTest::newRow("an older helper's report")
            << QByteArray("result=failed\nversion=2.0.0\nreason=the package's signature does not verify\n")
            << "The update could not be installed";
        QTest::newRow("a code this program does not know")
            << QByteArray("result=failed\nversion=2.0.0\ncode=disk-on-fire\nreason=the disk is on fire\n")
            << "The update could not be installed";
        QTest::newRow("installed") << QByteArray("result=installed\nversion=2.0.0\ncode=\nreason=\n") << "";
        QTest::newRow("malformed") << QByteArray("result=perhaps\n") << "";
    }
    void theHelpersReportIsToldOnce()
    {
        QFETCH(QByteArray, report);
        QFETCH(QString, shown);
        Fixture f;
        const QString file = UpdateInstallSettings::ReportFile();
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(report) == report.size());
        out.close();
        if (!shown.isEmpty())
            f.prompts.ExpectMsgBox(shown, 1);
        QCOMPARE(UpdateReportNotice::TakeOver(file), shown);
        QVERIFY(!QFile::exists(file));
        QCOMPARE(f.prompts.Unexpected(), QStringList());
        QCOMPARE(UpdateReportNotice::TakeOver(file), QString());  // told once
    }

    // In Chinese, with the program's own translation, every reason the helper can report is told
    // in Chinese: no English word of the helper reaches the user.
    void theNoticeIsInTheProgramsLanguage_data()
    {
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<QString>("shown");
        const QString prefix = QString::fromUtf8("无法安装此更新：");
        QTest::newRow("program still running")
            << QByteArray("program-still-running") << prefix + QString::fromUtf8("程序未能及时关闭，未做任何更改");
        QTest::newRow("package unreadable")
            << QByteArray("package-unreadable") << prefix + QString::fromUtf8("无法读取更新包");
        QTest::newRow("no signing key")
            << QByteArray("no-signing-key") << prefix + QString::fromUtf8("程序的更新签名密钥缺失或已损坏");
        QTest::newRow("package unverified")
            << QByteArray("package-unverified") << prefix + QString::fromUtf8("更新包的校验值或签名无效");
        QTest::newRow("package not unpacked")
            << QByteArray("package-not-unpacked") << prefix + QString::fromUtf8("无法解压更新包");
        QTest::newRow("package incomplete")
            << QByteArray("package-incomplete") << prefix + QString::fromUtf8("更新包中的程序不完整");
        QTest::newRow("folder not replaced")
            << QByteArray("folder-not-replaced") << prefix + QString::fromUtf8("无法替换程序文件夹");
        QTest::newRow("new version failed")
            << QByteArray("new-version-failed") << prefix + QString::fromUtf8("新版本未能正常启动，已恢复原版本");
        QTest::newRow("new version ended")
            << QByteArray("new-version-ended") << prefix + QString::fromUtf8("新版本启动后立即退出，已恢复原版本");
        QTest::newRow("new version stopped")
            << QByteArray("new-version-stopped") << prefix + QString::fromUtf8("新版本在启动过程中停止运行，已恢复原版本");
        QTest::newRow("new version unresponsive")
            << QByteArray("new-version-unresponsive") << prefix + QString::fromUtf8("新版本未能及时完成启动，已恢复原版本");
        QTest::newRow("previous not put back")
            << QByteArray("previous-not-put-back") << prefix + QString::fromUtf8("新版本未能正常启动，且无法恢复原版本");
        QTest::newRow("no code") << QByteArray() << QString::fromUtf8("无法安装此更新");
    }
    void theNoticeIsInTheProgramsLanguage()
    {
        QFETCH(QByteArray, code);
        QFETCH(QString, shown);
        QTranslator chinese;
        QVERIFY(chinese.load(QStringLiteral(VESK_BIN_DIR "/veskPro_zh_CN.qm")));
        QVERIFY(QCoreApplication::installTranslator(&chinese));
        Fixture f;
        const QString file = UpdateInstallSettings::ReportFile();
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        QFile out(file);
        const QByteArray report =
            "result=failed\nversion=2.0.0\ncode=" + code + "\nreason=the helper's own words, for the log\n";
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(report) == report.size());
        out.close();
        f.prompts.ExpectMsgBox(shown, 1);
        const QString told = UpdateReportNotice::TakeOver(file);
        QCoreApplication::removeTranslator(&chinese);
        QCOMPARE(told, shown);
        QVERIFY2(!told.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), qPrintable(told));
        QCOMPARE(f.prompts.Unexpected(), QStringList());
    }

    void textsAndBareView()
    {
        Fixture f;
        VersionUpdateDlg dialog(nullptr);
        QCOMPARE(dialog.findChild<QLabel*>("labTitle")->text(), QStringLiteral("Find new version"));
        QCOMPARE(dialog.findChild<QPushButton*>("btnVersionUpdate")->text(), QStringLiteral("Update version"));
        QCOMPARE(dialog.size(), QSize(420, 420));
        dialog.show();
        QVERIFY(dialog.findChild<QTextEdit*>("textEdit")->isVisible());
        dialog.HideDetail();
        QVERIFY(!dialog.findChild<QTextEdit*>("textEdit")->isVisible());
        dialog.findChild<QPushButton*>("btnClose")->click();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
};

QTEST_MAIN(VersionUpdateTest)
#include "VersionUpdateTest.moc"
