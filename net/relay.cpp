#include "net/relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

#include "net/net_address.h"
#include "net/relay_pty.h"
#include "net/tcp_window.h"
#include "platform/events.h"
#include "state/counters.h"
#include "state/relay_state.h"

namespace vdoc {

namespace {

constexpr int SOCKET_BUFFER = 16 * 1024;  // the kernel's share of a client's backlog
constexpr int FINAL_FLUSH_MS = 1000;      // longest wait for slow clients at the end
constexpr int PEER_LOOK_MS = 250;         // how often an unopened pseudo-terminal is looked at
// What a client may send in all (gpsd's probes at its start are some
// hundred bytes); past it the relay stops reading it and TCP slows the
// sender, which then costs vdoc nothing.
constexpr size_t CLIENT_INPUT_BUDGET = 4096;
// A client whose oldest unread byte is older than this is cut off. What a
// client has not read shows once its own socket's buffer is full (its
// receive window shrinks, then the bytes wait on this side); lags of less
// than LAG_FLOOR bytes are never cut (the window a client advertises lags
// behind its reading by up to a burst).
constexpr auto LAG_LIMIT = std::chrono::seconds(5);
constexpr uint64_t LAG_FLOOR = 2048;

// One receiver of the stream: a TCP client or the pseudo-terminal.
struct Sink {
  int fd = -1;
  std::string name;              // for messages: the client's address
  std::vector<uint8_t> pending;  // bytes its socket has not taken yet, from head on
  size_t head = 0;
  size_t input_left = CLIENT_INPUT_BUDGET;  // bytes it may still send before it is no longer read
  uint32_t widest_window = 0;  // the largest receive window it advertised, bytes
  size_t held() const { return pending.size() - head; }
};

using Clock = std::chrono::steady_clock;

// The relay's thread's own: opened by relay_start, handed to the thread,
// which closes them as it ends.
struct RelayLinks {
  int listen_fd = -1;
  RelayPty relay_pty;
  Sink pty_sink;
  std::vector<Sink> clients;
  uint64_t lost_seen = 0;  // stage_lost when the clients were last dropped for it
  bool refusal_said = false;
  // How many bytes were offered to the clients by when: enough to tell how
  // many came within the last LAG_LIMIT.
  uint64_t offered = 0;
  std::deque<std::pair<Clock::time_point, uint64_t>> offered_by;
};

void note_offered(RelayLinks& r, uint64_t n, Clock::time_point now) {
  r.offered += n;
  r.offered_by.emplace_back(now, r.offered);
  while (r.offered_by.size() > 1 && now - r.offered_by[1].first > LAG_LIMIT) r.offered_by.pop_front();
}

uint64_t offered_within_limit(const RelayLinks& r, Clock::time_point now) {
  if (r.offered_by.empty() || now - r.offered_by.front().first <= LAG_LIMIT) return r.offered;
  return r.offered - r.offered_by.front().second;
}

// Bytes of the stream the client has not read yet: what waits here, what
// waits in this side's socket, and what its own socket holds unread (its
// receive window shrinks by that much from the widest it showed).
uint64_t unread_bytes(Sink& c) {
  int queued = 0;
  if (ioctl(c.fd, TIOCOUTQ, &queued) != 0 || queued < 0) queued = 0;
  uint32_t window = 0;
  uint64_t at_peer = 0;
  if (tcp_peer_window(c.fd, window)) {
    c.widest_window = std::max(c.widest_window, window);
    at_peer = c.widest_window - window;
  }
  return c.held() + static_cast<uint64_t>(queued) + at_peer;
}

// Whether a program reads the pseudo-terminal now; one that has just opened
// it starts with the next byte, not with what waited for an earlier reader.
// What it wrote before it was noticed stays to be read and counted.
bool pty_reader_present(RelayLinks& r) {
  PtyLink& pty = r.relay_pty.pty;
  const bool had = pty.peer;
  if (pty_look_for_peer(pty, true) == had) return had;
  r.pty_sink.pending.clear();
  r.pty_sink.head = 0;
  return pty.peer;
}

std::string peer_name(const sockaddr_storage& a) {
  char host[INET6_ADDRSTRLEN] = "?";
  uint16_t port = 0;
  if (a.ss_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&a);
    inet_ntop(AF_INET, &v4->sin_addr, host, sizeof host);
    port = ntohs(v4->sin_port);
  } else if (a.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&a);
    inet_ntop(AF_INET6, &v6->sin6_addr, host, sizeof host);
    port = ntohs(v6->sin6_port);
  }
  return net_address_text(NetAddress{host, port});
}

