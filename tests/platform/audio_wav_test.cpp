#include "platform/audio_wav.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "platform/audio_path.h"
#include "platform/audio_thread.h"
#include "support/audio_analysis.h"
#include "support/virtual_time.h"
#include "tone/sample_clock.h"
#include "tone/tone_queue.h"

namespace vorna {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Waits (for real, without sleeping) until done() holds; false after a
// generous limit.
template <class Done>
bool eventually(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

std::uint32_t little(const std::vector<unsigned char>& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + static_cast<std::size_t>(i)];
  return v;
}

struct WavFile {
  bool valid = false;
  std::string problem;
  std::vector<std::int16_t> samples;
};

// How a file's sizes must agree with its length: exactly once the writer
// has finished, or at most the length while it may be writing a period
// (the data goes out before the header that counts it).
enum class Sizes { exact, whileWriting };

// Reads a file as a player would: every field of a 48 kHz mono 16-bit PCM
// header, and sizes that agree with the file's length.
WavFile readWav(const fs::path& path, Sizes sizes = Sizes::exact) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  WavFile wav;
  auto fail = [&](std::string why) {
    wav.problem = std::move(why);
    return wav;
  };
  if (b.size() < 44) return fail("shorter than a header");
  if (std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVEfmt ", 8) != 0 ||
      std::memcmp(b.data() + 36, "data", 4) != 0)
    return fail("chunk names");
  auto agrees = [&](std::uint32_t declared, std::size_t actual) {
    return sizes == Sizes::exact ? declared == actual : declared <= actual && declared % 2 == 0;
  };
  if (!agrees(little(b, 4, 4), b.size() - 8)) return fail("RIFF size " + std::to_string(little(b, 4, 4)));
  if (little(b, 16, 4) != 16 || little(b, 20, 2) != 1 || little(b, 22, 2) != 1 || little(b, 24, 4) != 48000 ||
      little(b, 28, 4) != 96000 || little(b, 32, 2) != 2 || little(b, 34, 2) != 16)
    return fail("format fields");
  if (!agrees(little(b, 40, 4), b.size() - 44)) return fail("data size " + std::to_string(little(b, 40, 4)));
  // A player plays the samples the header counts.
  const std::size_t end = 44 + static_cast<std::size_t>(little(b, 40, 4));
  for (std::size_t i = 44; i + 1 < end; i += 2) wav.samples.push_back(static_cast<std::int16_t>(little(b, i, 2)));
  wav.valid = true;
  return wav;
}

class WavOutputTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vorna-wav-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// The output and the audio thread run on virtual time: the pacing moves it
// on, and the test moves it on for the idle stretches.
TEST_F(WavOutputTest, AWholeRunWithItsSilenceInAValidFile) {
  const fs::path path = dir_ / "run.wav";
  test::VirtualSteadyTime time;
  WavAudioOutput output(path.string(), time);
  AudioPath tonePath(output, {}, time);
  auto [driver, queue, player, thread] = tonePath.parts();
  ASSERT_TRUE(thread.start().available);
  // A valid header from the start; the thread may be writing its first
  // periods meanwhile.
  const WavFile early = readWav(path, Sizes::whileWriting);
  EXPECT_TRUE(early.valid) << early.problem;
  ASSERT_TRUE(eventually([&] { return thread.pauses() >= 1; }));
  queue.queueToneEntry({ToneEntry::Kind::soundingOrRest, 60, 880});  // 0.1 s
  queue.queueToneEntry({ToneEntry::Kind::gap, 6, silentPitch});
  queue.startPlayback();
  ASSERT_TRUE(eventually([&] { return !queue.playing() && thread.pauses() >= 2; }));
  ASSERT_TRUE(time.awaitTimedPoll());  // asleep
  time.advance(30ms);
  queue.stopTones();
  thread.stop();

  const WavFile wav = readWav(path);
  ASSERT_TRUE(wav.valid) << wav.problem;
  EXPECT_EQ(wav.samples.size(), thread.framesWritten());
  // Silence before and after, the note in between, at its pitch.
  EXPECT_EQ(wav.samples.front(), 0);
  EXPECT_EQ(wav.samples.back(), 0);
  std::size_t first = 0;
  while (first < wav.samples.size() && wav.samples[first] == 0) ++first;
  ASSERT_LT(first + 4800, wav.samples.size());
  const double hz = test::fittedFrequency(wav.samples.data() + first + 100, 4000, 48000.0);
  EXPECT_LT(std::abs(test::centsBetween(hz, 880.0)), 0.01);
}

