/*
 * Fetches one HTTPS answer into memory with libcurl. https_get sets up a new easy handle for each
 * call and runs the transfer to its end on the calling thread, while collect gathers the body in a
 * Sink. Transport trouble ends as an UpdateError, but an HTTP status such as 404 is handed back
 * like a success, so the caller must check it.
 */
#include "http.h"

#include <curl/curl.h>

#include <memory>

#include "feed.h"

namespace vorna {
namespace {

struct Sink {
  std::string body;
  std::size_t max_bytes;
  bool too_large = false;
};

// libcurl may call this many times for one answer. Room is checked before the append, so body
// never grows past max_bytes: with a cap of 100 and 90 bytes held, a piece of 10 fits and one of
// 11 does not.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  std::size_t bytes = size * count;
  if (sink->body.size() + bytes > sink->max_bytes) {
    sink->too_large = true;
    return 0;  // aborts the transfer
  }
  sink->body.append(data, bytes);
  return bytes;
}

}  // namespace

HttpResponse https_get(const std::string& url, const std::string& accept, const HttpLimits& limits,
                       const std::string& ca_file) {
  if (!curl_strnequal(url.c_str(), "https://", 8)) throw UpdateError("refusing a non-HTTPS URL: " + url);
  // started once, on whichever thread asks first: libcurl 7.84 and later allow that
  static const bool started = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!started) throw UpdateError("the HTTP client failed to start");
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
      curl_slist_append(nullptr, ("Accept: " + accept).c_str()), curl_slist_free_all);
  if (!curl || !headers) throw UpdateError("the HTTP client failed to start");
  Sink sink{{}, limits.max_bytes};
  char error[CURL_ERROR_SIZE] = "";
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_USERAGENT, "vorna-zivor-3d-updater");
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, limits.connect_timeout_s);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, limits.stall_timeout_s);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, limits.total_timeout_s);
  // Ends the transfer early when the server announces too large a body; collect covers answers
  // that announce no length.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_bytes));
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // runs off the main thread
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  if (!ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, ca_file.c_str());

  CURLcode result = curl_easy_perform(c);
  // Tested before the general failure, because a refusal by collect comes back as a mere write
  // error that would hide the cause.
  if (sink.too_large || result == CURLE_FILESIZE_EXCEEDED)
    throw UpdateError("the answer from " + url + " is larger than " + std::to_string(limits.max_bytes) + " bytes");
  // error stays empty when libcurl has no detail to add; the generic text for the code then stands
  // in.
  if (result != CURLE_OK)
    throw UpdateError("request to " + url + " failed: " + (error[0] ? error : curl_easy_strerror(result)));
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  return {status, std::move(sink.body)};
}

}  // namespace vorna
