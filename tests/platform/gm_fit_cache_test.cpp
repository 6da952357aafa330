/*
 * Checks the file that keeps measured GM programs between runs: that it reads back exactly, that a
 * text with any flaw or another key yields no programs, how the key follows the sound font, and
 * where the file is placed. One fixed key and the list from measured() serve the writing and
 * reading tests; damaged texts are made by editing what gmFitCacheText gives for them. Files are
 * made in temporary folders, so the tests share nothing on disk.
 */
#include "platform/audio/gm_fit_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "support/temporary_folder.h"

namespace vorna {
namespace {

// The space in the path matters: one case below spells it %20 and must still count as another key.
// The time has digits down to the nanosecond, so a key rounded on its way through the file would
// no longer match.
const GmFitCacheKey key{"/usr/share/sounds/sf2/Some Font.sf2", 6'000'000, 1'700'000'000'123'456'789, "2.3.1"};

// Two programs measured, one passed: its notes with numbers no short
// decimal form holds, and a silent note (-inf) outside its range.
std::vector<GmMeasuredProgram> measured() {
  GmMeasuredProgram passed{7, true, {}};
  passed.fits.push_back({130.8127826502993, 1.0 / 3.0, -0.1234567890123, -0.0049});
  passed.fits.push_back({3951.066410048992, 12.75, 2.5e-7, 0.37});
  passed.fits.push_back({4186.0, 0.0, 0.0, -std::numeric_limits<double>::infinity()});
  // The order is part of the data: programs must rise in number, and a case below turns 3 into 8,
  // ahead of 7, to break that. The texts edited there also rely on these values, such as 12.75,
  // 0.37 and the three notes of program 7.
  return {{3, false, {}}, passed};
}

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An existing file is cut to nothing first. The stream is a temporary, so it is flushed and closed
// by the end of the statement and the text can be read back at once.
void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Compares with no tolerance, since the file must give back the very same doubles. The silent note
// passes too, as -inf equals -inf.
bool sameFits(const std::vector<GmMeasuredProgram>& a, const std::vector<GmMeasuredProgram>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].program != b[i].program || a[i].passed != b[i].passed || a[i].fits.size() != b[i].fits.size()) {
      return false;
    }
    for (std::size_t n = 0; n < a[i].fits.size(); ++n) {
      const GmInstrument::NoteFit &x = a[i].fits[n], &y = b[i].fits[n];
      if (x.hz != y.hz || x.gain != y.gain || x.cents != y.cents || x.loudnessDb != y.loudnessDb) return false;
    }
  }
  return true;
}

TEST(GmFitCache, WrittenAndReadBackExactlyInAFileOfItsOwnMode0600) {
  test::TemporaryFolder folder("gm-fit-cache");
  // Folders that are not there yet are made, private.
  const std::string path = folder.path() + "/cache/vorna/gm-programs";
  ASSERT_TRUE(writeGmFitCache(path, key, measured()));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries, leaving the permissions alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat((folder.path() + "/cache/vorna").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  const GmFitCacheRead read = readGmFitCache(path, key);
  ASSERT_EQ(read.status, GmFitCacheRead::Status::found);
  EXPECT_TRUE(sameFits(read.programs, measured()));
  // Written again over it, nothing beside it is left.
  ASSERT_TRUE(writeGmFitCache(path, key, {}));
  EXPECT_EQ(readGmFitCache(path, key).programs.size(), 0u);
  // The folder must hold the cache file and nothing more; a scratch file left by either write
  // would make the count 2.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path() + "/cache/vorna")) {
    ++files;
  }
  EXPECT_EQ(files, 1u);
}

