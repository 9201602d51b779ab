#include "display/format_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>

namespace vdoc {

namespace {

// Bounds past which a conversion goes to vsnprintf: they keep the digits of
// any double in the local buffer and the total length far from INT_MAX.
constexpr int MAX_PRECISION = 300, MAX_WIDTH = 4096;

enum class Length : uint8_t { NONE, HH, H, L, LL, J, Z, T, BIG_L };
enum class Kind : uint8_t { UNKNOWN, INTEGER, FLOATING, CHAR, STRING };

struct Conversion {
  bool minus = false, zero = false, plus = false, space = false;
  int width = 0;
  int precision = -1;  // -1: none given
  Length length = Length::NONE;
  char conversion = 0;
  Kind kind = Kind::UNKNOWN;
};

// The text so far: what fits into out, and the length of the whole.
struct Text {
  char* out;
  std::size_t size;
  std::size_t len = 0;

  // Mostly a few characters: a loop costs less than a call.
  void put(const char* s, std::size_t n) {
    const std::size_t room = len + 1 < size ? std::min(n, size - 1 - len) : 0;
    for (std::size_t i = 0; i < room; ++i) out[len + i] = s[i];
    len += n;
  }
  void put(char c) {
    if (len + 1 < size) out[len] = c;
    ++len;
  }
  void fill(char c, std::size_t n) {
    if (len + 1 < size) std::memset(out + len, c, std::min(n, size - 1 - len));
    len += n;
  }
  // sign (0 for none), then body, padded to the width as printf pads.
  void pad(const Conversion& conv, char sign, const char* body, std::size_t n, bool zero_pad) {
    const std::size_t whole = n + (sign ? 1 : 0);
    const std::size_t gap = static_cast<std::size_t>(conv.width) > whole ? conv.width - whole : 0;
    if (gap && !conv.minus && !zero_pad) fill(' ', gap);
    if (sign) put(sign);
    if (gap && !conv.minus && zero_pad) fill('0', gap);
    put(body, n);
    if (gap && conv.minus) fill(' ', gap);
  }
};

int read_number(const char*& p) {
  int n = 0;
  while (*p >= '0' && *p <= '9' && n <= MAX_WIDTH) n = n * 10 + (*p++ - '0');
  return n;
}

// Reads one conversion after its '%', taking a width or precision given as
// '*' from args; false when it is not one handled here.
bool parse(const char*& p, Conversion& conv, va_list* args) {
  for (;; ++p) {
    switch (*p) {
      case '-': conv.minus = true; continue;
      case '0': conv.zero = true; continue;
      case '+': conv.plus = true; continue;
      case ' ': conv.space = true; continue;
    }
    break;
  }
  if (*p == '*') {
    ++p;
    // A negative width is the '-' flag and its magnitude.
    const long width = va_arg(*args, int);
    if (width < 0) conv.minus = true;
    conv.width = static_cast<int>(std::min(width < 0 ? -width : width, static_cast<long>(MAX_WIDTH) + 1));
  } else {
    conv.width = read_number(p);
  }
  if (*p == '.') {
    ++p;
    if (*p == '*') {
      ++p;
      const int precision = va_arg(*args, int);  // negative: as if none were given
      conv.precision = precision < 0 ? -1 : std::min(precision, MAX_PRECISION + 1);
    } else {
      conv.precision = read_number(p);
    }
  }
  if (conv.width > MAX_WIDTH || conv.precision > MAX_PRECISION) return false;
  // The length modifier, then the conversion character: one switch each.
  switch (*p) {
    case 'h': conv.length = p[1] == 'h' ? Length::HH : Length::H; break;
    case 'l': conv.length = p[1] == 'l' ? Length::LL : Length::L; break;
    case 'j': conv.length = Length::J; break;
    case 'z': conv.length = Length::Z; break;
    case 't': conv.length = Length::T; break;
    case 'L': conv.length = Length::BIG_L; break;
    default: break;
  }
  p += conv.length == Length::HH || conv.length == Length::LL ? 2 : conv.length == Length::NONE ? 0 : 1;
  conv.conversion = *p;
  if (!conv.conversion) return false;
  ++p;
  // printf leaves '0', '+' and ' ' undefined for %c and %s, and a precision for %c.
  const bool plain = conv.length == Length::NONE && !conv.zero && !conv.plus && !conv.space;
  switch (conv.conversion) {
    case 'd': case 'i': case 'u': case 'x': case 'X': case 'o': conv.kind = Kind::INTEGER; break;
    case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': conv.kind = Kind::FLOATING; break;
    case 'c': if (plain && conv.precision < 0) conv.kind = Kind::CHAR; break;
    case 's': if (plain) conv.kind = Kind::STRING; break;
    default: break;
  }
  if (conv.kind == Kind::FLOATING) return conv.length == Length::NONE || conv.length == Length::L;
  return conv.kind != Kind::UNKNOWN && conv.length != Length::BIG_L;
}

intmax_t read_signed(va_list* args, Length length) {
  switch (length) {
    case Length::HH: return static_cast<signed char>(va_arg(*args, int));
    case Length::H: return static_cast<short>(va_arg(*args, int));
    case Length::L: return va_arg(*args, long);
    case Length::LL: return va_arg(*args, long long);
    case Length::J: return va_arg(*args, intmax_t);
    case Length::Z: return va_arg(*args, std::make_signed_t<size_t>);
    case Length::T: return va_arg(*args, ptrdiff_t);
    default: return va_arg(*args, int);
  }
}

uintmax_t read_unsigned(va_list* args, Length length) {
  switch (length) {
    case Length::HH: return static_cast<unsigned char>(va_arg(*args, unsigned));
    case Length::H: return static_cast<unsigned short>(va_arg(*args, unsigned));
    case Length::L: return va_arg(*args, unsigned long);
    case Length::LL: return va_arg(*args, unsigned long long);
    case Length::J: return va_arg(*args, uintmax_t);
    case Length::Z: return va_arg(*args, size_t);
    case Length::T: return static_cast<uintmax_t>(va_arg(*args, ptrdiff_t));
    default: return va_arg(*args, unsigned);
  }
}

char sign_of(bool negative, const Conversion& conv) { return negative ? '-' : conv.plus ? '+' : conv.space ? ' ' : 0; }

void put_integer(Text& text, const Conversion& conv, va_list* args) {
  const char c = conv.conversion;
  const bool is_signed = c == 'd' || c == 'i';
  bool negative = false;
  uintmax_t magnitude;
  if (is_signed) {
    const intmax_t v = read_signed(args, conv.length);
    negative = v < 0;
    magnitude = negative ? 0 - static_cast<uintmax_t>(v) : static_cast<uintmax_t>(v);
  } else {
    magnitude = read_unsigned(args, conv.length);
  }
  char digits[MAX_PRECISION + 32];
  char* start = digits + MAX_PRECISION;  // room for the zeros of a precision in front
  char* end = start;
  // A precision is a minimum of digits; precision 0 writes no digit for 0.
  if (magnitude != 0 || conv.precision != 0) {
    const int base = c == 'o' ? 8 : (c == 'x' || c == 'X') ? 16 : 10;
    end = base == 10 ? std::to_chars(start, digits + sizeof digits, magnitude).ptr
                     : std::to_chars(start, digits + sizeof digits, magnitude, base).ptr;
    if (c == 'X')
      for (char* q = start; q != end; ++q)
        if (*q >= 'a') *q = static_cast<char>(*q - 32);
    for (; end - start < conv.precision; --start) start[-1] = '0';
  }
  text.pad(conv, is_signed ? sign_of(negative, conv) : 0, start, end - start, conv.zero && conv.precision < 0);
}

// 10^0 to 10^19, the powers of ten below 2^64.
constexpr auto POW10 = [] {
  std::array<uint64_t, 20> p{};
  for (uint64_t i = 0, v = 1; i < p.size(); ++i, v *= 10) p[i] = v;
  return p;
}();

// v * 10^k rounded to an integer exactly as printf rounds, for v (not
// negative) 0 or from 2^-127 up to 2^53 and 0 <= k <= 19; false for any
// other v or k, or a result of 2^64 or more. Such a v is m / 2^s exactly
// (m < 2^53, 0 <= s <= 127), so v * 10^k = m * 10^k / 2^s, where
// m * 10^k < 2^117 is held exactly in 128 bits. Its quotient is the result,
// and its remainder against 2^(s - 1), half of the divisor, rounds it to
// nearest with ties to even on the exact value: printf's rounding in the
// default rounding mode.
bool scaled(double v, int k, uint64_t& result) {
  const uint64_t bits = std::bit_cast<uint64_t>(v);
  const int biased = static_cast<int>(bits >> 52);  // the sign bit is clear
  const uint64_t m = biased ? (bits & ((uint64_t{1} << 52) - 1)) | uint64_t{1} << 52 : bits;
  const int s = 1075 - biased;
  if (k < 0 || k > 19 || (m != 0 && (s < 0 || s > 127))) return false;  // also NaN, infinity, tiny values
  const unsigned __int128 n = static_cast<unsigned __int128>(m) * POW10[k];
  unsigned __int128 q = m ? n >> s : 0;
  if (m && s > 0) {
    const unsigned __int128 rest = n - (q << s), half = static_cast<unsigned __int128>(1) << (s - 1);
    if (rest > half || (rest == half && (q & 1))) ++q;
  }
  result = static_cast<uint64_t>(q);
  return (q >> 64) == 0;
}

// The n digits of d, zeros in front.
char* put_digits(char* out, uint64_t d, int n) {
  for (int i = n - 1; i >= 0; --i, d /= 10) out[i] = static_cast<char>('0' + d % 10);
  return out + n;
}

// %f of v (not negative) when scaled takes it; null otherwise.
char* fixed_digits(char* out, double v, int precision) {
  uint64_t q;
  if (!scaled(v, precision, q)) return nullptr;
  out = std::to_chars(out, out + 20, q / POW10[precision]).ptr;
  if (precision == 0) return out;
  *out = '.';
  return put_digits(out + 1, q % POW10[precision], precision);
}

// %e, or %g when general, of v (not negative) when scaled takes its
// significant digits; null otherwise. The exponent x is the one the
// rounded digits have: a value that rounds up to a power of ten takes the
// next, as printf's does.
char* exponent_digits(char* out, double v, int precision, bool general) {
  const int digits = general ? std::max(precision, 1) : precision + 1;  // significant ones
  if (digits > 19) return nullptr;
  const uint64_t bits = std::bit_cast<uint64_t>(v);
  // floor(log10(v)) or one less, from the binary exponent: 78913 / 2^18 is
  // log10(2) rounded down.
  int x = bits ? ((static_cast<int>(bits >> 52) - 1023) * 78913) >> 18 : 0;
  uint64_t d;
  if (!scaled(v, digits - 1 - x, d)) return nullptr;
  while (d >= POW10[digits])
    if (!scaled(v, digits - 1 - ++x, d)) return nullptr;
  char text[20];
  put_digits(text, d, digits);
  int shown = digits;  // %g drops the zeros at the end of the decimals
  if (general && x >= -4 && x < digits) {
    // Fixed notation with digits - 1 - x decimals, the same digits.
    const int decimals = digits - 1 - x;
    if (decimals > 0)
      while (shown > std::max(x + 1, 0) && text[shown - 1] == '0') --shown;
    if (x < 0) {
      *out++ = '0';
      *out++ = '.';
      for (int i = x; i < -1; ++i) *out++ = '0';
      for (int i = 0; i < shown; ++i) *out++ = text[i];
      return out;
    }
    for (int i = 0; i < shown; ++i) {
      if (i == x + 1) *out++ = '.';
      *out++ = text[i];
    }
    return out;
  }
  if (general)
    while (shown > 1 && text[shown - 1] == '0') --shown;
  *out++ = text[0];
  if (shown > 1) *out++ = '.';
  for (int i = 1; i < shown; ++i) *out++ = text[i];
  *out++ = 'e';
  *out++ = x < 0 ? '-' : '+';
  const int e = x < 0 ? -x : x;  // below 100 in the range of scaled
  *out++ = static_cast<char>('0' + e / 10);
  *out++ = static_cast<char>('0' + e % 10);
  return out;
}

void put_floating(Text& text, const Conversion& conv, double value) {
  const char c = conv.conversion;
  const bool negative = std::signbit(value);
  const double magnitude = std::fabs(value);
  const int precision = conv.precision < 0 ? 6 : conv.precision;
  const std::chars_format form = (c == 'f' || c == 'F')   ? std::chars_format::fixed
                                 : (c == 'e' || c == 'E') ? std::chars_format::scientific
                                                          : std::chars_format::general;
  char body[MAX_PRECISION + 340];  // 309 integer digits of DBL_MAX, the point, the precision
  const bool general = form == std::chars_format::general;
  char* end = form == std::chars_format::fixed ? fixed_digits(body, magnitude, precision)
                                               : exponent_digits(body, magnitude, precision, general);
  if (!end) end = std::to_chars(body, body + sizeof body, magnitude, form, precision).ptr;
  if (c == 'F' || c == 'E' || c == 'G')
    for (char* q = body; q != end; ++q)
      if (*q >= 'a' && *q <= 'z') *q = static_cast<char>(*q - 32);
  text.pad(conv, sign_of(negative, conv), body, end - body, conv.zero && std::isfinite(value));
}

// The rest of the format, from the '%' at piece, by the C library.
int hand_over(Text& text, const char* piece, va_list* args) {
  const bool room = text.len < text.size;
  const int n = std::vsnprintf(room ? text.out + text.len : nullptr, room ? text.size - text.len : 0, piece, *args);
  return n < 0 ? n : static_cast<int>(text.len + n);
}

}  // namespace

int format_text(char* out, std::size_t size, const char* format, va_list caller_args) {
  va_list args;
  va_copy(args, caller_args);
  Text text{out, size};
  bool handed_over = false;
  int result = 0;
  const char* p = format;
  while (*p && !handed_over) {
    while (*p && *p != '%') text.put(*p++);
    if (!*p) break;
    if (p[1] == '%') {
      text.put('%');
      p += 2;
      continue;
    }
    const char* piece = p++;
    // The C library is handed the arguments from this conversion on,
    // including the '*' values that parse takes.
    va_list before;
    va_copy(before, args);
    Conversion conv;
    if (!parse(p, conv, &args)) {
      result = hand_over(text, piece, &before);
      handed_over = true;
      va_end(before);
      break;
    }
    switch (conv.kind) {
      case Kind::CHAR: {
        const char ch = static_cast<char>(va_arg(args, int));
        text.pad(conv, 0, &ch, 1, false);
        break;
      }
      case Kind::STRING: {
        const char* s = va_arg(args, const char*);
        if (s) {
          const void* nul = conv.precision < 0 ? nullptr : std::memchr(s, 0, conv.precision);
          const std::size_t n = conv.precision < 0 ? std::strlen(s)
                                : nul              ? static_cast<const char*>(nul) - s
                                                   : static_cast<std::size_t>(conv.precision);
          text.pad(conv, 0, s, n, false);
        } else {
          result = hand_over(text, piece, &before);  // the C library's own text for a null string
          handed_over = true;
        }
        break;
      }
      case Kind::FLOATING: put_floating(text, conv, va_arg(args, double)); break;
      default: put_integer(text, conv, &args); break;
    }
    va_end(before);
  }
  va_end(args);
  if (handed_over) return result;
  if (size) out[std::min(text.len, size - 1)] = '\0';
  return static_cast<int>(text.len);
}

int format_textf(char* out, std::size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = format_text(out, size, format, args);
  va_end(args);
  return n;
}

}  // namespace vdoc
