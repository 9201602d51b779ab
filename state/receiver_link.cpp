/*
 * Keeps the receiver link's state and turns it into text.
 */
#include "state/receiver_link.h"

namespace vdoc {

std::atomic<uint8_t> receiver_link{LINK_UP};

const char* receiver_link_name(uint8_t state) {
  // In ReceiverLink's order, since the state is the index.
  constexpr const char* names[] = {"up", "down", "connected_no_data"};
  return state < 3 ? names[state] : "up";
}

}  // namespace vdoc
