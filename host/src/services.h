// The host services the page may call: update (check, download, install, both), relaunch, and the
// replay folder.
// Network, verification and disk work run off the window's thread; replies come back on it.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "bridge.h"
#include "installer.h"
#include "replay_store.h"
#include "shell.h"
#include "update_service.h"

namespace vorna {

class HostServices {
 public:
  // self: this executable with the arguments it was started with.
  HostServices(Shell& shell, std::shared_ptr<const UpdateService> updates, Command self, ReplayStore replays);

  // Runs one authorized call.
  void handle(const PageCall& call, PageReply reply);

 private:
  void check(PageReply reply);
  void download(int rid, bool then_install, PageReply reply);
  void install(int rid, PageReply reply);
  void relaunch(PageReply reply);
  // The replay folder's calls: small files, served on the window's thread.
  void replay(const PageCall& call, PageReply reply);
  void save_replay(const PageCall& call, PageReply reply);
  void open_replay(PageReply reply);
  // Starts a program and ends the game with exit code 0, or rejects with why it did not start
  // (and its scratch folder goes).
  void hand_over(const Handover& handover, PageReply reply);

  // The offer a call names, or a rejection.
  const Offer* offer_for(int rid, PageReply& reply);

  Shell& shell_;
  std::shared_ptr<const UpdateService> updates_;
  Command self_;
  ReplayStore replays_;
  std::map<int, Offer> offers_;
  std::map<int, std::vector<std::uint8_t>> verified_;
  int next_rid_ = 1;
};

}  // namespace vorna
