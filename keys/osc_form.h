// The oscillator page's keys: t opens it, 1 to 4 open the form of a group,
// and the form takes typed values, checks them, and sends them on a second
// Enter.
#pragma once

namespace vdoc {

// True when the key was the page's or the form's to take.
bool osc_page_key(int k);

}  // namespace vdoc
