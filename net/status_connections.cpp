#include "net/status_connections.h"

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include "net/status_http.h"
#include "state/status_snapshot.h"

namespace vdoc {

struct WatchedConnection {
  int fd = -1;
  int64_t waiting_since_ns = 0;  // monotonic; the current request's deadline runs from here
  bool answering = false;
  bool timed_out = false;
};

namespace {

// How often the watch looks: deadlines are kept to this, and news reaches
// a stream this late at most.
constexpr auto WATCH_PERIOD = std::chrono::milliseconds(250);
// A stream with nothing new is still woken this often, so that it writes
// its keep-alive and a client that went away is noticed.
constexpr int64_t STREAM_WAKE_NS = 1'000'000'000;

// The watch thread and what it looks after: the server's threads and the
// watch share it under its lock. It lives as long as the server; stopping
// the server ends the thread and empties the lists.
struct ConnectionWatch {
  std::mutex guard;  // everything below
  std::list<WatchedConnection> connections;
  std::vector<EventStream*> streams;
  std::atomic<bool> ending{false};
  bool stop_requested = false;
  std::condition_variable stop_signal;
  std::thread watcher;
};
ConnectionWatch connection_watch;

// The answer a client gets when its request took too long; best effort,
// the connection is closed after it either way.
constexpr char TIMEOUT_REPLY[] =
    "HTTP/1.1 408 Request Timeout\r\nConnection: close\r\nContent-Type: text/plain; charset=utf-8\r\n"
    "Content-Length: 27\r\n\r\nThe request took too long.\n";

void enforce_deadlines(int64_t now) {
  const int64_t limit = static_cast<int64_t>(REQUEST_DEADLINE_S) * 1'000'000'000;
  for (WatchedConnection& w : connection_watch.connections) {
    if (w.answering || w.timed_out || w.fd < 0 || now - w.waiting_since_ns < limit) continue;
    w.timed_out = true;
    // The library is reading the request and writes nothing meanwhile; the
    // shutdown makes its next read see the end, and it closes the socket.
    (void)send(w.fd, TIMEOUT_REPLY, sizeof TIMEOUT_REPLY - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    shutdown(w.fd, SHUT_RDWR);
  }
}

void wake_streams() {
  for (EventStream* s : connection_watch.streams) {
    if (!s->suspended) continue;
    s->suspended = false;
    http.resume_connection(s->connection);
  }
}

void watch(std::function<bool()> news) {
  int64_t last_wake = 0;
  std::unique_lock<std::mutex> lock(connection_watch.guard);
  while (!connection_watch.stop_requested) {
    connection_watch.stop_signal.wait_for(lock, WATCH_PERIOD);
    if (connection_watch.stop_requested) break;
    const int64_t now = monotonic_ns();
    enforce_deadlines(now);
    lock.unlock();
    const bool changed = news();
    lock.lock();
    if (changed || now - last_wake >= STREAM_WAKE_NS) {
      wake_streams();
      last_wake = now;
    }
  }
}

}  // namespace

WatchedConnection* connection_opened(MHD_Connection* c) {
  const MHD_ConnectionInfo* info = http.get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
  std::lock_guard<std::mutex> lock(connection_watch.guard);
  WatchedConnection& w = connection_watch.connections.emplace_back();
  w.fd = info ? info->connect_fd : -1;
  w.waiting_since_ns = monotonic_ns();
  return &w;
}

void connection_closed(WatchedConnection* w) {
  if (!w) return;
  // Before the library closes the socket, so the watch never touches a
  // number that a new connection may get.
  std::lock_guard<std::mutex> lock(connection_watch.guard);
  connection_watch.connections.remove_if([w](const WatchedConnection& e) { return &e == w; });
}

void request_answered(WatchedConnection* w) {
  if (!w) return;
  std::lock_guard<std::mutex> lock(connection_watch.guard);
  w->answering = true;
}

void request_completed(WatchedConnection* w) {
  if (!w) return;
  std::lock_guard<std::mutex> lock(connection_watch.guard);
  w->answering = false;
  w->waiting_since_ns = monotonic_ns();
}

void add_event_stream(EventStream* s) {
  std::lock_guard<std::mutex> lock(connection_watch.guard);
  connection_watch.streams.push_back(s);
}

void remove_event_stream(EventStream* s) {
  std::lock_guard<std::mutex> lock(connection_watch.guard);
  connection_watch.streams.erase(std::remove(connection_watch.streams.begin(), connection_watch.streams.end(), s), connection_watch.streams.end());
}

void suspend_event_stream(EventStream* s) {
  std::lock_guard<std::mutex> lock(connection_watch.guard);
  if (connection_watch.ending.load()) return;  // the reader is called again and ends the stream
  s->suspended = true;
  http.suspend_connection(s->connection);
}

bool event_streams_ending() { return connection_watch.ending.load(); }

void start_connection_watch(std::function<bool()> news) {
  connection_watch.ending.store(false);
  connection_watch.stop_requested = false;
  connection_watch.watcher = std::thread(watch, std::move(news));
}

void stop_connection_watch() {
  {
    std::lock_guard<std::mutex> lock(connection_watch.guard);
    connection_watch.ending.store(true);
    connection_watch.stop_requested = true;
    wake_streams();
  }
  connection_watch.stop_signal.notify_all();
  if (connection_watch.watcher.joinable()) connection_watch.watcher.join();
}

}  // namespace vdoc
