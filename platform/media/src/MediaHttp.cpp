/*
 * Runs one HTTP exchange at a time on a curl easy handle that is kept between calls and driven
 * through a multi handle. Get and Post both lead to Exchange, which sets every option anew and
 * then loops: let curl work, look for the finished message, look at the stop flag, wait for the
 * socket. Meanwhile curl hands the head and the body to OnHead and OnBody, which count bytes in a
 * Transfer on Exchange's stack and end the exchange by returning 0. Exchange last turns curl's
 * result, the stop or the callbacks' reason into an Answer.
 */
#include "MediaHttp.h"

#include <curl/curl.h>

#include <mutex>

namespace zrsdk {

namespace {

// The state the callbacks share with Exchange. Its pointers borrow Exchange's arguments and
// locals, so it is good for one exchange only. A callback that refuses data sets `why` first, and
// Exchange prefers that text to curl's general one.
struct Transfer {
    const MediaHttp::Limits* limits = nullptr;
    const MediaHttp::BodySink* sink = nullptr;
    CURL* easy = nullptr;
    std::string* body = nullptr;
    int64_t headBytes = 0;
    int64_t bodyBytes = 0;
    bool sinkRefused = false;
    bool tooLarge = false;
    std::string why;
};

size_t OnHead(char* data, size_t size, size_t count, void* opaque) {
    auto* transfer = static_cast<Transfer*>(opaque);
    const size_t length = size * count;
    // curl calls this for one header line at a time, so the sum is kept in the transfer: 65536
    // bytes in all still pass, one more ends the exchange.
    transfer->headBytes += static_cast<int64_t>(length);
    if (transfer->headBytes > MediaHttp::kMaxHeadBytes) {
        transfer->why = "an answer head of more than " + std::to_string(MediaHttp::kMaxHeadBytes) + " bytes";
        // Any return other than `length` makes curl abort the transfer with a write error.
        return 0;
    }
    (void)data;
    return length;
}

size_t OnBody(char* data, size_t size, size_t count, void* opaque) {
    auto* transfer = static_cast<Transfer*>(opaque);
    const size_t length = size * count;
    // Counted before the bytes are stored or passed on, so neither the sink nor answer.body gets
    // more than maxBodyBytes. This catches a body that declares no length.
    transfer->bodyBytes += static_cast<int64_t>(length);
    if (transfer->bodyBytes > transfer->limits->maxBodyBytes) {
        transfer->tooLarge = true;
        transfer->why =
            "an answer body of more than " + std::to_string(transfer->limits->maxBodyBytes) + " bytes";
        return 0;
    }
    // The status is known by the time body bytes come. Only a 200 body goes to the sink. The body
    // of a 404, say, is collected in answer.body even when the caller gave a sink, so an error
    // page cannot end up in a download.
    long status = 0;
    curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
    if (transfer->sink && *transfer->sink && status == 200) {
        if (!(*transfer->sink)(data, length)) {
            transfer->sinkRefused = true;
            transfer->why = "the receiver refused the body";
            return 0;
        }
    } else if (transfer->body) {
        transfer->body->append(data, length);
    }
    return length;
}

// Global setup must happen once per process; call_once also makes a second constructor on another
// thread wait until it is done.
void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

MediaHttp::MediaHttp(std::string host, int port, const std::atomic<bool>& stop)
    : m_strHost(std::move(host)), m_iPort(port), m_bStop(stop) {
    InitCurlOnce();
    m_pEasy = curl_easy_init();
    m_pMulti = curl_multi_init();
}

// Exchange takes the easy handle out of the multi before it returns, so here the two can be freed
// one after the other.
MediaHttp::~MediaHttp() {
    if (m_pEasy)
        curl_easy_cleanup(static_cast<CURL*>(m_pEasy));
    if (m_pMulti)
        curl_multi_cleanup(static_cast<CURLM*>(m_pMulti));
}

std::string MediaHttp::Url(const std::string& host, int port, const std::string& path) {
    const bool v6 = host.find(':') != std::string::npos && host.front() != '[';
    return "http://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + path;
}

MediaHttp::Answer MediaHttp::Get(const std::string& path, const std::vector<std::string>& headers,
                                 const Limits& limits, const BodySink& sink) {
    return Exchange(path, headers, nullptr, limits, sink);
}

MediaHttp::Answer MediaHttp::Post(const std::string& path, const std::vector<std::string>& headers,
                                  const std::string& body, const Limits& limits) {
    return Exchange(path, headers, &body, limits, BodySink());
}

MediaHttp::Answer MediaHttp::Exchange(const std::string& path, const std::vector<std::string>& headers,
                                      const std::string* postBody, const Limits& limits,
                                      const BodySink& sink) {
    Answer answer;
    auto* easy = static_cast<CURL*>(m_pEasy);
    auto* multi = static_cast<CURLM*>(m_pMulti);
    if (!easy || !multi) {
        answer.why = "no HTTP handle";
        return answer;
    }
    Transfer transfer;
    transfer.limits = &limits;
    transfer.sink = &sink;
    transfer.easy = easy;
    transfer.body = &answer.body;

    curl_slist* list = nullptr;
    for (const std::string& header : headers)
        list = curl_slist_append(list, header.c_str());
    list = curl_slist_append(list, "Expect:");  // a talk piece goes at once, no 100-continue wait

    const std::string url = Url(m_strHost, m_iPort, path);
    // Drops the options of the exchange before, such as its POST body and its pointers to a
    // Transfer that no longer exists, but keeps live connections.
    curl_easy_reset(easy);
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http");
    // An empty string, unlike no setting, also turns off a proxy named in the environment.
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    // Keeps curl from using signals for its timeouts, which would disturb the other threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectMs));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.totalMs));
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // With the limit of 1 byte a second above, a transfer slower than that for idleSeconds is
    // ended, even when totalMs is 0.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.idleSeconds));
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBodyBytes));
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHead);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    if (postBody) {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        // curl does not copy the data: postBody must live until the loop below ends. The size is
        // given apart, so zero bytes in the body are sent too.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, postBody->data());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody->size()));
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }

    CURLcode result = CURLE_OK;
    bool stopped = false;
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
        result = CURLE_FAILED_INIT;
    } else {
        int running = 1;
        while (true) {
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                result = CURLE_FAILED_INIT;
                break;
            }
            int queued = 0;
            // Looked at before the stop flag, so an exchange that has just finished counts as
            // finished. The multi holds this one handle, so one message is enough.
            if (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
                if (message->msg == CURLMSG_DONE) {
                    result = message->data.result;
                    break;
                }
            }
            if (m_bStop.load()) {
                stopped = true;
                break;
            }
            // Returns early when the socket has something to do; otherwise after kStopLookMs, so
            // that the stop flag is seen.
            curl_multi_poll(multi, nullptr, 0, kStopLookMs, nullptr);
        }
        // Done on each way out of the loop: it drops an unfinished transfer and lets the next
        // exchange add the handle again.
        curl_multi_remove_handle(multi, easy);
    }
    // curl only borrows the list, so it may go only after the transfer.
    curl_slist_free_all(list);

    if (stopped) {
        answer.why = "stopped";
    } else if (result != CURLE_OK) {
        // A declared length past the limit is refused before any of the body is read.
        answer.bodyTooLarge = transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED;
        if (transfer.why.empty() && result == CURLE_FILESIZE_EXCEEDED)
            transfer.why = "an answer body declared longer than " + std::to_string(limits.maxBodyBytes) + " bytes";
        if (transfer.why.empty())
            transfer.why = curl_easy_strerror(result);
        answer.why = transfer.why;
    } else {
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        answer.status = static_cast<int>(status);
    }
    // Whatever came of a stopped or failed exchange is dropped, so that a caller does not take
    // half a body for a whole one.
    if (answer.status == 0)
        answer.body.clear();
    return answer;
}

}  // namespace zrsdk
