#include "console/terminal_answers.h"

#include <cstdint>

namespace vorna {
namespace {

constexpr std::string_view stringTerminator = "\x1b\\";

// The end of a control string whose body starts at from: the index after
// its terminator (BEL or ESC \), and the body's length; npos when it has
// not ended yet.
std::size_t endOfString(std::string_view s, std::size_t from, std::size_t& bodyLength) {
  for (std::size_t i = from; i < s.size(); ++i) {
    if (s[i] == '\a') {
      bodyLength = i - from;
      return i + 1;
    }
    if (s.substr(i, stringTerminator.size()) == stringTerminator) {
      bodyLength = i - from;
      return i + stringTerminator.size();
    }
  }
  return std::string_view::npos;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One component of an X11 colour "rgb:R/G/B": 1 to 4 hex digits, scaled
// to 0..255.
std::optional<std::uint8_t> component(std::string_view text) {
  if (text.empty() || text.size() > 4) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    int d = hexDigit(c);
    if (d < 0) return std::nullopt;
    value = value * 16 + static_cast<unsigned>(d);
  }
  const unsigned max = (1u << (4 * text.size())) - 1;
  return static_cast<std::uint8_t>((value * 255 + max / 2) / max);
}

std::optional<Rgb24> parseRgb(std::string_view body) {
  constexpr std::string_view prefix = "rgb:";
  if (body.substr(0, prefix.size()) != prefix) return std::nullopt;
  body.remove_prefix(prefix.size());
  std::optional<std::uint8_t> parts[3];
  for (int i = 0; i < 3; ++i) {
    std::size_t slash = i < 2 ? body.find('/') : body.size();
    if (slash == std::string_view::npos) return std::nullopt;
    parts[i] = component(body.substr(0, slash));
    if (!parts[i]) return std::nullopt;
    body.remove_prefix(i < 2 ? slash + 1 : slash);
  }
  return Rgb24{*parts[0], *parts[1], *parts[2]};
}

// "N q" with N 0..6.
std::optional<int> parseCursorStyle(std::string_view body) {
  if (body.size() == 2 && body[1] == 'q' && body[0] == ' ') return 0;  // "q" with no number
  if (body.size() != 3 || body[1] != ' ' || body[2] != 'q' || body[0] < '0' || body[0] > '6') return std::nullopt;
  return body[0] - '0';
}

// An answer at s[at] (an Escape): its length, 0 when s holds none there
// (yet, or at all). Fills in what it tells.
std::size_t answerAt(std::string_view s, std::size_t at, TerminalAnswers& answers) {
  std::string_view rest = s.substr(at);
  std::size_t body = 0;
  if (rest.substr(0, 5) == "\x1b]11;") {
    std::size_t end = endOfString(rest, 5, body);
    if (end == std::string_view::npos) return 0;
    if (auto rgb = parseRgb(rest.substr(5, body))) answers.background = rgb;
    return end;
  }
  if (rest.substr(0, 5) == "\x1bP1$r" || rest.substr(0, 5) == "\x1bP0$r") {
    std::size_t end = endOfString(rest, 5, body);
    if (end == std::string_view::npos) return 0;
    if (auto shape = parseCursorStyle(rest.substr(5, body))) answers.cursorShape = shape;
    return end;
  }
  if (rest.substr(0, 3) == "\x1b[?") {
    std::size_t i = 3;
    while (i < rest.size() && ((rest[i] >= '0' && rest[i] <= '9') || rest[i] == ';')) ++i;
    if (i < rest.size() && rest[i] == 'c') {
      answers.complete = true;
      return i + 1;
    }
  }
  return 0;
}

}  // namespace

void takeTerminalAnswers(std::string& bytes, TerminalAnswers& answers) {
  std::string kept;
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (bytes[i] == '\x1b') {
      if (std::size_t n = answerAt(bytes, i, answers); n > 0) {
        i += n;
        continue;
      }
    }
    kept.push_back(bytes[i++]);
  }
  bytes = std::move(kept);
}

bool worthAsking(std::string_view term) {
  return !(term == "linux" || term.substr(0, 6) == "linux-" || term == "dumb");
}

bool isLight(const Rgb24& c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b > 127.5; }

}  // namespace vorna
