// HTTPS on Windows: WinHTTP, trusting the system's certificate store.
#include <windows.h>
#include <winhttp.h>

#include <chrono>
#include <cstring>
#include <memory>

#include "feed.h"
#include "http.h"
#include "utf16.h"

namespace vorna {
namespace {

struct HandleCloser {
  void operator()(HINTERNET handle) const { WinHttpCloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// Reads GetLastError before anything else, since building the message may call into Windows and
// replace the code. WinHTTP's own error texts live in winhttp.dll, hence the module handed to
// system_message.
[[noreturn]] void fail(const std::string& url, const char* step) {
  DWORD error = GetLastError();
  std::string why = error == ERROR_WINHTTP_TIMEOUT ? "timed out" : system_message(error, GetModuleHandleW(L"winhttp.dll"));
  throw UpdateError("request to " + url + " failed (" + step + "): " + why);
}

}  // namespace

HttpResponse https_get(const std::string& url, const std::string& accept, const HttpLimits& limits,
                       const std::string& ca_file) {
  if (_strnicmp(url.c_str(), "https://", 8) != 0) throw UpdateError("refusing a non-HTTPS URL: " + url);
  if (!ca_file.empty()) throw UpdateError("this HTTP client trusts only the system's certificate store");
  // Taken before connecting, so time spent on the connection and the headers counts against the
  // total too.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limits.total_timeout_s);
  std::wstring wide_url = widen(url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  // A length of -1 asks WinHttpCrackUrl for pointers into wide_url instead of copies. The parts
  // are not null-terminated there, so each is copied out below by its length, and wide_url must
  // live until then.
  parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(wide_url.c_str(), 0, 0, &parts)) fail(url, "reading the URL");
  std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  // The extra info starts at the question mark; without it the query would be lost from the
  // request.
  std::wstring path = std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength) + std::wstring(parts.lpszExtraInfo, parts.dwExtraInfoLength);

  // The three handles close in reverse order of declaration: request, connection, then session.
  Handle session(WinHttpOpen(L"vorna-zivor-3d-updater", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                             WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) fail(url, "starting");
  // WinHTTP counts in milliseconds, so 15 seconds become 15000. The connect limit also bounds name
  // resolution; the stall limit bounds sending and receiving.
  int connect_ms = static_cast<int>(limits.connect_timeout_s * 1000), stall_ms = static_cast<int>(limits.stall_timeout_s * 1000);
  WinHttpSetTimeouts(session.get(), connect_ms, connect_ms, stall_ms, stall_ms);
  Handle connection(WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
  if (!connection) fail(url, "connecting");
  Handle request(WinHttpOpenRequest(connection.get(), L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                    WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE));
  if (!request) fail(url, "opening the request");
  // Up to five redirects are followed, but none from HTTPS down to HTTP.
  DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP, redirects = 5;
  WinHttpSetOption(request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
  WinHttpSetOption(request.get(), WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, &redirects, sizeof redirects);
  std::wstring headers = L"Accept: " + widen(accept);
  if (!WinHttpSendRequest(request.get(), headers.c_str(), static_cast<DWORD>(headers.size()), WINHTTP_NO_REQUEST_DATA, 0, 0, 0))
    fail(url, "sending");
  if (!WinHttpReceiveResponse(request.get(), nullptr)) fail(url, "receiving");

  // The number flag below makes WinHTTP write the status as a DWORD rather than as text.
  DWORD status = 0, size = sizeof status;
  if (!WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                           &status, &size, WINHTTP_NO_HEADER_INDEX))
    fail(url, "reading the status");
  std::string body;
  for (;;) {
    if (std::chrono::steady_clock::now() > deadline) throw UpdateError("request to " + url + " failed: timed out");
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(request.get(), &available)) fail(url, "receiving");
    // Zero after a successful query means the answer is complete.
    if (available == 0) break;
    // Checked before the resize, so no memory is claimed for a piece that would pass the cap.
    if (body.size() + available > limits.max_bytes)
      throw UpdateError("the answer from " + url + " is larger than " + std::to_string(limits.max_bytes) + " bytes");
    std::size_t at = body.size();
    body.resize(at + available);
    DWORD read = 0;
    if (!WinHttpReadData(request.get(), body.data() + at, available, &read)) fail(url, "receiving");
    // A read may bring fewer bytes than were available; the unused tail is cut so that the next
    // piece follows directly.
    body.resize(at + read);
  }
  return {static_cast<long>(status), std::move(body)};
}

}  // namespace vorna
