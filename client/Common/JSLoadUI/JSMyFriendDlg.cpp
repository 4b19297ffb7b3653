/*
 * Sets up a window-modal dialog for a web page and handles two page queries before the generic
 * ones. A query name is compared with the two first, and any other goes on to
 * CommonJSLoadDlg::OnQuery. A deletion reaches the user manager only after ParseFriendId has
 * accepted the id.
 */
#include "Common/JSLoadUI/JSMyFriendDlg.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include "MainFrame/QGRTClientApp.h"
#include "UserManager/IUserManager.h"

JSMyFriendDlg::JSMyFriendDlg(QWidget* parent) : CommonJSLoadDlg(parent, true, true)
{
    setWindowFlags(windowFlags() | Qt::Dialog);
    setAttribute(Qt::WA_DeleteOnClose);
    SetSizeLimits(QStringLiteral("1000,626"), QString());
    setWindowModality(Qt::WindowModal);
    SetMoveTarget(this, true);
    SetTitle(tr("My Friend"), QString());
}

bool JSMyFriendDlg::ParseFriendId(const QString& param, qint64* id)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(param.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonValue value = doc.object().value(QLatin1String("friendId"));
    if (!value.isString())
        return false;
    const QString text = value.toString();
    // Decimal digits only (an optional minus sign), no blanks, no other signs.
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // isDigit() also accepts digits of other scripts, so the 0x80 bound keeps ASCII ones. "-5"
        // passes, a lone "-" does not.
        if (!(c.isDigit() && c.unicode() < 0x80) && !(i == 0 && c == QLatin1Char('-') && text.size() > 1))
            return false;
    }
    bool ok = false;
    const qint64 parsed = text.toLongLong(&ok, 10);
    // Catches what the loop lets through: an empty string, and digits too many for 64 bits.
    if (!ok)
        return false;
    *id = parsed;
    return true;
}

void JSMyFriendDlg::OnQuery(const QString& name, const QString& param, QString& result)
{
    if (name == QLatin1String("openFriendApplicationList")) {
        Q_EMIT SignalClearNotDealFriend();
        return;
    }
    if (name == QLatin1String("deleteFriend")) {
        qint64 id = 0;
        if (!ParseFriendId(param, &id)) {
            result = QString::fromLatin1(kFailureText);
            return;
        }
        // Without a user manager nothing is sent and result stays untouched.
        if (theClientApp.m_pUserManager)
            theClientApp.m_pUserManager->DelFriend(id);
        return;
    }
    CommonJSLoadDlg::OnQuery(name, param, result);
}
