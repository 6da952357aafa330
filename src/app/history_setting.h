#pragma once
// The VORNA_HISTORY setting: where the practice history is kept.
//
//   unset     no history is written (the progress report still looks in
//             the default place)
//   on        $XDG_STATE_HOME/vorna/history.tsv, or with XDG_STATE_HOME
//             unset, empty or relative, ~/.local/state/vorna/history.tsv
//   PATH      that file
//
// Refused at start: an empty value, a path ending in "/", and "on" when
// neither XDG_STATE_HOME nor HOME names a folder.
//
// The user's state folder ($XDG_STATE_HOME, or ~/.local/state) is kept
// with the path: no folder of the history below it may be a symbolic link
// (app/history_file.h).

#include <optional>
#include <string>
#include <string_view>

namespace vorna {

struct HistorySettingResult {
  bool ok = true;
  std::optional<std::string> path;  // the history file, when one is kept
  // The user's state folder, when HOME or XDG_STATE_HOME gives one.
  std::optional<std::string> stateFolder;
  std::string error;  // when !ok: one line for standard error
};

// The user's state folder from the values of XDG_STATE_HOME and HOME
// (nullopt when unset); nullopt when neither gives a folder.
std::optional<std::string> userStateFolder(const std::optional<std::string>& xdgStateHome,
                                           const std::optional<std::string>& home);

// The default file from the values of XDG_STATE_HOME and HOME (nullopt
// when unset); nullopt when neither gives a folder.
std::optional<std::string> defaultHistoryPath(const std::optional<std::string>& xdgStateHome,
                                              const std::optional<std::string>& home);

HistorySettingResult parseHistorySetting(const std::optional<std::string>& value,
                                         const std::optional<std::string>& xdgStateHome,
                                         const std::optional<std::string>& home);

}  // namespace vorna
