// The packet writer and the command set: the exact bytes on the line.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "state/options.h"
#include "support/command_capture.h"
#include "tsip/commands.h"
#include "tsip/writer.h"

using namespace vdoc;
using namespace vdoc::test;

namespace {

// Returns every byte the command wrote, framing included, with packets run together when it sends
// more than one. The recording device is put in place before the command runs, and the tables
// compare the result with one command's bytes, so nothing from an earlier case may remain in it.
Bytes sent_by(const std::function<void()>& command) {
  WriteRecordingDevice* device = capture_commands();
  command();
  return device->written();
}

}  // namespace

// The lines are spelled out in full rather than built with frame(), so a mistake shared by the
// writer and that helper would still show here. A packet is 0x10, the identifier, the payload,
// then 0x10 0x03; a 0x10 inside the payload is sent twice.
TEST(Commands, ExamplesGoOutByteForByte) {
  struct Case {
    const char* name;
    std::function<void()> command;
    Bytes line;
  };
  // The two surveys differ in the count alone. 2000 is 0x000007D0 and goes out as 00 00 07 D0;
  // 4112 is 0x00001010 and goes out as 00 00 10 10 10 10, two bytes longer. The PPS line ends in
  // 43 96 00 00, the single 300.0 of bias_threshold.
  const Case cases[] = {
      {"software version request", request_software_version, {0x10, 0x1F, 0x10, 0x03}},
      {"UTC time reference, 0x03 is not escaped", [] { set_time_ref(TIME_REF_UTC); },
       {0x10, 0x8E, 0xA2, 0x03, 0x10, 0x03}},
      {"survey of 2000 fixes", [] { set_survey_params(1, 1, 2000); },
       {0x10, 0x8E, 0xA9, 0x01, 0x01, 0x00, 0x00, 0x07, 0xD0, 0x00, 0x00, 0x00, 0x00, 0x10, 0x03}},
      {"survey of 4112 fixes, both 0x10 doubled", [] { set_survey_params(1, 1, 4112); },
       {0x10, 0x8E, 0xA9, 0x01, 0x01, 0x00, 0x00, 0x10, 0x10, 0x10, 0x10, 0x00, 0x00, 0x00, 0x00, 0x10, 0x03}},
      {"PPS configuration with the default cable delay",
       [] { set_pps_config(1, 0, 7.703472522287884e-08, bias_threshold); },
       {0x10, 0x8E, 0x4A, 0x01, 0x00, 0x00, 0x3E, 0x74, 0xAD, 0xC9, 0x37, 0xCE, 0xEF, 0xBE, 0x43, 0x96, 0x00, 0x00,
        0x10, 0x03}},
      {"EEPROM status request", request_eeprom_status, {0x10, 0x3F, 0x11, 0x10, 0x03}},
      {"save all segments", [] { save_segments(ALL_SEGMENTS); }, {0x10, 0x8E, 0x4C, 0xFF, 0x10, 0x03}},
      {"start-up broadcast mask", [] { set_broadcast_mask(0x0055, 0x0000); },
       {0x10, 0x8E, 0xA5, 0x00, 0x55, 0x00, 0x00, 0x10, 0x03}},
      {"satellite health: two packets", request_sat_health,
       {0x10, 0x39, 0x03, 0x00, 0x10, 0x03, 0x10, 0x39, 0x06, 0x00, 0x10, 0x03}},
  };
  for (const Case& c : cases) EXPECT_EQ(sent_by(c.command), c.line) << c.name;
}

