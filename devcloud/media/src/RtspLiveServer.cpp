#include "RtspLiveServer.h"

#include <gst/base/gstbasesink.h>
#include <gst/base/gstbasesrc.h>
#include <gst/gst.h>
#include <gst/rtsp-server/rtsp-server.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>

#include <vtl/DPrintLog.h>

#include "FileLimit.h"
#include "MediaAccess.h"

namespace devcloud {
namespace media {

namespace {

void InitGstOnce() {
    static std::once_flag once;
    std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

std::string Launch(const ClipSet& clips, bool main) {
    const std::string& video = main ? clips.strMainH264 : clips.strSubH264;
    return "( multifilesrc location=\"" + video +
           "\" loop=true ! video/x-h264,stream-format=byte-stream,alignment=au,framerate=25/1 "
           "! h264parse name=vparse ! rtph264pay name=pay0 pt=96 config-interval=-1 "
           "multifilesrc location=\"" +
           clips.strAudioUlaw +
           "\" loop=true ! rawaudioparse format=mulaw sample-rate=8000 num-channels=1 "
           "! rtppcmupay name=pay1 pt=0 max-ptime=40000000 )";
}

using GateRef = std::shared_ptr<RtspLiveServer::Gate>;

void DeleteGateRef(gpointer data, GClosure*) {
    delete static_cast<GateRef*>(data);
}

void OnMediaConfigure(GstRTSPMediaFactory*, GstRTSPMedia* media, gpointer);

// Adds the factory of one live address unless it is there. Called with the gate locked.
void EnsureMounted(RtspLiveServer::Gate& gate, const std::string& serial, int channel, bool main) {
    if (!gate.pMounts)
        return;
    std::string mount = "/live/" + serial + "/" + std::to_string(channel) + (main ? "/main" : "/sub");
    if (!gate.setMounted.insert(mount).second)
        return;
    GstRTSPMediaFactory* factory = gst_rtsp_media_factory_new();
    gst_rtsp_media_factory_set_launch(factory, Launch(gate.clips, main).c_str());
    gst_rtsp_media_factory_set_shared(factory, FALSE);
    g_signal_connect(factory, "media-configure", G_CALLBACK(OnMediaConfigure), nullptr);
    gst_rtsp_media_factory_set_protocols(factory, GST_RTSP_LOWER_TRANS_TCP);
    if (gate.pClock)
        gst_rtsp_media_factory_set_clock(factory, gate.pClock);
    gst_rtsp_mount_points_add_factory(gate.pMounts, mount.c_str(), factory);
}

enum class Request { kDescribe, kSetup, kPlay };

// The access check of one request; a DESCRIBE that passes mounts its address, a PLAY that
// passes makes the connection a live session.
GstRTSPStatusCode Check(GstRTSPClient* client, GstRTSPContext* ctx, RtspLiveServer::Gate& gate, Request request) {
    const bool describe = request == Request::kDescribe;
    if (!ctx || !ctx->uri || !ctx->uri->abspath)
        return GST_RTSP_STS_NOT_FOUND;
    std::string path = ctx->uri->abspath;
    std::string serial;
    int channel = 0;
    bool main = false;
    if (!RtspLiveServer::ParsePath(path, &serial, &channel, &main))
        return GST_RTSP_STS_NOT_FOUND;
    std::optional<std::string> presented;
    gchar* auth = nullptr;
    if (ctx->request &&
        gst_rtsp_message_get_header(ctx->request, GST_RTSP_HDR_AUTHORIZATION, &auth, 0) == GST_RTSP_OK &&
        auth) {
        presented = PasswordFromBasicAuth(auth);
        if (!presented)
            presented = std::string();  // malformed credentials count as wrong ones
    }
    std::lock_guard<std::mutex> lock(gate.mutex);
    if (!gate.bOpen)
        return GST_RTSP_STS_SERVICE_UNAVAILABLE;
    if (describe) {
        auto refusal = gate.refusals.find({serial, channel});
        if (refusal != gate.refusals.end()) {
            if (--refusal->second <= 0)
                gate.refusals.erase(refusal);
            VTL_LOG("RtspLiveServer::CheckRequest", 4, "refused %s with 503 (dropped)", path.c_str());
            return GST_RTSP_STS_SERVICE_UNAVAILABLE;
        }
    }
    std::optional<MediaDevice> device = gate.pCatalog->FindDevice(serial);
    AccessResult result = CheckAccess(device, channel, presented);
    int status = AccessStatus(result);
    if (status != 200) {
        VTL_LOG("RtspLiveServer::CheckRequest", 4, "refused %s with %d", path.c_str(), status);
    } else if (describe) {
        EnsureMounted(gate, serial, channel, main);
    } else if (request == Request::kPlay) {
        gate.sessions[client] = LiveSession{serial, channel, main};
    }
    return static_cast<GstRTSPStatusCode>(status);
}

GstRTSPStatusCode CheckDescribe(GstRTSPClient* client, GstRTSPContext* ctx, gpointer data) {
    return Check(client, ctx, **static_cast<GateRef*>(data), Request::kDescribe);
}

GstRTSPStatusCode CheckSetup(GstRTSPClient* client, GstRTSPContext* ctx, gpointer data) {
    return Check(client, ctx, **static_cast<GateRef*>(data), Request::kSetup);
}

GstRTSPStatusCode CheckPlay(GstRTSPClient* client, GstRTSPContext* ctx, gpointer data) {
    return Check(client, ctx, **static_cast<GateRef*>(data), Request::kPlay);
}

// The connection no longer plays: torn down or closed.
void EndSession(GstRTSPClient* client, gpointer data) {
    RtspLiveServer::Gate& gate = **static_cast<GateRef*>(data);
    std::lock_guard<std::mutex> lock(gate.mutex);
    gate.sessions.erase(client);
}

// Closes the clients (each with a reference, given up here). Never with the gate locked: a
// client that closes tells so at once (ForgetClient).
void CloseClients(const std::vector<GstRTSPClient*>& clients) {
    for (GstRTSPClient* client : clients) {
        gst_rtsp_client_close(client);
        g_object_unref(client);
    }
}

// The connection has closed: no longer held, nor looked at for silence.
void ForgetClient(GstRTSPClient* client, gpointer data) {
    RtspLiveServer::Gate& gate = **static_cast<GateRef*>(data);
    bool held = false;
    {
        std::lock_guard<std::mutex> lock(gate.mutex);
        held = gate.clients.erase(client) > 0;
    }
    if (held)
        g_object_unref(client);
}

// Any request: the connection is no silent one, and in use for a while.
void MarkHeard(GstRTSPClient* client, GstRTSPContext*, gpointer data) {
    RtspLiveServer::Gate& gate = **static_cast<GateRef*>(data);
    std::lock_guard<std::mutex> lock(gate.mutex);
    auto it = gate.clients.find(client);
    if (it != gate.clients.end()) {
        it->second.heard = true;
        it->second.lastRequest = std::chrono::steady_clock::now();
    }
}

bool HasSession(GstRTSPClient* client) {
    GstRTSPSessionPool* pool = gst_rtsp_client_get_session_pool(client);
    if (!pool)
        return false;
    const bool any = gst_rtsp_session_pool_get_n_sessions(pool) > 0;
    g_object_unref(pool);
    return any;
}

// A newcomer refused: its socket is shut, so that the server, which has not taken it up yet,
// finds it ended once it has and lets it go of its own accord. (Closed in the signal that tells
// of it, it would never tell that it closed, and the server would keep it for good.)
void Refuse(GstRTSPClient* client) {
    GstRTSPConnection* connection = gst_rtsp_client_get_connection(client);
    GSocket* socket = connection ? gst_rtsp_connection_get_read_socket(connection) : nullptr;
    if (socket)
        g_socket_shutdown(socket, TRUE, TRUE, nullptr);
}

size_t LimitOf(const RtspLiveServer::Gate& gate) {
    const size_t set = gate.limit.load();
    return std::max<size_t>(1, set != 0 ? set : http::FileLimit::ListenerShare());
}

// A newcomer: held, after closing at the bound the oldest connection that has made no request,
// else the one quiet longest without a session; refused when none may be closed.
void HoldClient(RtspLiveServer::Gate& gate, GstRTSPClient* client) {
    std::vector<GstRTSPClient*> closing;
    bool refused = false;
    {
        std::lock_guard<std::mutex> lock(gate.mutex);
        if (gate.clients.size() >= LimitOf(gate)) {
            const auto now = std::chrono::steady_clock::now();
            const auto quiet = now - std::chrono::milliseconds(RtspLiveServer::kQuietMs);
            auto out = gate.clients.end();
            for (auto it = gate.clients.begin(); it != gate.clients.end(); ++it) {
                if (!it->second.heard && (out == gate.clients.end() || it->second.came < out->second.came))
                    out = it;
            }
            if (out == gate.clients.end()) {
                for (auto it = gate.clients.begin(); it != gate.clients.end(); ++it) {
                    if (it->second.lastRequest <= quiet && !HasSession(it->first) &&
                        (out == gate.clients.end() || it->second.lastRequest < out->second.lastRequest))
                        out = it;
                }
            }
            if (out == gate.clients.end()) {
                refused = true;
            } else {
                closing.push_back(out->first);  // its reference goes with it
                gate.clients.erase(out);
            }
        }
        if (!refused) {
            RtspLiveServer::Gate::Client held;
            held.came = held.lastRequest = std::chrono::steady_clock::now();
            gate.clients[GST_RTSP_CLIENT(g_object_ref(client))] = held;
        }
    }
    CloseClients(closing);
    if (refused)
        Refuse(client);
}

// Every kLookMs on the server's loop: closes the connections that have made no request for
// kHeadMs since they came.
constexpr unsigned kLookMs = 250;

gboolean CloseSilentClients(gpointer data) {
    RtspLiveServer::Gate& gate = **static_cast<GateRef*>(data);
    std::vector<GstRTSPClient*> closing;
    {
        std::lock_guard<std::mutex> lock(gate.mutex);
        const auto due = std::chrono::steady_clock::now() - std::chrono::milliseconds(RtspLiveServer::kHeadMs);
        for (auto it = gate.clients.begin(); it != gate.clients.end();) {
            if (!it->second.heard && it->second.came <= due) {
                closing.push_back(it->first);
                it = gate.clients.erase(it);
            } else {
                ++it;
            }
        }
    }
    CloseClients(closing);
    return G_SOURCE_CONTINUE;
}

void DeleteGateRefData(gpointer data) {
    delete static_cast<GateRef*>(data);
}

void OnTeardown(GstRTSPClient* client, GstRTSPContext*, gpointer data) {
    EndSession(client, data);
}

void AddChallenge(GstRTSPClient*, GstRTSPContext*, GstRTSPMessage* message, gpointer) {
    if (!message || gst_rtsp_message_get_type(message) != GST_RTSP_MESSAGE_RESPONSE)
        return;
    GstRTSPStatusCode code = GST_RTSP_STS_OK;
    if (gst_rtsp_message_parse_response(message, &code, nullptr, nullptr) != GST_RTSP_OK)
        return;
    if (code == GST_RTSP_STS_UNAUTHORIZED) {
        gst_rtsp_message_add_header(message, GST_RTSP_HDR_WWW_AUTHENTICATE, "Basic realm=\"devcloud-live\"");
    }
}

// The connection sends each write at once. Without this, the first media packets after the
// answer to PLAY wait in the kernel until the client acknowledges that answer (Nagle's
// algorithm), and a client that has nothing to send acknowledges late (delayed ACK, 40 ms on
// Linux): the key frame a session starts on, and the pictures due meanwhile, would reach it
// together some 40 ms after PLAY instead of at once.
void SendWithoutDelay(GstRTSPClient* client) {
    GstRTSPConnection* connection = gst_rtsp_client_get_connection(client);
    GSocket* socket = connection ? gst_rtsp_connection_get_write_socket(connection) : nullptr;
    GError* error = nullptr;
    if (socket && !g_socket_set_option(socket, IPPROTO_TCP, TCP_NODELAY, 1, &error)) {
        VTL_LOG("RtspLiveServer::SendWithoutDelay", 5, "cannot set TCP_NODELAY: %s", error ? error->message : "?");
        if (error)
            g_error_free(error);
    }
}

void OnClientConnected(GstRTSPServer*, GstRTSPClient* client, gpointer data) {
    SendWithoutDelay(client);
    // Each connection keeps its sessions in a pool of its own. A session id sent on another
    // connection is not found there (454) before anything else happens: nobody else can end,
    // pause or steer the session, and the other connection, never having held the session,
    // does not tear it down when it closes.
    GstRTSPSessionPool* sessions = gst_rtsp_session_pool_new();
    gst_rtsp_client_set_session_pool(client, sessions);
    g_object_unref(sessions);
    const GateRef& gate = *static_cast<GateRef*>(data);
    g_signal_connect_data(client, "closed", G_CALLBACK(ForgetClient), new GateRef(gate), DeleteGateRef,
                          static_cast<GConnectFlags>(0));
    for (const char* request : {"options-request", "describe-request", "setup-request", "play-request",
                                "pause-request", "teardown-request", "set-parameter-request",
                                "get-parameter-request", "announce-request", "record-request"})
        g_signal_connect_data(client, request, G_CALLBACK(MarkHeard), new GateRef(gate), DeleteGateRef,
                              static_cast<GConnectFlags>(0));
    HoldClient(*gate, client);
    g_signal_connect_data(client, "pre-describe-request", G_CALLBACK(CheckDescribe), new GateRef(gate),
                          DeleteGateRef, static_cast<GConnectFlags>(0));
    g_signal_connect_data(client, "pre-setup-request", G_CALLBACK(CheckSetup), new GateRef(gate), DeleteGateRef,
                          static_cast<GConnectFlags>(0));
    g_signal_connect_data(client, "pre-play-request", G_CALLBACK(CheckPlay), new GateRef(gate), DeleteGateRef,
                          static_cast<GConnectFlags>(0));
    g_signal_connect_data(client, "teardown-request", G_CALLBACK(OnTeardown), new GateRef(gate), DeleteGateRef,
                          static_cast<GConnectFlags>(0));
    g_signal_connect_data(client, "closed", G_CALLBACK(EndSession), new GateRef(gate), DeleteGateRef,
                          static_cast<GConnectFlags>(0));
    g_signal_connect(client, "send-message", G_CALLBACK(AddChallenge), nullptr);
}

// The clip is a bare H.264 stream without B-frames: the parser gives decoding times only, and
// the presentation time equals the decoding time.
GstPadProbeReturn StampPts(GstPad*, GstPadProbeInfo* info, gpointer) {
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (buffer && !GST_BUFFER_PTS_IS_VALID(buffer) && GST_BUFFER_DTS_IS_VALID(buffer)) {
        buffer = gst_buffer_make_writable(buffer);
        GST_BUFFER_PTS(buffer) = GST_BUFFER_DTS(buffer);
        GST_PAD_PROBE_INFO_DATA(info) = buffer;
    }
    return GST_PAD_PROBE_OK;
}

// The clip readers run as live sources. A live pipeline produces nothing while paused, so no
// streaming thread ever waits in a sink for the pipeline to preroll while holding its pad's
// stream lock: a client that vanishes while its media is being made ready or set playing has
// that media torn down (on a client thread) without waiting on a streaming thread that waits
// in turn on the teardown, the lock-order deadlock such drops once caused.
void MakeSourcesLive(GstElement* element) {
    if (!GST_IS_BIN(element))
        return;
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(element));
    GValue item = G_VALUE_INIT;
    bool done = false;
    while (!done) {
        switch (gst_iterator_next(it, &item)) {
            case GST_ITERATOR_OK: {
                GstElement* child = GST_ELEMENT(g_value_get_object(&item));
                if (GST_IS_BASE_SRC(child))
                    gst_base_src_set_live(GST_BASE_SRC(child), TRUE);
                g_value_reset(&item);
                break;
            }
            case GST_ITERATOR_RESYNC:
                gst_iterator_resync(it);
                break;
            default:
                done = true;
                break;
        }
    }
    g_value_unset(&item);
    gst_iterator_free(it);
}

// The sinks that send a session's packets run one picture ahead of the pipeline's clock, so
// the key frame a session starts on and the picture after it go out together. The sinks are
// added by the server when the media is made ready, after it was configured.
void LeadSink(GstBin*, GstBin*, GstElement* element, gpointer) {
    if (GST_IS_BASE_SINK(element))
        gst_base_sink_set_ts_offset(GST_BASE_SINK(element), -RtspLiveServer::kSessionLeadNs);
}

// A media is unprepared once. Its pipeline's messages are handled on the media's own thread
// under its state lock, and an error still on its way when the media was unprepared (a
// dropped client's teardown stops the pipeline under it) would mark the media failed again
// afterwards: the next release of the media (its session's, or its client's) would then take
// that for a media still to unprepare and tear down once more a pipeline that is gone (its
// streams leaving a bin it no longer has). A media that has been unprepared ignores errors.
// Both handlers run with the media's state lock held.
const char* const kUnpreparedKey = "devcloud-unprepared";

void MarkUnprepared(GstRTSPMedia* media, gpointer) {
    g_object_set_data(G_OBJECT(media), kUnpreparedKey, GINT_TO_POINTER(1));
}

gboolean IgnoreErrorWhenUnprepared(GstRTSPMedia* media, GstMessage*, gpointer) {
    if (!g_object_get_data(G_OBJECT(media), kUnpreparedKey))
        return TRUE;
    VTL_LOG("RtspLiveServer::IgnoreErrorWhenUnprepared", 4, "error of an unprepared media ignored");
    g_signal_stop_emission(media, g_signal_lookup("handle-message", GST_TYPE_RTSP_MEDIA),
                           gst_message_type_to_quark(GST_MESSAGE_ERROR));
    return TRUE;
}

void OnMediaConfigure(GstRTSPMediaFactory*, GstRTSPMedia* media, gpointer) {
    g_signal_connect(media, "unprepared", G_CALLBACK(MarkUnprepared), nullptr);
    g_signal_connect(media, "handle-message::error", G_CALLBACK(IgnoreErrorWhenUnprepared), nullptr);
    GstElement* element = gst_rtsp_media_get_element(media);
    if (!element)
        return;
    MakeSourcesLive(element);
    if (GstObject* pipeline = gst_object_get_parent(GST_OBJECT(element))) {
        if (GST_IS_BIN(pipeline))
            g_signal_connect(pipeline, "deep-element-added", G_CALLBACK(LeadSink), nullptr);
        gst_object_unref(pipeline);
    }
    GstElement* parser = gst_bin_get_by_name_recurse_up(GST_BIN(element), "vparse");
    if (parser) {
        GstPad* pad = gst_element_get_static_pad(parser, "src");
        if (pad) {
            gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, StampPts, nullptr, nullptr);
            gst_object_unref(pad);
        }
        gst_object_unref(parser);
    }
    gst_object_unref(element);
}

GstRTSPFilterResult RemoveClient(GstRTSPServer*, GstRTSPClient*, gpointer) {
    return GST_RTSP_FILTER_REMOVE;
}

// Removes the clients named in the set (user data).
GstRTSPFilterResult RemoveListedClient(GstRTSPServer*, GstRTSPClient* client, gpointer data) {
    const auto* listed = static_cast<const std::set<const void*>*>(data);
    return listed->count(client) ? GST_RTSP_FILTER_REMOVE : GST_RTSP_FILTER_KEEP;
}

}  // namespace

RtspLiveServer::RtspLiveServer(MediaCatalog* catalog, ClipSet clips)
    : m_pCatalog(catalog), m_clips(std::move(clips)) {}

RtspLiveServer::~RtspLiveServer() {
    Stop();
    if (m_pClock)
        gst_object_unref(m_pClock);
}

void RtspLiveServer::UseClock(GstClock* clock) {
    if (clock)
        gst_object_ref(clock);
    if (m_pClock)
        gst_object_unref(m_pClock);
    m_pClock = clock;
}

bool RtspLiveServer::ParsePath(const std::string& path, std::string* serial, int* channel, bool* main) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        if (slash > start)
            parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    if (parts.size() < 4 || parts[0] != "live")
        return false;
    if (!MediaCatalog::IsSafeName(parts[1]))
        return false;
    if (parts[2].empty() || parts[2].size() > 6 ||
        parts[2].find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    if (parts[3] != "main" && parts[3] != "sub")
        return false;
    *serial = parts[1];
    *channel = std::atoi(parts[2].c_str());
    *main = parts[3] == "main";
    return true;
}

std::vector<LiveSession> RtspLiveServer::Sessions() const {
    std::vector<LiveSession> out;
    std::shared_ptr<Gate> gate = m_pGate;
    if (!gate)
        return out;
    std::lock_guard<std::mutex> lock(gate->mutex);
    for (const auto& entry : gate->sessions)
        out.push_back(entry.second);
    return out;
}

int RtspLiveServer::Drop(const std::string& serial, int channel, int refuse) {
    std::shared_ptr<Gate> gate = m_pGate;
    if (!gate || !m_pServer)
        return 0;
    std::set<const void*> listed;
    {
        std::lock_guard<std::mutex> lock(gate->mutex);
        if (refuse > 0)
            gate->refusals[{serial, channel}] = refuse;
        else
            gate->refusals.erase({serial, channel});
        for (auto it = gate->sessions.begin(); it != gate->sessions.end();) {
            if (it->second.serial == serial && it->second.channel == channel) {
                listed.insert(it->first);
                it = gate->sessions.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Without the gate's lock: the server holds its own while it filters.
    if (!listed.empty())
        gst_rtsp_server_client_filter(m_pServer, RemoveListedClient, &listed);
    VTL_LOG("RtspLiveServer::Drop", 4, "dropped %zu session(s) of %s/%d, refusing %d", listed.size(), serial.c_str(),
            channel, refuse);
    return static_cast<int>(listed.size());
}

void RtspLiveServer::ShutdownLibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (gst_is_initialized())
            gst_deinit();
    });
}

int RtspLiveServer::Start(const std::string& address, int port, int* error) {
    if (error)
        *error = 0;
    if (m_pServer)
        return -1;
    for (const std::string* path : {&m_clips.strMainH264, &m_clips.strSubH264, &m_clips.strAudioUlaw}) {
        if (path->empty() || path->find_first_of("\"\\") != std::string::npos)
            return -1;
    }
    InitGstOnce();
    m_pContext = g_main_context_new();
    m_pLoop = g_main_loop_new(m_pContext, FALSE);
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        m_pServer = gst_rtsp_server_new();
    }
    gst_rtsp_server_set_address(m_pServer, address.c_str());
    std::string service = std::to_string(port);
    gst_rtsp_server_set_service(m_pServer, service.c_str());
    // The library's backlog is 5: a burst of connections would wait seconds for their SYNs to be
    // sent again, ordinary clients among them, before the server could close the silent ones.
    gst_rtsp_server_set_backlog(m_pServer, SOMAXCONN);
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        m_pGate = std::make_shared<Gate>();
    }
    m_pGate->pCatalog = m_pCatalog;
    m_pGate->clips = m_clips;
    m_pGate->pMounts = gst_rtsp_server_get_mount_points(m_pServer);
    m_pGate->limit = m_clientLimit.load();
    if (m_pClock)
        m_pGate->pClock = GST_CLOCK(gst_object_ref(m_pClock));
    g_signal_connect_data(m_pServer, "client-connected", G_CALLBACK(OnClientConnected), new GateRef(m_pGate),
                          DeleteGateRef, static_cast<GConnectFlags>(0));
    GError* failure = nullptr;
    GSource* source = gst_rtsp_server_create_source(m_pServer, nullptr, &failure);
    if (!source) {
        VTL_LOG("RtspLiveServer::Start", 6, "cannot listen on %s:%d: %s", address.c_str(), port,
                failure ? failure->message : "?");
        if (error && g_error_matches(failure, G_IO_ERROR, G_IO_ERROR_ADDRESS_IN_USE))
            *error = EADDRINUSE;
        if (failure)
            g_error_free(failure);
        ReleaseServer();
        return -1;
    }
    m_uSourceId = g_source_attach(source, m_pContext);
    g_source_unref(source);
    GSource* silence = g_timeout_source_new(kLookMs);
    g_source_set_callback(silence, CloseSilentClients, new GateRef(m_pGate), DeleteGateRefData);
    g_source_attach(silence, m_pContext);
    g_source_unref(silence);
    int bound = gst_rtsp_server_get_bound_port(m_pServer);
    GMainLoop* loop = m_pLoop;
    GMainContext* context = m_pContext;
    m_thread = std::thread([loop, context] {
        g_main_context_push_thread_default(context);
        g_main_loop_run(loop);
        g_main_context_pop_thread_default(context);
    });
    VTL_LOG("RtspLiveServer::Start", 4, "live RTSP on %s:%d", address.c_str(), bound);
    return bound;
}

