/*
 * Turns button presses into usage records and manages the application-wide style sheet. Every
 * event passes through notify; a press on a button goes to RecordClick, which builds the JSON,
 * logs it and offers it Base64-encoded to ReportUsage before the button itself sees the event.
 * OnLoadQss and OnClearQss work apart from that path.
 */
#include "MainFrame/MyApplication.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMouseEvent>

#include "KTGui/KTFile.h"
#include "MainFrame/QGRTClientApp.h"
#include "System/QSystem.h"
#include "System/SettingsFile.h"
#include "UserManager/IUserManager.h"
#include "ZRSecurity.h"
#include "vtl/DPrintLog.h"
#include "vtl/JsonText.h"

MyApplication* theApplication = nullptr;

// QApplication keeps the reference to argc, so both arguments must outlive this object.
MyApplication::MyApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool MyApplication::notify(QObject* receiver, QEvent* event)
{
    if (!receiver || !event)
        return false;
    // Recording comes before delivery because handling the press may delete the receiver. inherits
    // also matches subclasses of QAbstractButton. The second press of a double click has its own
    // event type and isn't recorded.
    if (event->type() == QEvent::MouseButtonPress && receiver->inherits("QAbstractButton"))
        RecordClick(receiver, event);
    return QApplication::notify(receiver, event);
}

QString MyApplication::ObjectPath(const QObject* object)
{
    // Unnamed objects leave an empty part, so the depth stays visible: a button "ok" in an unnamed
    // panel of "Login" gives "ok..Login". The object must not be null.
    QString path = object->objectName();
    for (const QObject* ancestor = object->parent(); ancestor; ancestor = ancestor->parent())
        path += QLatin1Char('.') + ancestor->objectName();
    return path;
}

std::string MyApplication::ClickRecord(qint64 timeMs, int eventType, int buttons, const QString& elementId)
{
    vtl::Json::Value properties(vtl::Json::objectValue);
    properties["$carrier"] = "";
    properties["$network_type"] = "";
    properties["$screen_name"] = "QTMAIN";
    // A plain left press reads "QEventType=2&MouseButtons=1".
    properties["$element_type"] =
        QStringLiteral("QEventType=%1&MouseButtons=%2").arg(eventType).arg(buttons).toStdString();
    properties["$element_id"] = elementId.toStdString();
    vtl::Json::Value record(vtl::Json::objectValue);
    // Milliseconds since the epoch don't fit in 32 bits, hence the explicit Int64.
    record["time"] = vtl::Json::Int64(timeMs);
    record["event"] = "$AppClick";
    record["properties"] = properties;
    return vtl::JsonText::WriteCompact(record);
}

bool MyApplication::ReportUsage(const std::string& logsV2)
{
    // These are read afresh on each call, so a sign-in or a changed report setting counts from the
    // next record; a record dropped here isn't kept for later.
    if (theClientApp.m_bBeforeLogin || !theClientApp.m_bLogReport || !theClientApp.m_pUserManager)
        return false;
    ZRLogic::LogReportInfo_t report;
    report.lBeginTime = 0;
    report.lEndTime = 0;
    report.bFlush = false;
    report.strExtra2 = logsV2;
    theClientApp.m_pUserManager->SetLogReportInfo(report);
    return true;
}

void MyApplication::RecordClick(QObject* receiver, QEvent* event)
{
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // buttons() holds every button down at that moment, so a left press with the right one held
    // gives 3.
    const std::string text = ClickRecord(QDateTime::currentMSecsSinceEpoch(), static_cast<int>(event->type()),
                                         static_cast<int>(mouse->buttons()), ObjectPath(receiver));
    VTL_LOG("MyApplication::notify", 2, "logsV2[%s]", text.c_str());
    ReportUsage(ZRSecurity::Base64Encode(text.data(), static_cast<int>(text.size())));
}

void MyApplication::OnLoadQss()
{
    QString styleSheet;
    QSystem* system = QSystem::Instance();
    // The file the settings name, else the shipped one: a regular file under its cap only.
    const QString shipped = system->StyleSheetFolder() + QLatin1Char('/') + QLatin1String(QSystem::kShippedStyleSheet);
    QByteArray bytes;
    QString why;
    bool read = SettingsFile::ReadRegular(system->StyleSheetFile, SettingsFile::kMaxStyleSheetBytes, &bytes, &why);
    // When the settings already name the shipped file, a second read would only repeat the
    // failure.
    if (!read && system->StyleSheetFile != shipped) {
        VTL_LOG("MyApplication::OnLoadQss", 4, "the style sheet %s: the shipped one is used",
                why.toUtf8().constData());
        read = SettingsFile::ReadRegular(shipped, SettingsFile::kMaxStyleSheetBytes, &bytes, &why);
    }
    if (read) {
        styleSheet = QString::fromUtf8(bytes);
        // The font must be parsed before setFont reads m_font, and before the library's sheets are
        // appended, so that it comes from the main sheet alone.
        system->ParseStyleSheetFont(styleSheet);
        setFont(system->m_font);
    } else {
        VTL_LOG("MyApplication::OnLoadQss", 4, "the style sheet %s", why.toUtf8().constData());
    }
    const QString cssFolder = QStringLiteral("./KTGuiRes/CSS");
    // Appended even when both reads failed. Coming last, these rules win over equally specific
    // ones above. The folder is relative to the working directory.
    styleSheet += KTGUI::KTFile::ReadAll(QDir(cssFolder).entryList(QDir::Files, QDir::NoSort), cssFolder);
    if (!styleSheet.isEmpty())
        setStyleSheet(styleSheet);
}

void MyApplication::OnClearQss()
{
    // Removes the sheet only; the font set by OnLoadQss stays.
    setStyleSheet(QString());
}
