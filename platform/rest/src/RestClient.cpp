/*
 * Sends one signed JSON POST per Request call through libcurl and turns the answer into the fields
 * of a response object. The settings live in an immutable snapshot that the setters replace under
 * m_mutex, so a request works on the snapshot it took at its start while others change it. Request
 * encodes and signs the body, lends libcurl texts that it keeps alive itself, and collects the
 * answer in an Answer through WriteAnswer and CountHeader. The answer must then pass a UTF-8
 * check, the cut to the page asked and the JSON parse before its data reaches the response. The
 * return value tells whether an answer came in; the response header tells what it said.
 */
#include "RestClient.h"

#include <curl/curl.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "ApiObjects.h"
#include "CurlShare.h"
#include "GlobalSettings.h"
#include "PageCut.h"
#include "tamrix/Client.h"
#include "tamrix/Signature.h"
#include "vtl/JsonText.h"
#include "vtl/Utf8.h"

namespace tamrix {
namespace {

constexpr int kDefaultTimeoutSeconds = 10;
// Limit for the body alone, 32 MiB; WriteAnswer enforces it, and Reserve allows one byte more for
// the NUL.
constexpr size_t kMaxAnswerBytes = 32u * 1024 * 1024;
// Below libcurl's own limits (100 KiB a line, 300 KiB in all), so that an answer header
// over it is ours to name.
constexpr size_t kMaxHeaderBytes = 64u * 1024;

// The answer as it arrives. The body is one malloc'd block, made at once at the size the
// answer declares (within the limit) and grown only when it declared none; it becomes the
// response's content as it is, without a copy.
struct Answer {
    // The handle is kept so that WriteAnswer can ask it for the declared length.
    explicit Answer(CURL* curl) : handle(curl) {}
    ~Answer() { std::free(body); }
    Answer(const Answer&) = delete;
    Answer& operator=(const Answer&) = delete;

    // Room for `more` bytes and a terminating NUL (exactly that room when `exact`, else the
    // room doubles); false when memory ran out.
    bool Reserve(size_t more, bool exact = false) {
        // Strictly less, so that one byte is always left over for the NUL that Release writes.
        if (size + more < capacity) {
            return true;
        }
        // With a declared length of 1000 the block is made 1001 bytes at once. Without one, a
        // first piece of 20000 bytes starts from 16384 and doubles once to 32768.
        size_t grown = exact ? size + more + 1 : (capacity ? capacity : 16 * 1024);
        while (grown <= size + more) {
            grown *= 2;
        }
        // Doubling may overshoot the limit. The cap still leaves enough room because WriteAnswer
        // refuses bytes that would take size over kMaxAnswerBytes.
        grown = std::min(grown, kMaxAnswerBytes + 1);
        // When realloc fails the old block stays valid, so body and capacity are left as they were
        // and the destructor still frees it.
        char* larger = static_cast<char*>(std::realloc(body, grown));
        if (!larger) {
            return false;
        }
        body = larger;
        capacity = grown;
        return true;
    }
    // The body, NUL-terminated, handed over (the caller frees it).
    char* Release() {
        // Makes room for the NUL, and gives an empty answer a block of its own, so its content is
        // "" and not null. On failure the body stays with this object.
        if (!Reserve(0)) {
            return nullptr;
        }
        body[size] = '\0';
        char* out = body;
        // Forgotten here so that the destructor does not free what the caller now owns.
        body = nullptr;
        size = capacity = 0;
        return out;
    }

