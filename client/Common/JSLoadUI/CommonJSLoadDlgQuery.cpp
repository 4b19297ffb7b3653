// CommonJSLoadDlg: the page's queries (native.query), answered on the GUI thread while the web
// channel delivers the call.
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include "Common/CryptoHelper.h"
#include "Common/JSLoadUI/CommonJSLoadDlg.h"
#include "Common/QCommon.h"
#include "MainFrame/IMainWindow.h"
#include "MainFrame/MyApplication.h"
#include "MainFrame/QGRTClientApp.h"
#include "QWebBrowser/PageCallBounds.h"
#include "QWebBrowser/QWebBrowser.h"
#include "System/QSystem.h"
#include "ZRSecurity.h"
#include "ui_CommonJSLoadDlg.h"
#include "vtl/DPrintLog.h"

namespace {

// Queries whose parameter is a JSON object.
const QSet<QString>& JsonQueries()
{
    // Built once, on the first call. OnQuery looks here first, so a name that OnJsonQuery handles
    // must also be listed here; otherwise it never gets there and ends in OnQuery's last branch as
    // not implemented. A name listed here without a branch in OnJsonQuery would be answered as a
    // success with result untouched.
    static const QSet<QString> names = {
        QStringLiteral("getVerificationCode"),   QStringLiteral("createNonce"),
        QStringLiteral("transformInformation"),  QStringLiteral("anotherTransformInformation"),
        QStringLiteral("civilRequestSign"),      QStringLiteral("dmsRequestSign"),
        QStringLiteral("transformInformationAndBase64"), QStringLiteral("DealDevInfo"),
        QStringLiteral("moduleChange"),          QStringLiteral("getLastingMap"),
        QStringLiteral("setLastingMap"),         QStringLiteral("modifyChannelName"),
        QStringLiteral("setTopToolbarEnable"),   QStringLiteral("SaasErrCodeNotify"),
        QStringLiteral("ClipboardSetText"),      QStringLiteral("AddUserLogReport"),
        QStringLiteral("ForceLogout"),
    };
    return names;
}

// Recognised names that do nothing and answer "".
const QSet<QString>& SilentQueries()
{
    // OnQuery returns on these names without looking at the parameter, which keeps them out of the
    // "not implemented" log.
    static const QSet<QString> names = {
        QStringLiteral("modifyDeviceName"),     QStringLiteral("ControlDisk"),
        QStringLiteral("getParvixHandle"),      QStringLiteral("ParvixGetDeviceConfig"),
        QStringLiteral("ParvixSetDeviceConfig"), QStringLiteral("getDevState"),
        QStringLiteral("QueryDevState"),
    };
    return names;
}

// Reading members: a required member must be there with its type; an optional one may be
// missing (the default stays) but not of another type.
bool Text(const QJsonObject& o, const char* key, QString& out)
{
    // A missing key reads as an undefined value, which is no string, so a missing member and one
    // of another type fail alike. out changes only on success.
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString())
        return false;
    out = v.toString();
    return true;
}

bool IsInt(const QJsonValue& v)
{
    // JSON numbers arrive as doubles. The range is tested before the cast because casting a double
    // outside int's range is undefined behaviour, so the order of the && terms matters. 3.0
    // passes; 3.5 casts to 3, compares unequal and fails.
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    return d >= -2147483648.0 && d <= 2147483647.0 && d == static_cast<double>(static_cast<int>(d));
}

bool Int(const QJsonObject& o, const char* key, int& out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!IsInt(v))
        return false;
    // IsInt has already admitted the value, so toInt() cannot fall back to its default of 0 here.
    out = v.toInt();
    return true;
}

bool Flag(const QJsonObject& o, const char* key, bool& out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    // Strict: the number 1 and the string "true" are refused, only JSON true and false pass.
    if (!v.isBool())
        return false;
    out = v.toBool();
    return true;
}

bool OptionalText(const QJsonObject& o, const char* key, QString& out)
{
    // An absent key succeeds without touching out, so the caller sets its default beforehand. A
    // key present with null counts as present and fails the type check.
    return !o.contains(QLatin1String(key)) || Text(o, key, out);
}

bool OptionalInt(const QJsonObject& o, const char* key, int& out)
{
    return !o.contains(QLatin1String(key)) || Int(o, key, out);
}

QString Base64(const QByteArray& bytes)
{
    return QString::fromStdString(ZRSecurity::Base64Encode(bytes.constData(), bytes.size()));
}

