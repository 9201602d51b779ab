/*
 * Keeps the shared receiver status and looks up month names, slot 0 catching bad numbers: month 13
 * reads slot 0.
 */
#include "state/rcvr_status.h"

namespace vdoc {

RcvrStatus rcvr_status;

namespace {

const char* const month_names[13] = {"???", "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

const char* month_name(int month) { return month_names[(month >= 1 && month <= 12) ? month : 0]; }

}  // namespace vdoc
