/*
 * Answers the page's calls by method name, each through its PageReply. Update work goes through
 * off_loop, while the replay folder is served directly. A check stores its offer under a new rid;
 * a download looks that rid up and keeps the bytes under it, and an install needs those bytes. The
 * maps are touched only on the window's thread, so they need no lock. Installing and relaunching
 * both end in hand_over, which quits the game once the other program has started.
 */
#include "services.h"

#include <cstdio>
#include <exception>
#include <thread>
#include <utility>

#include <sodium.h>

#include "app_config.h"
#include "atomic_file.h"
#include "process.h"

namespace vorna {
namespace {

using nlohmann::json;

// Runs work on a thread of its own; done(result) or the rejection follows on the window's thread.
// The reply and the continuation are only ever touched there: the worker carries them across
// as an opaque pointer, so the web view's reply is never released off its thread.
template <class Work, class Done>
void off_loop(Work work, Done done, PageReply reply) {
  using Result = decltype(work());
  // A raw pointer, because a smart pointer held by the worker could destroy the reply on the
  // worker's thread.
  auto* callbacks = new std::pair<Done, PageReply>(std::move(done), std::move(reply));
  std::thread([work = std::move(work), callbacks] {
    std::optional<Result> result;
    std::string error;
    // An exception leaving a thread's function ends the process, so failures become text here.
    // Work must therefore throw only types derived from std::exception.
    try {
      result.emplace(work());
    } catch (const std::exception& failure) {
      error = failure.what();
    }
    run_on_window_thread([callbacks, result = std::move(result), error]() mutable {
      // Takes ownership back on the window's thread, so the continuation and the reply are
      // destroyed there once this call ends.
      std::unique_ptr<std::pair<Done, PageReply>> owned(callbacks);
      if (result) owned->first(std::move(*result));
      else owned->second.reject(error);
    });
  }).detach();
}

json optional_json(const std::optional<std::string>& text) { return text ? json(*text) : json(nullptr); }

// Bytes for the page as a base64 JSON string, or null.
std::string bytes_or_null(const std::optional<std::vector<std::uint8_t>>& bytes) {
  if (!bytes) return "null";
  // The encoded length includes a terminating zero: 3 bytes need 4 characters plus the zero, so
  // the string starts at 5 and is cut to 4 below.
  std::string base64(sodium_base64_encoded_len(bytes->size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(base64.data(), base64.size(), bytes->data(), bytes->size(), sodium_base64_VARIANT_ORIGINAL);
  base64.pop_back();  // the terminating zero
  return json(base64).dump();
}

}  // namespace

HostServices::HostServices(Shell& shell, std::shared_ptr<const UpdateService> updates, Command self,
                           ReplayStore replays)
    : shell_(shell), updates_(std::move(updates)), self_(std::move(self)), replays_(std::move(replays)) {}

// The updater calls that name an offer dereference call.rid, so the caller must have made sure it
// is set.
void HostServices::handle(const PageCall& call, PageReply reply) {
  if (call.method == "updater.check") return check(std::move(reply));
  if (call.method == "process.relaunch") return relaunch(std::move(reply));
  if (call.method == "updater.download") return download(*call.rid, false, std::move(reply));
  if (call.method == "updater.downloadAndInstall") return download(*call.rid, true, std::move(reply));
  if (call.method == "updater.install") return install(*call.rid, std::move(reply));
  if (call.method.starts_with("replays.")) return replay(call, std::move(reply));
  reply.reject("the host call \"" + call.method + "\" is not permitted");
}

void HostServices::check(PageReply reply) {
  // The worker holds its own share of the update service and never touches this object. The
  // continuation does use it, so HostServices must outlive its pending calls. The reply is copied:
  // one copy for the continuation, one for off_loop to reject when the check throws.
  off_loop([updates = updates_] { return updates->check(); },
           [this, reply](std::optional<Offer> offer) {
             if (!offer) return reply.resolve("null");
             if (updates_->package_managed()) {
               // the page would announce an install that is not ours to make
               std::string news = std::string(kProductName) + " " + offer->version + " is out";
               std::string how = "Your system's package manager installs it.";
               std::printf("%s. %s\n", news.c_str(), how.c_str());
               std::fflush(stdout);
               shell_.notify(news, how);
               return reply.resolve("null");
             }
             // Each offer gets a fresh rid, even for the same version, so a rid the page already
             // holds keeps naming the offer it came with.
             int rid = next_rid_++;
             json record = {{"rid", rid},
                            {"version", offer->version},
                            {"currentVersion", offer->current_version},
                            {"date", optional_json(offer->date)},
                            {"body", optional_json(offer->notes)},
                            {"rawJson", offer->raw_json}};
             // The offer is moved from here, so the record must be built before this line.
             offers_.emplace(rid, std::move(*offer));
             reply.resolve(record.dump());
           },
           reply);
}

// Rejects the reply itself when the rid is unknown; a caller that gets null must simply return
// without answering again.
const Offer* HostServices::offer_for(int rid, PageReply& reply) {
  auto it = offers_.find(rid);
  if (it == offers_.end()) reply.reject("no update with rid " + std::to_string(rid) + " was offered");
  return it == offers_.end() ? nullptr : &it->second;
}

void HostServices::download(int rid, bool then_install, PageReply reply) {
  const Offer* offer = offer_for(rid, reply);
  if (!offer) return;
  if (!then_install) {
    // The worker gets a copy of the offer, since the map entry belongs to the window's thread.
    off_loop([updates = updates_, offer = *offer] { return updates->download(offer); },
             [this, rid, reply](std::vector<std::uint8_t> bytes) {
               // A later install finds the bytes under the same rid; downloading again replaces
               // them.
               verified_[rid] = std::move(bytes);
               reply.resolve("null");
             },
             reply);
    return;
  }
  // Downloads and prepares in one piece of work, passing the bytes straight on. Nothing is stored
  // in verified_, so a later install with this rid still needs a separate download.
  off_loop([updates = updates_, offer = *offer, self = self_] {
             return updates->prepare_install(updates->download(offer), self);
           },
           [this, reply](Handover handover) { hand_over(handover, reply); }, reply);
}

void HostServices::install(int rid, PageReply reply) {
  auto it = verified_.find(rid);
  if (it == verified_.end()) return reply.reject("the update has not been downloaded");
  // The bytes are copied for the worker and the entry stays, so an install that fails can be tried
  // again without another download.
  off_loop([updates = updates_, bytes = it->second, self = self_] { return updates->prepare_install(bytes, self); },
           [this, reply](Handover handover) { hand_over(handover, reply); }, reply);
}

// A relaunch prepares nothing on disk, so it has no settle step.
void HostServices::relaunch(PageReply reply) { hand_over({relaunch_command(self_), nullptr}, std::move(reply)); }

void HostServices::replay(const PageCall& call, PageReply reply) {
  try {
    if (call.method == "replays.list") {
      json out = json::array();
      for (const auto& e : replays_.list()) out.push_back({{"name", e.name}, {"saved", e.saved_ms}});
      return reply.resolve(out.dump());
    }
    if (call.method == "replays.write") {
      replays_.write(call.replay, call.bytes);
      return reply.resolve("null");
    }
    if (call.method == "replays.saveAs") return save_replay(call, std::move(reply));
    if (call.method == "replays.openFile") return open_replay(std::move(reply));
    // Other names that begin with "replays." end up here and are treated as a read. A record that
    // does not exist resolves as null, not as a rejection.
    reply.resolve(bytes_or_null(replays_.read(call.replay)));
  } catch (const ReplayRefused& refused) {
    reply.reject(refused.what());
  }
}

// The player picks where: resolves true once saved, false when they cancelled.
void HostServices::save_replay(const PageCall& call, PageReply reply) {
  // The callback keeps its own copy of the bytes because call is only a reference and may be gone
  // when the player answers. The chosen path lies outside ReplayStore, so its name rules and
  // folder limits do not apply.
  shell_.choose_replay_file(Shell::FileDialog::Save, call.suggested,
                            [bytes = call.bytes, reply](std::optional<std::filesystem::path> chosen) {
                              if (!chosen) return reply.resolve("false");
                              std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
                              if (auto failed = write_file_atomically(*chosen, text)) return reply.reject(*failed);
                              reply.resolve("true");
                            });
}

// The player picks which: its bytes as base64 (checked by the core before anything plays), null
// when they cancelled.
void HostServices::open_replay(PageReply reply) {
  shell_.choose_replay_file(Shell::FileDialog::Open, "", [reply](std::optional<std::filesystem::path> chosen) {
    // The catch in replay() covers only what runs before choose_replay_file returns, so the
    // callback has to turn a refusal into a rejection itself.
    try {
      reply.resolve(bytes_or_null(chosen ? read_replay_file(*chosen) : std::nullopt));
    } catch (const ReplayRefused& refused) {
      reply.reject(refused.what());
    }
  });
}

void HostServices::hand_over(const Handover& handover, PageReply reply) {
  const Command& command = handover.command;
  std::fprintf(stderr, "starting %s %s\n", command.program.c_str(), windows_command_line(command.args).c_str());
  auto error = start_program(command);
  // Runs before either outcome, because quitting or returning leaves no later chance, and is told
  // whether the program started. A relaunch leaves it empty, hence the test.
  if (handover.settle) handover.settle(!error);
  if (error) return reply.reject(*error);
  // On success the reply stays unanswered, as the page goes away with the game.
  shell_.quit(0);
}

}  // namespace vorna
