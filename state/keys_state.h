// What the key handler keeps of its own between keys.
#pragma once

namespace vdoc {

struct KeysState {
  // The operator has put the receiver into manual holdover with the key h;
  // only that key changes it.
  bool manual_holdover = false;
};

extern KeysState keys_state;

}  // namespace vdoc
