/*
 * Packs a server answer into Base64 JSON and builds the script call that hands a payload to the
 * page. ParseBody embeds the response as real JSON where it can, so the page need not parse it a
 * second time.
 */
#include "Common/JSLoadUI/PageDispatch.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include "QWebBrowser/JavaScriptText.h"
#include "ZRSecurity.h"

namespace {

// The body as a JSON value; undefined when it does not parse. QJsonDocument reads only
// objects and arrays, so a scalar is read as the one element of an array.
QJsonValue ParseBody(const QString& body)
{
    const QByteArray bytes = body.toUtf8();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error == QJsonParseError::NoError) {
        if (doc.isObject())
            return doc.object();
        return doc.array();
    }
    const QJsonDocument wrapped = QJsonDocument::fromJson("[" + bytes + "]", &error);
    // 5 is read as [5] and gives 5. An empty body gives [] and 1,2 gives [1,2]; the size test
    // refuses both.
    if (error.error == QJsonParseError::NoError && wrapped.isArray() && wrapped.array().size() == 1)
        return wrapped.array().at(0);
    return QJsonValue(QJsonValue::Undefined);
}

}  // namespace

QString PageDispatch::TransparentPayload(const QString& definedData, int httpCode, int code, const QString& response)
{
    QJsonObject answer;
    answer.insert(QStringLiteral("definedData"), definedData);
    answer.insert(QStringLiteral("httpCode"), httpCode);
    answer.insert(QStringLiteral("code"), code);
    const QJsonValue body = ParseBody(response);
    // Inserting an undefined value into a QJsonObject removes the key, so an empty string stands
    // in to keep "response" present.
    answer.insert(QStringLiteral("response"), body.isUndefined() ? QJsonValue(QString()) : body);
    const QByteArray json = QJsonDocument(answer).toJson(QJsonDocument::Compact);
    return QString::fromStdString(ZRSecurity::Base64Encode(json.constData(), json.size()));
}

QString PageDispatch::Script(const QString& action, const QString& payload)
{
    return JavaScriptText::Call(QStringLiteral("app.$store.dispatch"), {action, payload});
}
