#pragma once
// Opening the history file without going through a symbolic link: its
// folders below the user's state folder one at a time (O_NOFOLLOW), the
// file itself with O_NOFOLLOW, and a refusal for what is not a regular
// file of this user.

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <utility>

namespace vorna {

// A file descriptor, closed at destruction.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  int get() const { return fd_; }

 private:
  int fd_ = -1;
};

// The history opened, or why not.
struct OpenedHistory {
  Descriptor folder;  // the folder that holds it
  std::string name;   // its name in that folder
  Descriptor file;
  struct stat st {};
  std::string refusal;  // set when it cannot be used
  std::string notice;   // set when it can, but could not be made private
  // Without `make`: nothing more could be looked at (it or a folder does
  // not exist yet, or cannot be reached); the append tells why.
  bool missing = false;
};

// Opens the history for appending (with `make`, creating it and its
// folders) and checks what it is; a history that others may read or
// write is brought to mode 0600 (the notice tells why it was not).
OpenedHistory openHistory(const std::string& path, const std::optional<std::string>& stateFolder, bool make);

}  // namespace vorna
