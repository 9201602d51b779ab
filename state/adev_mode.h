// Where the ADEV tables take their samples from, and which deviation they show.
#pragma once
#include <cstdint>
#include <string>

namespace vdoc {

constexpr int ADEV_TYPE_ADEV = 0;
constexpr int ADEV_TYPE_OADEV = 1;

extern bool adev_from_file;         // the tables come from a file of readings, not the live offsets
extern std::string adev_file_name;
extern int32_t adev_period;         // s per sample: 1 live, 10 from a file
extern int adev_type;               // type the live tables show, toggled by key a
// The kind of the live stability statistics the tables show instead, as
// the stability library numbers its kinds; -1: the ring's ADEV or OADEV.
extern int adev_live_kind;
// The kinds' names in the headings and labels, in that numbering.
constexpr const char* live_kind_headings[] = {"ADEV", "OADEV", "MDEV", "TDEV", "HDEV",
                                              "OHDEV", "TOTDEV", "MTIE", "TIE rms"};

void reset_adev_mode();

}  // namespace vdoc
