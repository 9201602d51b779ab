#include "net/status_server.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "net/status_connections.h"
#include "net/status_events.h"
#include "net/status_history_json.h"
#include "net/status_http.h"
#include "net/status_json.h"
#include "net/status_metrics.h"
#include "net/status_page.h"
#include "platform/png_file.h"
#include "state/screen_picture.h"
#include "state/status_history.h"
#include "state/status_snapshot.h"

namespace vdoc {

namespace {

// Event-driven threads: a client that stalls holds a connection, not a
// thread, so a few threads serve however many clients there are.
constexpr unsigned THREADS = 4;
constexpr unsigned MAX_CLIENTS = 512;
// One address may hold this many at once: a host that opens connections
// and stalls them leaves room for everyone else.
constexpr unsigned MAX_CLIENTS_PER_ADDRESS = 32;
// A connection that sends or reads nothing is dropped after this long.
constexpr unsigned IDLE_TIMEOUT_S = 5;
// A request's line and headers together may take this much; a larger one
// is answered 414 (the line) or 431 (the headers).
constexpr size_t REQUEST_ROOM = 8192;
// The library's memory for a connection: room for a request of the limit
// above and more, so that such a request is read whole and answered, and
// for the response's headers.
constexpr size_t CONNECTION_MEMORY = 32768;

// A picture younger than this is served again instead of asking the
// program thread for a new one, so many viewers cost it one render.
constexpr int PICTURE_MAX_AGE_MS = 500;
constexpr int PICTURE_TIMEOUT_MS = 2000;

// The PNG of the newest picture, made once however many viewers ask, and
// its entity tag (a hash of its bytes) for conditional requests.
struct Png {
  std::string bytes;
  std::string tag;
};

// The running server: the library's daemon and the picture its threads
// share, made of the newest screen picture.
struct StatusServer {
  MHD_Daemon* daemon = nullptr;
  std::mutex png_guard;  // both below
  std::shared_ptr<const ScreenPicture> png_of;
  std::shared_ptr<const Png> png;
};
StatusServer status_server;

std::string content_tag(const std::string& bytes) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (const char c : bytes) h = (h ^ static_cast<uint8_t>(c)) * 1099511628211ull;
  char text[24];
  std::snprintf(text, sizeof text, "\"%016llx\"", static_cast<unsigned long long>(h));
  return text;
}

std::shared_ptr<const Png> screen_png() {
  const std::shared_ptr<const ScreenPicture> p = request_screen_picture(PICTURE_MAX_AGE_MS, PICTURE_TIMEOUT_MS);
  if (!p) return nullptr;
  StatusServer& s = status_server;
  std::lock_guard<std::mutex> lock(s.png_guard);
  if (p != s.png_of) {
    auto png = std::make_shared<Png>();
    if (!encode_png(p->width, p->height, p->pixels.data(), png->bytes)) return nullptr;
    png->tag = content_tag(png->bytes);
    s.png_of = p;
    s.png = std::move(png);
  }
  return s.png;
}

WatchedConnection* watched(MHD_Connection* c) {
  const MHD_ConnectionInfo* info = http.get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
  return info ? static_cast<WatchedConnection*>(info->socket_context) : nullptr;
}

MHD_Result queue(MHD_Connection* c, unsigned status, MHD_Response* r) {
  request_answered(watched(c));
  const MHD_Result queued = http.queue_response(c, status, r);
  http.destroy_response(r);
  return queued;
}

void common_headers(MHD_Response* r, const char* type) {
  http.add_response_header(r, "Content-Type", type);
  http.add_response_header(r, "Cache-Control", "no-store");
  http.add_response_header(r, "X-Content-Type-Options", "nosniff");
}

// Queues the reply; the library leaves the body out for HEAD.
MHD_Result send(MHD_Connection* c, unsigned status, const char* type, const std::string& body,
                const char* extra_name = nullptr, const char* extra_value = nullptr) {
  MHD_Response* r =
      http.create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
  if (!r) return MHD_NO;
  common_headers(r, type);
  if (extra_name) http.add_response_header(r, extra_name, extra_value);
  return queue(c, status, r);
}

MHD_Result send_text(MHD_Connection* c, unsigned status, const char* text) {
  return send(c, status, "text/plain; charset=utf-8", text);
}

// The page's script and style are inline; it may load nothing from elsewhere.
constexpr const char* PAGE_POLICY =
    "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; img-src 'self' blob: data:; "
    "connect-src 'self'";

MHD_Result send_picture(MHD_Connection* c) {
  const std::shared_ptr<const Png> png = screen_png();
  if (!png) return send_text(c, MHD_HTTP_SERVICE_UNAVAILABLE, "The screen picture is not available now.\n");
  const char* asked = http.lookup_connection_value(c, MHD_HEADER_KIND, "If-None-Match");
  if (asked && png->tag == asked) {
    MHD_Response* r = http.create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
    if (!r) return MHD_NO;
    http.add_response_header(r, "ETag", png->tag.c_str());
    http.add_response_header(r, "Cache-Control", "no-cache");
    return queue(c, MHD_HTTP_NOT_MODIFIED, r);
  }
  MHD_Response* r =
      http.create_response_from_buffer(png->bytes.size(), const_cast<char*>(png->bytes.data()), MHD_RESPMEM_MUST_COPY);
  if (!r) return MHD_NO;
  http.add_response_header(r, "Content-Type", "image/png");
  // Kept, but asked again each time: unchanged, it costs a 304.
  http.add_response_header(r, "Cache-Control", "no-cache");
  http.add_response_header(r, "ETag", png->tag.c_str());
  return queue(c, MHD_HTTP_OK, r);
}

MHD_Result send_events(MHD_Connection* c) {
  MHD_Response* r = event_stream_response(c);
  if (!r) return send_text(c, MHD_HTTP_SERVICE_UNAVAILABLE, "No event stream now.\n");
  common_headers(r, "text/event-stream");
  return queue(c, MHD_HTTP_OK, r);
}

MHD_Result route(MHD_Connection* c, const std::string& path) {
  if (path == "/metrics" || path == "/status.json") {
    const std::shared_ptr<const StatusSnapshot> s = latest_status();
    const int64_t last = status_last_packet_ns();
    const int64_t now = monotonic_ns();
    if (path == "/metrics")
      return send(c, MHD_HTTP_OK, "text/plain; version=0.0.4; charset=utf-8",
                  status_metrics_text(s.get(), status_labels(), {last, status_start_ns(), status_start_unix(), now}));
    return send(c, MHD_HTTP_OK, "application/json", status_json_text(s.get(), last, now));
  }
  if (path == "/history.json") return send(c, MHD_HTTP_OK, "application/json", *history_json_text());
  if (path == "/events") return send_events(c);
  if (path == "/")
    return send(c, MHD_HTTP_OK, "text/html; charset=utf-8", status_page_html(), "Content-Security-Policy",
                PAGE_POLICY);
  if (path == "/screen.png") return send_picture(c);
  return send_text(c, MHD_HTTP_NOT_FOUND, "Not found.\n");
}

// Marks a request whose headers have been read; the answer waits for the
// end of the request, so that the connection can be kept for the next one.
const char request_seen = 0;

MHD_Result handle(void*, MHD_Connection* c, const char* url, const char* method, const char*, const char*,
                  size_t* upload_size, void** request) {
  if (!*request) {
    *request = const_cast<char*>(&request_seen);
    // Refusals go out at once; the library then closes the connection
    // instead of reading a body nobody wants.
    if (std::strcmp(method, MHD_HTTP_METHOD_GET) != 0 && std::strcmp(method, MHD_HTTP_METHOD_HEAD) != 0)
      return send(c, MHD_HTTP_METHOD_NOT_ALLOWED, "text/plain; charset=utf-8", "Only GET and HEAD are served.\n",
                  "Allow", "GET, HEAD");
    const size_t line = std::strlen(method) + std::strlen(url ? url : "") + sizeof " HTTP/1.1\r\n";
    const MHD_ConnectionInfo* info = http.get_connection_info(c, MHD_CONNECTION_INFO_REQUEST_HEADER_SIZE);
    const size_t whole = info ? info->header_size : line;
    if (line > REQUEST_ROOM) return send_text(c, MHD_HTTP_URI_TOO_LONG, "The request line is too long.\n");
    if (whole > REQUEST_ROOM)
      return send_text(c, MHD_HTTP_REQUEST_HEADER_FIELDS_TOO_LARGE, "The request's headers are too large.\n");
    return MHD_YES;
  }
  if (*upload_size != 0) {  // a body nothing served reads: dropped
    *upload_size = 0;
    return MHD_YES;
  }
  return route(c, url ? url : "");
}

void notify_connection(void*, MHD_Connection* c, void** context, MHD_ConnectionNotificationCode what) {
  if (what == MHD_CONNECTION_NOTIFY_STARTED)
    *context = connection_opened(c);
  else
    connection_closed(static_cast<WatchedConnection*>(*context));
}

void notify_completed(void*, MHD_Connection* c, void**, MHD_RequestTerminationCode) {
  request_completed(watched(c));
}

}  // namespace

