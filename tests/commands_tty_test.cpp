// Commands reach a real serial line byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "core/options.h"
#include "serial/com.h"
#include "support/pty_pair.h"
#include "tsip/commands.h"

using namespace vdoc;
using namespace vdoc::test;

// Unlike the recording device, this takes the path through the serial port code: com_find,
// com_open, then four commands read back from the pty's other end.
TEST(CommandsOnATty, PacketsArriveExactlyAsFramed) {
  PtyPair pty;
  // Has to be set before com_find, which gets no path as an argument.
  options.device_path = pty.slave_path();
  std::string error;
  ASSERT_NE(com_find(error), 0) << error;
  com_open();
  request_software_version();
  set_time_ref(0x03);
  set_survey_params(1, 1, 4112);
  set_pps_config(1, 0, 7.703472522287884e-08, bias_threshold);
  const Bytes expected = {
      0x10, 0x1F, 0x10, 0x03,                                                  // software version
      0x10, 0x8E, 0xA2, 0x03, 0x10, 0x03,                                      // UTC time reference
      0x10, 0x8E, 0xA9, 0x01, 0x01, 0x00, 0x00, 0x10, 0x10, 0x10, 0x10,        // survey, 4112 fixes
      0x00, 0x00, 0x00, 0x00, 0x10, 0x03,                                      //
      0x10, 0x8E, 0x4A, 0x01, 0x00, 0x00, 0x3E, 0x74, 0xAD, 0xC9, 0x37, 0xCE,  // PPS settings
      0xEF, 0xBE, 0x43, 0x96, 0x00, 0x00, 0x10, 0x03,
  };
  // All 47 bytes are compared at once, so the order of the four packets counts too.
  EXPECT_EQ(pty.receive(expected.size()), expected);
  // Closed while the pty still exists.
  com_close();
}
