/*
 * Sends one prepared REST request, measures how long the call took and reduces the outcome to one
 * small result code. Both SendRequest overloads do only the timing and the library call, then hand
 * over to ResultOf, which looks at the return value, the response pointer, the HTTP status and the
 * server code in that order. Trace runs before those tests, so failed calls are traced too. The
 * two code tables share no server code: the success code of one maps to 1 in the other, so
 * newCodes must fit the server that answers.
 */
#include "ZRLogicCommon.h"

#include <tamrix/LogMask.h>
#include <vtl/DPrintLog.h>
#include <vtl/DTime.h>
#include <vtl/LogBudget.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace ZRLogic {
namespace {

constexpr int kTraceLevel = 2;
constexpr int kErrorLevel = 6;
// 200 bytes below the buffer size, so a full piece still leaves room for the terminating zero.
constexpr size_t kPieceBytes = 3896;
constexpr size_t kPieceBuffer = 4096;
// What the trace writes of one answer: an ordinary answer whole, a larger one its start and its
// length. A request body (a page's pass-through request among them) is cut to one piece.
constexpr size_t kTracedBytes = 65536;
constexpr int kSuccessNew = 10000;
constexpr int kSuccessOld = 1000;

// The name SendRequest is fixed here, so lines logged from Trace and ResultOf carry it as well.
#define REST_LOG(level, ...) \
    ::vtl::DPrintLog::instance()->Log(__FILE__, __LINE__, "SendRequest", "", level, __VA_ARGS__)

// A null C string becomes an empty one, because building a std::string from null is undefined.
std::string Text(const char* text) {
    return text ? std::string(text) : std::string();
}

// The request and answer as they may be logged: secrets in bodies masked, the signature
// never shown.
void Trace(long long gap, const tamrix_request_header* request, const tamrix_response_header* response) {
    const std::string uri = vtl::LogCutText(request ? Text(request->uri) : std::string(), kPieceBytes);
    // Masking sees the whole body before the cut; cutting first could leave part of a secret that
    // the mask no longer recognises.
    const std::string body =
        vtl::LogCutText(tamrix::MaskSecrets(request ? Text(request->body) : std::string()), kPieceBytes);
    // An empty sign in the log therefore means that the request carried no signature.
    const std::string sign =
        (request && request->signature && *request->signature) ? tamrix::kMaskedValue : "";
    const std::string content = tamrix::MaskSecrets(response ? Text(response->content) : std::string());

    if (content.size() <= kPieceBytes) {
        REST_LOG(kTraceLevel,
                 "[RestApi INFO]gap[%lld], req.uri[%s], req.body[%s], req.sign[%s], res.content[%s]", gap,
                 uri.c_str(), body.c_str(), sign.c_str(), content.c_str());
        return;
    }
    REST_LOG(kTraceLevel,
             "[RestApi INFO]gap[%lld], req.uri[%s], req.body[%s], req.sign[%s], res.content[Too Long! See "
             "next logs "
             "start]",
             gap, uri.c_str(), body.c_str(), sign.c_str());
    // The cloud chooses how long its answer is: the trace keeps its start and says its length.
    size_t traced = std::min(kTracedBytes, content.size());
    // Steps back while the byte at the cut is a UTF-8 continuation byte (10xxxxxx). With a
    // three-byte character at 65534 to 65536, traced goes from 65536 to 65534 and the character is
    // left out whole.
    while (traced < content.size() && traced > 0 &&
           (static_cast<unsigned char>(content[traced]) & 0xC0) == 0x80)
        --traced;
    size_t offset = 0;
    // 65536 single-byte characters make 17 pieces: 16 of 3896 bytes and a last one of 3200.
    while (offset < traced) {
        char piece[kPieceBuffer];
        // The zero fill terminates the piece for %s, since the memcpy below copies no terminator.
        std::memset(piece, 0, sizeof piece);
        size_t length = std::min(kPieceBytes, traced - offset);
        // A piece ends between two characters; the rest of a character starts the next one.
        while (offset + length < traced && length > 1 &&
               (static_cast<unsigned char>(content[offset + length]) & 0xC0) == 0x80)
            --length;
        std::memcpy(piece, content.data() + offset, length);
        REST_LOG(kTraceLevel, "Too Long Doing[\n%s\n]", piece);
        // A piece keeps at least one byte (length > 1 above), so offset grows on each pass and the
        // loop ends even when the bytes are not valid UTF-8.
        offset += length;
    }
    if (traced < content.size()) {
        REST_LOG(kTraceLevel, "[RestApi INFO]gap[%lld], uri[%s], res[Too Long End] (%zu bytes, cut after %zu)", gap,
                 uri.c_str(), content.size(), traced);
        return;
    }
    REST_LOG(kTraceLevel, "[RestApi INFO]gap[%lld], uri[%s], req[%s], res[Too Long End]", gap, uri.c_str(),
             body.c_str());
}

}  // namespace

