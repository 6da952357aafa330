#pragma once
// Silences one warning of GCC's around code where GCC 12 reports it
// falsely, and nowhere else; other compilers see nothing. Each use says
// what the false report is. The two met so far come from GCC's flow
// analysis of libstdc++'s inlined std::string code at -O2 and -O3:
//
//   -Wrestrict              a string made of a literal and another string,
//                           or assigned a short literal: a memcpy "may
//                           overlap" on a path with sizes above PTRDIFF_MAX
//                           that cannot be taken (GCC bug 105329).
//   -Wmaybe-uninitialized   a std::string member left to its default in an
//                           aggregate of a braced list of cases.
//
// Usage:
//   VORNA_GCC_FALSE_WARNING_BEGIN("-Wrestrict")
//   ... one function ...
//   VORNA_GCC_FALSE_WARNING_END

#define VORNA_PRAGMA(text) _Pragma(#text)
#if defined(__GNUC__) && !defined(__clang__)
#define VORNA_GCC_FALSE_WARNING_BEGIN(flag) _Pragma("GCC diagnostic push") VORNA_PRAGMA(GCC diagnostic ignored flag)
#define VORNA_GCC_FALSE_WARNING_END _Pragma("GCC diagnostic pop")
#else
#define VORNA_GCC_FALSE_WARNING_BEGIN(flag)
#define VORNA_GCC_FALSE_WARNING_END
#endif
