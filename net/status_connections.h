// What the status server keeps per connection beyond the library: a
// deadline for a request's line, headers and body, and the event streams
// that wait for news. One watch thread enforces the first and wakes the
// second, so no server thread ever sleeps on a client.
#pragma once
#include <microhttpd.h>

#include <cstdint>
#include <functional>

namespace vdoc {

// Seconds a client has to send a whole request (line, headers, body) from
// the moment the connection opens or its last answer went out; a request
// still incomplete then is answered 408 and the connection closed.
constexpr int REQUEST_DEADLINE_S = 10;

struct WatchedConnection;

// From the library's connection notifications (server threads).
WatchedConnection* connection_opened(MHD_Connection* c);
void connection_closed(WatchedConnection* w);
// A response is queued for the connection's request: no deadline while it
// is sent (the library's idle timeout covers a reader that stalls).
void request_answered(WatchedConnection* w);
// The answer went out; the next request's deadline starts now.
void request_completed(WatchedConnection* w);

// An event stream: a connection whose response is written as news comes.
struct EventStream {
  MHD_Connection* connection = nullptr;
  bool suspended = false;  // guarded by the watch's lock
  void* state = nullptr;   // the writer's own, freed by it
};

// Adds the stream to those the watch wakes; until removed (from the
// response's free callback) the connection stays valid.
void add_event_stream(EventStream* s);
void remove_event_stream(EventStream* s);
// From the stream's content reader, when it has nothing to write: the
// connection is suspended until the watch sees news or a second passes.
void suspend_event_stream(EventStream* s);
// True once the server is stopping: readers end their streams.
bool event_streams_ending();

// Starts the watch thread; news() tells it whether something changed that
// the streams may want (checked a few times a second).
void start_connection_watch(std::function<bool()> news);
// Ends every stream and stops the thread; call before the library's stop.
void stop_connection_watch();

}  // namespace vdoc
