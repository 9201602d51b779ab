// The status web page: HTML, style and script in one text, built into the
// program from status_page.html; it loads nothing but /status.json and
// /screen.png.
#pragma once

namespace vdoc {

const char* status_page_html();

}  // namespace vdoc