bool parse_status_address(const std::string& text, NetAddress& out, std::string& error) {
  if (!parse_net_address(text, "127.0.0.1", STATUS_DEFAULT_PORT, false, out, error)) return false;
  unsigned char buffer[16];
  if (inet_pton(AF_INET, out.host.c_str(), buffer) != 1 && inet_pton(AF_INET6, out.host.c_str(), buffer) != 1) {
    error = "'" + out.host + "' is not a numeric IPv4 or IPv6 address";
    return false;
  }
  return true;
}

bool start_status_server(const NetAddress& where, std::string& error) {
  if (!load_http_library(error)) {
    error = "Cannot start the status server: " + error;
    return false;
  }
  // Our own socket, so that a failure names its reason (in use, not an
  // address of this machine, ...); the library closes it when it stops.
  const int fd = net_listen(where, error);
  if (fd < 0) {
    error = "cannot listen on " + error;
    return false;
  }
  start_connection_watch(event_news_test());
  MHD_Daemon* const daemon = http.start_daemon(
      MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_AUTO | MHD_ALLOW_SUSPEND_RESUME, 0, nullptr, nullptr, handle, nullptr,
      MHD_OPTION_LISTEN_SOCKET, fd, MHD_OPTION_THREAD_POOL_SIZE, THREADS, MHD_OPTION_CONNECTION_LIMIT, MAX_CLIENTS,
      MHD_OPTION_PER_IP_CONNECTION_LIMIT, MAX_CLIENTS_PER_ADDRESS, MHD_OPTION_CONNECTION_TIMEOUT, IDLE_TIMEOUT_S,
      MHD_OPTION_CONNECTION_MEMORY_LIMIT, CONNECTION_MEMORY, MHD_OPTION_NOTIFY_CONNECTION, notify_connection, nullptr,
      MHD_OPTION_NOTIFY_COMPLETED, notify_completed, nullptr, MHD_OPTION_END);
  if (!daemon) {
    stop_connection_watch();
    error = "cannot listen on " + net_address_text(where) + ": the HTTP server did not start";
    return false;
  }
  status_server.daemon = daemon;
  return true;
}

void stop_status_server() {
  StatusServer& s = status_server;
  if (!s.daemon) return;
  stop_connection_watch();  // every stream woken to end, before the library stops
  http.stop_daemon(s.daemon);
  s.daemon = nullptr;
  std::lock_guard<std::mutex> lock(s.png_guard);
  s.png_of = nullptr;
  s.png = nullptr;
}

}  // namespace vdoc