// A file that is damaged in any way, of another key, or not a plain file
// of its own counts as absent: never a program from it.
TEST(GmFitCache, DamagedOrOfAnotherKeyIsNotTaken) {
  const std::string good = gmFitCacheText(key, measured());
  // Changes the first place where from occurs and leaves the rest of the good text as it was, so
  // each case has a single flaw. A pattern that is not found is reported here, as the case would
  // otherwise test the unchanged text. The check is an EXPECT because a fatal ASSERT cannot be
  // used in a lambda that returns a value.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  using Status = GmFitCacheRead::Status;
  struct Case {
    const char* what;
    std::string text;
    Status status;
  };
  // Damaged cases break the text itself: measured() has two programs, so "end 3" disagrees with
  // the content, and "passed 4" promises one note more than the three that follow. The otherKey
  // cases are written whole by gmFitCacheText with one field of the key changed, so they show that
  // a sound text for another font or version is told apart from a damaged one.
  const std::vector<Case> cases = {
      {"as written", good, Status::found},
      {"empty", "", Status::damaged},
      {"cut before its end line", good.substr(0, good.find("end ")), Status::damaged},
      {"cut inside a note", good.substr(0, good.find("0.37")), Status::damaged},
      {"no newline after the end", good.substr(0, good.size() - 1), Status::damaged},
      {"more after the end", good + "program 9 failed 0\n", Status::damaged},
      {"another format", replaced("vorna gm programs 1", "vorna gm programs 2"), Status::damaged},
      {"a count that does not agree", replaced("end 2", "end 3"), Status::damaged},
      {"fewer notes than said", replaced("passed 3", "passed 4"), Status::damaged},
      {"passed without notes", replaced("passed 3", "passed 0"), Status::damaged},
      {"a program out of range", replaced("program 3 ", "program 129 "), Status::damaged},
      {"programs out of order", replaced("program 3 ", "program 8 "), Status::damaged},
      {"a number that is not one", replaced("12.75", "12.7x"), Status::damaged},
      {"a pitch that is not a number", replaced("12.75", "nan"), Status::damaged},
      {"a negative gain", replaced("12.75", "-12.75"), Status::damaged},
      {"a field too many", replaced("0.37", "0.37 1"), Status::damaged},
      {"two spaces", replaced("12.75 ", "12.75  "), Status::damaged},
      {"another FluidSynth", gmFitCacheText({key.soundFont, key.size, key.modifiedNs, "2.3.2"}, measured()),
       Status::otherKey},
      {"another size", gmFitCacheText({key.soundFont, key.size + 1, key.modifiedNs, key.fluidVersion}, measured()),
       Status::otherKey},
      {"another time", gmFitCacheText({key.soundFont, key.size, key.modifiedNs - 1, key.fluidVersion}, measured()),
       Status::otherKey},
      {"another path",
       gmFitCacheText({"/usr/share/sounds/sf2/Some_Font.sf2", key.size, key.modifiedNs, key.fluidVersion}, measured()),
       Status::otherKey},
      {"a path that is the first's escaped",
       gmFitCacheText({"/usr/share/sounds/sf2/Some%20Font.sf2", key.size, key.modifiedNs, key.fluidVersion},
                      measured()),
       Status::otherKey},
  };
  test::TemporaryFolder folder("gm-fit-cache");
  const std::string path = folder.path() + "/gm-programs";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeText(path, c.text);
    const GmFitCacheRead read = readGmFitCache(path, key);
    EXPECT_EQ(read.status, c.status);
    if (c.status == Status::found) {
      EXPECT_TRUE(sameFits(read.programs, measured()));
    } else {
      // A refused file must hand over nothing, not even the programs that stood before the flaw.
      EXPECT_TRUE(read.programs.empty());
    }
  }
  // Not a plain file of its own: a link to a good one, a folder.
  writeText(path, good);
  // The content behind the link is good, so only the link itself can be the reason for refusing
  // it. A path with nothing there is absent rather than damaged.
  const std::string link = folder.path() + "/link";
  ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
  EXPECT_EQ(readGmFitCache(link, key).status, Status::damaged);
  EXPECT_EQ(readGmFitCache(folder.path(), key).status, Status::damaged);
  EXPECT_EQ(readGmFitCache(folder.path() + "/none", key).status, Status::absent);
  // Never written through a link either: the link is replaced, its
  // target untouched.
  const std::string target = folder.path() + "/target";
  writeText(target, "kept");
  const std::string linkToTarget = folder.path() + "/link2";
  ASSERT_EQ(::symlink(target.c_str(), linkToTarget.c_str()), 0);
  ASSERT_TRUE(writeGmFitCache(linkToTarget, key, measured()));
  EXPECT_EQ(readAll(target), "kept");
  // Links are refused when read, as shown above, so found means that a plain file now stands where
  // the link was.
  EXPECT_EQ(readGmFitCache(linkToTarget, key).status, Status::found);
}

TEST(GmFitCache, KeyFollowsTheSoundFontsSizeAndTime) {
  test::TemporaryFolder folder("gm-fit-cache");
  const std::string font = folder.path() + "/font.sf2";
  writeText(font, "RIFF");
  const std::optional<GmFitCacheKey> first = gmFitCacheKey(font, "2.3.1");
  ASSERT_TRUE(first);
  // The four bytes of "RIFF"; the file need not be a real sound font to get a key.
  EXPECT_EQ(first->size, 4u);
  EXPECT_EQ(gmFitCacheKey(font, "2.3.1"), first);
  EXPECT_NE(gmFitCacheKey(font, "2.3.2"), first);
  writeText(font, "RIFF....");
  // The size has gone from 4 to 8, so the keys differ even if both writes fell within one tick of
  // the file system's clock.
  EXPECT_NE(gmFitCacheKey(font, "2.3.1"), first);
  // The first entry is the access time, left as it is by UTIME_OMIT; the second sets the
  // modification time to 1,000,000 s and 5 ns. In nanoseconds that is 1,000,000 * 10^9 + 5, the
  // number expected below, which a time kept in whole seconds would miss.
  const timespec times[2] = {{0, UTIME_OMIT}, {1'000'000, 5}};
  ASSERT_EQ(::utimensat(AT_FDCWD, font.c_str(), times, 0), 0);
  const std::optional<GmFitCacheKey> touched = gmFitCacheKey(font, "2.3.1");
  ASSERT_TRUE(touched);
  EXPECT_EQ(touched->modifiedNs, 1'000'000'000'000'005);
  EXPECT_FALSE(gmFitCacheKey(folder.path() + "/none.sf2", "2.3.1"));
  // A folder exists and has a size and a time, yet gets no key, just like a missing file.
  EXPECT_FALSE(gmFitCacheKey(folder.path(), "2.3.1"));
}

TEST(GmFitCache, ItsPlaceFromTheCacheFolderElseHome) {
  struct Case {
    std::optional<std::string> xdg, home, path;
  };
  // An absolute xdg wins, with or without a home. A relative, empty or unset one is passed over
  // for .cache under home, and with home unset or empty as well there is no path at all:
  // "relative" with "" gives nullopt, not a path from the root or the working folder.
  const std::vector<Case> cases = {
      {"/x/cache", "/home/u", "/x/cache/vorna/gm-programs"},
      {"relative", "/home/u", "/home/u/.cache/vorna/gm-programs"},
      {"", "/home/u", "/home/u/.cache/vorna/gm-programs"},
      {std::nullopt, "/home/u", "/home/u/.cache/vorna/gm-programs"},
      {"/x/cache", std::nullopt, "/x/cache/vorna/gm-programs"},
      {std::nullopt, std::nullopt, std::nullopt},
      {"relative", "", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gmFitCachePath(c.xdg, c.home), c.path) << c.xdg.value_or("(unset)") << " " << c.home.value_or("(unset)");
  }
}

}  // namespace
}  // namespace vorna
