// format_text against the C library's vsnprintf, byte for byte: every format
// the panels and the log use, and the flags around them, over values that
// stress the digit conversion.
#include "display/format_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace vdoc {
namespace {

// The buffer as each formatter leaves it (untouched bytes marked) and its
// result.
struct Outcome {
  // The whole buffer, not the text up to the first zero: "%c" of 0 puts a zero byte inside the
  // text, and bytes past the terminator must match too.
  std::string bytes;
  int result;
  bool operator==(const Outcome&) const = default;
};

// One formatter per call, because a va_list that has been walked cannot be used again; expect_same
// passes the same arguments twice.
Outcome run(bool ours, std::size_t size, const char* format, ...) {
  // The eight bytes beyond size are a guard: a write past the given size changes the 0x55 there
  // and shows up in the comparison. With size 0 the formatter gets a null buffer and may only
  // count.
  std::string buffer(size + 8, '\x55');
  va_list args;
  va_start(args, format);
  const int result = ours ? format_text(size ? buffer.data() : nullptr, size, format, args)
                          : std::vsnprintf(size ? buffer.data() : nullptr, size, format, args);
  va_end(args);
  return {buffer, result};
}

template <typename... Args>
void expect_same(std::size_t size, const char* format, Args... args) {
  const Outcome ours = run(true, size, format, args...);
  const Outcome libc = run(false, size, format, args...);
  EXPECT_EQ(ours.result, libc.result) << "format \"" << format << "\" size " << size;
  EXPECT_EQ(ours.bytes, libc.bytes) << "format \"" << format << "\" size " << size;
}

// Callers name T explicitly, so that a braced list converts to the type the formats read. The size
// of 400 also tests cutting: DBL_MAX as "%.300f" needs 309 + 1 + 300 = 610 characters, so the text
// is truncated while the result must still be 610.
template <typename T>
void every(const std::vector<const char*>& formats, const std::vector<T>& values) {
  for (const char* format : formats)
    for (T v : values) expect_same(400, format, v);
}

std::vector<double> hard_doubles() {
  std::vector<double> v = {
      0.0,         -0.0,         NAN,       -NAN,      INFINITY, -INFINITY, DBL_MAX, -DBL_MAX,
      DBL_MIN,     DBL_TRUE_MIN, 1e308,     1e21,      -1e21,    1e22,      1e15,    1e16,
      123456789.0, 0.0000005,    0.0000005, 0.0000015, 2.5e-9,   -2.5e-9,   5e-7,    4.9999999999999996e-7,
      0.5,         1.5,          2.5,       -2.5,      0.125,    0.375,     0.05,    0.15,
      9.9999995,   99999.95,     999999.5,  9999995.0, 0.999999, 0.9999995, 1e-5,    1e-4,
      0.0001,      99999.0,      999999.0,  1e6,       1e7,      77.03e-9,  -32.768, 3.14159265358979,
      2.0 / 3.0,   1.0 / 3.0,    1e-300,    4.35,      2.675,    1.005};
  // A fixed seed makes every run test the same values, so a failure can be repeated.
  std::mt19937_64 random(12);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  std::uniform_int_distribution<int> exponent(-30, 30);
  for (int i = 0; i < 1500; ++i) v.push_back(mantissa(random) * std::pow(10.0, exponent(random)));
  for (int i = 0; i < 500; ++i) {  // any bit pattern: subnormals, NaN payloads, the far exponents
    const uint64_t bits = random();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    v.push_back(d);
  }
  for (int i = 0; i < 300; ++i) v.push_back(static_cast<float>(mantissa(random)));  // floats passed on
  return v;
}

TEST(FormatText, FloatingConversionsMatchTheCLibrary) {
  // Infinities and NaN meet the zero flag here: "%012.4f" must pad inf with blanks, not zeros,
  // while finite values get zeros after their sign.
  every<double>(
      {"%f",      "%lf",     "%.1f",    "%.6f",   "%-5.1f", "%-6.2f", "%5.1f",       "%8.2f",      "%10.6f",  "%11.6f",
       "%12.8lf", "%13.9lf", "%g",      "%lg",    "%12.5g", "%.4le",  "%le",         "%e",         "%.0f",    "%.0e",
       "%.0g",    "%.1g",    "%.17g",   "%.20e",  "%E",     "%G",     "%F",          "%-12.3e",    "%012.4f", "%+f",
       "% g",     "%+08.2f", "%-+9.1e", "%- 12G", "%.300f", "%.f",    "ref(%.6f V)", "%13.9lf s\n"},
      hard_doubles());
}

// "%.*f", "%.*e" or "%.*g" (by conversion) of v by ours, by the C library
// and by std::to_chars (the sign and the digits of the magnitude, as the
// general path writes them); the number of disagreements, the first few
// reported.
int mismatches(char conversion, double v, int precision) {
  const char format[] = {'%', '.', '*', conversion, 0};
  const std::chars_format form = conversion == 'f'   ? std::chars_format::fixed
                                 : conversion == 'e' ? std::chars_format::scientific
                                                     : std::chars_format::general;
  // Large enough for the longest text asked for: -DBL_MAX at precision 21 takes 1 + 309 + 1 + 21 =
  // 332 characters.
  char ours[400], libc[400], general[400];
  format_textf(ours, sizeof ours, format, precision, v);
  std::snprintf(libc, sizeof libc, format, precision, v);
  char* end = general;
  // signbit also catches -0.0 and a NaN with its sign set, which v < 0 would miss; to_chars then
  // sees only the magnitude.
  if (std::signbit(v)) *end++ = '-';
  *std::to_chars(end, general + sizeof general - 1, std::fabs(v), form, precision).ptr = 0;
  // Shared by all calls, so the limit of 20 reports holds for the whole program run. Later
  // mismatches are still counted in the return value.
  static int reported = 0;
  const bool same = std::strcmp(ours, libc) == 0 && std::strcmp(ours, general) == 0;
  if (!same && reported++ < 20)
    ADD_FAILURE() << std::hexfloat << v << std::defaultfloat << " as " << format << " at " << precision << ": ours "
                  << ours << ", C library " << libc << ", to_chars " << general;
  return same ? 0 : 1;
}

TEST(FormatText, FloatingDigitsAreExactAtEveryPrecision) {
  // Ties, the two sides of a rounding boundary, powers of two and of ten,
  // the edges of the exact 128-bit range (2^-127 up to 2^53, 64-bit digits)
  // and one past each, each also negative.
  std::vector<double> hard = {0.0, 0.5, 1.5, 2.5, 3.5, 0.125, 0.375, 0.625, 2.675, 1.005, 1e-7, 5e-7, 0.0000015,
                              9.9999995, 0.9999995, 999999.5, 99999.95, 0.05, 0.15, 0.25, 1e-9, 5e-10, 1.5e-9, 2.5e-9,
                              9.999995e-9, 42.749981, 0.889387, 0.022162, 7.70594e-09, 180.0, 1234.5678, 1e10,
                              18446744073.709551615, 18446744073709.551615, 18446744073709551615.0, 9007199254740991.0,
                              9007199254740992.0, 4503599627370495.5, 1e15, 1e16, 1.2345e-11, 6.02e23};
  // These powers are exact doubles, and they run past both ends of the range named above, so both
  // sides of each switch of method are tried.
  for (int k = -140; k <= 64; ++k) hard.push_back(std::ldexp(1.0, k));
  for (int k = -25; k <= 20; ++k) {
    hard.push_back(std::pow(10.0, k));
    hard.push_back(5 * std::pow(10.0, k));  // the rounding digit of a precision
  }
  // n is fixed before the loop because push_back grows the vector; indexing stays valid when it
  // reallocates, where iterators would not.
  for (std::size_t i = 0, n = hard.size(); i < n; ++i) {
    hard.push_back(std::nextafter(hard[i], 0.0));
    hard.push_back(std::nextafter(hard[i], INFINITY));
  }
  // n is taken afresh, so the neighbours are negated too: each starting value ends up as six.
  for (std::size_t i = 0, n = hard.size(); i < n; ++i) hard.push_back(-hard[i]);
  hard.insert(hard.end(), {-0.0, DBL_TRUE_MIN, DBL_MIN, DBL_MAX, INFINITY, -INFINITY, NAN});
  // Disagreements are added up and checked once at the end; an expectation for each of the
  // millions of comparisons would be slow and flood the output.
  int wrong = 0;
  for (double v : hard)
    for (int precision = 0; precision <= 21; ++precision)
      for (char conversion : {'f', 'e', 'g'}) wrong += mismatches(conversion, v, precision);
  // Values of the magnitudes the log and the panels write and past them,
  // at every precision in turn and at the log's and panels' own.
  std::mt19937_64 random(20260101);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  std::uniform_int_distribution<int> exponent(-20, 16);
  // i % 10 steps through precisions 0 to 9. With six comparisons a value, the loop makes six
  // million.
  for (int i = 0; i < 1000000; ++i) {
    const double v = mantissa(random) * std::pow(10.0, exponent(random));
    wrong += mismatches('f', v, i % 10) + mismatches('f', v, 6) + mismatches('e', v, i % 10) +
             mismatches('e', v, 4) + mismatches('g', v, i % 10) + mismatches('g', v, 6);
  }
  EXPECT_EQ(wrong, 0);
}

TEST(FormatText, IntegerCharAndStringConversionsMatchTheCLibrary) {
  const std::vector<int> ints = {0,   1,   -1,   7,     9,     10,     -10,     59,     99,
                                 100, 255, 1000, -1000, 65535, 123456, INT_MAX, INT_MIN};
  // The short lengths must narrow the value first: 1000 as "%hhd" is 1000 - 4 * 256 = -24. INT_MIN
  // has no positive int counterpart, so its digits cannot come from a plain negation, and "%.0d"
  // of 0 prints no digit at all.
  every<int>({"%d",   "%02d",  "%04d",   "%3d",   "%2d", "%-2d", "%i",   "%+d", "% d",  "%05d", "%-5d", "%.3d",
              "%.0d", "%8.3d", "%08.3d", "%-+6d", "%c",  "%3c",  "%-3c", "%hd", "%hhd", "%hu",  "%hhX"},
             ints);
  const std::vector<unsigned> uns = {0, 1, 9, 10, 0x0F, 0xAB, 0xFF, 0x100, 0xBEEF, 65535, 99999, UINT_MAX};
  // The sign flags in "%+u" and "% X" must have no effect on unsigned values.
  every<unsigned>({"%u", "%3u", "%5u", "%-8u", "%02X", "%04X", "%X", "%x", "%08x", "%o", "%.0u", "%+u", "% X",
                   "Log: %5u sec", "Err %02X"},
                  uns);
  const std::vector<unsigned long> ulongs = {0, 1, 604799, 4294967295ul, ULONG_MAX};
  every<unsigned long>({"%lu", "%5lu", "%6lu", "%7lu", "%-8lu", "%lX", "%zu"}, ulongs);
  const std::vector<long> longs = {0, -1, 1, 1234567, -1234567, LONG_MAX, LONG_MIN};
  // "%lld", "%jd" and "%td" are given a long, which relies on all these types being 64 bits wide.
  every<long>({"%ld", "%5ld", "%8ld", "%-8ld", "%08ld", "%lld", "%jd", "%td"}, longs);
  // "\xF8" and "C" are separate literals because C is a hex digit and would be read as part of the
  // escape. The null pointer is tried on purpose: glibc prints "(null)", but nothing when the
  // precision is below six.
  const std::vector<const char*> strings = {"",
                                            "a",
                                            "UTC",
                                            "Thunderbolt",
                                            "\xF8"
                                            "C",
                                            nullptr};
  every<const char*>({"%s", "%-10s", "%10s", "%.3s", "%-6.2s", "%.0s", "[%s]%%"}, strings);
}

TEST(FormatText, TheProgramsMixedLinesMatch) {
  expect_same(512, "%02d:%02d:%02d  %6lu\t%g\t%f\t%f\t%f\t%d \n", 23, 59, 7, 604799ul, -1.25e-8, 0.0123f * 1.0, -0.0,
              32.7689, 9);
  expect_same(512, "%s%02d:%02d:%02d %s   %02d %s %04d - interval %u seconds\n", "#  ", 1, 2, 3, "GPS", 28, "Feb", 2026,
              10u);
  expect_same(512, "#! temperature spike: %f at tow %lu\n", -0.021, 4200ul);
  expect_same(512, "%c%c %-5.1f %8.2f %.4le %lg %%", 'A', 'z', 12.25, -1e9, 6.02e23, 1e-300);
  expect_same(512, " %02d  %5.1f  %-5.1f  %8.2f  %8.2f  %5.1f  %12.5g  %-6.2f", 7, 181.25, 45.5, -1234.5, 99999.99, 47.0,
              -3.2e-7, 5.7);
  expect_same(512, "%8ld tau  %.4le (n=%ld)", 10000l, 1.2345e-11, 21999l);
  // Values too large for their length are cut to it: 300 prints as 44, 70000 as 4464 and 0x1FF as
  // ff. The format then ends in an unfinished conversion.
  expect_same(512, "%hhu %hu %llu %lli %hhx|%l", 300u, 70000u, 18446744073709551615ull, -5ll, 0x1FFu);
}

TEST(FormatText, WidthsAndPrecisionsFromTheArgumentsMatchTheCLibrary) {
  // A negative width is a '-' flag, a negative precision none; a width past
  // the handled range goes to the C library with the values after it.
  for (int width : {0, 1, 8, 11, -11, -1, 5000})
    for (int precision : {-1, 0, 2, 6, 301}) {
      // The value after the bar shows whether the star arguments were consumed correctly. At width
      // 5000 and a valid precision the text is cut at 600 bytes, but the result is 5000 + 1 + 1 =
      // 5002.
      expect_same(600, "%*.*f|%d", width, precision, -1234.5678, 7);
      expect_same(600, "[%-*.*s]%u", width, precision, "Thunderbolt", 9u);
      expect_same(600, "%*d %.*e", width, 42, precision, 6.02e23);
    }
  expect_same(200, "%*.*f %p %d", 11, 6, 3.5, static_cast<void*>(nullptr), 4);  // handed over after a '*'
  // "(null)" is longer than the width of 4, so it is neither padded nor cut.
  expect_same(200, "%*s|%d", 4, static_cast<const char*>(nullptr), 5);
}

TEST(FormatText, FormatTextfFormatsItsOwnArguments) {
  char ours[64], libc[64];
  const int n = format_textf(ours, sizeof ours, "%s %5.1f %-3d|", "PRN", 12.25, 7);
  EXPECT_EQ(n, std::snprintf(libc, sizeof libc, "%s %5.1f %-3d|", "PRN", 12.25, 7));
  EXPECT_STREQ(ours, libc);
  // The full text "-002.500" has 8 characters, which is the result; a buffer of 4 keeps three of
  // them and the terminator.
  EXPECT_EQ(format_textf(ours, 4, "%08.3f", -2.5), 8);
  EXPECT_STREQ(ours, "-00");
}

TEST(FormatText, TruncatesAndCountsLikeTheCLibrary) {
  // The sizes fall before, inside and after the first field. "  77.030000" has 11 characters, so
  // size 11 loses its last digit to the terminator.
  for (std::size_t size : {0, 1, 2, 5, 9, 10, 11, 30}) {
    expect_same(size, "%11.6f|%s|%04X", 77.03e-9 * 1e9, "cable", 0xBEEFu);
    expect_same(size, "%-12.5g|%5u", -12345.678, 42u);
    // Fifteen blanks come before the word, so every size but 30 ends within the padding.
    expect_same(size, "%20s", "right");
    expect_same(size, "%p and %d", static_cast<void*>(nullptr),
                5);  // handed over from a start past the end
  }
}

TEST(FormatText, ConversionsItDoesNotHandleAreHandedOverMidFormat) {
  int written = 0;
  // The text before "%p" is already written when the rest is handed over, so the result must count
  // both parts and the C library must start at the right argument.
  expect_same(200, "%d %p %f %s", 12, static_cast<void*>(&written), 1.5, "after");
  expect_same(200, "%5.2f %#x %#.3g %Lf", 2.345, 0xABu, 1.0, 2.5L);
  // Stars in both conversions take 6, then 9 and 2, ahead of their values: "    42|3.14     ".
  expect_same(200, "%*d|%-*.*f", 6, 42, 9, 2, 3.14159);
  expect_same(200, "%a %s", 1.0, "hex");
  // One digit past the "%.300f" tried above.
  expect_same(200, "%.301f", 1.0 / 3.0);
  expect_same(200, "%5000d", 1);
  expect_same(200, "%lc%d", L'x', 3);
  expect_same(200, "%s %d %s", "a", 1, static_cast<const char*>(nullptr));
  // A lone percent sign ends the format, so reading on past it would leave the string.
  expect_same(200, "tail %");
  expect_same(200, "%5%|%d", 8);
}

}  // namespace
}  // namespace vdoc
