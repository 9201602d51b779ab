#include "net/status_history_json.h"

#include <mutex>

#include "net/status_json_document.h"
#include "state/status_history.h"

namespace vdoc {

namespace {

// The server's threads share the text of the newest history snapshot: made
// once however many ask. Kept with the snapshot it was made of, so it is
// never stale.
struct HistoryJsonCache {
  std::mutex guard;  // both below
  std::shared_ptr<const HistorySnapshot> made_of;
  std::shared_ptr<const std::string> text;
};
HistoryJsonCache history_json_cache;

std::string make_text(const HistorySnapshot* h) {
  json time = json::array(), pps = json::array(), osc = json::array(), dac = json::array(), temp = json::array(),
       sats = json::array();
  if (h) {
    for (const HistoryPoint& p : h->points) {
      time.push_back(p.time);
      pps.push_back(significant(p.pps_offset, 5));
      osc.push_back(significant(p.osc_offset, 5));
      dac.push_back(significant(p.dac_voltage, 7));
      temp.push_back(significant(p.temperature, 5));
      sats.push_back(p.sats_used < 0 ? json(nullptr) : json(p.sats_used));
    }
  }
  const json doc = {{"version", 1},
                    {"point_s", HISTORY_POINT_REPORTS},
                    {"points", time.size()},
                    {"time", time},
                    {"pps_offset_ns", pps},
                    {"osc_offset_ppb", osc},
                    {"dac_volts", dac},
                    {"temperature_celsius", temp},
                    {"satellites_used", sats}};
  return doc.dump();
}

}  // namespace

std::shared_ptr<const std::string> history_json_text() {
  const std::shared_ptr<const HistorySnapshot> h = latest_history();
  HistoryJsonCache& c = history_json_cache;
  std::lock_guard<std::mutex> lock(c.guard);
  if (!c.text || h != c.made_of) {
    c.text = std::make_shared<const std::string>(make_text(h.get()));
    c.made_of = h;
  }
  return c.text;
}

}  // namespace vdoc
