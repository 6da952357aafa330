// docs/architecture.md has one row per source file under src/, in the
// table of its folder ("### `src/FOLDER/`"). A row names a file relative
// to that folder, by its stem when it is a .h/.cpp pair or one of the two
// ("tone_queue"), else by its whole name ("quiz_state.h",
// "table_tools/write_band_limited_step_table.cpp", "../main.cpp").

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/source_tree.h"

namespace vorna::test {
namespace {

namespace fs = std::filesystem;

// A source file's row name relative to src/: the path without .h or .cpp.
std::string stemOf(const fs::path& relative) {
  const std::string ext = relative.extension().string();
  if (ext == ".h" || ext == ".cpp") return (relative.parent_path() / relative.stem()).generic_string();
  return relative.generic_string();
}

bool isSourceFile(const fs::path& path) {
  const std::string name = path.filename().string();
  const auto endsWith = [&](const std::string& tail) {
    return name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
  };
  return endsWith(".h") || endsWith(".cpp") || endsWith(".h.in");
}

// Every source file under src/, relative to it, by the row name it needs.
std::map<std::string, std::vector<std::string>> sourceFilesByRow() {
  std::map<std::string, std::vector<std::string>> files;
  const fs::path src = sourceDirectory() / "src";
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file() || !isSourceFile(entry.path())) continue;
    const fs::path relative = entry.path().lexically_relative(src);
    files[stemOf(relative)].push_back(relative.generic_string());
    files[relative.generic_string()];  // a row may name the whole file too
  }
  return files;
}

struct MapRow {
  std::string name;  // relative to src/, as stemOf gives it
  int line;
};

// The rows of the folder tables, their names resolved against src/.
std::vector<MapRow> mapRows(const std::string& map) {
  std::vector<MapRow> rows;
  std::istringstream lines(map);
  std::string folder;  // empty outside a folder's table
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    if (line.rfind("#", 0) == 0) {
      const std::string open = "### `src/";
      const std::size_t end = line.find("/`");
      folder = line.rfind(open, 0) == 0 && end != std::string::npos ? line.substr(open.size(), end - open.size())
                                                                    : std::string();
      continue;
    }
    if (folder.empty() || line.rfind("| `", 0) != 0) continue;
    const std::size_t close = line.find('`', 3);
    if (close == std::string::npos) continue;
    const fs::path named = (fs::path(folder) / line.substr(3, close - 3)).lexically_normal();
    rows.push_back({named.generic_string(), number});
  }
  return rows;
}

TEST(ArchitectureMap, EverySourceFileHasItsRowAndEveryRowItsFile) {
  const std::string map = readSourceFile("docs/architecture.md");
  ASSERT_FALSE(map.empty()) << "docs/architecture.md cannot be read";
  const std::map<std::string, std::vector<std::string>> files = sourceFilesByRow();
  const std::vector<MapRow> rows = mapRows(map);
  ASSERT_GT(rows.size(), 50u) << "the map's folder tables were not found";

  std::set<std::string> named;
  for (const MapRow& row : rows) {
    named.insert(row.name);
    EXPECT_TRUE(files.count(row.name)) << "docs/architecture.md line " << row.line << " names src/" << row.name
                                       << ", which does not exist";
  }
  for (const auto& [stem, paths] : files) {
    if (named.count(stem)) continue;
    std::string missing;
    for (const std::string& path : paths) {
      if (!named.count(path)) missing += (missing.empty() ? "src/" : ", src/") + path;
    }
    EXPECT_TRUE(missing.empty()) << missing << ": no row in docs/architecture.md (add `"
                                 << fs::path(stem).filename().string() << "` to the table of its folder)";
  }
}

}  // namespace
}  // namespace vorna::test
