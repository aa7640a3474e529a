// HTTPS GET with the limits an updater needs: connect, stall and total timeouts and a size cap.
#pragma once
#include <cstddef>
#include <string>

namespace vorna {

struct HttpLimits {
  long connect_timeout_s = 15;
  long stall_timeout_s = 30;  // fails when less than one byte a second arrives for this long
  long total_timeout_s;       // a trickle that never stalls still ends
  std::size_t max_bytes;
};

struct HttpResponse {
  long status;
  std::string body;
};

// Only https URLs are fetched, redirects included. ca_file: extra trust anchors, empty for the
// system's. Throws UpdateError on transport failures.
HttpResponse https_get(const std::string& url, const std::string& accept, const HttpLimits& limits,
                       const std::string& ca_file);

}  // namespace vorna
