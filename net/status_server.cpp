#include "net/status_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>

#include <cstring>
#include <mutex>
#include <string>

#include "net/status_json.h"
#include "net/status_metrics.h"
#include "net/status_page.h"
#include "platform/png_file.h"
#include "platform/shared_library.h"
#include "state/screen_picture.h"
#include "state/status_snapshot.h"

namespace vdoc {

namespace {

MHD_Daemon* server = nullptr;

// libmicrohttpd is loaded when the server starts, not linked: a run without
// the server maps neither it nor the TLS libraries it brings along. The
// header still gives the types and constants; its soname is the one found
// when building.
struct HttpLibrary {
  decltype(&MHD_start_daemon) start_daemon = nullptr;
  decltype(&MHD_stop_daemon) stop_daemon = nullptr;
  decltype(&MHD_create_response_from_buffer) create_response_from_buffer = nullptr;
  decltype(&MHD_destroy_response) destroy_response = nullptr;
  decltype(&MHD_queue_response) queue_response = nullptr;
  decltype(&MHD_add_response_header) add_response_header = nullptr;
};
// Filled once by the program thread before the first server thread starts,
// never changed after.
HttpLibrary http;

// Stays loaded for the rest of the run once it is: a server started again
// finds it there.
bool load_http_library(std::string& error) {
  if (http.start_daemon) return true;
  void* library = open_library(VDOC_MICROHTTPD_SONAME, error);
  if (!library) return false;
  HttpLibrary found;
  if (!find_function(library, "MHD_start_daemon", found.start_daemon, error) ||
      !find_function(library, "MHD_stop_daemon", found.stop_daemon, error) ||
      !find_function(library, "MHD_create_response_from_buffer", found.create_response_from_buffer, error) ||
      !find_function(library, "MHD_destroy_response", found.destroy_response, error) ||
      !find_function(library, "MHD_queue_response", found.queue_response, error) ||
      !find_function(library, "MHD_add_response_header", found.add_response_header, error)) {
    close_library(library);
    return false;
  }
  http = found;
  return true;
}

// Event-driven threads: a client that stalls holds a connection, not a
// thread, so a few threads serve however many clients there are.
constexpr unsigned THREADS = 4;
constexpr unsigned MAX_CLIENTS = 256;
// A client that sends or reads nothing is dropped after this long.
constexpr unsigned IDLE_TIMEOUT_S = 5;
// Room for a connection's request line and headers; a larger request is
// refused (414 or 431).
constexpr size_t REQUEST_ROOM = 8192;

// A picture younger than this is served again instead of asking the
// program thread for a new one, so many viewers cost it one render.
constexpr int PICTURE_MAX_AGE_MS = 500;
constexpr int PICTURE_TIMEOUT_MS = 2000;

// The PNG of the newest picture, made once however many viewers ask.
std::mutex png_guard;
std::shared_ptr<const ScreenPicture> png_of;
std::shared_ptr<const std::string> png_cached;

std::shared_ptr<const std::string> screen_png() {
  const std::shared_ptr<const ScreenPicture> p = request_screen_picture(PICTURE_MAX_AGE_MS, PICTURE_TIMEOUT_MS);
  if (!p) return nullptr;
  std::lock_guard<std::mutex> lock(png_guard);
  if (p != png_of) {
    auto png = std::make_shared<std::string>();
    if (!encode_png(p->width, p->height, p->pixels.data(), *png)) return nullptr;
    png_of = p;
    png_cached = std::move(png);
  }
  return png_cached;
}

// Queues the reply; the library leaves the body out for HEAD.
MHD_Result send(MHD_Connection* c, unsigned status, const char* type, const std::string& body,
                const char* extra_name = nullptr, const char* extra_value = nullptr) {
  MHD_Response* r =
      http.create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
  if (!r) return MHD_NO;
  http.add_response_header(r, "Content-Type", type);
  http.add_response_header(r, "Cache-Control", "no-store");
  http.add_response_header(r, "X-Content-Type-Options", "nosniff");
  if (extra_name) http.add_response_header(r, extra_name, extra_value);
  const MHD_Result queued = http.queue_response(c, status, r);
  http.destroy_response(r);
  return queued;
}

// The page's script and style are inline; it may load nothing from elsewhere.
constexpr const char* PAGE_POLICY =
    "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; img-src 'self'; connect-src 'self'";

// Answers at the first call, before any request body is read: nothing
// served takes one.
MHD_Result handle(void*, MHD_Connection* c, const char* url, const char* method, const char*, const char*,
                  size_t*, void**) {
  const std::string path = url ? url : "";
  if (std::strcmp(method, MHD_HTTP_METHOD_GET) != 0 && std::strcmp(method, MHD_HTTP_METHOD_HEAD) != 0)
    return send(c, MHD_HTTP_METHOD_NOT_ALLOWED, "text/plain; charset=utf-8", "Only GET and HEAD are served.\n",
                "Allow", "GET, HEAD");
  if (path == "/metrics" || path == "/status.json") {
    const std::shared_ptr<const StatusSnapshot> s = latest_status();
    const int64_t last = status_last_packet_ns();
    const int64_t now = monotonic_ns();
    if (path == "/metrics")
      return send(c, MHD_HTTP_OK, "text/plain; version=0.0.4; charset=utf-8",
                  status_metrics_text(s.get(), status_labels(), last, now));
    return send(c, MHD_HTTP_OK, "application/json", status_json_text(s.get(), last, now));
  }
  if (path == "/")
    return send(c, MHD_HTTP_OK, "text/html; charset=utf-8", status_page_html(), "Content-Security-Policy",
                PAGE_POLICY);
  if (path == "/screen.png") {
    const std::shared_ptr<const std::string> png = screen_png();
    if (!png)
      return send(c, MHD_HTTP_SERVICE_UNAVAILABLE, "text/plain; charset=utf-8",
                  "The screen picture is not available now.\n");
    return send(c, MHD_HTTP_OK, "image/png", *png);
  }
  return send(c, MHD_HTTP_NOT_FOUND, "text/plain; charset=utf-8", "Not found.\n");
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
  server = http.start_daemon(MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_AUTO, 0, nullptr, nullptr, handle, nullptr,
                             MHD_OPTION_LISTEN_SOCKET, fd, MHD_OPTION_THREAD_POOL_SIZE, THREADS,
                             MHD_OPTION_CONNECTION_LIMIT, MAX_CLIENTS, MHD_OPTION_CONNECTION_TIMEOUT, IDLE_TIMEOUT_S,
                             MHD_OPTION_CONNECTION_MEMORY_LIMIT, REQUEST_ROOM, MHD_OPTION_END);
  if (!server) {
    error = "cannot listen on " + net_address_text(where) + ": the HTTP server did not start";
    return false;
  }
  return true;
}

void stop_status_server() {
  if (!server) return;
  http.stop_daemon(server);
  server = nullptr;
  std::lock_guard<std::mutex> lock(png_guard);
  png_of = nullptr;
  png_cached = nullptr;
}

}  // namespace vdoc