// "createNonce": the length text as a number of characters, 0 when it is none.
int NonceLength(const QString& text)
{
    // " 16 " gives 16; "", "abc" and "99999999999", which overflows int, all give 0.
    bool ok = false;
    const int length = text.trimmed().toInt(&ok, 10);
    return ok ? length : 0;
}

}  // namespace

void CommonJSLoadDlg::OnQuery(const QString& name, const QString& param, QString& result)
{
    if (JsonQueries().contains(name)) {
        // The size is tested before the conversion to UTF-8 and the parse, so an oversized
        // parameter costs neither.
        if (param.size() > PageCallBounds::kMaxParamChars) {
            result = QString::fromLatin1(kFailureText);
            return;
        }
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(param.toUtf8(), &error);
        // The || chain runs OnJsonQuery only with a parsed object. A false from it lands here too,
        // and the failure text then replaces whatever result held.
        if (error.error != QJsonParseError::NoError || !doc.isObject() || !OnJsonQuery(name, doc.object(), result))
            result = QString::fromLatin1(kFailureText);
        return;
    }
    if (SilentQueries().contains(name))
        return;
    if (name == QLatin1String("GetClientInfo")) {
        result = QCommon::GetLoginInfoJson();
    } else if (name == QLatin1String("back")) {
        emit SignalBack();
    } else if (name == QLatin1String("getLastModule")) {
        result = QString::number(QCommon::GetLastPageIndex());
    } else if (name == QLatin1String("closeWindow")) {
        // hide() leaves the dialog and its page alive; close() would also delete a dialog that
        // sets Qt::WA_DeleteOnClose.
        hide();
    } else if (name == QLatin1String("getAccount")) {
        result = theClientApp.m_strAccount;
    } else if (name == QLatin1String("Logout")) {
        // An empty parameter quits with 8 and "1" with 9; any other parameter is accepted and does
        // nothing.
        if (param.isEmpty())
            emit SignalForceQuit(8);
        else if (param == QLatin1String("1"))
            emit SignalForceQuit(9);
    } else if (name == QLatin1String("goToDeviceAdd")) {
        emit SignalGoToDeviceAdd(false);
    } else if (name == QLatin1String("goToMyFriend")) {
        emit SignalGoToMyFriend();
    } else if (name == QLatin1String("goToTarvolinStore")) {
        emit SignalGoToTarvolinStore();
    } else {
        // The name comes from the page, so at most its first 64 characters go into the log line.
        // result stays as the caller passed it.
        if (ui->webBrower->Log().Take())
            VTL_LOG("CommonJSLoadDlg::OnQuery", 2, "[WEB INFO] query is not implemented, name[%s]",
                    name.left(64).toUtf8().constData());
    }
}

