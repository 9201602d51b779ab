#include "sim/sky.h"

#include <cmath>

#include "sim/rng.h"

namespace vdoc::sim {

namespace {

constexpr double PI = 3.141592653589793;
constexpr double DEG = PI / 180.0;
constexpr double ORBIT_RADIUS = 26559.7e3;   // m
constexpr double ORBIT_PERIOD = 43082.0;     // s, half a sidereal day
constexpr double INCLINATION = 55.0 * DEG;
constexpr double EARTH_RATE = 7.2921151467e-5;  // rad/s
constexpr double EARTH_RADIUS = 6371.0e3;    // m
constexpr double SPEED_OF_LIGHT = 299792458.0;
constexpr double L1_HZ = 1575.42e6;
constexpr double TRACK_MASK = 5.0 * DEG;     // a channel is given to satellites above this
constexpr double LOSE_MASK = 3.0 * DEG;      // and kept until they sink below this
constexpr double USE_MASK = 10.0 * DEG;      // the solution uses satellites above this
constexpr int MISSING_PRN = 32;              // not in the constellation

struct Vec {
  double x, y, z;
};

double earth_angle(double t) { return EARTH_RATE * std::fmod(t, 86164.0905); }

// What the positions of all satellites at one GPS second share, worked out
// once for them all.
struct Moment {
  double turn;    // 2 pi times the part of the orbit period passed
  double ct, st;  // cosine and sine of the Earth's rotation angle
};

Moment moment_at(double t) {
  const double theta = earth_angle(t);
  return {2 * PI * std::fmod(t, ORBIT_PERIOD) / ORBIT_PERIOD, std::cos(theta), std::sin(theta)};
}

// Satellite position in Earth-fixed axes at the moment m.
Vec sat_position(const Orbit& o, const Moment& m) {
  static const double cos_i = std::cos(INCLINATION), sin_i = std::sin(INCLINATION);
  const double u = o.start + m.turn;
  const double xi = ORBIT_RADIUS * std::cos(u);
  const double yi = ORBIT_RADIUS * std::sin(u);
  const double x = xi * o.cos_node - yi * cos_i * o.sin_node;
  const double y = xi * o.sin_node + yi * cos_i * o.cos_node;
  const double z = yi * sin_i;
  return Vec{x * m.ct + y * m.st, -x * m.st + y * m.ct, z};
}

// Elevation, azimuth (also below the horizon) and range of a satellite at
// the moment m: one exact solution.
void solve(const Sky& sky, const Orbit& o, const Moment& m, double& elevation, double& azimuth, double& range,
           double (&line)[3]) {
  const double* me = sky.receiver;
  const Vec p = sat_position(o, m);
  const Vec d{p.x - me[0], p.y - me[1], p.z - me[2]};
  const double sl = sky.sin_lat, cl = sky.cos_lat, so = sky.sin_lon, co = sky.cos_lon;
  const double east = -so * d.x + co * d.y;
  const double north = -sl * co * d.x - sl * so * d.y + cl * d.z;
  const double up = cl * co * d.x + cl * so * d.y + sl * d.z;
  elevation = std::atan2(up, std::sqrt(east * east + north * north));
  azimuth = std::atan2(east, north);
  range = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  line[0] = east / range;
  line[1] = north / range;
  line[2] = up / range;
}

// Solves every satellite at both ends of the stretch that holds second t.
void solve_stretch(Sky& sky, int64_t t) {
  const int64_t from = t - ((t % SKY_STRETCH) + SKY_STRETCH) % SKY_STRETCH;
  if (sky.stretch_from == from) return;
  // The next stretch begins where the last one ended.
  const bool next = sky.stretch_from >= 0 && sky.stretch_from + SKY_STRETCH == from;
  if (next)
    for (SatView& s : sky.sat) {
      s.key_elevation[0] = s.key_elevation[1];
      s.key_azimuth[0] = s.key_azimuth[1];
      s.key_range[0] = s.key_range[1];
      for (int i = 0; i < 3; ++i) s.key_line[0][i] = s.key_line[1][i];
    }
  for (int end = next ? 1 : 0; end < 2; ++end) {
    const Moment m = moment_at(static_cast<double>(from + end * SKY_STRETCH));
    for (int prn = 1; prn <= MAX_PRN; ++prn) {
      SatView& s = sky.sat[prn];
      if (s.exists)
        solve(sky, sky.orbit[prn], m, s.key_elevation[end], s.key_azimuth[end], s.key_range[end], s.key_line[end]);
    }
  }
  sky.stretch_from = from;
}

// Azimuth, elevation and range of a satellite at second t, on the straight
// line between the exact solutions; the range rate is the line's slope.
void look(Sky& sky, SatView& s, int64_t t) {
  const double f = static_cast<double>(t - sky.stretch_from) / SKY_STRETCH;
  s.elevation = s.key_elevation[0] + f * (s.key_elevation[1] - s.key_elevation[0]);
  double turn = s.key_azimuth[1] - s.key_azimuth[0];  // the short way round
  if (turn > PI) turn -= 2 * PI;
  if (turn < -PI) turn += 2 * PI;
  double azimuth = s.key_azimuth[0] + f * turn;
  if (azimuth < 0) azimuth += 2 * PI;
  if (azimuth >= 2 * PI) azimuth -= 2 * PI;
  // Below the horizon the direction is of no use.
  s.azimuth = s.elevation > 0 ? azimuth : 0.0;
  s.range = s.key_range[0] + f * (s.key_range[1] - s.key_range[0]);
  s.range_rate = (s.key_range[1] - s.key_range[0]) / SKY_STRETCH;
  for (int i = 0; i < 3; ++i) s.line[i] = s.key_line[0][i] + f * (s.key_line[1][i] - s.key_line[0][i]);
}

// Dilutions of precision of the satellites in use, from the inverse of
// the geometry's normal matrix (east, north, up, clock).
void compute_dops(Sky& sky) {
  double a[4][8] = {};
  for (int prn = 1; prn <= MAX_PRN; ++prn) {
    const SatView& s = sky.sat[prn];
    if (!s.used) continue;
    const double g[4] = {-s.line[0], -s.line[1], -s.line[2], 1.0};
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) a[i][j] += g[i] * g[j];
  }
  for (int i = 0; i < 4; ++i) a[i][4 + i] = 1.0;
  sky.pdop = sky.hdop = sky.vdop = sky.tdop = 99.0;
  if (sky.used < 4) return;
  for (int c = 0; c < 4; ++c) {  // Gauss-Jordan with partial pivoting
    int pivot = c;
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
    if (std::fabs(a[pivot][c]) < 1e-12) return;
    for (int k = 0; k < 8; ++k) std::swap(a[c][k], a[pivot][k]);
    const double div = a[c][c];
    for (int k = 0; k < 8; ++k) a[c][k] /= div;
    for (int r = 0; r < 4; ++r) {
      if (r == c) continue;
      const double f = a[r][c];
      for (int k = 0; k < 8; ++k) a[r][k] -= f * a[c][k];
    }
  }
  const double qe = a[0][4], qn = a[1][5], qu = a[2][6], qt = a[3][7];
  sky.pdop = std::sqrt(qe + qn + qu);
  sky.hdop = std::sqrt(qe + qn);
  sky.vdop = std::sqrt(qu);
  sky.tdop = std::sqrt(qt);
}

}  // namespace

