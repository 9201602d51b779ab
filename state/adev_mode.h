// Where the ADEV tables take their samples from, and which deviation they show.
#pragma once
#include <cstdint>
#include <string>

namespace vdoc {

constexpr int ADEV_TYPE_ADEV = 0;
constexpr int ADEV_TYPE_OADEV = 1;

struct AdevMode {
  bool adev_from_file = false;  // the tables come from a file of readings, not the live offsets
  std::string adev_file_name = "DADOVUV4.";
  int32_t adev_period = 1;            // s per sample: 1 live, 10 from a file
  int adev_type = ADEV_TYPE_OADEV;    // type the live tables show, toggled by key a
  // The kind of the live stability statistics the tables show instead, as
  // the stability library numbers its kinds; -1: the ring's ADEV or OADEV.
  int adev_live_kind = -1;
};

extern AdevMode adev_mode;

// The kinds' names in the headings and labels, in that numbering.
constexpr const char* live_kind_headings[] = {"ADEV", "OADEV", "MDEV", "TDEV", "HDEV",
                                              "OHDEV", "TOTDEV", "MTIE", "TIE rms"};

}  // namespace vdoc