// The thread sleeps while nothing sounds; the file still follows the
// clock: the silence is appended during the sleep (about once a second)
// and on waking, so a note lands where it was played, a buffer after the
// call.
TEST_F(WavOutputTest, AnIdleStretchIsWrittenAsSilenceOfItsRealLength) {
  const fs::path path = dir_ / "idle.wav";
  test::VirtualSteadyTime time;
  WavAudioOutput output(path.string(), time);
  const AudioFormat format;
  AudioPath tonePath(output, format, time);
  auto [driver, queue, player, thread] = tonePath.parts();
  ASSERT_TRUE(thread.start().available);
  ASSERT_TRUE(time.awaitTimedPoll()) << "never slept";

  time.advance(1600ms);
  // Still asleep: the file has grown past its first second all the same.
  ASSERT_TRUE(eventually([&] { return thread.framesWritten() >= 48000u; }));
  const WavFile during = readWav(path, Sizes::whileWriting);
  ASSERT_TRUE(during.valid) << during.problem;
  EXPECT_GE(during.samples.size(), 48000u);
  EXPECT_EQ(thread.pauses(), 1u);

  const double noteAt = time.seconds();
  queue.queueToneEntry({ToneEntry::Kind::soundingOrRest, 60, 880});  // 0.1 s
  queue.startPlayback();
  ASSERT_TRUE(eventually([&] { return !queue.playing() && thread.pauses() >= 2; }));
  ASSERT_TRUE(time.awaitTimedPoll());  // asleep again
  time.advance(400ms);
  queue.stopTones();
  thread.stop();
  const double ended = time.seconds();

  const WavFile wav = readWav(path);
  ASSERT_TRUE(wav.valid) << wav.problem;
  EXPECT_EQ(wav.samples.size(), thread.framesWritten());
  EXPECT_GE(thread.pauses(), 2u);
  // The file ends up to a buffer after the stop: the last write returned
  // with between a period and a buffer in hand.
  const double buffer = static_cast<double>(format.bufferFrames) / 48000.0;
  const double period = static_cast<double>(format.periodFrames) / 48000.0;
  const double length = static_cast<double>(wav.samples.size()) / 48000.0;
  EXPECT_GE(length, ended + period - 0.001);
  EXPECT_LE(length, ended + buffer + 0.001);
  std::size_t first = 0;
  while (first < wav.samples.size() && wav.samples[first] == 0) ++first;
  ASSERT_LT(first + 4800, wav.samples.size());
  EXPECT_NEAR(static_cast<double>(first) / 48000.0, noteAt + buffer, 0.001);
  const double hz = test::fittedFrequency(wav.samples.data() + first + 100, 4000, 48000.0);
  EXPECT_LT(std::abs(test::centsBetween(hz, 880.0)), 0.01);
}

TEST_F(WavOutputTest, ValidAfterTheProcessIsKilled) {
  const fs::path path = dir_ / "killed.wav";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Plays on until it is killed.
    SampleClockDriver driver;
    driver.connect([&driver] { driver.setTone(440); });
    driver.startTicks();
    WavAudioOutput output(path.string());
    AudioThread thread(driver, output);
    if (!thread.start().available) ::_exit(3);
    for (;;) ::pause();
  }
  // Wait until some sound is in the file, then end the child as a
  // terminal's close or a kill would.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline &&
         (!fs::exists(path) || fs::file_size(path) < 44 + 2 * 48000 / 4)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(child, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGTERM);

  // Killed between a write of samples and the header that counts them,
  // the file may hold a buffer more than its header says: still a valid
  // file of the samples it counts.
  const WavFile wav = readWav(path, Sizes::whileWriting);
  ASSERT_TRUE(wav.valid) << wav.problem;
  ASSERT_GE(wav.samples.size(), 48000u / 4);
  const double hz = test::fittedFrequency(wav.samples.data() + 200, wav.samples.size() - 200, 48000.0);
  EXPECT_LT(std::abs(test::centsBetween(hz, 440.0)), 0.01);
}