// Returns false when a member is missing or mistyped, which OnQuery turns into the failure text;
// true with result untouched means there is nothing to report. Each branch reads all its members
// before it acts, so a query refused for its parameter has had no effect.
bool CommonJSLoadDlg::OnJsonQuery(const QString& name, const QJsonObject& p, QString& result)
{
    const CryptoHelper* crypto = CryptoHelper::Instance();
    if (name == QLatin1String("getVerificationCode")) {
        QString key, text;
        if (!Text(p, "key", key) || !Text(p, "stringToEncy", text))
            return false;
        // The toUtf8() temporaries live until the end of the full expression, so their constData()
        // pointers hold during the call. Moving such a pointer into a variable first would leave
        // it dangling; the calls below rely on the same rule.
        result = Base64(crypto->HmacSha256(key.toUtf8().constData(), text.toUtf8().constData()));
    } else if (name == QLatin1String("createNonce")) {
        QString length;
        if (!Text(p, "len", length))
            return false;
        // The length must come as text: {"len":"16"} asks for 16, while {"len":16} fails in Text
        // above.
        result = crypto->GetRandomString(NonceLength(length));
    } else if (name == QLatin1String("transformInformation")) {
        QString text;
        if (!Text(p, "string", text))
            return false;
        result = crypto->Md5Hex(text.toUtf8().constData(), false);
    } else if (name == QLatin1String("anotherTransformInformation")) {
        QString text;
        if (!Text(p, "string", text))
            return false;
        // Plain encoding with no hash or key: "abc" becomes "YWJj".
        result = Base64(text.toUtf8());
    } else if (name == QLatin1String("civilRequestSign")) {
        QString headers, password;
        if (!Text(p, "headers", headers) || !Text(p, "password", password))
            return false;
        result = crypto->HmacSha1Base64(headers.toUtf8().constData(), password.toUtf8().constData());
    } else if (name == QLatin1String("dmsRequestSign")) {
        QString nonce, created, password;
        if (!Text(p, "nonce", nonce) || !Text(p, "created", created) || !Text(p, "password", password))
            return false;
        result = crypto->Sha1Base64(nonce.toUtf8().constData(), created.toUtf8().constData(),
                                    password.toUtf8().constData());
    } else if (name == QLatin1String("transformInformationAndBase64")) {
        QString text;
        if (!Text(p, "string", text))
            return false;
        result = Base64(crypto->Md5Raw(text.toUtf8().constData()));
    } else if (name == QLatin1String("DealDevInfo")) {
        QString serial, password;
        if (!Text(p, "DeviceSN", serial) || !Text(p, "DeviceInfo", password))
            return false;
        result = crypto->EncryptDevicePassword(serial, password);
    } else if (name == QLatin1String("moduleChange")) {
        int module = 0;
        if (!Int(p, "module", module))
            return false;
        const QJsonValue paramValue = p.value(QLatin1String("param"));
        // "param" may be left out, and toObject() then gives an empty object, so the defaults
        // below stay. An explicit null is neither undefined nor an object and is refused.
        if (!paramValue.isUndefined() && !paramValue.isObject())
            return false;
        const QJsonObject detail = paramValue.toObject();
        int channel = -1;
        QString fromList, apId, serial;
        if (!OptionalInt(detail, "chnNo", channel) || !OptionalText(detail, "fromList", fromList) ||
            !OptionalText(detail, "apId", apId) || !OptionalText(detail, "deviceSn", serial))
            return false;
        // The members are checked whatever the module is, but only 7 emits. {"module":7} alone
        // emits an empty serial, channel -1 and empty apId and fromList.
        if (module == 7)
            emit SignalSwitchToDeviceDetail(serial, channel, apId, fromList);
    } else if (name == QLatin1String("getLastingMap")) {
        QString key;
        // The key is checked before the store is read, so a key that IsWebLastingKey rejects
        // answers the failure text, not an empty value.
        if (!Text(p, "key", key) || !QSystem::IsWebLastingKey(key))
            return false;
        QJsonObject value;
        // Wrapping the value in an object lets the JSON writer do the quoting and escaping; the
        // page receives {"value":...}.
        value.insert(QStringLiteral("value"), QSystem::Instance()->GetWebLastingValue(key));
        result = QString::fromUtf8(QJsonDocument(value).toJson(QJsonDocument::Compact));
    } else if (name == QLatin1String("setLastingMap")) {
        QString key, value;
        if (!Text(p, "key", key) || !Text(p, "value", value))
            return false;
        // The store's own verdict is the answer: false becomes the failure text, true leaves
        // result as it was.
        return QSystem::Instance()->SetWebLastingValue(key, value);
    } else if (name == QLatin1String("modifyChannelName")) {
        QString serial, channelName;
        int channel = 0;
        return Text(p, "sn", serial) && Int(p, "channelNo", channel) && Text(p, "channelName", channelName);
    } else if (name == QLatin1String("setTopToolbarEnable")) {
        bool enable = true;
        if (!Flag(p, "enable", enable))
            return false;
        // The flag changes only together with the title bar; without a main window neither is
        // touched and the query still succeeds.
        if (IMainWindow* mainWindow = theClientApp.m_pMainFrame) {
            mainWindow->SetTitleBarEnabled(enable);
            m_bTitleBarDisabled = !enable;
        }
    } else if (name == QLatin1String("SaasErrCodeNotify")) {
        int code = 0;
        if (!Int(p, "code", code))
            return false;
        // 12001 quits with 9 and 12002 with 8, the same two reasons that "Logout" emits as a
        // signal. Other codes are accepted without effect.
        if (code == 12001)
            QCommon::Instance()->OnForceQuit(9);
        else if (code == 12002)
            QCommon::Instance()->OnForceQuit(8);
    } else if (name == QLatin1String("ClipboardSetText")) {
        QString text;
        if (!Text(p, "text", text))
            return false;
        QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
    } else if (name == QLatin1String("AddUserLogReport")) {
        QString logs;
        if (!Text(p, "logsV2", logs))
            return false;
        MyApplication::ReportUsage(logs.toStdString());
    } else if (name == QLatin1String("ForceLogout")) {
        int code = 0;
        if (!Int(p, "iErrorCode", code))
            return false;
        // Unlike "SaasErrCodeNotify", the page's code is passed on unmapped.
        QCommon::Instance()->OnForceQuit(code);
    }
    return true;
}