    CURL* handle;
    char* body = nullptr;
    size_t size = 0;
    size_t capacity = 0;
    bool sized = false;  // the declared length was looked at
    size_t headerBytes = 0;
    bool headerEnded = false;
    bool headerTooLarge = false;
    bool bodyTooLarge = false;
    bool outOfMemory = false;
};

size_t WriteAnswer(char* data, size_t size, size_t count, void* user) {
    Answer* answer = static_cast<Answer*>(user);
    const size_t bytes = size * count;
    if (answer->size + bytes > kMaxAnswerBytes) {
        answer->bodyTooLarge = true;
        return 0;  // makes libcurl stop with CURLE_WRITE_ERROR
    }
    if (!answer->sized) {
        // Set before the question is asked, so the length is looked up on the first piece only.
        answer->sized = true;
        curl_off_t declared = -1;
        if (curl_easy_getinfo(answer->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared) == CURLE_OK &&
            declared > 0 && static_cast<uint64_t>(declared) <= kMaxAnswerBytes) {
            // The result may be ignored: if this block cannot be had, the Reserve below tries
            // again with ordinary growth and reports the failure.
            answer->Reserve(static_cast<size_t>(declared), true);
        }
    }
    if (!answer->Reserve(bytes)) {
        answer->outOfMemory = true;
        return 0;
    }
    std::memcpy(answer->body + answer->size, data, bytes);
    answer->size += bytes;
    return bytes;
}

// Called once per complete header line (the empty line that ends a header included).
size_t CountHeader(char*, size_t size, size_t count, void* user) {
    Answer* answer = static_cast<Answer*>(user);
    const size_t bytes = size * count;
    // Adds up over all header lines of the transfer, those of an interim answer such as 100
    // included.
    answer->headerBytes += bytes;
    if (answer->headerBytes > kMaxHeaderBytes) {
        answer->headerTooLarge = true;
        return 0;  // CURLE_WRITE_ERROR
    }
    // The line that ends a header is just its line break, two bytes at most. A further header
    // after an interim answer sets this back to false, so it tells about the latest header;
    // TransportFailure relies on that.
    answer->headerEnded = bytes <= 2;
    return bytes;
}

// 16 random bytes as 32 hex digits, or an empty string when the generator fails; Request then
// refuses to send.
std::string Nonce() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        return std::string();
    }
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char byte : bytes) {
        out.push_back(kHex[byte >> 4]);
        out.push_back(kHex[byte & 0x0f]);
    }
    return out;
}

std::string CompactJson(const Json::Value& value) {
    return vtl::JsonText::WriteCompact(value);
}

// Answers are read as one value with nothing after it; comments are skipped, as they
// always were.
vtl::JsonReadOptions AnswerSyntax() {
    vtl::JsonReadOptions options = vtl::JsonReadOptions::Standard();
    options.comments = true;
    return options;
}

const vtl::JsonReadOptions& AnswerOptions() {
    // Built on first use and then shared by all threads; C++ makes the initialisation of a local
    // static thread-safe.
    static const vtl::JsonReadOptions kAnswerSyntax = AnswerSyntax();
    return kAnswerSyntax;
}

bool ParseJson(const char* text, size_t size, Json::Value* out) {
    return vtl::JsonText::Read(text, size, out, AnswerOptions());
}

// The count a page request asks for (a number or a text of digits), 0 when it names none.
int PageAsked(const ApiSpec& api, const Json::Value& body) {
    if (!api.pageCount) {
        return 0;
    }
    const Json::Value& value = body[api.pageCount];
    if (value.isInt()) {
        // A negative count is treated as none, so Request leaves the answer uncut.
        return std::max(0, value.asInt());
    }
    if (!value.isString()) {
        return 0;
    }
    const std::string text = value.asString();
    // At most nine digits, so that atoi cannot overflow an int: 999999999 still fits in 32 bits.
    // "20" gives 20; "", "-5" and "2x" give 0.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) {
        return 0;
    }
    return std::atoi(text.c_str());
}

// Sorts libcurl's codes into timeout, connection and TLS failures; the rest become the general
// transport error. TransportFailure calls this after it has ruled out an abort and the limits kept
// by Answer.
int MapCurlError(CURLcode code) {
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return TAMRIX_ERR_TIMEOUT;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_GOT_NOTHING:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE:
            return TAMRIX_ERR_CONNECT;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_ENGINE_INITFAILED:
            return TAMRIX_ERR_TLS;
        default:
            return TAMRIX_ERR_TRANSPORT;
    }
}

// The caller's abort check, as libcurl's progress callback asks it.
struct AbortCheck {
    tamrix_abort_function function;
    void* context;
};

int AskAbort(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const AbortCheck* check = static_cast<const AbortCheck*>(user);
    return check->function(check->context) != 0 ? 1 : 0;  // non-zero: CURLE_ABORTED_BY_CALLBACK
}

constexpr const char* kAborted = "request aborted";