// Here frame() adds the start, the doubling and the end, so a row gives just the identifier and
// the plain payload. A new command needs one row; when its payload can hold 0x10, an argument with
// that value tests the doubling as well.
TEST(Commands, EveryCommandSendsItsIdentifierAndPayload) {
  // payload is written before doubling: request_almanac(0x10) lists one 0x10 byte, and the line
  // carries 10 20 10 10 10 03.
  struct Case {
    const char* name;
    std::function<void()> command;
    uint8_t id;
    Payload payload;
  };
  // Many rows share identifier 0x8E, where the first payload byte tells the commands apart.
  // Elsewhere the length does: 0x35 with no payload requests the I/O options and with four bytes
  // sets them. Some bytes are not arguments, such as the leading 0x01 of request_sat_system_data
  // and the zero between the two flags of set_pps_config.
  const Case cases[] = {
      {"request_firmware_version", request_firmware_version, 0x1C, Payload().u8(0x01)},
      {"request_hardware_version", request_hardware_version, 0x1C, Payload().u8(0x03)},
      {"cold_reset", cold_reset, 0x1E, Payload().u8(0x4B)},
      {"factory_reset", factory_reset, 0x1E, Payload().u8(0x46)},
      {"request_almanac", [] { request_almanac(0x10); }, 0x20, Payload().u8(0x10)},
      {"request_sat_selection", request_sat_selection, 0x24, Payload()},
      {"warm_reset", warm_reset, 0x25, Payload()},
      {"request_health", request_health, 0x26, Payload()},
      {"request_signal_levels", request_signal_levels, 0x27, Payload()},
      {"request_almanac_health", request_almanac_health, 0x29, Payload()},
      {"set_initial_xyz", [] { set_initial_xyz(1.0f, -2.5f, 6.4e6f); }, 0x31,
       Payload().single(1.0f).single(-2.5f).single(6.4e6f)},
      {"set_initial_lla", [] { set_initial_lla(0.9f, 0.2f, 180.0f); }, 0x32,
       Payload().single(0.9f).single(0.2f).single(180.0f)},
      {"select_one_sat", [] { select_one_sat(17); }, 0x34, Payload().u8(17)},
      {"request_io_options", request_io_options, 0x35, Payload()},
      {"set_io_options", [] { set_io_options(0x13, 0x03, 0x01, 0x08); }, 0x35, Payload().raw({0x13, 0x03, 0x01, 0x08})},
      {"request_last_fix", request_last_fix, 0x37, Payload()},
      {"request_sat_system_data", [] { request_sat_system_data(2, 16); }, 0x38, Payload().raw({0x01, 2, 16})},
      {"sat_health_command", [] { sat_health_command(0x05, 9); }, 0x39, Payload().raw({0x05, 9})},
      {"request_raw_measurement", [] { request_raw_measurement(0); }, 0x3A, Payload().u8(0)},
      {"request_ephemeris_status", [] { request_ephemeris_status(0); }, 0x3B, Payload().u8(0)},
      {"request_tracking_status", [] { request_tracking_status(0); }, 0x3C, Payload().u8(0)},
      {"request_filters", request_filters, 0x70, Payload()},
      {"set_filters", [] { set_filters(1, 0, 1, 0); }, 0x70, Payload().raw({1, 0, 1, 0})},
      {"request_rcvr_config", request_rcvr_config, 0xBB, Payload().u8(0x00)},
      {"request_port_config", [] { request_port_config(1); }, 0xBC, Payload().u8(1)},
      {"request_datum", request_datum, 0x8E, Payload().u8(0x15)},
      {"send_8e_26", send_8e_26, 0x8E, Payload().u8(0x26)},
      {"request_mfg_params", request_mfg_params, 0x8E, Payload().u8(0x41)},
      {"request_production_params", request_production_params, 0x8E, Payload().u8(0x42)},
      {"revert_segment", [] { revert_segment(3); }, 0x8E, Payload().raw({0x45, 3})},
      {"request_pps_config", request_pps_config, 0x8E, Payload().u8(0x4A)},
      {"set_pps_config falling", [] { set_pps_config(0, 1, 5e-8, bias_threshold); }, 0x8E,
       Payload().raw({0x4A, 0, 0, 1}).dbl(5e-8).single(300.0f)},
      {"request_dac", request_dac, 0x8E, Payload().u8(0xA0)},
      {"set_dac_voltage", [] { set_dac_voltage(-1.25f); }, 0x8E, Payload().raw({0xA0, 0x00}).single(-1.25f)},
      {"set_dac_value", [] { set_dac_value(0x00101010); }, 0x8E, Payload().raw({0xA0, 0x01}).u32(0x00101010)},
      {"request_osc_sense", request_osc_sense, 0x8E, Payload().u8(0xA1)},
      {"set_osc_sense", [] { set_osc_sense(1); }, 0x8E, Payload().raw({0xA1, 1})},
      {"request_time_ref", request_time_ref, 0x8E, Payload().u8(0xA2)},
      {"set_time_ref GPS", [] { set_time_ref(TIME_REF_GPS); }, 0x8E, Payload().raw({0xA2, 0x00})},
      {"discipline_command", [] { discipline_command(DISC_ENABLE); }, 0x8E, Payload().raw({0xA3, 5})},
      {"set_test_mode", set_test_mode, 0x8E, Payload().raw({0xA4, 0x00})},
      {"request_broadcast_mask", request_broadcast_mask, 0x8E, Payload().u8(0xA5)},
      {"set_broadcast_mask", [] { set_broadcast_mask(0x1234, 0x10FF); }, 0x8E,
       Payload().u8(0xA5).u16(0x1234).u16(0x10FF)},
      {"start_survey", start_survey, 0x8E, Payload().raw({0xA6, 0x00})},
      {"request_disc_params", [] { request_disc_params(2); }, 0x8E, Payload().raw({0xA8, 2})},
      {"request_survey_params", request_survey_params, 0x8E, Payload().u8(0xA9)},
      {"request_primary_timing", request_primary_timing, 0x8E, Payload().u8(0xAB)},
      {"request_supplemental_timing", request_supplemental_timing, 0x8E, Payload().u8(0xAC)},
  };
  for (const Case& c : cases) EXPECT_EQ(sent_by(c.command), frame(c.id, c.payload)) << c.name;
}

