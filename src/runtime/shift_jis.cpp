#include "runtime/shift_jis.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>
#include <stdexcept>

namespace vorna {
namespace {

// What a converter reads, which tells how long a character that fails is.
enum class InputEncoding { utf8, shiftJis, eucJp };

// iconv descriptors are not safe for concurrent use; each direction keeps
// one descriptor behind a mutex.
class Converter {
 public:
  Converter(const char* to, const char* from, InputEncoding input) : cd_(iconv_open(to, from)), input_(input) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts in, skipping each input character that has no form in the
  // target; replacement (may be empty) stands in for it.
  std::string convert(std::string_view in, std::string_view replacement) {
    std::lock_guard lock(mutex_);
    std::string out;
    out.reserve(in.size() * 2);
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char buffer[256];
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    while (srcLeft > 0) {
      char* dst = buffer;
      std::size_t dstLeft = sizeof buffer;
      std::size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
      out.append(buffer, static_cast<std::size_t>(dst - buffer));
      if (r != static_cast<std::size_t>(-1)) continue;
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: skip one unit of the input and go on.
      std::size_t skip = std::min(srcLeft, failedLength(src, srcLeft));
      src += skip;
      srcLeft -= skip;
      out += replacement;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
  }

 private:
  // The length of the character that failed: for UTF-8 input its sequence
  // length, for Shift-JIS input one or two bytes, for EUC-JP one to three.
  std::size_t failedLength(const char* p, std::size_t left) const {
    auto b = static_cast<std::uint8_t>(*p);
    if (input_ == InputEncoding::eucJp) return b == 0x8F ? 3 : (b == 0x8E || b >= 0xA1) ? 2 : 1;
    if (input_ == InputEncoding::utf8) {
      std::size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
      for (std::size_t i = 1; i < n && i < left; ++i) {
        if ((static_cast<std::uint8_t>(p[i]) & 0xC0) != 0x80) return i;
      }
      return n;
    }
    return isLeadByte(b) && left >= 2 ? 2 : 1;
  }

  iconv_t cd_;
  InputEncoding input_;
  std::mutex mutex_;
};

Converter& toShiftJis() {
  static Converter c("CP932", "UTF-8", InputEncoding::utf8);
  return c;
}

Converter& fromShiftJis() {
  static Converter c("UTF-8", "CP932", InputEncoding::shiftJis);
  return c;
}

// EUC-JP as Microsoft's code page 932 pairs it: the same characters for
// the same Shift-JIS codes (the full-width tilde and minus, the NEC and IBM
// extensions), where plain EUC-JP has other ones or none.
Converter& toEucJpConverter() {
  static Converter c("EUC-JP-MS", "CP932", InputEncoding::shiftJis);
  return c;
}

Converter& fromEucJpConverter() {
  static Converter c("CP932", "EUC-JP-MS", InputEncoding::eucJp);
  return c;
}

}  // namespace

std::string sjis(std::string_view utf8) { return toShiftJis().convert(utf8, ""); }

std::string toEucJp(std::string_view shiftJis) { return toEucJpConverter().convert(shiftJis, "\xA2\xAE"); }

std::string sjisFromEucJp(std::string_view eucJp) { return fromEucJpConverter().convert(eucJp, ""); }

std::string toUtf8(std::string_view shiftJis) { return fromShiftJis().convert(shiftJis, "\xEF\xBF\xBD"); }

std::string sjisFromCodePoint(char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {};
  char utf8[4];
  std::size_t n;
  if (cp < 0x80) {
    utf8[0] = static_cast<char>(cp);
    n = 1;
  } else if (cp < 0x800) {
    utf8[0] = static_cast<char>(0xC0 | (cp >> 6));
    utf8[1] = static_cast<char>(0x80 | (cp & 0x3F));
    n = 2;
  } else if (cp < 0x10000) {
    utf8[0] = static_cast<char>(0xE0 | (cp >> 12));
    utf8[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    utf8[2] = static_cast<char>(0x80 | (cp & 0x3F));
    n = 3;
  } else {
    utf8[0] = static_cast<char>(0xF0 | (cp >> 18));
    utf8[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    utf8[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    utf8[3] = static_cast<char>(0x80 | (cp & 0x3F));
    n = 4;
  }
  return sjis(std::string_view(utf8, n));
}

}  // namespace vorna
