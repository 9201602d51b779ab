// Reading the command line, and the start-up facts derived from it.
#pragma once
#include <string>

#include "state/options.h"

namespace vdoc {

// Applies one argument beginning with '/' or '-'. Returns 0 when accepted,
// otherwise the option character; why, when given, then tells what is wrong
// with the value (empty for an unknown option).
char parse_option(const char* arg, std::string* why = nullptr);

// Writes the usage text: with the rejected argument as given and why it
// was refused, on standard error after an error line; with nullptr (asked
// for by --help) on standard output.
void print_usage(const char* rejected, const std::string& why = "");
// The program's name and version text, for --version.
void print_version();

void fill_blank_line();

}  // namespace vdoc
