/*
 * Decides from the environment and the home folder whether libpulse should be given a temporary
 * folder, and if so makes one and points libpulse's variables into it. The plan is made once, in
 * the constructor. The folder's path, guarded by the mutex, is empty whenever there is nothing to
 * delete.
 */
#include "platform/audio/pulse_client_folder.h"

#include <stdlib.h>

#include <optional>
#include <system_error>

namespace vorna {

PulseFolderPlan planPulseFolder(const EnvironmentLookup& environment,
                                const std::function<bool(const std::filesystem::path&)>& present) {
  // Set at all, even empty, each decides for libpulse.
  for (const char* name : {"XDG_RUNTIME_DIR", "PULSE_RUNTIME_PATH", "PULSE_COOKIE"}) {
    if (environment(name)) return {};
  }
  const std::optional<std::string> home = environment("HOME");
  if (!home || home->empty()) return {};
  const std::filesystem::path homeDir(*home);
  // libpulse's configuration folder, which holds its runtime link and its
  // cookie, and the older places of both.
  const std::optional<std::string> configHome = environment("XDG_CONFIG_HOME");
  const std::filesystem::path pulseHome =
      configHome && !configHome->empty() ? std::filesystem::path(*configHome) / "pulse" : homeDir / ".config" / "pulse";
  for (const auto& path : {pulseHome, homeDir / ".pulse", homeDir / ".pulse-cookie"}) {
    if (present(path)) return {};
  }
  const std::optional<std::string> display = environment("DISPLAY");
  // With DISPLAY=:0 only the runtime path is redirected; with it unset or empty, the cookie too.
  return {true, !display || display->empty()};
}

namespace {

bool pathPresent(const std::filesystem::path& path) {
  std::error_code ignored;
  // symlink_status does not follow links, so a dangling runtime link still counts as present. So
  // does a path whose check fails for another reason, such as permission.
  return std::filesystem::symlink_status(path, ignored).type() != std::filesystem::file_type::not_found;
}

}  // namespace

PulseClientFolder::PulseClientFolder() {
  const PulseFolderPlan plan = planPulseFolder(processEnvironment(), pathPresent);
  if (!plan.runtime && !plan.cookie) return;
  std::error_code noTemporary;
  const std::filesystem::path temporary = std::filesystem::temp_directory_path(noTemporary);
  if (noTemporary) return;
  // mkdtemp makes it with mode 0700.
  std::string pattern = (temporary / "vorna-pulse-client-XXXXXX").string();
  // mkdtemp writes the name it chose over the X's, so pattern then holds the real path.
  if (::mkdtemp(pattern.data()) == nullptr) return;
  folder_ = pattern;
  if (plan.runtime) ::setenv("PULSE_RUNTIME_PATH", (folder_ / "runtime").c_str(), 1);
  if (plan.cookie) ::setenv("PULSE_COOKIE", (folder_ / "cookie").c_str(), 1);
}

PulseClientFolder::~PulseClientFolder() { remove(); }

// Returns a copy, which stays valid when remove() clears the member.
std::filesystem::path PulseClientFolder::folder() {
  std::lock_guard lock(mutex_);
  return folder_;
}

void PulseClientFolder::remove() {
  std::lock_guard lock(mutex_);
  if (folder_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
  // Cleared so that the destructor's call after an earlier remove() does nothing.
  folder_.clear();
}

}  // namespace vorna
