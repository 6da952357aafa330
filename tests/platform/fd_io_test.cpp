/*
 * Checks the retry helper against a scripted call that touches no descriptor, and the write
 * helpers against real pipes and a temporary file. Success is judged by what the kernel then
 * holds: the bytes that come out of the pipe, errno, the file's offset and its content.
 */
#include "platform/system/fd_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace vorna {
namespace {

TEST(RetryOnInterrupt, CallsAgainOnlyWhileTheCallIsInterrupted) {
  struct Case {
    const char* name;
    std::vector<int> errnos;  // errno of each failing call before the last
    int lastResult;
    int lastErrno;
    int expectedCalls;
  };
  for (const Case& c : std::vector<Case>{
           {"succeeds at once", {}, 7, 0, 1},
           {"interrupted twice, then succeeds", {EINTR, EINTR}, 7, 0, 3},
           {"interrupted, then fails otherwise", {EINTR}, -1, EIO, 2},
           {"fails otherwise at once", {}, -1, EAGAIN, 1},
       }) {
    SCOPED_TRACE(c.name);
    int calls = 0;
    const int result = retryOnInterrupt([&] {
      // i is the number of calls made before this one: with two EINTR entries calls 0 and 1 fail
      // and call 2 gives lastResult, so three are counted.
      const std::size_t i = static_cast<std::size_t>(calls++);
      if (i < c.errnos.size()) {
        errno = c.errnos[i];
        return -1;
      }
      errno = c.lastErrno;
      return c.lastResult;
    });
    EXPECT_EQ(result, c.lastResult);
    EXPECT_EQ(calls, c.expectedCalls);
  }
}

// A pipe holds far less than the text, so the writes come back short and
// writeAll must go on from where each one stopped.
TEST(WriteAll, WritesEveryByteInOrderThroughShortWrites) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::string text;
  for (int i = 0; i < 300000; ++i) text += static_cast<char>('a' + i % 26);
  std::string received;
  // The reader must run beside the write: with nobody emptying the pipe, writeAll would fill it
  // and block for ever.
  std::thread reader([&] {
    char buffer[1000];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) received.append(buffer, static_cast<std::size_t>(n));
  });
  EXPECT_TRUE(writeAll(fds[1], text));
  ::close(fds[1]);
  // The read loop ends at end of file, which comes only once the write end is closed; received may
  // be looked at only after the join.
  reader.join();
  ::close(fds[0]);
  EXPECT_EQ(received, text);
}

TEST(WriteAll, ReportsAFailedWrite) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  EXPECT_FALSE(writeAll(fds[0], "x")) << "the read end takes no writes";
  EXPECT_EQ(errno, EBADF);
  EXPECT_TRUE(writeAll(fds[0], "")) << "nothing to write is no failure";
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST(WriteAllAt, WritesAtTheOffsetAndLeavesTheFileOffsetAlone) {
  std::string path = (std::filesystem::temp_directory_path() / "vorna-fd-io-XXXXXX").string();
  const int fd = ::mkstemp(path.data());
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(writeAll(fd, "0123456789"));
  EXPECT_TRUE(writeAllAt(fd, "abc", 3, 2));
  // 10 is where writeAll left the offset; seeking to 2 and writing three bytes would have left 5.
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 10);
  char back[10];
  ASSERT_EQ(::pread(fd, back, sizeof back, 0), 10);
  EXPECT_EQ(std::string(back, 10), "01abc56789");
  ::close(fd);
  ::unlink(path.c_str());
}

}  // namespace
}  // namespace vorna