// Looks at the separate writes, which the joined bytes of sent_by cannot show: a packet sent in
// pieces would give the same bytes but more entries in writes().
TEST(Commands, EachPacketIsHandedToThePortInOneWrite) {
  WriteRecordingDevice* device = capture_commands();
  // The longest packet there is: every payload byte of the PPS settings is
  // 0x10, so each one is doubled.
  double delay;
  float threshold;
  // Copying the bytes sets the exact bit patterns, which no decimal literal would make plain. As
  // all the bytes are equal, the host's byte order makes no difference.
  const uint8_t dle8[8] = {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10};
  std::memcpy(&delay, dle8, 8);
  std::memcpy(&threshold, dle8, 4);
  set_pps_config(0x10, 0x10, delay, threshold);
  request_disc_params(0);
  request_sat_health();
  const std::vector<Bytes> writes = device->writes();
  // Three calls make four writes, since request_sat_health sends two packets. This has to be an
  // ASSERT: the lines below index the vector and must not run if it is shorter.
  ASSERT_EQ(writes.size(), 4u);
  EXPECT_EQ(writes[0], frame(0x8E, Payload().raw({0x4A, 0x10, 0x00, 0x10}).dbl(delay).single(threshold)));
  // Counted by hand, apart from frame(): start and identifier 2, 0x4A 1, first flag doubled 2, the
  // fixed zero 1, second flag doubled 2, delay 16, threshold 8, end 2, which makes 34 bytes.
  EXPECT_EQ(writes[0].size(), 2u + 1 + 2 + 1 + 2 + 16 + 8 + 2);
  EXPECT_EQ(writes[1], frame(0x8E, Payload().raw({0xA8, 0})));
  // The second packet of request_sat_health; writes[2] holds its first, with 0x03 in place of
  // 0x06.
  EXPECT_EQ(writes[3], frame(0x39, Payload().raw({0x06, 0x00})));
}

// Drives the writer directly, without a command in between. packet_begin puts out 0x10 and the
// identifier, packet_finish 0x10 0x03. The field bytes all differ, so any swap shows, and the 0x03
// in the second field goes out once, as it needs no doubling.
TEST(PacketWriter, FieldsGoMostSignificantByteFirst) {
  WriteRecordingDevice* device = capture_commands();
  packet_begin(0x8E);
  send_u16(0x1234);
  send_u32(0x01020304);
  packet_finish();
  EXPECT_EQ(device->written(), (Bytes{0x10, 0x8E, 0x12, 0x34, 0x01, 0x02, 0x03, 0x04, 0x10, 0x03}));
}
