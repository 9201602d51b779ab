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
  DrawingFaultsIgnored() { std::fegetexceptflag(&saved_, FE_ALL_EXCEPT); }
  ~DrawingFaultsIgnored() { std::fesetexceptflag(&saved_, FE_ALL_EXCEPT); }
  DrawingFaultsIgnored(const DrawingFaultsIgnored&) = delete;
  DrawingFaultsIgnored& operator=(const DrawingFaultsIgnored&) = delete;

 private:
  std::fexcept_t saved_;
};

}  // namespace vdoc
