/*
 * Checks how the application object records button clicks and loads style sheets. Mouse events
 * that QTest sends to a small form pass through the application's event dispatch, and the results
 * are read in two places: the captured print log and the reports kept by the fake user manager.
 * The tests share the global theClientApp and the one application built in main, so the client
 * state is reset around each test and the style sheet tests clear their sheet at the end.
 */
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "ClientAppReset.h"
#include "FakeLogic.h"
#include "MainFrame/MyApplication.h"
#include "MainFrame/QGRTClientApp.h"
#include "SettingsSandbox.h"
#include "System/QSystem.h"
#include "ZRSecurity.h"
#include "vtl/DPrintLog.h"
#include "vtl/JsonText.h"

namespace {

// Collects the print log's lines while it exists.
class LogCapture {
public:
    // The sink holds this, so the object must not move while it is installed. The mutex member
    // already makes the class impossible to copy.
    LogCapture()
    {
        vtl::DPrintLog::instance()->SetLevel(0);
        vtl::DPrintLog::instance()->SetCaptureSink([this](int, const std::string& line) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lines.append(QString::fromStdString(line));
        });
    }
    // An empty sink replaces the lambda before m_lines and m_mutex go. Without it the next log
    // line would write into a dead object. The level stays at 0.
    ~LogCapture() { vtl::DPrintLog::instance()->SetCaptureSink({}); }
    // Returns a copy of the lines that contain part, matched with case and in the order they were
    // logged.
    QStringList Lines(const QString& part) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines.filter(part);
    }

private:
    // Mutable so that the const Lines can take the same lock as the sink.
    mutable std::mutex m_mutex;
    QStringList m_lines;
};

// Returns the decoded bytes, or an empty string when the decoder reports anything but kOk.
std::string DecodeBase64(const std::string& text)
{
    // Base64 turns four characters into at most three bytes, so a buffer as long as the input is
    // large enough: 8 characters give at most 6 bytes.
    std::string out(text.size(), '\0');
    int length = 0;
    if (ZRSecurity::Base64Decode(text.data(), static_cast<int>(text.size()),
                                 reinterpret_cast<unsigned char*>(&out[0]), &length) != ZRSecurity::kOk)
        return std::string();
    // Cuts the unused tail, which would otherwise stay in the result as zero bytes.
    out.resize(static_cast<size_t>(length));
    return out;
}

// A dialog "LoginDlg" with a background "wgtBG" holding a button "btnOK", a label and an edit.
struct Form {
    // Owns the widgets below through Qt's parent chain. The plain pointers are valid only as long
    // as the form.
    QWidget dialog;
    QWidget* background;
    QPushButton* button;
    QLabel* label;
    QLineEdit* edit;
    Form()
    {
        dialog.setObjectName("LoginDlg");
        background = new QWidget(&dialog);
        background->setObjectName("wgtBG");
        auto* layout = new QVBoxLayout(background);
        button = new QPushButton("OK", background);
        button->setObjectName("btnOK");
        // The label and the edit get no object name. They are there as widgets that are not
        // buttons.
        label = new QLabel("text", background);
        edit = new QLineEdit(background);
        layout->addWidget(button);
        layout->addWidget(label);
        layout->addWidget(edit);
        dialog.resize(200, 200);
        // The dialog itself has no layout, so the background has to be sized by hand.
        background->resize(200, 200);
        // QTest clicks the centre of a widget, so the layout must have given the children their
        // places first, which showing the dialog brings about.
        dialog.show();
    }
};

}  // namespace

class MyApplicationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls this before each data row as well as before each plain test, so no row sees the
    // flags set by the one before.
    void init() { ResetClientApp(); }
    void cleanup() { ResetClientApp(); }

    void objectPathRunsFromButtonToWindow()
    {
        Form form;
        QCOMPARE(MyApplication::ObjectPath(form.button), QString("btnOK.wgtBG.LoginDlg"));
        // A widget without a name keeps its place in the path as an empty part, hence the two dots
        // in a row.
        form.background->setObjectName(QString());
        QCOMPARE(MyApplication::ObjectPath(form.button), QString("btnOK..LoginDlg"));
    }

    void clickRecordMembers()
    {
        // The time does not fit in 32 bits, so a narrowed value would fail the comparison below.
        const std::string text = MyApplication::ClickRecord(1700000000123LL, 2, 2, "btnOK.wgtBG.LoginDlg");
        vtl::Json::Value root;
        QVERIFY(vtl::JsonText::Read(text, &root, vtl::JsonReadOptions::Strict()));
        QVERIFY(root["time"].isIntegral());
        QCOMPARE(root["time"].asInt64(), Json::Int64(1700000000123LL));
        QCOMPARE(root["event"].asString(), std::string("$AppClick"));
        const vtl::Json::Value& p = root["properties"];
        // The exact count makes a surplus member fail as well as a missing one.
        QCOMPARE(p.size(), 5u);
        QCOMPARE(p["$carrier"].asString(), std::string());
        QCOMPARE(p["$network_type"].asString(), std::string());
        QCOMPARE(p["$screen_name"].asString(), std::string("QTMAIN"));
        QCOMPARE(p["$element_type"].asString(), std::string("QEventType=2&MouseButtons=2"));
        QCOMPARE(p["$element_id"].asString(), std::string("btnOK.wgtBG.LoginDlg"));
        QVERIFY(text.find('\n') == std::string::npos);
    }

    void pressesOnButtonsAreRecordedOnceSignedIn_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("reportsAllowed");
        QTest::addColumn<int>("reports");
        QTest::newRow("before sign-in") << false << true << 0;
        QTest::newRow("reports not allowed") << true << false << 0;
        // Three reports stand for the three button presses in the test: the left click, the right
        // click and the first press of the double click.
        QTest::newRow("signed in, allowed") << true << true << 3;
    }
    void pressesOnButtonsAreRecordedOnceSignedIn()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, reportsAllowed);
        QFETCH(int, reports);
        FakeLogic logic;
        theClientApp.m_pUserManager = &logic.User();
        // The flag has the opposite sense of the column: true means not signed in yet.
        theClientApp.m_bBeforeLogin = !signedIn;
        theClientApp.m_bLogReport = reportsAllowed;
        LogCapture log;
        Form form;
        QTest::mouseClick(form.button, Qt::LeftButton);
        QTest::mouseClick(form.button, Qt::RightButton);
        // A double click as a person makes it: press, release, the double-click event, release.
        QTest::mousePress(form.button, Qt::LeftButton);
        QTest::mouseRelease(form.button, Qt::LeftButton);
        // Neither this event nor the releases may add a record, since only presses (event type 2)
        // count.
        QTest::mouseDClick(form.button, Qt::LeftButton);
        QTest::mouseRelease(form.button, Qt::LeftButton);
        // Clicks on the label and the edit must leave the count at three.
        QTest::mouseClick(form.label, Qt::LeftButton);
        QTest::mouseClick(form.edit, Qt::LeftButton);

        const QStringList lines = log.Lines("logsV2[");
        QCOMPARE(lines.size(), 3);  // every button press is logged, signed in or not
        // Qt numbers the left button 1 and the right button 2, and the lines come in the order of
        // the clicks.
        QVERIFY(lines.at(0).contains("QEventType=2&MouseButtons=1"));
        QVERIFY(lines.at(1).contains("QEventType=2&MouseButtons=2"));
        QVERIFY(lines.at(0).contains("btnOK.wgtBG.LoginDlg"));

        const std::vector<ZRLogic::LogReportInfo_t> sent = logic.User().Reports();
        QCOMPARE(static_cast<int>(sent.size()), reports);
        for (const ZRLogic::LogReportInfo_t& r : sent) {
            // The record travels in strExtra2 alone, and the other fields keep their empty or zero
            // values.
            QVERIFY(r.strName.empty() && r.strValue.empty() && r.strExtra1.empty());
            QCOMPARE(r.lBeginTime, int64_t(0));
            QVERIFY(!r.bFlush);
            vtl::Json::Value root;
            // The report carries the JSON text as Base64, so it is decoded before it is parsed.
            QVERIFY(vtl::JsonText::Read(DecodeBase64(r.strExtra2), &root, vtl::JsonReadOptions::Strict()));
            QCOMPARE(root["properties"]["$element_id"].asString(), std::string("btnOK.wgtBG.LoginDlg"));
        }
    }

    void pageRecordsPassTheSameGate()
    {
        FakeLogic logic;
        theClientApp.m_pUserManager = &logic.User();
        // A user manager is set, yet the call is refused with the flags as the reset leaves them.
        QVERIFY(!MyApplication::ReportUsage("cGFnZQ=="));
        theClientApp.m_bBeforeLogin = false;
        theClientApp.m_bLogReport = true;
        QVERIFY(MyApplication::ReportUsage("cGFnZQ=="));
        // One report in all shows that the refused call left nothing behind, and the text arrives
        // as it was given.
        QCOMPARE(logic.User().Reports().size(), size_t(1));
        QCOMPARE(logic.User().Reports().at(0).strExtra2, std::string("cGFnZQ=="));
    }

    void nullArgumentsAreRefused()
    {
        QEvent event(QEvent::User);
        // False means not handled. The arguments must be tested before either is used.
        QVERIFY(!qApp->notify(nullptr, &event));
        QVERIFY(!qApp->notify(qApp, nullptr));
    }

    void styleSheetLoadsFromDiskEachTime()
    {
        SettingsSandbox sandbox;
        // The settings give only the file name; the sheet itself is written under Skin/theme1.
        sandbox.WritePublicFile("Settings.ini", "[Language]\nCurrentLanguage=1\nStyleSheetFile1=app.qss\n");
        sandbox.WriteProgramFile("Skin/theme1/app.qss", "QWidget { font-size: 17px; font-family: \"Serif\"; }\n");
        // Written before a.qss, so that the order checked below comes from the names and not from
        // the order of creation.
        sandbox.WriteProgramFile("KTGuiRes/CSS/b.qss", "QLabel { color: blue; }");
        sandbox.WriteProgramFile("KTGuiRes/CSS/a.qss", "QLabel { color: red; }");
        QSystem::Instance();  // makes the program folder the current folder
        // The cast holds because main builds a MyApplication as the application object.
        auto* app = static_cast<MyApplication*>(qApp);
        app->OnLoadQss();
        const QString sheet = app->styleSheet();
        QVERIFY(sheet.startsWith("QWidget { font-size: 17px;"));
        QVERIFY(sheet.indexOf("color: red") < sheet.indexOf("color: blue"));
        // Loading also carries the sheet's font size and family over to the application font.
        QCOMPARE(QApplication::font().pixelSize(), 17);
        QCOMPARE(QApplication::font().family(), QString("Serif"));

        app->OnClearQss();
        QVERIFY(app->styleSheet().isEmpty());
        // The same file with 19px instead of 17px: a sheet remembered from the first load would
        // fail the checks below.
        sandbox.WriteProgramFile("Skin/theme1/app.qss", "QWidget { font-size: 19px; }\n");
        app->OnLoadQss();
        QVERIFY(app->styleSheet().startsWith("QWidget { font-size: 19px; }"));
        QCOMPARE(QApplication::font().pixelSize(), 19);
        app->OnClearQss();
    }

    void missingFilesLeaveTheSheetInPlace()
    {
        // This sandbox gets neither settings nor sheets, so the load finds nothing to apply and
        // must keep both the current sheet and the font.
        SettingsSandbox sandbox;
        QSystem::Instance();
        auto* app = static_cast<MyApplication*>(qApp);
        app->setStyleSheet("QLabel { color: green; }");
        const QFont before = QApplication::font();
        app->OnLoadQss();
        QCOMPARE(app->styleSheet(), QString("QLabel { color: green; }"));
        QCOMPARE(QApplication::font(), before);
        app->OnClearQss();
    }
};

// Builds the application by hand because the tests need MyApplication as qApp, where QTEST_MAIN
// would create a plain QApplication. It must exist before any widget does.
int main(int argc, char** argv)
{
    MyApplication app(argc, argv);
    MyApplicationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "MyApplicationTest.moc"
