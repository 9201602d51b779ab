// The status server: a read-only HTTP server on its own threads that shows
// the newest status snapshot as a page, JSON, Prometheus metrics and the
// screen picture. It never touches the program's live state.
#pragma once
#include <string>

#include "net/listen_address.h"

namespace vdoc {

// Listens on the address. False with error filled (the address and the
// reason) when it cannot.
bool start_status_server(const ListenAddress& where, std::string& error);

// Stops the server and waits for its threads; safe when it never started.
void stop_status_server();

}  // namespace vdoc