TEST_F(WavOutputTest, AFileThatCannotBeWrittenIsRefused) {
  WavAudioOutput output((dir_ / "no-such-dir" / "x.wav").string());
  const std::string error = output.open(AudioFormat{});
  EXPECT_NE(error.find("no-such-dir"), std::string::npos) << error;
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

// A link at the WAV's path is refused: the file it names is never
// replaced, and a dangling link makes no file where it points.
TEST_F(WavOutputTest, ASymbolicLinkIsRefusedAndWhatItNamesLeftAlone) {
  const fs::path target = dir_ / "precious.txt";
  std::ofstream(target) << "keep me";
  fs::create_symlink(target, dir_ / "to-file.wav");
  fs::create_symlink(dir_ / "nothing", dir_ / "dangling.wav");
  for (const char* name : {"to-file.wav", "dangling.wav"}) {
    WavAudioOutput output((dir_ / name).string());
    const std::string refused = output.prepare();
    EXPECT_NE(refused.find("symbolic link"), std::string::npos) << name << ": " << refused;
    EXPECT_NE(refused.find(name), std::string::npos) << refused;
  }
  std::ifstream in(target);
  std::string kept;
  std::getline(in, kept);
  EXPECT_EQ(kept, "keep me");
  EXPECT_FALSE(fs::exists(dir_ / "nothing"));
}

// Writes periods of a tone into the output until it fails (at most `most`);
// returns its failure, empty if it never failed.
std::string writeUntilItFails(WavAudioOutput& output, int most) {
  std::vector<std::int16_t> period(240, 1000);
  for (int i = 0; i < most && output.failure().empty(); ++i) output.write(period.data(), period.size());
  return output.failure();
}

// Exit codes of the children below.
enum Outcome : int { asExpected = 0, openFailed = 3, neverFailed = 4, wrongReason = 5, invalidFile = 6, noMount = 7 };

int waitForChild(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(WavOutputTest, BeyondTheFileSizeLimitTheOutputFailsAndTheFileStaysValid) {
  const fs::path path = dir_ / "limited.wav";
  // Ten whole periods of 480 bytes, and part of the eleventh: 50 samples
  // of it and half of the next.
  constexpr rlim_t limit = 44 + 10 * 480 + 101;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // As in the program: the signal stays blocked and the write fails.
    sigset_t xfsz;
    sigemptyset(&xfsz);
    sigaddset(&xfsz, SIGXFSZ);
    ::sigprocmask(SIG_BLOCK, &xfsz, nullptr);
    struct rlimit fileSize {
      limit, limit
    };
    ::setrlimit(RLIMIT_FSIZE, &fileSize);
    WavAudioOutput output(path.string());
    if (!output.open(AudioFormat{}).empty()) ::_exit(openFailed);
    const std::string failure = writeUntilItFails(output, 100);
    if (failure.empty()) ::_exit(neverFailed);
    if (failure.find("File too large") == std::string::npos || failure.find(path.string()) == std::string::npos)
      ::_exit(wrongReason);
    output.close();
    ::_exit(asExpected);
  }
  ASSERT_EQ(waitForChild(child), asExpected);
  const WavFile wav = readWav(path);
  ASSERT_TRUE(wav.valid) << wav.problem;
  // Every whole sample that went out is kept, and nothing of the half.
  EXPECT_EQ(wav.samples.size(), 10u * 240u + 50u);
  EXPECT_EQ(fs::file_size(path), 44u + 10u * 480u + 100u) << "nothing beyond the data chunk";
}

TEST_F(WavOutputTest, OnAFullFileSystemTheOutputFailsAndTheFileStaysValid) {
  // A 64 KiB tmpfs in a mount namespace of the child's own: no mount is
  // left behind, whatever happens to the child.
  const fs::path mountPoint = dir_ / "small";
  fs::create_directories(mountPoint);
  const fs::path path = mountPoint / "full.wav";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0)
      ::_exit(noMount);
    WavAudioOutput output(path.string());
    if (!output.open(AudioFormat{}).empty()) ::_exit(openFailed);
    const std::string failure = writeUntilItFails(output, 1000);
    if (failure.empty()) ::_exit(neverFailed);
    if (failure.find("No space left on device") == std::string::npos) ::_exit(wrongReason);
    output.close();
    // The file lives in the child's namespace only: checked here.
    const WavFile wav = readWav(path);
    if (!wav.valid || wav.samples.empty() || fs::file_size(path) != 44 + 2 * wav.samples.size()) ::_exit(invalidFile);
    ::_exit(asExpected);
  }
  const int outcome = waitForChild(child);
  if (outcome == noMount) GTEST_SKIP() << "a tmpfs cannot be mounted here (needs CAP_SYS_ADMIN)";
  EXPECT_EQ(outcome, asExpected);
}

TEST_F(WavOutputTest, WhatCannotHoldAWavIsRefusedWithoutWaiting) {
  const fs::path fifo = dir_ / "nobody-reads";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  {
    WavAudioOutput output(fifo.string());
    const std::string refused = output.prepare();  // would block without O_NONBLOCK
    EXPECT_NE(refused.find("nothing reads"), std::string::npos) << refused;
  }
  {
    // Read, a FIFO still cannot have its header rewritten.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    WavAudioOutput output(fifo.string());
    const std::string refused = output.prepare();
    EXPECT_NE(refused.find("pipe"), std::string::npos) << refused;
    ::close(reader);
  }
}

}  // namespace
}  // namespace vorna
