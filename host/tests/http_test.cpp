#include "http.h"

#include <gtest/gtest.h>

#include "feed.h"

namespace vorna {
namespace {

std::string get_error(const std::string& url) {
  try {
    https_get(url, "application/json", {.connect_timeout_s = 5, .total_timeout_s = 5, .max_bytes = 1024}, "");
    return "";
  } catch (const UpdateError& error) {
    return error.what();
  }
}

// Nothing listens on port 1 here, so a URL that is let through fails at the connection.
TEST(Http, FetchesHttpsInAnyCaseAndNothingElse) {
  for (const char* url : {"https://127.0.0.1:1/feed.json", "HTTPS://127.0.0.1:1/feed.json", "hTtPs://127.0.0.1:1/f"})
    EXPECT_TRUE(get_error(url).starts_with(std::string("request to ") + url + " failed")) << get_error(url);
  for (const char* url : {"http://127.0.0.1:1/feed.json", "HTTP://127.0.0.1:1/", "file:///etc/passwd", "https:/x",
                          "ftp://127.0.0.1:1/", "", " https://127.0.0.1:1/"})
    EXPECT_EQ(get_error(url), std::string("refusing a non-HTTPS URL: ") + url);
}

}  // namespace
}  // namespace vorna
