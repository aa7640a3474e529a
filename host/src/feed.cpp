/*
 * Reads the update feed and chooses the download that fits a build. parse_feed checks the document
 * and copies its fields into a Feed, platform_keys lists the names a build may be found under, and
 * pick_target takes the first one the feed offers. fill_placeholders works on its own, putting a
 * build's details into a URL. A feed that breaks a rule is reported as an UpdateError whose text
 * names the field or platform.
 */
#include "feed.h"

#include <cctype>
#include <string>
#include <vector>
#include <utility>

#include "outside_json.h"

namespace vorna {
namespace {

using nlohmann::json;

std::optional<std::string> optional_text(const json& object, const char* field, std::string_view where) {
  auto it = object.find(field);
  // Null counts as absent, so a required field set to null is reported as missing. Empty text
  // counts as present.
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw UpdateError(std::string(where) + "field `" + field + "` is not text");
  return it->get<std::string>();
}

std::string required_text(const json& object, const char* field, std::string_view where) {
  auto text = optional_text(object, field, where);
  if (!text) throw UpdateError(std::string(where) + "field `" + field + "` is missing");
  return *text;
}

bool digits(std::string_view s, std::size_t at, std::size_t count, int low, int high) {
  // Checked before any character is read, so callers may ask about positions past the end.
  if (at + count > s.size()) return false;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    value = value * 10 + (s[i] - '0');
  }
  return value >= low && value <= high;
}

int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Century years are leap only when divisible by 400: February has 29 days in 2000 but 28 in
  // 1900. The month must already be within 1 to 12, as it indexes the table.
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

bool valid_rfc3339(std::string_view s) {
  // YYYY-MM-DD'T'hh:mm:ss[.frac](Z|±hh:mm); 'T' and 'Z' in either case, seconds up to 60 (leap)
  if (!digits(s, 0, 4, 0, 9999) || s.size() < 20 || s[4] != '-' || !digits(s, 5, 2, 1, 12) || s[7] != '-')
    return false;
  int year = std::stoi(std::string(s.substr(0, 4))), month = std::stoi(std::string(s.substr(5, 2)));
  if (!digits(s, 8, 2, 1, days_in_month(year, month))) return false;
  if ((s[10] != 'T' && s[10] != 't') || !digits(s, 11, 2, 0, 23) || s[13] != ':' ||
      !digits(s, 14, 2, 0, 59) || s[16] != ':' || !digits(s, 17, 2, 0, 60))
    return false;
  std::size_t at = 19;
  if (s[at] == '.') {
    std::size_t start = ++at;
    while (at < s.size() && std::isdigit(static_cast<unsigned char>(s[at]))) ++at;
    if (at == start) return false;
  }
  if (at < s.size() && (s[at] == 'Z' || s[at] == 'z')) return at + 1 == s.size();
  // An offset such as `+01:00` is exactly 6 characters, so the length test both rejects trailing
  // text and keeps the later positions in range. Text that ends without a zone fails here too.
  return at + 6 == s.size() && (s[at] == '+' || s[at] == '-') && digits(s, at + 1, 2, 0, 23) &&
         s[at + 3] == ':' && digits(s, at + 4, 2, 0, 59);
}

Feed parse_feed(std::string_view body) {
  json doc;
  try {
    doc = parse_outside_json(body, kMaxFeedBytes);
  } catch (const OutsideJsonError& refused) {
    throw UpdateError(std::string("the update feed is refused: ") + refused.what());
  }
  if (!doc.is_object()) throw UpdateError("the update feed is not a JSON object");
  Feed feed;
  feed.version = required_text(doc, "version", "the update feed's ");
  auto version = parse_version(feed.version);
  if (!version) throw UpdateError("the update feed's version `" + feed.version + "` is not a semantic version");
  feed.parsed_version = *version;
  feed.notes = optional_text(doc, "notes", "the update feed's ");
  feed.pub_date = optional_text(doc, "pub_date", "the update feed's ");
  if (feed.pub_date && !valid_rfc3339(*feed.pub_date))
    throw UpdateError("the update feed's pub_date `" + *feed.pub_date + "` is not an RFC 3339 date-time");
  feed.url = optional_text(doc, "url", "the update feed's ");
  feed.signature = optional_text(doc, "signature", "the update feed's ");
  if (auto it = doc.find("platforms"); it != doc.end() && !it->is_null()) {
    if (!it->is_object()) throw UpdateError("the update feed's field `platforms` is not an object");
    // Made even when the object is empty, and pick_target then ignores the top-level url and
    // signature.
    feed.platforms.emplace();
    // Entries for other systems are checked as well, so one malformed platform refuses the whole
    // feed.
    for (const auto& [key, entry] : it->items()) {
      std::string where = "the update feed's platform `" + key + "` ";
      if (!entry.is_object()) throw UpdateError(where + "is not an object");
      (*feed.platforms)[key] = {required_text(entry, "url", where), required_text(entry, "signature", where)};
    }
  }
  // Moved last, because everything above still reads from doc.
  feed.document = std::move(doc);
  return feed;
}

std::vector<std::string> platform_keys(const BuildInfo& build) {
  std::string plain = build.target + "-" + build.arch;
  // Linux updates are one archive of the installed folder, whatever installed it
  if (build.target == "linux") return {plain};
  // The more specific key comes first: `windows-x86_64-nsis`, then `windows-x86_64`.
  return {plain + "-" + build.bundle_type, plain};
}

Target pick_target(const Feed& feed, std::span<const std::string> keys) {
  if (!feed.platforms) {
    if (!feed.url) throw UpdateError("the update feed has no `url` field");
    if (!feed.signature) throw UpdateError("the update feed has no `signature` field");
    return {*feed.url, *feed.signature};
  }
  // Collects the failed keys for the message, as in "`windows-x86_64-nsis` or `windows-x86_64`".
  std::string tried;
  for (const auto& key : keys) {
    if (auto it = feed.platforms->find(key); it != feed.platforms->end()) return it->second;
    tried += (tried.empty() ? "`" : " or `") + key + "`";
  }
  throw UpdateError("the update feed has no platform " + tried);
}

std::string fill_placeholders(std::string url, const BuildInfo& build) {
  const std::pair<std::string_view, const std::string&> values[] = {
      {"current_version", build.version},
      {"target", build.target},
      {"arch", build.arch},
      {"bundle_type", build.bundle_type},
  };
  for (const auto& [name, value] : values) {
    // Each name is looked for in plain and in percent-encoded braces, with upper-case hex only.
    // `/{{target}}/{{arch}}` becomes `/windows/x86_64` for such a build.
    for (const auto& [open, close] : {std::pair{"{{", "}}"}, std::pair{"%7B%7B", "%7D%7D"}}) {
      std::string placeholder = open + std::string(name) + close;
      // Stepping over the inserted value keeps the search for this name from matching inside it
      // and looping forever.
      for (std::size_t at = 0; (at = url.find(placeholder, at)) != std::string::npos; at += value.size())
        url.replace(at, placeholder.size(), value);
    }
  }
  return url;
}

}  // namespace vorna