// Results 3, 4 and 11 to 17 come only from this table. An unlisted server code gives 1, the same
// as a transport failure; only the log tells the two apart.
int MapServerCodeNew(int serverCode) {
    switch (serverCode) {
        case 10000:
            return 0;
        case 10002:
            return 3;
        case 30013:
            return 4;
        case 10013:
            return 5;
        case 10004:
            return 6;
        case 10019:
            return 7;
        case 10003:
            return 8;
        case 10005:
            return 9;
        // Both codes give 11, so a caller cannot tell them apart by the result; the error log
        // holds the server's own code.
        case 20010:
        case 51000:
            return 11;
        case 30006:
            return 12;
        case 30030:
            return 13;
        case 30032:
            return 14;
        case 51002:
            return 15;
        case 51007:
            return 16;
        case 51049:
            return 17;
        default:
            return 1;
    }
}

// Results 2 and 19 come only from this table. Codes 9000 and 9025 both give 5.
int MapServerCodeOld(int serverCode) {
    switch (serverCode) {
        case 1000:
            return 0;
        case 1002:
            return 2;
        case 9000:
        case 9025:
            return 5;
        case 9026:
            return 6;
        case 1107:
            return 7;
        case 1112:
            return 8;
        case 2004:
            return 9;
        case 1801:
            return 19;
        default:
            return 1;
    }
}

namespace {

// The outcome of a REST call (ret) as a result code, with the trace and error logs.
int ResultOf(int ret, long long gap, void* request, void* response, bool newCodes) {
    // The untyped pointers are read through the header structures, so a non-null request or
    // response must be an object that can be read as one.
    const auto* req = static_cast<const tamrix_request_header*>(request);
    const auto* res = static_cast<const tamrix_response_header*>(response);
    const std::string api = req ? Text(req->api_name) : std::string();

    // Tracing copies and masks whole bodies, so it is done only when the level equals 2; any other
    // level, a lower one included, skips it.
    if (vtl::DPrintLog::instance()->GetLevel() == kTraceLevel) {
        Trace(gap, req, res);
    }
    // Tested before the response is read, because after a failed call its status and code need not
    // describe an answer.
    if (ret != 0) {
        REST_LOG(kErrorLevel, "[RestApi ERR]gap[%lld], %s failed.", gap, api.c_str());
        return 1;
    }
    if (!res) {
        return 1;
    }
    if (res->http_status != 200) {
        REST_LOG(kErrorLevel, "[RestApi ERR]gap[%lld], %s failed, code = %d,%s", gap, api.c_str(),
                 res->http_status, Text(res->error).c_str());
        return 1;
    }
    const int success = newCodes ? kSuccessNew : kSuccessOld;
    // Logging does not end the function: with the current table, code 10002 is logged here and
    // then returned as 3.
    if (res->code != success) {
        REST_LOG(kErrorLevel, "[RestApi ERR]gap[%lld], %s failed, error = %d,%s", gap, api.c_str(), res->code,
                 Text(res->message).c_str());
    }
    return newCodes ? MapServerCodeNew(res->code) : MapServerCodeOld(res->code);
}

}  // namespace

int SendRequest(tamrix_client_handle client, void* request, void* response, int timeout, bool newCodes,
                bool flag) {
    const long long start = vtl::DTime::Now();
    int cost = 0;
    int connect = 0;
    const int ret =
        tamrix_client_request_with_cost(client, request, response, timeout, &cost, &connect, "", flag);
    // The second Now is evaluated before ResultOf starts, so the gap covers the call but not the
    // time spent on logging.
    return ResultOf(ret, vtl::DTime::Now() - start, request, response, newCodes);
}

// abort and context are passed through to the library, so both must stay valid until this call
// returns. The outcome goes through the same ResultOf as in the other overload.
int SendRequest(tamrix_client_handle client, void* request, void* response, int timeout, bool newCodes,
                tamrix_abort_function abort, void* context) {
    const long long start = vtl::DTime::Now();
    int cost = 0;
    int connect = 0;
    const int ret =
        tamrix_client_request_abortable(client, request, response, timeout, &cost, &connect, abort, context);
    return ResultOf(ret, vtl::DTime::Now() - start, request, response, newCodes);
}

// The library's own level appears only in the text; the line itself is logged at level 2 whatever
// that level is. A null str is replaced because %s must not receive null.
void TamrixClientLog(int level, const char* str) {
    ::vtl::DPrintLog::instance()->Log(__FILE__, __LINE__, "TamrixClientLog", "", kTraceLevel,
                                      "TamrixClientLog level = %d, str = %s", level, str ? str : "");
}

}  // namespace ZRLogic
