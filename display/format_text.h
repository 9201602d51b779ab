// printf formatting with the C library's exact output, fast for the
// conversions the panels and the log use: the digits of a floating value
// come from one exact 128-bit product where the value and its digits are
// small enough (below 2^53, up to 19 digits, as the log's and the panels'
// values are), and from std::to_chars otherwise, instead of printf's
// multi-precision digit loop.
#pragma once
#include <cstdarg>
#include <cstddef>

namespace vdoc {

// Like std::vsnprintf: writes at most size - 1 characters and a NUL into out
// (out may be null when size is 0) and returns the length of the whole text,
// or a negative value on an encoding error. From the first conversion it does
// not handle itself (another conversion or flag, a null string, a huge
// precision) the rest of the format goes to std::vsnprintf.
int format_text(char* out, std::size_t size, const char* format, va_list args);
// The same with the values given in line, like std::snprintf.
int format_textf(char* out, std::size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

}  // namespace vdoc
