/*
 * Loads libmicrohttpd at run time and looks up the functions the status server needs, leaving them
 * in http for the server's other code to call through. Loading must succeed before anything is
 * called through that table, whose pointers are null until then.
 */
#include "net/status_http.h"

#include "platform/shared_library.h"

namespace vdoc {

HttpLibrary http;

bool load_http_library(std::string& error) {
  // A start_daemon that is set marks the whole table as filled, because the table is only ever
  // assigned complete.
  if (http.start_daemon) return true;
  void* library = open_library(VDOC_MICROHTTPD_SONAME, error);
  if (!library) return false;
  // Filled aside first: if one name is missing, http stays all null and a later call tries again.
  HttpLibrary found;
  if (!find_function(library, "MHD_start_daemon", found.start_daemon, error) ||
      !find_function(library, "MHD_stop_daemon", found.stop_daemon, error) ||
      !find_function(library, "MHD_create_response_from_buffer", found.create_response_from_buffer, error) ||
      !find_function(library, "MHD_create_response_from_callback", found.create_response_from_callback, error) ||
      !find_function(library, "MHD_destroy_response", found.destroy_response, error) ||
      !find_function(library, "MHD_queue_response", found.queue_response, error) ||
      !find_function(library, "MHD_add_response_header", found.add_response_header, error) ||
      !find_function(library, "MHD_lookup_connection_value", found.lookup_connection_value, error) ||
      !find_function(library, "MHD_get_connection_info", found.get_connection_info, error) ||
      !find_function(library, "MHD_suspend_connection", found.suspend_connection, error) ||
      !find_function(library, "MHD_resume_connection", found.resume_connection, error)) {
    close_library(library);
    return false;
  }
  http = found;
  return true;
}

}  // namespace vdoc