// Why a request that failed in libcurl failed, and the result it gives.
int TransportFailure(const Answer& answer, CURLcode result, const char* curlError, std::string* reason) {
    // Tested first, so an abort is reported as one whatever state the answer was left in.
    if (result == CURLE_ABORTED_BY_CALLBACK) {
        *reason = kAborted;
        return TAMRIX_ERR_ABORTED;
    }
    // A header line longer than libcurl takes fails as if memory had run out.
    if (answer.headerTooLarge || (result == CURLE_OUT_OF_MEMORY && !answer.headerEnded)) {
        *reason = "answer too large: header over " + std::to_string(kMaxHeaderBytes) + " bytes";
        return TAMRIX_ERR_TRANSPORT;
    }
    // The callbacks stop libcurl with the same CURLE_WRITE_ERROR for each of their reasons, so the
    // flags in Answer tell them apart, not the code.
    if (answer.bodyTooLarge) {
        *reason = "answer too large: body over " + std::to_string(kMaxAnswerBytes) + " bytes";
        return TAMRIX_ERR_TRANSPORT;
    }
    if (answer.outOfMemory) {
        *reason = "answer not kept: out of memory";
        return TAMRIX_ERR_TRANSPORT;
    }
    *reason = curl_easy_strerror(result);
    // Request fills the buffer with zeros beforehand, so it reads as empty when libcurl wrote no
    // detail.
    if (curlError[0]) {
        *reason += std::string(": ") + curlError;
    }
    return MapCurlError(result);
}

// Replaces an owned text: the field must be null or a block that free accepts, or the first line
// breaks the heap.
void SetText(char** field, const std::string& text) {
    std::free(*field);
    *field = detail::NewString(text);
}

// The header list of one request, linked over texts that outlive the request (libcurl only
// reads the list): nothing is copied or allocated per header.
class HeaderList {
public:
    // Keeps a pointer into `line`, so the string must stay alive and unchanged until the transfer
    // is over; a temporary must not be passed. Lines past kMaxLines are not added.
    void Add(const std::string& line) {
        if (m_count < kMaxLines) {
            m_nodes[m_count].data = const_cast<char*>(line.c_str());
            m_nodes[m_count].next = nullptr;
            if (m_count > 0) {
                m_nodes[m_count - 1].next = &m_nodes[m_count];
            }
            ++m_count;
        }
    }
    curl_slist* Head() { return m_count > 0 ? &m_nodes[0] : nullptr; }

private:
    // Request adds seven lines of its own, which leaves nine for the global ones; raise this when
    // adding headers. The nodes point at one another inside the array, so a filled list must not
    // be copied or moved.
    static constexpr size_t kMaxLines = 16;
    curl_slist m_nodes[kMaxLines] = {};
    size_t m_count = 0;
};

// Hands an easy handle back to the shared pool when the request is over.
struct CurlDeleter {
    void operator()(CURL* handle) const { CurlShare::Instance().GiveBack(handle); }
};

// This file uses level 1 for a good answer and 3 for failures.
void Log(tamrix_log_function logger, int level, const std::string& text) {
    if (logger) {
        logger(level, text.c_str());
    }
}

}  // namespace

// m_baseUrl is built from the members before it, so the class must declare it after m_host, m_port
// and m_https: members are initialised in the order of declaration.
RestClient::RestClient(std::string host, int port, bool https, std::string caFile)
    : m_host(std::move(host)), m_port(port), m_https(https), m_baseUrl(BaseUrl(m_host, m_port, m_https)) {
    // No lock is needed while the object is being constructed. This also creates the first
    // Settings, which is why Request can use the snapshot without a null check.
    Update([&](Settings& s) { s.caFile = std::move(caFile); });
}

// Accepts letters, digits and "-.:_", so an IPv6 address goes in without brackets ("::1"), as
// BaseUrl expects. A slash, '@' or '?' is refused, so a host that passes cannot bring a path or
// user part into the URL.
bool RestClient::ValidAddress(const std::string& host, int port) {
    if (host.empty() || host.size() > 253 || port < 1 || port > 65535) {
        return false;
    }
    for (unsigned char c : host) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '.' || c == ':' || c == '_';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// Copies the current settings, changes the copy and publishes it; a snapshot already handed out is
// never modified. Except in the constructor, the caller must hold m_mutex, or two changes at once
// could lose one.
template <typename Change>
void RestClient::Update(Change change) {
    auto settings = m_settings ? std::make_shared<Settings>(*m_settings) : std::make_shared<Settings>();
    change(*settings);
    // Both header lines are rebuilt on each change, so they cannot disagree with the values they
    // come from, and requests need not encode them again.
    settings->sessionLine = HeaderLine(kHeaderSessionId, PercentEncode(settings->sessionId));
    settings->identityLine = HeaderLine(kHeaderIdentity, PercentEncode(settings->identity));
    m_settings = std::move(settings);
}

void RestClient::SetAuth(const std::string& identity, const std::string& key) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Identity and key change in one step, so no request signs with the new key under the old
    // identity.
    Update([&](Settings& s) {
        s.identity = identity;
        s.key = key;
    });
}

