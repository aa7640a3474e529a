/*
 * Checks how the update feed is read and how an installer is chosen from it. parse_feed turns the
 * JSON text into a Feed or throws UpdateError with a message meant to name the faulty field.
 * pick_target then takes that Feed and the keys platform_keys makes for a build, and returns the
 * matching entry. valid_rfc3339 and fill_placeholders are tested on their own, without a feed.
 */
#include "feed.h"

#include <gtest/gtest.h>

namespace vorna {
namespace {

// A feed that parses gives the empty string, which no row expects, so a wrongly accepted feed
// fails.
std::string parse_error(const std::string& body) {
  try {
    parse_feed(body);
    return "";
  } catch (const UpdateError& error) {
    return error.what();
  }
}

TEST(Feed, ReadsAllSixFields) {
  // The unknown field "extra" must not get in the way, so a feed can gain fields without breaking
  // builds that do not know them.
  Feed feed = parse_feed(R"({"version": "1.0.38", "notes": "faster villains", "pub_date": "2026-12-15T02:20:23Z",
    "platforms": {"windows-x86_64-nsis": {"url": "https://u/a.exe", "signature": "c2ln"}},
    "url": "https://u/b.exe", "signature": "b3RoZXI=", "extra": 1})");
  EXPECT_EQ(feed.version, "1.0.38");
  EXPECT_EQ(feed.notes, "faster villains");
  EXPECT_EQ(feed.pub_date, "2026-12-15T02:20:23Z");
  // ASSERT stops the test here if platforms is empty, since the next check looks inside it.
  ASSERT_TRUE(feed.platforms);
  EXPECT_EQ(feed.platforms->at("windows-x86_64-nsis").url, "https://u/a.exe");
  EXPECT_EQ(feed.url, "https://u/b.exe");
}

// Types are never converted: a version of 38 is an error, not "38". A platform entry without its
// signature is refused while parsing, before anyone has picked it.
TEST(Feed, NamesWhatIsWrong) {
  struct Case {
    const char *body, *error;
  } cases[] = {
      {"", "the update feed is refused: it is not JSON"},
      {"[1]", "the update feed is not a JSON object"},
      {"{}", "the update feed's field `version` is missing"},
      {R"({"version": 38})", "the update feed's field `version` is not text"},
      {R"({"version": "one"})", "the update feed's version `one` is not a semantic version"},
      {R"({"version": "1.0.38", "notes": []})", "the update feed's field `notes` is not text"},
      {R"({"version": "1.0.38", "pub_date": "yesterday"})",
       "the update feed's pub_date `yesterday` is not an RFC 3339 date-time"},
      {R"({"version": "1.0.38", "platforms": []})", "the update feed's field `platforms` is not an object"},
      {R"({"version": "1.0.38", "platforms": {"windows-x86_64": "x"}})",
       "the update feed's platform `windows-x86_64` is not an object"},
      {R"({"version": "1.0.38", "platforms": {"windows-x86_64": {"url": "https://u"}}})",
       "the update feed's platform `windows-x86_64` field `signature` is missing"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_error(c.body), c.error) << c.body;
}

TEST(Feed, RefusesDeepOrLargeDocumentsBeforeBuildingThem) {
  // The surrounding object counts as one level, so nested(15) makes 16 levels and passes, while
  // nested(16) makes 17 and is refused. nested(500000) is about 1,000,030 bytes, just under the
  // size limit of 1048576, so it is the depth check that must stop it.
  auto nested = [](int depth) {
    return R"({"version": "1.0.38", "extra": )" + std::string(depth, '[') + std::string(depth, ']') + "}";
  };
  struct Case {
    std::string body;
    const char* error;
  } cases[] = {
      {nested(500000), "the update feed is refused: it is nested deeper than 16 levels"},
      {nested(16), "the update feed is refused: it is nested deeper than 16 levels"},
      {R"({"version": "1.0.38", "notes": ")" + std::string(kMaxFeedBytes, 'x') + "\"}",
       "the update feed is refused: it is larger than 1048576 bytes"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_error(c.body), c.error) << c.body.substr(0, 40);
  // The outermost array holds one element, the next array, so its size is 1 however deep the
  // nesting goes.
  EXPECT_EQ(parse_feed(nested(15)).document["extra"].size(), 1u);
}

// The accepted forms include small t and z, a fraction, a leap day and second 60. The refused ones
// include February 29 in a common year, hour 24, a dot with no digits after it, an offset without
// its colon and text after the end.
TEST(Feed, ValidatesRfc3339DateTimes) {
  for (const char* good : {"2026-12-15T02:20:23Z", "2026-12-15t02:20:23z", "2026-12-15T02:20:23.123+01:00",
                           "2024-02-29T23:59:60-05:30", "0001-01-01T00:00:00Z"})
    EXPECT_TRUE(valid_rfc3339(good)) << good;
  for (const char* bad : {"", "2026-12-15", "2026-12-15 02:20:23Z", "2026-13-01T00:00:00Z", "2025-02-29T00:00:00Z",
                          "2026-12-15T24:00:00Z", "2026-12-15T02:20:23", "2026-12-15T02:20:23.Z",
                          "2026-12-15T02:20:23+0100", "2026-12-15T02:20:23Z junk"})
    EXPECT_FALSE(valid_rfc3339(bad)) << bad;
}

TEST(Feed, PicksTheInstallerForThisBuild) {
  BuildInfo build{"1.0.37", "windows", "x86_64", "nsis"};
  auto keys = platform_keys(build);
  // The order matters: pick_target prefers the earlier key, so the more specific one comes first.
  // ASSERT, because the picks below rely on these keys.
  ASSERT_EQ(keys, (std::vector<std::string>{"windows-x86_64-nsis", "windows-x86_64"}));
  // For these kinds no specific key is made, only the plain one.
  for (const char* kind : {"deb", "unknown"})
    EXPECT_EQ(platform_keys({"1.0.37", "linux", "x86_64", kind}), std::vector<std::string>{"linux-x86_64"}) << kind;
  // Gives back either the URL or the error text, so both outcomes can be compared in the same way.
  auto pick = [&](const char* body) -> std::string {
    try {
      return pick_target(parse_feed(body), keys).url;
    } catch (const UpdateError& error) {
      return error.what();
    }
  };
  // the installer-specific key wins, the plain key is the fallback
  EXPECT_EQ(pick(R"({"version": "1.0.38", "platforms": {"windows-x86_64": {"url": "plain", "signature": "s"},
      "windows-x86_64-nsis": {"url": "nsis", "signature": "s"}}})"), "nsis");
  EXPECT_EQ(pick(R"({"version": "1.0.38", "platforms": {"windows-x86_64": {"url": "plain", "signature": "s"}}})"), "plain");
  // The error names both keys in the order they were tried.
  EXPECT_EQ(pick(R"({"version": "1.0.38", "platforms": {"linux-x86_64": {"url": "linux", "signature": "s"}}})"),
            "the update feed has no platform `windows-x86_64-nsis` or `windows-x86_64`");
  // without platforms, the top-level fields
  EXPECT_EQ(pick(R"({"version": "1.0.38", "url": "top", "signature": "s"})"), "top");
  // parse_feed accepts a feed without a top-level url or signature; the lack is reported only when
  // the target is picked.
  EXPECT_EQ(pick(R"({"version": "1.0.38", "signature": "s"})"), "the update feed has no `url` field");
  EXPECT_EQ(pick(R"({"version": "1.0.38", "url": "top"})"), "the update feed has no `signature` field");
}

TEST(Feed, FillsPlaceholdersPlainAndPercentEncoded) {
  BuildInfo build{"1.0.37", "windows", "x86_64", "nsis"};
  EXPECT_EQ(fill_placeholders("https://u/windows/latest.json", build), "https://u/windows/latest.json");
  EXPECT_EQ(fill_placeholders("https://u/{{target}}/{{arch}}/{{current_version}}?k={{bundle_type}}", build),
            "https://u/windows/x86_64/1.0.37?k=nsis");
  // %7B%7B and %7D%7D are the braces percent-encoded. Both spellings may occur in one URL and give
  // the same value.
  EXPECT_EQ(fill_placeholders("https://u/%7B%7Btarget%7D%7D-{{target}}/%7B%7Bcurrent_version%7D%7D", build),
            "https://u/windows-windows/1.0.37");
  // An unknown placeholder stays as it is and raises no error.
  EXPECT_EQ(fill_placeholders("https://u/{{unknown}}", build), "https://u/{{unknown}}");
}

}  // namespace
}  // namespace vorna
