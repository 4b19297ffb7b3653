/*
 * Expands the API table's macros into run-time field descriptions, then checks or builds JSON by
 * walking them. A first call to AllApis builds the whole table once, pulling in the record
 * descriptions it refers to; later calls, including those made by FindApi, read that same table.
 * ValidateJson descends through two mutually recursive helpers, one for objects and one for single
 * values, which carry the path reached so far and stop at the first mismatch. EmptyJson reads the
 * same descriptions to produce a body with every listed field present.
 */
#include "tamrix/ApiTable.h"

#include <cstring>

#include "tamrix/ApiTable.def"
#include "tamrix/Signature.h"

namespace tamrix {
namespace {

// The suffixes must match the kind words used in the table, because TAMRIX_DESCRIBE_FIELD pastes
// them onto KindOf_. A new kind needs a constant here, an element macro below, and a case in each
// switch over FieldKind.
constexpr FieldKind KindOf_INT = FieldKind::Int;
constexpr FieldKind KindOf_INT64 = FieldKind::Int64;
constexpr FieldKind KindOf_STRING = FieldKind::String;
constexpr FieldKind KindOf_STRING_LIST = FieldKind::StringList;
constexpr FieldKind KindOf_RECORD_LIST = FieldKind::RecordList;
constexpr FieldKind KindOf_FILE_PATH = FieldKind::File;

// Element descriptions: one function per record, so that records may refer to records
// listed before them whatever the order of static initialisation.
#define TAMRIX_ELEMENT_PTR_RECORD_LIST(elem) &Record_##elem()
// Kinds other than RECORD_LIST discard their elem argument, so whatever the table puts there need
// not name a record.
#define TAMRIX_ELEMENT_PTR_INT(elem) nullptr
#define TAMRIX_ELEMENT_PTR_INT64(elem) nullptr
#define TAMRIX_ELEMENT_PTR_STRING(elem) nullptr
#define TAMRIX_ELEMENT_PTR_STRING_LIST(elem) nullptr
#define TAMRIX_ELEMENT_PTR_FILE_PATH(elem) nullptr
// Both texts of the FieldSpec come from the same word, so a field's JSON key is exactly its name
// in the table. The trailing comma lets consecutive fields form an initialiser list.
#define TAMRIX_DESCRIBE_FIELD(kind, name, elem) \
    FieldSpec{#name, #name, KindOf_##kind, TAMRIX_ELEMENT_PTR_##kind(elem)},

// The function-local static is filled on the first call and lives until exit, which keeps the
// element pointers stored in other descriptions valid.
#define TAMRIX_DESCRIBE_RECORD(rec)                                                             \
    const std::vector<FieldSpec>& Record_##rec() {                                              \
        static const std::vector<FieldSpec> fields{TAMRIX_FIELDS_##rec(TAMRIX_DESCRIBE_FIELD)}; \
        return fields;                                                                          \
    }
// A record's function must already be declared when another record takes its address, so the table
// has to list inner records before those that contain them.
TAMRIX_RECORDS(TAMRIX_DESCRIBE_RECORD)
#undef TAMRIX_DESCRIBE_RECORD

#define TAMRIX_DESCRIBE_API(name, group, operation)                                                          \
    ApiSpec{#name, #group, #operation, std::vector<FieldSpec>{TAMRIX_REQUEST_##name(TAMRIX_DESCRIBE_FIELD)}, \
            std::vector<FieldSpec>{TAMRIX_RESPONSE_##name(TAMRIX_DESCRIBE_FIELD)}},

std::string KindName(FieldKind kind) {
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // here when a kind is added.
    switch (kind) {
        case FieldKind::Int:
            return "a 32-bit integer";
        case FieldKind::Int64:
            return "a 64-bit integer";
        case FieldKind::String:
            return "a string";
        case FieldKind::StringList:
            return "an array of strings";
        case FieldKind::RecordList:
            return "an array of objects";
        case FieldKind::File:
            return "a file object";
    }
    return "?";
}

// Always returns false, so a check can report and leave in one return statement. With where
// "items[2].id" and what "a string", the error reads "items[2].id: expected a string". A null
// error pointer skips the text but not the failure.
bool Fail(std::string* error, const std::string& where, const std::string& what) {
    if (error) {
        *error = where + ": expected " + what;
    }
    return false;
}

// Declared ahead because ValidateObject calls it for every field, and it calls ValidateObject back
// for each element of a record list.
bool ValidateValue(const FieldSpec& field, const Json::Value& value, const std::string& where,
                   std::string* error);

// Checks the described fields in table order; members that no description mentions are ignored.
// The prefix is empty only at the top level, where a wrong kind is reported against "body".
bool ValidateObject(const std::vector<FieldSpec>& fields, const Json::Value& object,
                    const std::string& prefix, std::string* error) {
    if (!object.isObject()) {
        return Fail(error, prefix.empty() ? "body" : prefix, "an object");
    }
    for (const FieldSpec& field : fields) {
        // Extends the path one level: prefix "items[2]" and field "id" give "items[2].id", while
        // at the top level the path is just "id".
        const std::string where = prefix.empty() ? field.json : prefix + "." + field.json;
        // Absence is tested before the kind so that it gets its own message; a member that is
        // present but null passes here and is then judged by its kind.
        if (!object.isMember(field.json)) {
            if (error) {
                *error = where + ": missing";
            }
            return false;
        }
        if (!ValidateValue(field, object[field.json], where, error)) {
            return false;
        }
    }
    return true;
}

// The where argument is the full path of this value, already including the field's name, and is
// used only for error texts.
bool ValidateValue(const FieldSpec& field, const Json::Value& value, const std::string& where,
                   std::string* error) {
    switch (field.kind) {
        case FieldKind::Int:
            // The range counts as well as the type: 3000000000 does not fit 32 bits, so it fails
            // as Int but passes as Int64.
            return value.isInt() ? true : Fail(error, where, KindName(field.kind));
        case FieldKind::Int64:
            return value.isInt64() ? true : Fail(error, where, KindName(field.kind));
        case FieldKind::String:
            return value.isString() ? true : Fail(error, where, KindName(field.kind));
        case FieldKind::StringList:
            if (!value.isArray()) {
                return Fail(error, where, KindName(field.kind));
            }
            // An empty array passes, since there is no element to fail. The index goes into the
            // path, so a number in third place is reported as "[2]" after the field's path.
            for (Json::ArrayIndex i = 0; i < value.size(); ++i) {
                if (!value[i].isString()) {
                    return Fail(error, where + "[" + std::to_string(i) + "]", "a string");
                }
            }
            return true;
        case FieldKind::RecordList:
            // The element test guards the dereference in the loop: a record list without a
            // description fails instead of following a null pointer.
            if (!value.isArray() || !field.element) {
                return Fail(error, where, KindName(field.kind));
            }
            for (Json::ArrayIndex i = 0; i < value.size(); ++i) {
                if (!ValidateObject(*field.element, value[i], where + "[" + std::to_string(i) + "]", error)) {
                    return false;
                }
            }
            return true;
        case FieldKind::File: {
            // isObject has to come first, because looking up a key is only valid on an object. A
            // missing key reads as null, which is not a string, so absence and wrong kind give the
            // same error.
            if (!value.isObject() || !value["name"].isString() || !value["data"].isString()) {
                return Fail(error, where, KindName(field.kind));
            }
            // The decoded bytes are dropped; decoding serves only to test the text, at the cost of
            // a temporary copy of the file's content.
            std::string bytes;
            if (!Base64Decode(value["data"].asString(), &bytes)) {
                return Fail(error, where + ".data", "Base64");
            }
            return true;
        }
    }
    // Reached only when the kind holds a value outside the enumerators, as each case above
    // returns.
    return Fail(error, where, "a known kind");
}

}  // namespace

// Works in two passes: the API rows come first, then each page row is matched to its API by name
// and fills in pageCount and pageList. A page row whose name matches nothing changes nothing.
static std::vector<ApiSpec> DescribeApis() {
    std::vector<ApiSpec> apis{TAMRIX_APIS(TAMRIX_DESCRIBE_API)};
#define TAMRIX_DESCRIBE_PAGE(api_, count_, list_)    \
    for (ApiSpec& api : apis) {                      \
        if (std::strcmp(api.name, #api_) == 0) {     \
            api.pageCount = #count_;                 \
            api.pageList = #list_;                   \
        }                                            \
    }
    TAMRIX_PAGE_LISTS(TAMRIX_DESCRIBE_PAGE)
#undef TAMRIX_DESCRIBE_PAGE
    return apis;
}

// The vector is never changed after it is built, so references and pointers into it stay valid and
// can be read from several threads without a lock.
const std::vector<ApiSpec>& AllApis() {
    static const std::vector<ApiSpec> apis = DescribeApis();
    return apis;
}

// Both texts must match exactly, including case. The result points into the shared table, so the
// caller must not free it; null means no such pair.
const ApiSpec* FindApi(const std::string& group, const std::string& operation) {
    for (const ApiSpec& api : AllApis()) {
        if (group == api.group && operation == api.operation) {
            return &api;
        }
    }
    return nullptr;
}

std::string ApiPath(const ApiSpec& api) {
    return std::string("/api/") + api.group + "/" + api.operation;
}

const char* ApiMethod() {
    return "POST";
}

// Success is not one number for the whole service: the API named here answers 1000, the others
// 10000.
int SuccessCode(const ApiSpec& api) {
    return std::string(api.name) == "CivilTransparent" ? 1000 : 10000;
}

// Starts with an empty prefix, which makes error paths begin at the field name.
bool ValidateJson(const std::vector<FieldSpec>& fields, const Json::Value& object, std::string* error) {
    return ValidateObject(fields, object, "", error);
}

// Lists stay empty, so record descriptions are not followed and the nesting ends here, except for
// a file's two texts.
Json::Value EmptyJson(const std::vector<FieldSpec>& fields) {
    Json::Value object(Json::objectValue);
    for (const FieldSpec& field : fields) {
        switch (field.kind) {
            case FieldKind::Int:
            case FieldKind::Int64:
                object[field.json] = 0;
                break;
            case FieldKind::String:
                object[field.json] = "";
                break;
            case FieldKind::StringList:
            case FieldKind::RecordList:
                object[field.json] = Json::Value(Json::arrayValue);
                break;
            case FieldKind::File: {
                Json::Value file(Json::objectValue);
                file["name"] = "";
                file["data"] = "";
                object[field.json] = file;
                break;
            }
        }
    }
    return object;
}

}  // namespace tamrix