void sky_init(Sky& sky, uint64_t seed, double latitude, double longitude, double altitude) {
  sky = Sky{};
  sky.seed = seed;
  sky.latitude = latitude;
  sky.longitude = longitude;
  sky.altitude = altitude;
  sky.sin_lat = std::sin(latitude);
  sky.cos_lat = std::cos(latitude);
  sky.sin_lon = std::sin(longitude);
  sky.cos_lon = std::cos(longitude);
  const double r = EARTH_RADIUS + altitude;
  sky.receiver[0] = r * std::cos(latitude) * std::cos(longitude);
  sky.receiver[1] = r * std::cos(latitude) * std::sin(longitude);
  sky.receiver[2] = r * std::sin(latitude);
  // Six orbital planes 60 degrees apart, the PRNs spread over them.
  const double node0 = hash_uniform(seed ^ 0xA11) * 2 * PI;
  for (int prn = 1; prn <= MAX_PRN; ++prn) {
    sky.sat[prn].exists = prn != MISSING_PRN;
    const int plane = (prn - 1) % 6, slot = (prn - 1) / 6;
    Orbit& o = sky.orbit[prn];
    o.cos_node = std::cos(node0 + plane * 60.0 * DEG);
    o.sin_node = std::sin(node0 + plane * 60.0 * DEG);
    o.start = slot * 65.0 * DEG + plane * 13.0 * DEG + hash_uniform(seed ^ (prn * 7919ull)) * 8 * DEG;
  }
}

