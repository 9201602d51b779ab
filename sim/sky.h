// The satellites the simulated receiver sees: GPS orbits that rise, cross
// the sky and set over the receiver's position, the twelve tracking
// channels, and which satellites the timing solution uses.
#pragma once
#include <cstdint>

namespace vdoc::sim {

constexpr int MAX_PRN = 32;
constexpr int CHANNELS = 12;
constexpr int MAX_USED = 8;

struct SatView {
  bool exists = false;      // in the constellation
  double azimuth = 0;       // rad, from north through east
  double elevation = 0;     // rad
  double range = 0;         // m
  double range_rate = 0;    // m/s
  int channel = -1;         // tracking channel, -1 when not tracked
  uint32_t tracked_secs = 0;
  bool ever_acquired = false;
  bool ephemeris = false;   // ephemeris collected since it was acquired
  int64_t eph_time = 0;     // GPS second the ephemeris was collected
  bool used = false;        // in the timing solution
  bool enabled = true;      // not disabled by the host (0x39)
  bool heed_health = true;
  // Exact solutions at the ends of the current stretch of the sky, between
  // which the direction and range are interpolated: elevation and azimuth
  // (rad, the azimuth taken also below the horizon) and range (m).
  double key_elevation[2] = {0, 0}, key_azimuth[2] = {0, 0}, key_range[2] = {0, 0};
  // The unit vector from the receiver to the satellite (east, north, up) at
  // both ends, and between them, for the geometry without a sine or cosine.
  double key_line[2][3] = {}, line[3] = {0, 0, 0};
};

// Seconds between two exact solutions of the sky; a satellite moves well
// under a degree in that time, so a straight line between them is as good.
constexpr int64_t SKY_STRETCH = 16;

// A satellite's orbit: the plane's node and where on it the satellite starts.
struct Orbit {
  double cos_node = 1, sin_node = 0;
  double start = 0;  // argument of latitude at GPS time 0, rad
};

struct Sky {
  double latitude = 0, longitude = 0, altitude = 0;  // receiver, rad and m
  double sin_lat = 0, cos_lat = 1, sin_lon = 0, cos_lon = 1;
  double receiver[3] = {0, 0, 0};                    // Earth-fixed, m
  uint64_t seed = 0;
  Orbit orbit[MAX_PRN + 1];
  int64_t looked_at = -1;    // GPS second of the last update
  int64_t stretch_from = -1; // GPS second of the first exact solution of the current stretch (-1: none)
  SatView sat[MAX_PRN + 1];  // by PRN; entry 0 unused
  int tracked = 0, used = 0;
  double pdop = 99, hdop = 99, vdop = 99, tdop = 99;
};

void sky_init(Sky& sky, uint64_t seed, double latitude, double longitude, double altitude);

// Moves the satellites to GPS second t. With `receiving` false (antenna
// open, restart) every channel is dropped; `may_acquire` lets one new
// satellite per second into a free channel; `eph_delay` is the seconds a
// newly tracked satellite needs before its ephemeris is complete.
void sky_update(Sky& sky, int64_t gps_second, bool receiving, bool may_acquire, uint32_t eph_delay);

// Drops every channel (a reset) and forgets the ephemerides.
void sky_lose_all(Sky& sky);

// Signal level in dB-Hz of a tracked satellite at GPS second t.
float sky_signal_dbhz(const Sky& sky, int prn, int64_t gps_second);

// Doppler in Hz, with the receiver's oscillator offset in ppb.
float sky_doppler(const Sky& sky, int prn, double osc_ppb);

// Code phase in 1/16 chips, 0 to 16368.
float sky_code_phase(const Sky& sky, int prn);

}  // namespace vdoc::sim
