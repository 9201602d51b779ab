#include "net/status_server.h"

#include <civetweb.h>

#include <cstring>
#include <mutex>
#include <string>

#include "net/status_json.h"
#include "net/status_metrics.h"
#include "net/status_page.h"
#include "platform/png_file.h"
#include "state/screen_picture.h"
#include "state/status_snapshot.h"

namespace vdoc {

namespace {

mg_context* server = nullptr;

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

void send(mg_connection* c, int status, const char* type, const std::string& body, bool head,
          const char* extra_name = nullptr, const char* extra_value = nullptr) {
  mg_response_header_start(c, status);
  mg_response_header_add(c, "Content-Type", type, -1);
  mg_response_header_add(c, "Content-Length", std::to_string(body.size()).c_str(), -1);
  mg_response_header_add(c, "Cache-Control", "no-store", -1);
  mg_response_header_add(c, "X-Content-Type-Options", "nosniff", -1);
  if (extra_name) mg_response_header_add(c, extra_name, extra_value, -1);
  mg_response_header_send(c);
  if (!head) mg_write(c, body.data(), body.size());
}

// The page's script and style are inline; it may load nothing from elsewhere.
constexpr const char* PAGE_POLICY =
    "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; img-src 'self'; connect-src 'self'";

int handle(mg_connection* c, void*) {
  const mg_request_info* ri = mg_get_request_info(c);
  const std::string method = ri->request_method ? ri->request_method : "";
  const std::string path = ri->local_uri ? ri->local_uri : "";
  const bool head = method == "HEAD";
  if (method != "GET" && !head) {
    send(c, 405, "text/plain; charset=utf-8", "Only GET and HEAD are served.\n", head, "Allow", "GET, HEAD");
    return 405;
  }
  if (path == "/metrics" || path == "/status.json") {
    const std::shared_ptr<const StatusSnapshot> s = latest_status();
    const int64_t last = status_last_packet_ns();
    const int64_t now = monotonic_ns();
    if (path == "/metrics")
      send(c, 200, "text/plain; version=0.0.4; charset=utf-8", status_metrics_text(s.get(), status_labels(), last, now),
           head);
    else
      send(c, 200, "application/json", status_json_text(s.get(), last, now), head);
    return 200;
  }
  if (path == "/") {
    send(c, 200, "text/html; charset=utf-8", status_page_html(), head, "Content-Security-Policy", PAGE_POLICY);
    return 200;
  }
  if (path == "/screen.png") {
    const std::shared_ptr<const std::string> png = screen_png();
    if (!png) {
      send(c, 503, "text/plain; charset=utf-8", "The screen picture is not available now.\n", head);
      return 503;
    }
    send(c, 200, "image/png", *png, head);
    return 200;
  }
  send(c, 404, "text/plain; charset=utf-8", "Not found.\n", head);
  return 404;
}

// civetweb's own messages (a client that went away, ...) are not the
// program's business; start-up failures come back through mg_start2.
int quiet(const mg_connection*, const char*) { return 1; }

}  // namespace

bool start_status_server(const ListenAddress& where, std::string& error) {
  const std::string address = listen_text(where);
  if (where.ipv6 && !mg_check_feature(8)) {
    error = "cannot listen on " + address + ": this civetweb has no IPv6";
    return false;
  }
  mg_init_library(0);
  const char* options[] = {
      "listening_ports", address.c_str(),
      "num_threads", "8",
      // A client that sends or reads nothing is dropped after this long.
      "request_timeout_ms", "5000",
      // The request line and headers together; larger requests are refused.
      "max_request_size", "8192",
      "enable_keep_alive", "no",
      "enable_directory_listing", "no",
      nullptr};
  mg_callbacks callbacks{};
  callbacks.log_message = quiet;
  unsigned code = 0;
  char text[256] = "";
  mg_error_data failure{&code, text, sizeof text};
  mg_init_data init{&callbacks, nullptr, options};
  server = mg_start2(&init, &failure);
  if (!server) {
    error = "cannot listen on " + address + ": " + (text[0] ? text : "the server did not start");
    mg_exit_library();
    return false;
  }
  mg_set_request_handler(server, "/", handle, nullptr);
  return true;
}

void stop_status_server() {
  if (!server) return;
  mg_stop(server);
  server = nullptr;
  std::lock_guard<std::mutex> lock(png_guard);
  png_of = nullptr;
  png_cached = nullptr;
  mg_exit_library();
}

}  // namespace vdoc
