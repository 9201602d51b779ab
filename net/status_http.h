// libmicrohttpd's functions as the status server uses them: loaded when the
// server starts, not linked, so that a run without the server maps neither
// it nor the TLS libraries it brings along. The header still gives the types
// and constants; the soname is the one found when building.
#pragma once
#include <microhttpd.h>

#include <string>

namespace vdoc {

struct HttpLibrary {
  decltype(&MHD_start_daemon) start_daemon = nullptr;
  decltype(&MHD_stop_daemon) stop_daemon = nullptr;
  decltype(&MHD_create_response_from_buffer) create_response_from_buffer = nullptr;
  decltype(&MHD_create_response_from_callback) create_response_from_callback = nullptr;
  decltype(&MHD_destroy_response) destroy_response = nullptr;
  decltype(&MHD_queue_response) queue_response = nullptr;
  decltype(&MHD_add_response_header) add_response_header = nullptr;
  decltype(&MHD_lookup_connection_value) lookup_connection_value = nullptr;
  decltype(&MHD_get_connection_info) get_connection_info = nullptr;
  decltype(&MHD_suspend_connection) suspend_connection = nullptr;
  decltype(&MHD_resume_connection) resume_connection = nullptr;
};

// Filled once by the program thread before the first server thread starts,
// never changed after.
extern HttpLibrary http;

// Loads the library once; it stays loaded for the rest of the run, so that a
// server started again finds it there. False with the loader's reason.
bool load_http_library(std::string& error);

}  // namespace vdoc