// Writes what the sink holds as far as it takes it; false when it is gone.
bool flush(Sink& s, bool is_socket) {
  while (s.held() > 0) {
    const ssize_t n = is_socket ? send(s.fd, s.pending.data() + s.head, s.held(), MSG_NOSIGNAL | MSG_DONTWAIT)
                                : ::write(s.fd, s.pending.data() + s.head, s.held());
    if (n > 0) {
      s.head += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      break;
    } else {
      return false;
    }
  }
  if (s.head == s.pending.size()) {
    s.pending.clear();
    s.head = 0;
  } else if (s.head > s.pending.size() / 2) {
    s.pending.erase(s.pending.begin(), s.pending.begin() + static_cast<long>(s.head));
    s.head = 0;
  }
  return true;
}

// Queues bytes for the sink; false when that overflows its buffer.
bool offer(Sink& s, const uint8_t* data, size_t n) {
  if (s.held() + n > RELAY_CLIENT_BUFFER) return false;
  s.pending.insert(s.pending.end(), data, data + n);
  return true;
}

void drop_client(std::vector<Sink>& clients, size_t i, const char* why) {
  if (why) event_report(EVENT_NOTE, EVENT_WARNING, "relay client %s disconnected: %s", clients[i].name.c_str(), why);
  ::close(clients[i].fd);
  clients.erase(clients.begin() + static_cast<long>(i));
  counters.relay_clients_now.store(static_cast<uint32_t>(clients.size()));
}

// Drops a client for falling behind; counted after it has gone, so that a
// reader of the counts who sees the cut-off sees the client gone too.
void cut_off(std::vector<Sink>& clients, size_t i, const char* why) {
  drop_client(clients, i, why);
  counters.relay_clients_dropped.fetch_add(1);
}

// Cuts off the clients more than LAG_LIMIT behind the stream.
void drop_late_clients(RelayLinks& r, Clock::time_point now) {
  const uint64_t recent = std::max(offered_within_limit(r, now), LAG_FLOOR);
  for (size_t i = r.clients.size(); i-- > 0;) {
    if (unread_bytes(r.clients[i]) <= recent) continue;
    cut_off(r.clients, i, "more than 5 s behind the receiver (not reading?)");
  }
}

// Gives every sink the bytes that arrived since the last call.
void distribute(RelayLinks& r) {
  std::vector<Sink>& clients = r.clients;
  const uint64_t lost = relay.stage_lost.load();
  if (lost != r.lost_seen) {
    // A gap in the stream: no client may go on as if nothing were missing.
    r.lost_seen = lost;
    while (!clients.empty()) {
      cut_off(clients, clients.size() - 1, "the relay fell behind the receiver");
    }
  }
  uint8_t chunk[4096];
  for (;;) {
    const uint32_t out = relay.stage_out.load(std::memory_order_relaxed);
    const uint32_t in = relay.stage_in.load(std::memory_order_acquire);
    if (in == out) return;
    const uint32_t at = out % RELAY_STAGE_SIZE;
    const size_t n = std::min<size_t>({in - out, sizeof chunk, RELAY_STAGE_SIZE - at});
    std::memcpy(chunk, relay.stage + at, n);
    relay.stage_out.store(out + static_cast<uint32_t>(n), std::memory_order_release);
    note_offered(r, n, Clock::now());

    for (size_t i = clients.size(); i-- > 0;) {
      if (!offer(clients[i], chunk, n)) {
        cut_off(clients, i, "it fell behind by more than its buffer (not reading?)");
      } else if (!flush(clients[i], true)) {
        drop_client(clients, i, nullptr);
      }
    }
    // A pseudo-terminal that nobody has open, or whose reader has stopped,
    // loses the bytes as a serial line without a listener would.
    if (r.relay_pty.pty.master >= 0 && pty_reader_present(r)) {
      if (!offer(r.pty_sink, chunk, n)) {
        r.pty_sink.pending.clear();
        r.pty_sink.head = 0;
      }
      flush(r.pty_sink, false);
    }
  }
}

