/*
 * Turns measured programs into lines of text and back, and moves that text to and from disk.
 * Writing builds the whole text in memory before a temporary file takes the target's name; reading
 * checks the opened file, loads it whole and lets the parser accept all of it or nothing. Both
 * directions build the key's two lines with the same function, so keys are compared as text. A
 * closing line with the program count tells a complete text from a cut one.
 */
#include "platform/audio/gm_fit_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <string_view>

namespace vorna {
namespace {

// Compared as the whole first line: a changed layout needs a different text here, or files of the
// old one would be parsed by the new rules.
constexpr std::string_view magic = "vorna gm programs 1";
// Far more than 128 programs of every note take.
constexpr off_t largestFile = 4 << 20;
constexpr std::size_t mostNotes = 1000;

// The path with every byte that would end a field or a line, and '%',
// as %XX.
std::string escaped(const std::string& text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    // Where char is signed, a byte above 0x7F would be negative, pass the test for control bytes
    // and index hex out of range.
    const auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b == 0x7F || c == '%') {
      out += '%';
      // A space, 0x20, gives hex[2] and hex[0], so "%20"; '%' itself becomes "%25", which keeps
      // two different paths from giving the same text.
      out += hex[b >> 4];
      out += hex[b & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

// The escaping is never undone: the parser builds these lines again from the wanted key and
// compares.
std::string keyLines(const GmFitCacheKey& key) {
  return "fluidsynth " + escaped(key.fluidVersion) + "\nsoundfont " + std::to_string(key.size) + " " +
         std::to_string(key.modifiedNs) + " " + escaped(key.soundFont) + "\n";
}

void appendNumber(std::string& out, double value) {
  char buffer[64];
  // Without a precision, to_chars writes the shortest text that reads back as the same double,
  // whatever the locale. It adds no terminator, so result.ptr marks the end.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

// Reads the text line by line, each line's fields apart by one space.
class Lines {
 public:
  explicit Lines(std::string_view text) : rest_(text) {}
  // The next line (without its newline); false at the end or when the
  // last line has no newline.
  bool next(std::string_view& line) {
    const std::size_t end = rest_.find('\n');
    if (end == std::string_view::npos) return false;
    line = rest_.substr(0, end);
    rest_.remove_prefix(end + 1);
    return true;
  }
  bool atEnd() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

// Cuts the first field off line: "a b c" returns "a" and leaves "b c". Without a space the whole
// line is returned and line becomes empty.
std::string_view field(std::string_view& line) {
  const std::size_t end = line.find(' ');
  const std::string_view f = line.substr(0, end);
  line = end == std::string_view::npos ? std::string_view{} : line.substr(end + 1);
  return f;
}

// The number must fill the text: for "12x" from_chars stops at the x, so this is false, though
// value may already hold 12.
template <typename T>
bool whole(std::string_view text, T& value) {
  if (text.empty()) return false;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc{} && result.ptr == text.data() + text.size();
}

// from_chars also accepts "inf" and "nan", hence the second test.
bool finiteField(std::string_view& line, double& value) { return whole(field(line), value) && std::isfinite(value); }

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    // Zero counts as failure too, so the loop cannot spin without progress.
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Every folder of path's parent, made 0700 where absent.
bool makeParents(const std::string& path) {
  // Starting at 1 skips the root's slash: "/a/b/c" makes "/a", then "/a/b", and leaves the last
  // part to the caller.
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

}  // namespace

std::optional<GmFitCacheKey> gmFitCacheKey(const std::string& soundFontPath, const std::string& fluidVersion) {
  struct stat st {};
  // stat follows links, so size and time are those of the file behind the path, while the key
  // keeps the path as given.
  if (::stat(soundFontPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  GmFitCacheKey key;
  key.soundFont = soundFontPath;
  key.size = static_cast<std::uint64_t>(st.st_size);
  key.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  key.fluidVersion = fluidVersion;
  return key;
}

std::optional<std::string> gmFitCachePath(const std::optional<std::string>& xdgCacheHome,
                                          const std::optional<std::string>& home) {
  constexpr std::string_view file = "/vorna/gm-programs";
  if (xdgCacheHome && !xdgCacheHome->empty() && xdgCacheHome->front() == '/') return *xdgCacheHome + std::string(file);
  if (home && !home->empty()) return *home + "/.cache" + std::string(file);
  return std::nullopt;
}

std::string gmFitCacheText(const GmFitCacheKey& key, const std::vector<GmMeasuredProgram>& programs) {
  std::string text(magic);
  text += "\n" + keyLines(key);
  for (const GmMeasuredProgram& p : programs) {
    // A failed program is written with 0 notes even if it holds fits, as the parser wants notes
    // exactly when the program passed.
    const std::size_t notes = p.passed ? p.fits.size() : 0;
    text +=
        "program " + std::to_string(p.program) + (p.passed ? " passed " : " failed ") + std::to_string(notes) + "\n";
    for (std::size_t i = 0; i < notes; ++i) {
      const GmInstrument::NoteFit& fit = p.fits[i];
      for (const double v : {fit.hz, fit.gain, fit.cents}) {
        appendNumber(text, v);
        text += ' ';
      }
      appendNumber(text, fit.loudnessDb);
      text += '\n';
    }
  }
  text += "end " + std::to_string(programs.size()) + "\n";
  return text;
}

std::optional<std::vector<GmMeasuredProgram>> parseGmFitCache(std::string_view text, const GmFitCacheKey& key,
                                                              bool& otherKey) {
  otherKey = false;
  Lines lines(text);
  std::string_view line;
  if (!lines.next(line) || line != magic) return std::nullopt;
  const std::string expected = keyLines(key);
  std::string_view fluid, font;
  if (!lines.next(fluid) || !lines.next(font)) return std::nullopt;
  // A wrong label means damage; with both labels right, any other difference means another key.
  if (fluid.substr(0, 11) != "fluidsynth " || font.substr(0, 10) != "soundfont ") return std::nullopt;
  if (std::string(fluid) + "\n" + std::string(font) + "\n" != expected) {
    otherKey = true;
    return std::nullopt;
  }
  std::vector<GmMeasuredProgram> programs;
  while (lines.next(line)) {
    const std::string_view kind = field(line);
    if (kind == "end") {
      std::size_t count = 0;
      if (!whole(line, count) || count != programs.size() || !lines.atEnd()) return std::nullopt;
      return programs;
    }
    GmMeasuredProgram p;
    // An unknown kind or unreadable number leaves the verdict empty, which the next test refuses.
    // The && takes the program number off the line before the verdict.
    const std::string_view verdict = (kind == "program" && whole(field(line), p.program)) ? field(line) : "";
    std::size_t notes = 0;
    if (p.program < lowestGmProgram || p.program > highestGmProgram || (verdict != "passed" && verdict != "failed") ||
        !whole(line, notes) || notes > mostNotes || (verdict == "passed") != (notes > 0)) {
      return std::nullopt;
    }
    // Numbers must strictly rise, which also rules out duplicates. The writer does not sort, so
    // its caller must pass programs in this order.
    if (!programs.empty() && p.program <= programs.back().program) return std::nullopt;
    p.passed = verdict == "passed";
    for (std::size_t i = 0; i < notes; ++i) {
      // A note's loudness is -inf where the program is silent (outside
      // the range it passed in).
      GmInstrument::NoteFit fit;
      // The || chain takes the fields in the order they were written. Only loudness skips the
      // finite test, so that -inf passes, and NaN is refused separately.
      if (!lines.next(line) || !finiteField(line, fit.hz) || !finiteField(line, fit.gain) ||
          !finiteField(line, fit.cents) || !whole(field(line), fit.loudnessDb) || std::isnan(fit.loudnessDb) ||
          !line.empty() || !(fit.hz > 0.0) || !(fit.gain >= 0.0)) {
        return std::nullopt;
      }
      p.fits.push_back(fit);
    }
    programs.push_back(std::move(p));
  }
  return std::nullopt;  // no end: cut short
}

GmFitCacheRead readGmFitCache(const std::string& path, const GmFitCacheKey& key) {
  GmFitCacheRead read;
  // O_NONBLOCK keeps a FIFO at this path from holding up the open; the regular-file test below
  // then refuses it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    read.status = errno == ENOENT ? GmFitCacheRead::Status::absent : GmFitCacheRead::Status::damaged;
    return read;
  }
  struct stat st {};
  std::string text;
  // Asked of the descriptor, not the path, so the answers hold for the very file that is read. The
  // size is bounded before memory is taken for it.
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_size <= largestFile;
  if (ok) {
    text.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (ok && done < text.size()) {
      const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      // Zero here means the file ended before the size fstat gave, which counts as damage.
      ok = n > 0;
      if (ok) done += static_cast<std::size_t>(n);
    }
  }
  ::close(fd);
  read.status = GmFitCacheRead::Status::damaged;
  if (!ok) return read;
  bool otherKey = false;
  std::optional<std::vector<GmMeasuredProgram>> programs = parseGmFitCache(text, key, otherKey);
  if (programs) {
    read.status = GmFitCacheRead::Status::found;
    read.programs = std::move(*programs);
  } else if (otherKey) {
    read.status = GmFitCacheRead::Status::otherKey;
  }
  return read;
}

bool writeGmFitCache(const std::string& path, const GmFitCacheKey& key,
                     const std::vector<GmMeasuredProgram>& programs) {
  if (!makeParents(path)) return false;
  // Beside the target, so the rename stays within one file system and replaces the old file in one
  // step.
  std::string temporary = path + ".XXXXXX";
  // mkstemp: O_EXCL (never through a link), mode 0600.
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return false;
  // fsync comes before the rename, so the final name is not given to contents that have yet to
  // reach the disk.
  const bool written = ::fchmod(fd, 0600) == 0 && writeAll(fd, gmFitCacheText(key, programs)) && ::fsync(fd) == 0;
  // Closed even when writing failed; an error reported only now also stops the rename.
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace vorna
