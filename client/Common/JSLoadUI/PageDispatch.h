#pragma once
// What the web-page dialog pushes into its page: calls of the page store's dispatch with an
// action and a Base64 payload, and the payload of a pass-through answer. Pure functions, any
// thread.
#include <QString>

class PageDispatch {
public:
    // The compact JSON object {"definedData", "httpCode", "code", "response"} of an answer, as
    // Base64 text. "response" is the body parsed as JSON (object, array or scalar as received);
    // a body that does not parse, the empty one included, gives the empty string.
    static QString TransparentPayload(const QString& definedData, int httpCode, int code, const QString& response);
    // app.$store.dispatch('<action>', '<payload>'), both as escaped string literals.
    static QString Script(const QString& action, const QString& payload);
};
