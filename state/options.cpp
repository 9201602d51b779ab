/*
 * Defines the settings at their defaults and blank_line, which is all NULs until filled with
 * spaces.
 */
#include "state/options.h"

namespace vdoc {

Options options;
char blank_line[BLANK_LINE_SIZE];
const char version_text[] = "0.05 - 27 Jan 2009";
const char log_file_name[] = "RIZED.LOG";

}  // namespace vdoc
