/*
 * Hands the command line to vdoc_main and returns its exit status.
 */
#include "core/startup.h"

int main(int argc, char** argv) { return vdoc::vdoc_main(argc, argv); }
