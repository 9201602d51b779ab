/*
 * Damages one second's reports in two stages. Whole packets are cut, lengthened or joined by an
 * unknown one first; then all are framed, and junk, an altered byte or a lost byte strikes the
 * byte stream. The random choices come from fault_rng alone, so faults leave the measurement and
 * position draws untouched.
 */
#include "sim/faults.h"

namespace vdoc::sim {

namespace {

uint32_t pick(Receiver& r, uint32_t n) { return n == 0 ? 0 : static_cast<uint32_t>(rng_next(r.fault_rng) % n); }

uint8_t random_byte(Receiver& r) { return static_cast<uint8_t>(rng_next(r.fault_rng)); }

// The report faults strike: the supplemental timing report when there is one.
Packet* victim(std::vector<Packet>& reports) {
  for (Packet& p : reports)
    if (p.id == 0x8F && !p.body.empty() && p.body[0] == 0xAC) return &p;
  return reports.empty() ? nullptr : &reports.back();
}

}  // namespace

bool fault_now(const Receiver& r, FaultKind kind, uint64_t t) {
  for (const Fault& f : r.settings.faults)
    if (f.kind == kind && fault_active(f, t)) return true;
  return false;
}

void spoil_and_frame(Receiver& r, uint64_t t, std::vector<Packet>& reports, std::vector<uint8_t>& bytes) {
  if (Packet* p = victim(reports)) {
    if (fault_now(r, FaultKind::TRUNCATE, t)) {
      // A 5-byte body loses 1 to 4 bytes, one of 21 or more loses 1 to 20.
      const uint32_t cut = 1 + pick(r, p->body.size() > 20 ? 20 : static_cast<uint32_t>(p->body.size() - 1));
      p->body.resize(p->body.size() - cut);
    }
    if (fault_now(r, FaultKind::OVERLONG, t)) {
      const uint32_t extra = 1 + pick(r, 8);
      for (uint32_t i = 0; i < extra; ++i) p->body.push_back(random_byte(r));
    }
  }
  if (fault_now(r, FaultKind::UNKNOWN, t)) {
    // Either an identifier no receiver uses or a 0x8F sub-code no receiver uses.
    Packet unknown = pick(r, 2) ? Packet{0xD7, {0x01, 0x02, 0x03}} : Packet{0x8F, {0x99, 0x00, 0x10, 0x42}};
    // The extra 1 lets the packet also land after the last report, and makes an empty list work.
    reports.insert(reports.begin() + pick(r, static_cast<uint32_t>(reports.size() + 1)), unknown);
  }
  size_t after_first = 0;
  for (size_t i = 0; i < reports.size(); ++i) {
    frame_packet(reports[i], bytes);
    // Measured on bytes, not on the frame, because bytes may still hold earlier output.
    if (i == 0) after_first = bytes.size();
  }
  if (fault_now(r, FaultKind::GARBAGE, t)) {
    const uint32_t n = 1 + pick(r, 40);
    std::vector<uint8_t> junk(n);
    for (uint8_t& b : junk) b = random_byte(r);
    bytes.insert(bytes.begin() + static_cast<long>(after_first), junk.begin(), junk.end());
  }
  if (fault_now(r, FaultKind::CORRUPT, t) && !bytes.empty()) {
    // The XOR value is 1 to 255, never 0, so the byte always changes.
    bytes[pick(r, static_cast<uint32_t>(bytes.size()))] ^= static_cast<uint8_t>(1 + pick(r, 255));
  }
  if (fault_now(r, FaultKind::DROP, t) && !bytes.empty()) {
    bytes.erase(bytes.begin() + pick(r, static_cast<uint32_t>(bytes.size())));
  }
}

}  // namespace vdoc::sim