void RestClient::SetSessionId(const std::string& sessionId) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Update([&](Settings& s) { s.sessionId = sessionId; });
}

void RestClient::SetCaFile(const std::string& caFile) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Update([&](Settings& s) { s.caFile = caFile; });
}

std::shared_ptr<const RestClient::Settings> RestClient::Current() const {
    // The lock covers only the copy of the pointer; the settings behind it are const and can be
    // read without it.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_settings;
}

std::string RestClient::BaseUrl(const std::string& host, int port, bool https) {
    const bool ipv6 = host.find(':') != std::string::npos;
    return std::string(https ? "https://" : "http://") + (ipv6 ? "[" + host + "]" : host) + ":" +
           std::to_string(port);
}

// Runs one request and blocks until it is over. TAMRIX_OK means that an answer arrived and was
// UTF-8, even with status 404 or unreadable JSON: the caller must also look at http_status, code
// and error in the response header. costMs and connectMs may be null, and are written only once a
// transfer was tried.
int RestClient::Request(void* request, void* response, int timeoutSeconds, int* costMs, int* connectMs,
                        tamrix_abort_function abort, void* abortContext) {
    const tamrix_api_info* requestInfo = detail::InfoOf(request);
    const tamrix_api_info* responseInfo = detail::InfoOf(response);
    // The response is checked first because later failures put their text into it.
    if (!responseInfo || responseInfo->isRequest) {
        return TAMRIX_ERR_ARGUMENT;
    }
    auto* answerHeader = static_cast<tamrix_response_header*>(response);
    // Drops what an earlier call left in a reused response, and must come before the first error
    // text is set.
    responseInfo->freeFields(response);
    if (!requestInfo || !requestInfo->isRequest || requestInfo->apiIndex != responseInfo->apiIndex) {
        SetText(&answerHeader->error, "request and response objects do not belong together");
        return TAMRIX_ERR_ARGUMENT;
    }
    auto* requestHeader = static_cast<tamrix_request_header*>(request);
    detail::ClearRequestHeader(requestHeader);

    const ApiSpec& api = AllApis()[static_cast<size_t>(requestInfo->apiIndex)];
    // Both snapshots are taken once and held to the end: the request sees one consistent set of
    // settings, and the header lines that HeaderList points to stay alive.
    const std::shared_ptr<const GlobalSettings::Snapshot> global = GlobalSettings::Instance().Get();
    const std::shared_ptr<const Settings> settings = Current();
    const tamrix_log_function logger = global->logger;
    const std::string path = ApiPath(api);
    const std::string url = m_baseUrl + path;
    SetText(&requestHeader->uri, url);

    Json::Value bodyJson;
    std::string encodeError;
    if (!requestInfo->toJson(request, bodyJson, &encodeError)) {
        SetText(&answerHeader->error, "request not sent: " + encodeError);
        Log(logger, 3, std::string("POST ") + url + " not sent: " + encodeError);
        return TAMRIX_ERR_ARGUMENT;
    }
    // This very string is signed, recorded and sent. Writing the JSON a second time for sending
    // could give other bytes than those signed.
    const std::string body = CompactJson(bodyJson);
    const std::string timestamp = std::to_string(static_cast<long long>(std::time(nullptr)));
    const std::string nonce = Nonce();
    const std::string signature = SignRequest(settings->key, ApiMethod(), path, timestamp, nonce, body);
    SetText(&requestHeader->body, body);
    SetText(&requestHeader->signature, signature);
    if (nonce.empty() || signature.empty()) {
        SetText(&answerHeader->error, "request not signed");
        return TAMRIX_ERR_TRANSPORT;
    }

    // Asked once before a handle is taken, so a request already given up opens no connection.
    if (abort && abort(abortContext) != 0) {
        SetText(&answerHeader->error, kAborted);
        Log(logger, 3, std::string("POST ") + url + " not sent: " + kAborted);
        return TAMRIX_ERR_ABORTED;
    }

    CurlShare& share = CurlShare::Instance();
    std::unique_ptr<CURL, CurlDeleter> curl(share.TakeEasy());
    if (!curl) {
        SetText(&answerHeader->error, "libcurl not available");
        return TAMRIX_ERR_TRANSPORT;
    }
    static const std::string kContentType = "Content-Type: application/json; charset=utf-8";
    // "Expect:" without a value drops libcurl's 100-continue round trip for large bodies.
    static const std::string kNoExpect = "Expect:";
    // Named variables and not temporaries, because HeaderList stores pointers into them.
    const std::string timestampLine = HeaderLine(kHeaderTimestamp, timestamp);
    const std::string nonceLine = HeaderLine(kHeaderNonce, nonce);
    const std::string signatureLine = HeaderLine(kHeaderSignature, signature);
    HeaderList headerList;
    headerList.Add(kContentType);
    headerList.Add(kNoExpect);
    for (const std::string& line : global->headerLines) {
        headerList.Add(line);
    }
    headerList.Add(settings->sessionLine);
    headerList.Add(settings->identityLine);
    headerList.Add(timestampLine);
    headerList.Add(nonceLine);
    headerList.Add(signatureLine);

    // Zero or a negative timeout selects the default, 10000 ms.
    const long timeoutMs = 1000L * (timeoutSeconds > 0 ? timeoutSeconds : kDefaultTimeoutSeconds);
    CURL* h = curl.get();
    Answer answer(h);
    char curlError[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(h, CURLOPT_SHARE, share.Handle());
    curl_easy_setopt(h, CURLOPT_MAXCONNECTS, CurlShare::kMaxConnections);
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect is not followed: it comes back as its own status, for example 302, and ends as an
    // "HTTP status" error below.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for its timeouts, which a program with several threads
    // cannot have.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    // libcurl does not copy the body, so `body` must live until the transfer ends. The size is
    // given explicitly so that libcurl does not measure the text with strlen.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList.Head());
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, timeoutMs);
    // The overall limit above includes connecting, so connecting alone may use all of it.
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteAnswer);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &CountHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &answer);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, curlError);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 requires the certificate to match the host name, on top of the chain check
    // above.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings->caFile.empty()) {
        curl_easy_setopt(h, CURLOPT_CAINFO, settings->caFile.c_str());
    }
    // libcurl asks the check while data flows and about once a second while nothing does.
    AbortCheck abortCheck{abort, abortContext};
    if (abort) {
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &AskAbort);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, &abortCheck);
        // libcurl leaves the progress callback off by default; without this line AskAbort would
        // not be called.
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    }

    const CURLcode result = curl_easy_perform(h);
    // The times are read for failed transfers too, and stay 0 if libcurl cannot give them. They
    // are in microseconds: 12345 is reported as 12 ms.
    curl_off_t totalUs = 0;
    curl_off_t connectUs = 0;
    curl_easy_getinfo(h, CURLINFO_TOTAL_TIME_T, &totalUs);
    curl_easy_getinfo(h, CURLINFO_CONNECT_TIME_T, &connectUs);
    if (costMs) {
        *costMs = static_cast<int>(totalUs / 1000);
    }
    if (connectMs) {
        *connectMs = static_cast<int>(connectUs / 1000);
    }

    if (result != CURLE_OK) {
        std::string reason;
        const int failure = TransportFailure(answer, result, curlError, &reason);
        SetText(&answerHeader->error, reason);
        Log(logger, 3, std::string("POST ") + url + " failed: " + reason);
        return failure;
    }

    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);

    // Bytes that are not UTF-8 make no answer: none of them reaches a field, the content or
    // a log.
    auto malformed = [&](const std::string& reason) {
        answerHeader->http_status = static_cast<int>(status);
        // Stands for "no usable code" here and in the cases below.
        answerHeader->code = -1;
        SetText(&answerHeader->error, reason);
        Log(logger, 3, std::string("POST ") + url + " -> HTTP " + std::to_string(status) + ", " + reason);
        return TAMRIX_ERR_MALFORMED;
    };
    // With an empty body no block was ever made; the checks below then get an empty text instead
    // of null.
    const char* text = answer.body ? answer.body : "";
    size_t textSize = answer.size;
    const size_t badByte = vtl::FindInvalidUtf8(text, textSize);
    if (badByte != textSize)
        return malformed("malformed answer: not UTF-8 at byte " + std::to_string(badByte));

    // A page answer is read no further than the count asked: the entries past it are walked
    // over, never decoded into the tree.
    std::string page;
    // Becomes false when the walk already found the text malformed, and the parse is then skipped.
    bool readable = true;
    int offered = 0;
    // Taken from the JSON that was sent, so the cut matches what the cloud was asked for.
    const int asked = PageAsked(api, bodyJson);
    if (asked > 0) {
        // Gets the depth limit of the parser itself, so the walk does not refuse nesting that
        // ParseJson would take.
        switch (PageCut::Cut(text, textSize, api.pageList, asked, AnswerOptions().depthLimit, &page, &offered)) {
            case PageCut::Outcome::kCut:
                // `text` now points into `page`, which therefore has to outlive the parse and the
                // escape check. answer.body stays uncut, so the content handed out later is the
                // whole answer.
                text = page.data();
                textSize = page.size();
                break;
            case PageCut::Outcome::kMalformed:
                readable = false;
                break;
            case PageCut::Outcome::kWhole:
                break;
        }
    }

    // The header is built in locals and set at the end: a data part that cannot be read
    // frees the fields read so far, header included.
    int code = -1;
    std::string message;
    std::string error;
    bool haveMessage = false;
    Json::Value root;
    const bool parsed = readable && ParseJson(text, textSize, &root) && root.isObject();
    // A "\u" escape may decode to what is not UTF-8 (a lone surrogate): as malformed as the
    // raw bytes above.
    if (parsed && !vtl::JsonText::DecodedAsUtf8(text, textSize, root))
        return malformed("malformed answer: not UTF-8 in an escaped text");
    if (parsed) {
        const Json::Value& codeValue = root["code"];
        // A missing or non-integer code leaves -1 in place.
        if (codeValue.isInt()) {
            code = codeValue.asInt();
        }
        const Json::Value& messageValue = root["message"];
        if (messageValue.isString()) {
            message = messageValue.asString();
            haveMessage = true;
        }
    }
    // The status is judged first, and data is not read unless it is 200. The code and message
    // found above are kept: 403 with {"code":7,"message":"no"} gives code 7, that message and the
    // error "HTTP status 403".
    if (status != 200) {
        error = "HTTP status " + std::to_string(status);
    } else if (!parsed) {
        code = -1;
        error = "unreadable answer: not a JSON object";
    } else if (!root["code"].isInt()) {
        code = -1;
        error = "unreadable answer: no integer code";
    } else {
        const Json::Value& data = root["data"];
        std::string dataError;
        // Missing or null data is no error: such an answer carries just a code and perhaps a
        // message.
        if (!data.isNull() && !data.isObject()) {
            code = -1;
            error = "unreadable answer: data is not an object";
        } else if (data.isObject() && !responseInfo->fromJson(response, data, &dataError)) {
            // Frees the fields read before the failure, so the caller never sees half an answer.
            responseInfo->freeFields(response);
            code = -1;
            error = "unreadable answer: " + dataError;
        }
    }
    answerHeader->http_status = static_cast<int>(status);
    answerHeader->code = code;
    // Counts the entries left out as well, so the caller can tell that more came than was asked; 0
    // when no page was asked.
    answerHeader->page_offered = offered;
    std::free(answerHeader->content);
    // Hands the malloc'd block over to the response. Release may move it, so `text` must not be
    // used from here on.
    answerHeader->content = answer.Release();
    if (haveMessage) {
        SetText(&answerHeader->message, message);
    }
    if (!error.empty()) {
        SetText(&answerHeader->error, error);
    }
    // Log tests the logger as well; this test saves building the line when nobody listens.
    if (logger) {
        Log(logger, (status == 200 && error.empty()) ? 1 : 3,
            std::string("POST ") + url + " -> HTTP " + std::to_string(status) + ", code " +
                std::to_string(code) + ", " + std::to_string(static_cast<long long>(totalUs / 1000)) + " ms" +
                (error.empty() ? "" : ", " + error));
    }
    return TAMRIX_OK;
}

}  // namespace tamrix
