#include "net/status_events.h"

#include <cstring>
#include <memory>

#include "net/status_connections.h"
#include "net/status_http.h"
#include "state/status_history.h"
#include "state/status_snapshot.h"

namespace vdoc {

namespace {

// Even with nothing new, an event this often: the page's clock of the last
// report moves, and it knows that vdoc still answers.
constexpr int64_t HEARTBEAT_NS = 1'000'000'000;
// The satellite list and the stability tables are large and change nearly
// every second: sent at most this often, which keeps a page's cost low.
constexpr int64_t SLOW_PART_NS = 10'000'000'000;
constexpr const char* SLOW_PARTS[] = {"satellites", "adev", "oscillator"};
// The live stability tables (every kind, both sources, with bounds) are tens
// of kilobytes and their long taus move slowly: once a minute is enough.
constexpr int64_t STABILITY_NS = 60'000'000'000;
constexpr size_t BLOCK_SIZE = 4096;

struct Stream {
  EventStream watch;
  json sent;  // what the client holds
  std::shared_ptr<const StatusSnapshot> snapshot;
  std::shared_ptr<const HistorySnapshot> history;
  int64_t sent_ns = 0;
  int64_t slow_sent_ns = 0;  // when the slow parts last went out
  int64_t stability_sent_ns = 0;  // when the stability tables last went out
  std::string pending;  // an event not yet written whole
  size_t written = 0;
};

// Builds the next event into pending; false when there is nothing to say.
bool next_event(Stream& st) {
  std::shared_ptr<const StatusSnapshot> snapshot = latest_status();
  std::shared_ptr<const HistorySnapshot> history = latest_history();
  const int64_t now = monotonic_ns();
  const bool first = st.sent.is_null();
  if (!first && snapshot == st.snapshot && history == st.history && now - st.sent_ns < HEARTBEAT_NS) return false;
  json doc = status_json_document(snapshot.get(), status_last_packet_ns(), now);
  if (first || now - st.slow_sent_ns >= SLOW_PART_NS) {
    st.slow_sent_ns = now;
  } else {
    for (const char* part : SLOW_PARTS) doc[part] = st.sent[part];  // as the client has them, for now
  }
  if (first || now - st.stability_sent_ns >= STABILITY_NS)
    st.stability_sent_ns = now;
  else if (doc.contains("stability"))
    doc["stability"] = st.sent["stability"];
  const json patch = first ? doc : changed_fields(st.sent, doc);
  st.pending = first ? "retry: 2000\n" : "";
  st.pending += "data: " + patch.dump(-1, ' ', false, json::error_handler_t::replace) + "\n\n";
  st.written = 0;
  st.sent = std::move(doc);
  st.snapshot = std::move(snapshot);
  st.history = std::move(history);
  st.sent_ns = now;
  return true;
}

ssize_t read_events(void* cls, uint64_t, char* buf, size_t max) {
  Stream& st = *static_cast<Stream*>(cls);
  if (st.written >= st.pending.size()) {
    if (event_streams_ending()) return MHD_CONTENT_READER_END_OF_STREAM;
    if (!next_event(st)) {
      suspend_event_stream(&st.watch);
      return 0;  // called again once woken
    }
  }
  const size_t n = std::min(max, st.pending.size() - st.written);
  std::memcpy(buf, st.pending.data() + st.written, n);
  st.written += n;
  return static_cast<ssize_t>(n);
}

void free_stream(void* cls) {
  Stream* st = static_cast<Stream*>(cls);
  remove_event_stream(&st->watch);
  delete st;
}

}  // namespace

json changed_fields(const json& before, const json& now) {
  json out = json::object();
  for (auto it = now.begin(); it != now.end(); ++it) {
    const auto old = before.find(it.key());
    if (old != before.end() && *old == it.value()) continue;
    if (old != before.end() && old->is_object() && it.value().is_object()) {
      json inner = json::object();
      for (auto m = it.value().begin(); m != it.value().end(); ++m) {
        const auto was = old->find(m.key());
        if (was == old->end() || *was != m.value()) inner[m.key()] = m.value();
      }
      out[it.key()] = std::move(inner);
    } else {
      out[it.key()] = it.value();
    }
  }
  return out;
}

std::function<bool()> event_news_test() {
  return [snapshot = std::shared_ptr<const StatusSnapshot>(),
          history = std::shared_ptr<const HistorySnapshot>()]() mutable {
    std::shared_ptr<const StatusSnapshot> s = latest_status();
    std::shared_ptr<const HistorySnapshot> h = latest_history();
    const bool changed = s != snapshot || h != history;
    snapshot = std::move(s);
    history = std::move(h);
    return changed;
  };
}

MHD_Response* event_stream_response(MHD_Connection* c) {
  auto* st = new Stream;
  st->watch.connection = c;
  st->watch.state = st;
  MHD_Response* r = http.create_response_from_callback(MHD_SIZE_UNKNOWN, BLOCK_SIZE, read_events, st, free_stream);
  if (!r) {
    delete st;
    return nullptr;
  }
  add_event_stream(&st->watch);
  return r;
}

}  // namespace vdoc
