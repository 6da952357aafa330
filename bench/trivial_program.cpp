// The memory anchor: a C++ program that links the standard library, makes
// one string and ends.

#include <cstdio>
#include <string>

int main(int argc, char**) {
  const std::string text(static_cast<std::size_t>(argc), 'x');
  return std::fputs(text.c_str(), stdout) < 0 ? 1 : 0;
}
