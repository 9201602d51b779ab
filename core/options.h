// Reading the command line, and the start-up facts derived from it.
#pragma once
#include "state/options.h"

namespace vdoc {

// Applies one argument beginning with '/' or '-'. Returns 0 when accepted,
// otherwise the option character to name in the error message.
char parse_option(const char* arg);

// Writes the usage text with the rejected option character to standard
// output; with 0 (asked for by --help) the error line is left out.
void print_usage(char rejected);
// The program's name and version text, for --version.
void print_version();

void fill_blank_line();

}  // namespace vdoc
