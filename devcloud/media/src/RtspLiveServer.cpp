#include "RtspLiveServer.h"

#include <gst/gst.h>
#include <gst/rtsp-server/rtsp-server.h>

#include <cstdlib>
#include <mutex>

#include <vtl/DPrintLog.h>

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

GstRTSPStatusCode CheckRequest(GstRTSPClient*, GstRTSPContext* ctx, gpointer data) {
    RtspLiveServer::Gate& gate = **static_cast<GateRef*>(data);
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
    std::optional<MediaDevice> device;
    {
        std::lock_guard<std::mutex> lock(gate.mutex);
        if (!gate.bOpen)
            return GST_RTSP_STS_SERVICE_UNAVAILABLE;
        device = gate.pCatalog->FindDevice(serial);
    }
    AccessResult result = CheckAccess(device, channel, presented);
    int status = AccessStatus(result);
    if (status != 200) {
        VTL_LOG("RtspLiveServer::CheckRequest", 4, "refused %s with %d", path.c_str(), status);
    }
    return static_cast<GstRTSPStatusCode>(status);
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

void OnClientConnected(GstRTSPServer*, GstRTSPClient* client, gpointer data) {
    const GateRef& gate = *static_cast<GateRef*>(data);
    for (const char* signal : {"pre-describe-request", "pre-setup-request", "pre-play-request"}) {
        g_signal_connect_data(client, signal, G_CALLBACK(CheckRequest), new GateRef(gate), DeleteGateRef,
                              static_cast<GConnectFlags>(0));
    }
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

void OnMediaConfigure(GstRTSPMediaFactory*, GstRTSPMedia* media, gpointer) {
    GstElement* element = gst_rtsp_media_get_element(media);
    if (!element)
        return;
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

}  // namespace

RtspLiveServer::RtspLiveServer(MediaCatalog* catalog, ClipSet clips)
    : m_pCatalog(catalog), m_clips(std::move(clips)) {}

RtspLiveServer::~RtspLiveServer() {
    Stop();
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

void RtspLiveServer::ShutdownLibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (gst_is_initialized())
            gst_deinit();
    });
}

int RtspLiveServer::Start(const std::string& address, int port) {
    if (m_pServer)
        return -1;
    for (const std::string* path : {&m_clips.strMainH264, &m_clips.strSubH264, &m_clips.strAudioUlaw}) {
        if (path->empty() || path->find_first_of("\"\\") != std::string::npos)
            return -1;
    }
    InitGstOnce();
    m_pContext = g_main_context_new();
    m_pLoop = g_main_loop_new(m_pContext, FALSE);
    m_pServer = gst_rtsp_server_new();
    gst_rtsp_server_set_address(m_pServer, address.c_str());
    std::string service = std::to_string(port);
    gst_rtsp_server_set_service(m_pServer, service.c_str());
    GstRTSPMountPoints* mounts = gst_rtsp_server_get_mount_points(m_pServer);
    for (const auto& entry : m_pCatalog->Devices()) {
        for (const auto& channel : entry.second.mapChannels) {
            for (bool main : {true, false}) {
                GstRTSPMediaFactory* factory = gst_rtsp_media_factory_new();
                gst_rtsp_media_factory_set_launch(factory, Launch(m_clips, main).c_str());
                gst_rtsp_media_factory_set_shared(factory, FALSE);
                g_signal_connect(factory, "media-configure", G_CALLBACK(OnMediaConfigure), nullptr);
                gst_rtsp_media_factory_set_protocols(factory, GST_RTSP_LOWER_TRANS_TCP);
                std::string mount =
                    "/live/" + entry.first + "/" + std::to_string(channel.first) + (main ? "/main" : "/sub");
                gst_rtsp_mount_points_add_factory(mounts, mount.c_str(), factory);
            }
        }
    }
    g_object_unref(mounts);
    m_pGate = std::make_shared<Gate>();
    m_pGate->pCatalog = m_pCatalog;
    g_signal_connect_data(m_pServer, "client-connected", G_CALLBACK(OnClientConnected), new GateRef(m_pGate),
                          DeleteGateRef, static_cast<GConnectFlags>(0));
    GError* error = nullptr;
    GSource* source = gst_rtsp_server_create_source(m_pServer, nullptr, &error);
    if (!source) {
        VTL_LOG("RtspLiveServer::Start", 6, "cannot listen on %s:%d: %s", address.c_str(), port,
                error ? error->message : "?");
        if (error)
            g_error_free(error);
        g_object_unref(m_pServer);
        m_pServer = nullptr;
        g_main_loop_unref(m_pLoop);
        m_pLoop = nullptr;
        g_main_context_unref(m_pContext);
        m_pContext = nullptr;
        return -1;
    }
    m_uSourceId = g_source_attach(source, m_pContext);
    g_source_unref(source);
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
    g_object_unref(m_pServer);
    m_pServer = nullptr;
    g_main_loop_unref(m_pLoop);
    m_pLoop = nullptr;
    g_main_context_unref(m_pContext);
    m_pContext = nullptr;
}

}  // namespace media
}  // namespace devcloud
