// Requests to the status server from the tests: through curl, a real HTTP
// client, and ports that are free to listen on.
#pragma once
#include <string>
#include <vector>

namespace vdoc::test {

struct HttpReply {
  int status = 0;        // 0 when no answer came
  std::string headers;   // the header lines, lower-cased names
  std::string body;
};

// One request with curl; extra are more curl arguments.
HttpReply http_request(const std::string& url, const std::string& method = "GET",
                       const std::vector<std::string>& extra = {});
HttpReply http_get(int port, const std::string& path);

// Repeats GET /status.json until it answers, at most timeout_ms.
bool wait_for_server(int port, int timeout_ms);

}  // namespace vdoc::test