void accept_clients(RelayLinks& r) {
  std::vector<Sink>& clients = r.clients;
  for (;;) {
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    const int fd = accept4(r.listen_fd, reinterpret_cast<sockaddr*>(&a), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;  // none left (or a connection that failed before it was taken)
    if (clients.size() >= RELAY_MAX_CLIENTS) {
      ::close(fd);
      counters.relay_clients_refused.fetch_add(1);
      if (!r.refusal_said)
        event_report(EVENT_NOTE, EVENT_WARNING,
                     "relay: a client refused, %d are connected (the most served); refusals are counted",
                     RELAY_MAX_CLIENTS);
      r.refusal_said = true;
      continue;
    }
    const int size = SOCKET_BUFFER, on = 1;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    Sink s;
    s.fd = fd;
    s.name = peer_name(a);
    clients.push_back(std::move(s));
    counters.relay_clients_now.store(static_cast<uint32_t>(clients.size()));
  }
}

// Reads and drops what the other side sent, at most *budget bytes when
// given (and counts them off); false when it has gone.
bool discard_input(int fd, size_t* budget = nullptr) {
  uint8_t buf[4096];
  for (;;) {
    const size_t want = budget ? std::min(sizeof buf, *budget) : sizeof buf;
    if (want == 0) return true;
    const ssize_t n = ::read(fd, buf, want);
    if (n > 0) {
      counters.relay_input_bytes.fetch_add(static_cast<uint64_t>(n));
      if (budget) *budget -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

// Gives slow clients a last moment to take what is buffered for them.
void final_flush(RelayLinks& r) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(FINAL_FLUSH_MS);
  for (;;) {
    std::vector<pollfd> fds;
    for (Sink& c : r.clients)
      if (c.held() > 0 && flush(c, true) && c.held() > 0) fds.push_back({c.fd, POLLOUT, 0});
    Sink& pty_sink = r.pty_sink;
    if (r.relay_pty.pty.master >= 0 && pty_sink.held() > 0 && flush(pty_sink, false) && pty_sink.held() > 0)
      fds.push_back({pty_sink.fd, POLLOUT, 0});
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (fds.empty() || left.count() <= 0) return;
    poll(fds.data(), fds.size(), static_cast<int>(left.count()));
  }
}

void close_links(RelayLinks& r) {
  while (!r.clients.empty()) drop_client(r.clients, r.clients.size() - 1, nullptr);
  if (r.listen_fd >= 0) ::close(r.listen_fd);
  r.listen_fd = -1;
  relay_pty_close(r.relay_pty);
}

void relay_main(RelayLinks r) {
  std::vector<Sink>& clients = r.clients;
  PtyLink& pty = r.relay_pty.pty;
  Sink& pty_sink = r.pty_sink;
  std::vector<pollfd> fds;
  while (!relay.stopping.load()) {
    fds.clear();
    fds.push_back({relay.wake_fd, POLLIN, 0});
    if (r.listen_fd >= 0) fds.push_back({r.listen_fd, POLLIN, 0});
    const bool pty_watched = pty.master >= 0 && pty_reader_present(r);
    if (pty_watched) fds.push_back({pty.master, static_cast<short>(POLLIN | (pty_sink.held() ? POLLOUT : 0)), 0});
    const size_t first_client = fds.size();
    // A client past its input budget is not read: its hang-up shows when a send fails.
    for (const Sink& c : clients)
      fds.push_back({c.fd, static_cast<short>((c.input_left ? POLLIN : 0) | (c.held() ? POLLOUT : 0)), 0});
    // An unopened pseudo-terminal only reports a hang-up: look at it now and then instead.
    const int timeout = pty.master >= 0 && !pty_watched ? PEER_LOOK_MS : -1;
    if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) break;

    // Clients first, by their place in fds, before the list changes.
    for (size_t i = clients.size(); i-- > 0;) {
      const short ev = fds[first_client + i].revents;
      bool alive = true;
      if (ev & (POLLIN | POLLHUP | POLLERR)) alive = discard_input(clients[i].fd, &clients[i].input_left);
      if (ev & (POLLHUP | POLLERR)) alive = false;
      if (alive && (ev & POLLOUT)) alive = flush(clients[i], true);
      if (!alive) drop_client(clients, i, nullptr);
    }
    if (pty_watched && (fds[first_client - 1].revents & (POLLIN | POLLOUT))) {
      if (!discard_input(pty.master)) pty.peer = false;  // its program closed it
      flush(pty_sink, false);
    }
    if (fds[0].revents & POLLIN) {
      uint64_t count;
      [[maybe_unused]] const ssize_t got = ::read(relay.wake_fd, &count, sizeof count);
    }
    if (r.listen_fd >= 0 && (fds[1].revents & POLLIN)) accept_clients(r);
    distribute(r);
    if (!clients.empty()) drop_late_clients(r, Clock::now());
  }
  distribute(r);
  final_flush(r);
  close_links(r);
}

}  // namespace

bool relay_target_valid(const std::string& target, std::string& error) {
  if (target.rfind("pty:", 0) == 0) {
    RelayPtySettings settings;
    return parse_relay_pty(target.substr(4), settings, error);
  }
  NetAddress a;
  return parse_net_address(target, "127.0.0.1", RELAY_DEFAULT_PORT, false, a, error);
}

bool relay_start(const std::string& target, std::string& where, std::string& error) {
  if (relay.on.load()) return true;
  RelayLinks links;
  if (target.rfind("pty:", 0) == 0) {
    RelayPtySettings settings;
    if (!parse_relay_pty(target.substr(4), settings, error) || !relay_pty_open(links.relay_pty, settings, error))
      return false;
    links.pty_sink.fd = links.relay_pty.pty.master;
    links.pty_sink.name = links.relay_pty.link;
    where = links.relay_pty.link + " (" + links.relay_pty.pty.slave + ")";
  } else {
    NetAddress a;
    if (!parse_net_address(target, "127.0.0.1", RELAY_DEFAULT_PORT, false, a, error)) return false;
    links.listen_fd = net_listen(a, error);
    if (links.listen_fd < 0) return false;
    where = net_address_text(a);
    if (net_address_is_wildcard(a))
      event_report(EVENT_NOTE, EVENT_WARNING, "the relay listens on %s: the receiver's data can be read from the network",
                   where.c_str());
  }
  relay = RelayState{};
  relay.wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (relay.wake_fd < 0) {
    error = std::string("cannot start the relay: ") + std::strerror(errno);
    close_links(links);
    return false;
  }
  relay.thread = std::thread(relay_main, std::move(links));
  relay.on.store(true);
  return true;
}

void relay_feed(const uint8_t* data, size_t n) {
  if (!relay.on.load(std::memory_order_acquire) || n == 0) return;
  const uint32_t in = relay.stage_in.load(std::memory_order_relaxed);
  const uint32_t room = RELAY_STAGE_SIZE - (in - relay.stage_out.load(std::memory_order_acquire));
  const size_t k = std::min<size_t>(n, room);
  const uint32_t at = in % RELAY_STAGE_SIZE;
  const size_t first = std::min<size_t>(k, RELAY_STAGE_SIZE - at);
  std::memcpy(relay.stage + at, data, first);
  std::memcpy(relay.stage, data + first, k - first);
  relay.stage_in.store(in + static_cast<uint32_t>(k), std::memory_order_release);
  if (k < n) relay.stage_lost.fetch_add(n - k);
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t r = ::write(relay.wake_fd, &one, sizeof one);
}

void relay_stop() {
  relay.on.store(false);
  if (relay.thread.joinable()) {
    relay.stopping.store(true);
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t r = ::write(relay.wake_fd, &one, sizeof one);
    relay.thread.join();  // the thread closes its sockets and terminal as it ends
  }
  if (relay.wake_fd >= 0) ::close(relay.wake_fd);
  relay.wake_fd = -1;
}

}  // namespace vdoc
