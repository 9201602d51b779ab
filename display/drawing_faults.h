// Drawing turns values into screen positions and texts, and a value out of
// range or not a number raises the processor's arithmetic-fault flags on the
// way. Those faults belong to no decoded or computed value: the count of
// arithmetic faults leaves them out, so it is the same whatever is drawn.
#pragma once
#include <cfenv>

namespace vdoc {

// While it lives, faults raised are dropped again; those raised before it
// stay for the count.
class DrawingFaultsIgnored {
 public:
  DrawingFaultsIgnored() : before_(std::fetestexcept(FE_ALL_EXCEPT)) {}
  ~DrawingFaultsIgnored() {
    // Testing the flags is cheap, changing them is not: only new ones go.
    const int raised = std::fetestexcept(FE_ALL_EXCEPT) & ~before_;
    if (raised != 0) std::feclearexcept(raised);
  }
  DrawingFaultsIgnored(const DrawingFaultsIgnored&) = delete;
  DrawingFaultsIgnored& operator=(const DrawingFaultsIgnored&) = delete;

 private:
  int before_;  // the flags raised before drawing began
};

}  // namespace vdoc
