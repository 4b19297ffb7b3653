#pragma once
// Run-time description of every cloud API, generated from tamrix/ApiTable.def: for each
// API its group, operation and the request and response fields in declared order, with
// their JSON member names and kinds. The client maps its C structs with the same table;
// the cloud side parses and validates requests and builds answers with it.
//
// Wire format (both sides):
//   POST /api/{group}/{operation}, Content-Type application/json; body: one JSON object
//   holding every request field (a null text is sent as "", an empty list as []).
//   Answer: HTTP 200 with {"code": int, "message": string, "data": {response fields}}.
//   Business errors are HTTP 200 with their code; success is code 10000, except for
//   "CivilTransparent", whose answers use the older codes (success 1000).
//   A response field missing from "data" reads as 0 / null / empty list on the client.
//
// JSON kinds: Int -> number within 32 bits; Int64 -> number within 64 bits; String ->
// string; StringList -> array of strings; RecordList -> array of objects (the element's
// fields); File -> object {"name": string (base name), "data": string (Base64 of the
// bytes)}.
//
// Threads: any; everything here is immutable after the first call.
#include <string>
#include <vector>

#include <vtl/Json.h>

namespace tamrix {

enum class FieldKind { Int, Int64, String, StringList, RecordList, File };

struct FieldSpec {
    const char* name;  // C field name
    const char* json;  // JSON member name (the same text)
    FieldKind kind;
    const std::vector<FieldSpec>* element;  // fields of a RecordList element, else null
};

struct ApiSpec {
    const char* name;       // C name part: "smbAccount_LoginAccount", "SaasTransparent"
    const char* group;      // "smbAccount", "transparent"
    const char* operation;  // "LoginAccount", "SaasTransparent"
    std::vector<FieldSpec> request;
    std::vector<FieldSpec> response;
    // A page list (TAMRIX_PAGE_LISTS): the request field of the count asked and the response
    // list it bounds; null for every other API.
    const char* pageCount = nullptr;
    const char* pageList = nullptr;
};

// Every API, in table order.
const std::vector<ApiSpec>& AllApis();
// The API of a group and operation (exact, case-sensitive), null when none.
const ApiSpec* FindApi(const std::string& group, const std::string& operation);
// "/api/{group}/{operation}"
std::string ApiPath(const ApiSpec& api);
// "POST"
const char* ApiMethod();

// Success code of an API's answers: 1000 for CivilTransparent, 10000 for every other.
int SuccessCode(const ApiSpec& api);

// Checks that a JSON object carries every field of `fields` with the right JSON kind
// (recursively for record lists; a File's "data" must be valid Base64). Extra members
// are allowed. On failure returns false and, when `error` is given, names the first
// bad member ("deviceIds[2]: expected a string").
bool ValidateJson(const std::vector<FieldSpec>& fields, const Json::Value& object, std::string* error);

// A JSON object with every field of `fields` at its empty value (0, "", [], and for a
// File {"name": "", "data": ""}): a starting point for building answers.
Json::Value EmptyJson(const std::vector<FieldSpec>& fields);

}  // namespace tamrix
