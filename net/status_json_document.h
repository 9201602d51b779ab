// The JSON document of /status.json as a value, for the event stream that
// sends only what changed in it.
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>

#include "state/status_snapshot.h"

namespace vdoc {

// Fields in the order they are listed, for people reading it.
using json = nlohmann::ordered_json;

// The document's layout; raised when a field changes meaning or goes.
constexpr int STATUS_JSON_VERSION = 2;

json status_json_document(const StatusSnapshot* s, int64_t last_packet_ns, int64_t now_ns);

// v rounded to this many significant digits (null when not finite).
json significant(double v, int digits);

}  // namespace vdoc
