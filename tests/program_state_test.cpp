// reset_program_state between the tests of one process: what a test left
// running must not hold on into the next one.
#include <string>

#include <gtest/gtest.h>

#include "core/program_state.h"
#include "net/net_address.h"
#include "net/relay.h"
#include "net/status_server.h"
#include "support/net_peer.h"

namespace vdoc {
namespace {

// A test that fails between start and stop leaves both servers running; the
// reset stops them, frees their ports and lets them start again.
TEST(ProgramState, ResetStopsTheRelayAndTheStatusServer) {
  const int relay_port = test::free_tcp_port();
  const int status_port = test::free_tcp_port();
  const NetAddress status_at{"127.0.0.1", static_cast<uint16_t>(status_port)};
  const std::string relay_at = "127.0.0.1:" + std::to_string(relay_port);
  std::string where, error;
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(relay_start(relay_at, where, error)) << error;
    ASSERT_TRUE(start_status_server(status_at, error)) << error;
    EXPECT_TRUE(test::port_listening(relay_port));
    EXPECT_TRUE(test::port_listening(status_port));
    reset_program_state();
    EXPECT_FALSE(test::port_listening(relay_port)) << "round " << round;
    EXPECT_FALSE(test::port_listening(status_port)) << "round " << round;
  }
}

}  // namespace
}  // namespace vdoc
