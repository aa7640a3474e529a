/*
 * Checks which page messages the host accepts as calls, and what script it gives the page. Most
 * tests hand authorize a JSON message, the expected token and the page's URL, then compare either
 * the fields of the returned PageCall or, through refusal, the exact text of the CallRefused it
 * throws. The last two tests look for fixed fragments in the output of bridge_script. The token is
 * the same literal throughout the authorize tests, so a row that should fail on the token has to
 * alter it in the message.
 */
#include "bridge.h"

#include <gtest/gtest.h>

namespace vorna {
namespace {

// An accepted call gives the empty string, which matches no expected error, so a wrongly granted
// call fails its row. An exception of another type is not caught and fails the test.
std::string refusal(const std::string& message, const std::string& page_url) {
  try {
    authorize(message, "t0k3n", page_url);
    return "";
  } catch (const CallRefused& refused) {
    return refused.what();
  }
}

// Loops over kGrantedCalls itself, so a newly granted method is tested as soon as it is listed,
// and its name must then fit the rule below that tells whether it takes a rid.
TEST(Bridge, GrantsExactlyTheUpdateAndRelaunchCalls) {
  for (auto method : kGrantedCalls) {
    if (method.starts_with("replays.")) continue;  // they name a replay
    // A rid is sent with every method here, including those that have no use for one.
    PageCall call = authorize(R"({"token":"t0k3n","method":")" + std::string(method) + R"(","params":{"rid":7}})",
                              "t0k3n", "vorna://app/index.html?seed=3");
    EXPECT_EQ(call.method, method);
    // "updater.download" contains "load" and "updater.install" ends in "install", so both must
    // return the 7. For other methods, such as "updater.check", the rid must be dropped although
    // the message carried it.
    bool names_an_update = method.find("load") != std::string_view::npos || method.ends_with("install");
    EXPECT_EQ(call.rid, names_an_update ? std::optional(7) : std::nullopt) << method;
  }
  // A call that needs no parameters may leave out params altogether.
  EXPECT_EQ(authorize(R"({"token":"t0k3n","method":"updater.check"})", "t0k3n", "vorna://app/").rid, std::nullopt);
  // The largest 32-bit int is still a valid rid; the next number up is refused in
  // RefusesHostileShapesBeforeCopyingAnything.
  EXPECT_EQ(authorize(R"({"token":"t0k3n","method":"updater.install","params":{"rid":2147483647}})", "t0k3n",
                      "vorna://app/").rid, 2147483647);
}

TEST(Bridge, RefusesEveryOtherCall) {
  // One text covers a wrong, missing or non-text token and a foreign or empty page URL, so the
  // caller cannot tell which check refused it.
  const std::string stranger = "host calls are only accepted from the game's own page";
  struct Case {
    const char *message, *page_url;
    std::string error;
  } cases[] = {
      // methods outside the grant
      {R"({"token":"t0k3n","method":"fs.readFile"})", "vorna://app/", "the host call \"fs.readFile\" is not permitted"},
      {R"({"token":"t0k3n","method":"updater.check "})", "vorna://app/", "the host call \"updater.check \" is not permitted"},
      {R"({"token":"t0k3n","method":"process.exit"})", "vorna://app/", "the host call \"process.exit\" is not permitted"},
      // frames without the bridge do not know the token
      {R"({"token":"guessed","method":"updater.check"})", "vorna://app/", stranger},
      {R"({"token":"t0k3","method":"updater.check"})", "vorna://app/", stranger},
      {R"({"method":"updater.check"})", "vorna://app/", stranger},
      {R"({"token":7,"method":"updater.check"})", "vorna://app/", stranger},
      // another origin, even with the token
      {R"({"token":"t0k3n","method":"updater.check"})", "https://example.org/", stranger},
      {R"({"token":"t0k3n","method":"updater.check"})", "vorna://app.evil/", stranger},
      {R"({"token":"t0k3n","method":"updater.check"})", "", stranger},
      // malformed calls
      {"updater.check", "vorna://app/", "a host call is refused: it is not JSON"},
      {"[1]", "vorna://app/", "a host call must be a JSON object"},
      {R"({"token":"t0k3n"})", "vorna://app/", "a host call must name its method"},
      {R"({"token":"t0k3n","method":"updater.download","params":[1]})", "vorna://app/",
       "the parameters of \"updater.download\" must be an object"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(c.message, c.page_url), c.error) << c.message;
}

TEST(Bridge, RefusesHostileShapesBeforeCopyingAnything) {
  // Forty levels, well past the limit of 16. The row with the guessed token expects the depth
  // error too, so depth has to be checked before the token.
  const std::string deep = std::string(40, '[') + std::string(40, ']');
  // The brackets alone come to about kMaxMessageBytes, and the text around them takes the message
  // past it. It is also far too deep, yet the size error is expected, so size has to be checked
  // first.
  const std::string huge = std::string(kMaxMessageBytes / 2, '[') + std::string(kMaxMessageBytes / 2, ']');
  const std::string stranger = "host calls are only accepted from the game's own page";
  const std::string too_deep = "a host call is refused: it is nested deeper than 16 levels";
  // The 16 and 4096 are spelled out in these texts, so a change to those limits must be repeated
  // here; the other size text is built from kMaxMessageBytes.
  const std::string too_long = "a host call is refused: it is larger than 4096 bytes";
  const std::string no_rid = "\"updater.download\" needs the update's rid";
  // rid is pasted in as raw JSON, so a row can choose its type: 1.5 is a fraction, and "1" with
  // its quotes is text. 4294967297 is 2^32 + 1 and 18446744073709551617 is 2^64 + 1; cut down to
  // 32 bits, either would pass as update 1. 2147483648 and -2147483649 lie just outside int.
  auto download = [](const std::string& rid) {
    return R"({"token":"t0k3n","method":"updater.download","params":{"rid":)" + rid + "}}";
  };
  struct Case {
    std::string message, error;
  } cases[] = {
      // nesting anywhere, token or not
      {R"({"token":)" + deep + R"(,"method":"updater.check"})", too_deep},
      {R"({"token":"guessed","method":"updater.check","params":{"x":)" + deep + "}}", too_deep},
      {R"({"token":"t0k3n","method":"updater.check","params":{"x":)" + deep + "}}", too_deep},
      {R"({"token":)" + huge + R"(,"method":"updater.check"})",
       "a host call is refused: it is larger than " + std::to_string(kMaxMessageBytes) + " bytes"},
      {R"({"token":{"t0k3n":1},"method":"updater.check"})", stranger},
      // longer than any call
      {R"({"token":"t0k3n","method":"updater.check","params":{"x":")" + std::string(kMaxCallBytes, 'x') + R"("}})",
       too_long},
      // update ids: integers within int only
      {download("4294967297"), no_rid},
      {download("2147483648"), no_rid},
      {download("-2147483649"), no_rid},
      {download("18446744073709551617"), no_rid},
      {download("1.5"), no_rid},
      {download("\"1\""), no_rid},
      {R"({"token":"t0k3n","method":"updater.download"})", no_rid},
  };
  // Some messages run to thousands of characters, so a failure prints only the start.
  for (const auto& c : cases) EXPECT_EQ(refusal(c.message, "vorna://app/"), c.error) << c.message.substr(0, 60);
}

TEST(Bridge, ReplayCallsNameAReplayOfTheStoreAndCarryABoundedRecord) {
  // params is pasted in as raw JSON, so rows can send wrong types as well as wrong values.
  auto call = [](const std::string& method, const std::string& params) {
    return R"({"token":"t0k3n","method":"replays.)" + method + R"(","params":)" + params + "}";
  };
  PageCall read = authorize(call("read", R"({"name":"best-0a1b2c3d"})"), "t0k3n", "vorna://app/");
  EXPECT_EQ(read.replay, "best-0a1b2c3d");
  PageCall write = authorize(call("write", R"({"name":"last-3","data":"AAEC/w=="})"), "t0k3n", "vorna://app/");
  EXPECT_EQ(write.replay, "last-3");
  // AAEC decodes to 0, 1, 2 and /w== to the single byte 255, so the slash and the padding are both
  // exercised.
  EXPECT_EQ(write.bytes, (std::vector<std::uint8_t>{0, 1, 2, 255}));
  EXPECT_EQ(authorize(call("list", "{}"), "t0k3n", "vorna://app/").method, "replays.list");
  // a save dialog offers a plain file name, whatever the page asked for
  for (auto [file, offered] : {std::pair{R"("../../.config/autostart/x y.desktop")", "configautostartxydesktop.vzr"},
                               std::pair{R"("vorna-genesis-120")", "vorna-genesis-120.vzr"},
                               std::pair{R"("")", "replay.vzr"}, std::pair{"7", "replay.vzr"}})
    EXPECT_EQ(authorize(call("saveAs", R"({"data":"AAEC","file":)" + std::string(file) + "}"), "t0k3n", "vorna://app/").suggested,
              offered) << file;

  const std::string no_name_read = "\"replays.read\" needs a replay's name";
  const std::string no_name_write = "\"replays.write\" needs a replay's name";
  const std::string no_data = "\"replays.write\" needs the record as base64";
  const std::string size = "a replay is 1 to " + std::to_string(kMaxReplayBytes) + " bytes";
  // Base64 spends 4 characters on 3 bytes. With a limit of 10, largest would be 12 characters for
  // 9 bytes, and past 16 characters for 12 bytes, the first whole group over the limit. The letter
  // A decodes to zero bits, so the content is all zeros.
  const std::string largest(kMaxReplayBytes / 3 * 4, 'A'), past((kMaxReplayBytes / 3 + 1) * 4, 'A');
  // The names accepted above are last-3 and best-0a1b2c3d; here two digits after last-, capital
  // hex digits and seven digits in place of eight are refused. Missing data and empty data get
  // different errors. An oversized saveAs meets the replay limit, not the 4096-byte one.
  struct Case {
    std::string message, error;
  } cases[] = {
      {call("read", R"({"name":"../../.bashrc"})"), no_name_read},
      {call("read", R"({"name":"last-0/../../x"})"), no_name_read},
      {call("read", R"({"name":"last-10"})"), no_name_read},
      {call("read", R"({"name":"best-0A1B2C3D"})"), no_name_read},
      {call("read", R"({"name":"best-0a1b2c3"})"), no_name_read},
      {call("read", R"({"name":["last-0"]})"), no_name_read},
      {call("read", "{}"), no_name_read},
      {call("write", R"({"name":"/tmp/last-0","data":"AAEC"})"), no_name_write},
      {call("write", R"({"name":"last-0"})"), no_data},
      {call("write", R"({"name":"last-0","data":"not base64!"})"), no_data},
      {call("write", R"({"name":"last-0","data":""})"), size},
      {call("write", R"({"name":"last-0","data":")" + past + R"("})"), size},
      {call("saveAs", R"({"data":")" + past + R"("})"), size},
      {call("saveAs", R"({"file":"x"})"), "\"replays.saveAs\" needs the record as base64"},
      // only a write may be long
      {call("read", R"({"name":"last-0","data":")" + largest + R"("})"), "a host call is refused: it is larger than 4096 bytes"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(c.message, "vorna://app/"), c.error) << c.message.substr(0, 80);
  // The same data that made a read too long is accepted in a write, so it was the method that
  // decided. Dividing by 3 and multiplying back gives the decoded size when the limit is not a
  // multiple of 3.
  EXPECT_EQ(authorize(call("write", R"({"name":"last-0","data":")" + largest + R"("})"), "t0k3n", "vorna://app/").bytes.size(),
            kMaxReplayBytes / 3 * 3);
}

TEST(Bridge, ScriptCarriesTheTokenAndTheGlobal) {
  std::string token = make_call_token();
  EXPECT_EQ(token.size(), 64u);
  EXPECT_NE(token, make_call_token());
  std::string script = bridge_script(token, "");
  // The quotes are part of the search, so the token must stand in the script whole and as a string
  // literal.
  EXPECT_NE(script.find("const token = \"" + token + "\""), std::string::npos);
  EXPECT_NE(script.find("defineProperty(window, \"__VORNA__\""), std::string::npos);
}

// The name ends up inside JavaScript source, so a quote or backslash left unescaped could end the
// literal and run the rest as code. The rows also expect an invalid UTF-8 byte to become U+FFFD
// and a long name to be cut to kMaxGpuNameBytes.
TEST(Bridge, GpuNameIsAStringLiteralWhateverTheDriverSays) {
  struct Case {
    std::string name, literal;
  } cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", "\"llvmpipe (LLVM 15.0.6, 256 bits)\""},
      {"", R"("")"},
      {R"(GPU "x"\"); alert(1); (")", R"("GPU \"x\"\\\"); alert(1); (\"")"},
      {"line\nbreak\u2028", "\"line\\nbreak\u2028\""},
      {"bad \xff byte", "\"bad \ufffd byte\""},
      {std::string(1000, 'g'), '"' + std::string(kMaxGpuNameBytes, 'g') + '"'},
  };
  for (const auto& c : cases) {
    std::string script = bridge_script("t", c.name);
    // Searching up to the comma and newline proves that the literal ends where it should, with
    // nothing after it.
    EXPECT_NE(script.find("gpu: " + c.literal + ",\n"), std::string::npos) << c.name.substr(0, 40);
  }
}

}  // namespace
}  // namespace vorna