void sky_lose_all(Sky& sky) {
  for (SatView& s : sky.sat) {
    s.channel = -1;
    s.tracked_secs = 0;
    s.ephemeris = false;
    s.used = false;
  }
  sky.tracked = sky.used = 0;
}

void sky_update(Sky& sky, int64_t t, bool receiving, bool may_acquire, uint32_t eph_delay) {
  bool channel_busy[CHANNELS] = {};
  solve_stretch(sky, t);
  for (int prn = 1; prn <= MAX_PRN; ++prn) {
    SatView& s = sky.sat[prn];
    if (!s.exists) continue;
    look(sky, s, t);
    if (s.channel >= 0 && (!receiving || s.elevation < LOSE_MASK)) {
      s.channel = -1;
      s.tracked_secs = 0;
      s.ephemeris = false;
    }
    if (s.channel >= 0) {
      channel_busy[s.channel] = true;
      ++s.tracked_secs;
      if (!s.ephemeris && s.tracked_secs >= eph_delay) {
        s.ephemeris = true;
        s.eph_time = t;
      }
    }
  }
  // One acquisition per second: the highest satellite not yet tracked.
  if (receiving && may_acquire) {
    int best = 0;
    for (int prn = 1; prn <= MAX_PRN; ++prn) {
      const SatView& s = sky.sat[prn];
      if (s.exists && s.channel < 0 && s.elevation >= TRACK_MASK &&
          (best == 0 || s.elevation > sky.sat[best].elevation))
        best = prn;
    }
    for (int c = 0; c < CHANNELS && best != 0; ++c) {
      if (channel_busy[c]) continue;
      sky.sat[best].channel = c;
      sky.sat[best].ever_acquired = true;
      break;
    }
  }
  // The solution takes the highest usable satellites.
  sky.tracked = sky.used = 0;
  for (SatView& s : sky.sat) {
    s.used = false;
    if (s.channel >= 0) ++sky.tracked;
  }
  for (int n = 0; n < MAX_USED; ++n) {
    int best = 0;
    for (int prn = 1; prn <= MAX_PRN; ++prn) {
      const SatView& s = sky.sat[prn];
      if (s.channel >= 0 && s.ephemeris && s.enabled && !s.used && s.elevation >= USE_MASK &&
          (best == 0 || s.elevation > sky.sat[best].elevation))
        best = prn;
    }
    if (best == 0) break;
    sky.sat[best].used = true;
    ++sky.used;
  }
  compute_dops(sky);
  sky.looked_at = t;
}

float sky_signal_dbhz(const Sky& sky, int prn, int64_t t) {
  const double sin_el = sky.sat[prn].elevation > 0 ? sky.sat[prn].line[2] : 0.0;  // up
  const double noise = 0.4 * hash_gauss(sky.seed ^ (static_cast<uint64_t>(t) << 6) ^ static_cast<uint64_t>(prn));
  return static_cast<float>(32.0 + 15.0 * std::sqrt(sin_el > 0 ? sin_el : 0.0) + noise);
}

float sky_doppler(const Sky& sky, int prn, double osc_ppb) {
  return static_cast<float>(-sky.sat[prn].range_rate * L1_HZ / SPEED_OF_LIGHT - osc_ppb * 1e-9 * L1_HZ);
}

float sky_code_phase(const Sky& sky, int prn) {
  const double ms_of_light = SPEED_OF_LIGHT * 1e-3;
  return static_cast<float>(std::fmod(sky.sat[prn].range, ms_of_light) / ms_of_light * 16368.0);
}

}  // namespace vdoc::sim
