/*
 * Turns the value of VORNA_HISTORY and the two folder variables into a history path with its state
 * folder, or one error line. It works only on the strings passed in and touches no file. The
 * default path is built on the same state folder that the parser returns beside it, so the two
 * agree.
 */
#include "app/history_setting.h"

namespace vorna {

namespace {

// Begins with a slash because it is joined straight to the folder: "/s" gives
// "/s/vorna/history.tsv", and "/s/" gives "/s//vorna/history.tsv".
constexpr std::string_view fileInFolder = "/vorna/history.tsv";

}  // namespace

std::optional<std::string> userStateFolder(const std::optional<std::string>& xdgStateHome,
                                           const std::optional<std::string>& home) {
  // The base directory rules take only an absolute XDG_STATE_HOME.
  if (xdgStateHome && !xdgStateHome->empty() && xdgStateHome->front() == '/') return *xdgStateHome;
  if (home && !home->empty()) return *home + "/.local/state";
  return std::nullopt;
}

std::optional<std::string> defaultHistoryPath(const std::optional<std::string>& xdgStateHome,
                                              const std::optional<std::string>& home) {
  if (auto folder = userStateFolder(xdgStateHome, home)) return *folder + std::string(fileInFolder);
  return std::nullopt;
}

HistorySettingResult parseHistorySetting(const std::optional<std::string>& value,
                                         const std::optional<std::string>& xdgStateHome,
                                         const std::optional<std::string>& home) {
  // Unset counts as success: `ok` keeps its default true and `path` stays empty.
  if (!value) return {};
  const std::optional<std::string> stateFolder = userStateFolder(xdgStateHome, home);
  const std::string allowed =
      ": give the path of the history file, or \"on\" for $XDG_STATE_HOME/vorna/history.tsv "
      "(~/.local/state/vorna/history.tsv)";
  // Has to come before the back() below, which is undefined on an empty string.
  if (value->empty()) return {false, std::nullopt, std::nullopt, "vorna: VORNA_HISTORY=\"\" is not allowed" + allowed};
  if (*value == "on") {
    if (auto path = defaultHistoryPath(xdgStateHome, home)) return {true, path, stateFolder, ""};
    return {false, std::nullopt, std::nullopt,
            "vorna: VORNA_HISTORY=on needs HOME or an absolute XDG_STATE_HOME to find its folder; give the path "
            "of the history file instead"};
  }
  if (value->back() == '/')
    return {false, std::nullopt, std::nullopt,
            "vorna: VORNA_HISTORY=\"" + *value + "\" names a folder, not a file" + allowed};
  // The path is taken as it stands, relative or not; a file called "on" can be given as "./on".
  return {true, *value, stateFolder, ""};
}

}  // namespace vorna
