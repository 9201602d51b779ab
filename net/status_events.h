// /events: the status document pushed as server-sent events. The first
// event holds the whole document; each later one only the fields that
// changed (two levels deep), sent when a new snapshot is published and at
// least once a second, the satellites and the stability tables at most every
// 10 s; so an open page costs some 600 bytes a second.
#pragma once
#include <microhttpd.h>

#include <functional>
#include <string>

#include "net/status_json_document.h"

namespace vdoc {

// The stream's response for the connection; null when it cannot be made.
MHD_Response* event_stream_response(MHD_Connection* c);

// For the connection watch, which owns what it returns: a test that is
// true when a snapshot or a history point came since it last asked.
std::function<bool()> event_news_test();

// The fields of now that differ from before: whole values at the top
// level, and inside objects that both hold, only the members that changed.
// Null when nothing changed.
json changed_fields(const json& before, const json& now);

}  // namespace vdoc