void RtspLiveServer::Stop() {
    if (!m_pServer)
        return;
    gst_rtsp_server_client_filter(m_pServer, RemoveClient, nullptr);
    GSource* source = g_main_context_find_source_by_id(m_pContext, m_uSourceId);
    if (source)
        g_source_destroy(source);
    // Quit from inside the loop, so that a loop that has not started running yet still ends.
    GSource* quit = g_idle_source_new();
    g_source_set_callback(
        quit,
        [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        },
        m_pLoop, nullptr);
    g_source_attach(quit, m_pContext);
    g_source_unref(quit);
    if (m_thread.joinable())
        m_thread.join();
    ReleaseServer();
}

size_t RtspLiveServer::ClientLimit() const {
    const size_t set = m_clientLimit.load();
    return std::max<size_t>(1, set != 0 ? set : http::FileLimit::ListenerShare());
}

void RtspLiveServer::SetClientLimit(size_t limit) {
    m_clientLimit = limit;
    std::lock_guard<std::mutex> lock(m_stateMutex);
    if (m_pGate)
        m_pGate->limit = limit;
}

size_t RtspLiveServer::Clients() const {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    if (!m_pServer)
        return 0;
    size_t count = 0;
    gst_rtsp_server_client_filter(
        m_pServer,
        [](GstRTSPServer*, GstRTSPClient*, gpointer data) {
            ++*static_cast<size_t*>(data);
            return GST_RTSP_FILTER_KEEP;
        },
        &count);
    return count;
}

void RtspLiveServer::ReleaseServer() {
    CloseGate();
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        g_object_unref(m_pServer);
        m_pServer = nullptr;
    }
    g_main_loop_unref(m_pLoop);
    m_pLoop = nullptr;
    g_main_context_unref(m_pContext);
    m_pContext = nullptr;
}

void RtspLiveServer::CloseGate() {
    if (!m_pGate)
        return;
    {
        std::lock_guard<std::mutex> lock(m_pGate->mutex);
        m_pGate->bOpen = false;
        m_pGate->pCatalog = nullptr;
        if (m_pGate->pMounts)
            g_object_unref(m_pGate->pMounts);
        m_pGate->pMounts = nullptr;
        if (m_pGate->pClock)
            gst_object_unref(m_pGate->pClock);
        m_pGate->pClock = nullptr;
        m_pGate->setMounted.clear();
        for (auto& held : m_pGate->clients)
            g_object_unref(held.first);
        m_pGate->clients.clear();
    }
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_pGate.reset();  // clients still connected keep their own reference
}

}  // namespace media
}  // namespace devcloud
