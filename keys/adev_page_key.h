// Key v in text mode: the stability page, stepped through the kinds.
#pragma once

namespace vdoc {

// True when the key was the page's to take.
bool adev_page_key(int k);

}  // namespace vdoc
