// The figures scripts/bench.sh takes from the real program in a
// pseudo-terminal, each beside its anchor measured in the same run, as
// key=value lines:
//   idle_*   CPU time and wake-ups while the program sits at the
//            question-count prompt
//   wait_*   the same during one long counted wait of the opening
//   poll_*   the same window for busy_poll_anchor, a loop spinning on a
//            non-blocking pipe
//   quiz_*   a whole 5-question, 3-note quiz: bytes written to the terminal,
//            peak resident memory, wall time
//   rss_*    peak resident memory of `sleep 0` and of a trivial C++ program
//   flood_*  peak resident memory with standard input /dev/zero for 10 s,
//            and a 100 MB file of NUL bytes for 10 s (or to its end)
//   start_*  exec to the first byte and to the first banner character,
//            against exec to the first byte of /bin/echo (medians)
// The program is the vorna of the same build (the harness's VORNA_BINARY).
// Usage: pty_figures BUSY_POLL_ANCHOR TRIVIAL_PROGRAM [SECONDS [RUNS]]
//        pty_figures --start-up [RUNS]     (the start_* figures alone)

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/pty_terminal.h"

namespace {

using Clock = std::chrono::steady_clock;
using vorna::test::PtyTerminal;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// utime + stime of the whole process (every thread), in seconds; the
// kernel counts them in clock ticks.
double processCpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto close = stat.rfind(')');
  if (close == std::string::npos) throw std::runtime_error("no /proc stat for " + std::to_string(pid));
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  // After the name: state is field 3; utime and stime are fields 14 and 15.
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// VmHWM from /proc/PID/status, in KiB (0 when the process is gone).
long peakRssKib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

// Voluntary context switches of all the process's threads: how often they
// went to sleep, i.e. a count of wake-ups.
double voluntarySwitches(pid_t pid) {
  double total = 0;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream in(task.path() / "status");
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) total += std::atof(line.c_str() + 24);
    }
  }
  return total;
}

struct CpuWindow {
  double cpuSeconds = 0;
  double wallSeconds = 0;
  double wakeups = 0;
  double wakeupsPerSecond() const { return wallSeconds > 0 ? wakeups / wallSeconds : 0; }
  double perMinute() const { return wallSeconds > 0 ? cpuSeconds * 60.0 / wallSeconds : 0; }
};

CpuWindow measureCpu(pid_t pid, double seconds) {
  const double before = processCpuSeconds(pid);
  const double switchesBefore = voluntarySwitches(pid);
  const auto start = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  CpuWindow w;
  w.cpuSeconds = processCpuSeconds(pid) - before;
  w.wakeups = voluntarySwitches(pid) - switchesBefore;
  w.wallSeconds = secondsSince(start);
  return w;
}

void print(const char* key, double value) { std::printf("%s=%.6g\n", key, value); }

PtyTerminal::Options quizOptions(const std::string& unitUs) {
  PtyTerminal::Options options;
  options.environment = {"VORNA_UNIT_US=" + unitUs, "VORNA_AUDIO=null"};
  return options;
}

void idleAtPrompt(double seconds) {
  PtyTerminal t(quizOptions("0"));
  if (!t.waitForText(5, "出題数は?")) throw std::runtime_error("no question-count prompt:\n" + t.dump());
  const CpuWindow w = measureCpu(t.pid(), seconds);
  print("idle_window_s", w.wallSeconds);
  print("idle_cpu_s", w.cpuSeconds);
  print("idle_cpu_ms_per_min", w.perMinute() * 1000.0);
  print("idle_wakeups_per_s", w.wakeupsPerSecond());
}

// Each colour step of the opening waits 300 steps: with a step of
// (SECONDS + 2) / 300 seconds the first one outlasts the window, which
// starts a second after the first output.
void duringCountedWait(double seconds) {
  const long unitUs = static_cast<long>((seconds + 2.0) * 1e6 / 300.0);
  PtyTerminal t(quizOptions(std::to_string(unitUs)));
  if (!t.waitFor([&] { return !t.output().empty(); })) throw std::runtime_error("no output");
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const CpuWindow w = measureCpu(t.pid(), seconds);
  // Read what came meanwhile: no banner character may have been drawn yet.
  t.waitFor([] { return false; }, std::chrono::milliseconds(0));
  if (t.output().find("\xEF\xBC\x8A") != std::string::npos) throw std::runtime_error("the wait ended early");
  print("wait_unit_us", static_cast<double>(unitUs));
  print("wait_window_s", w.wallSeconds);
  print("wait_cpu_s", w.cpuSeconds);
  print("wait_cpu_ms_per_min", w.perMinute() * 1000.0);
  print("wait_wakeups_per_s", w.wakeupsPerSecond());
}

pid_t spawn(const std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  if (pid < 0) throw std::runtime_error("fork failed");
  return pid;
}

rusage waitFor(pid_t pid) {
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("a helper program failed");
  return usage;
}

void busyPollAnchor(const std::string& anchor, double seconds) {
  const pid_t pid = spawn({anchor, std::to_string(seconds + 1.0)});
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const CpuWindow w = measureCpu(pid, seconds);
  waitFor(pid);
  print("poll_window_s", w.wallSeconds);
  print("poll_cpu_s", w.cpuSeconds);
  print("poll_cpu_ms_per_min", w.perMinute() * 1000.0);
}

// A whole quiz at the terminal with waits of no duration: 5 questions,
// 3 notes, every answer "C" (a note in play, so some are right), "n" at
// the continue prompt, then keys until the program has ended.
void wholeQuiz() {
  const auto start = Clock::now();
  PtyTerminal t(quizOptions("0"));
  const auto need = [&](bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("quiz: no ") + what + ":\n" + t.dump());
  };
  long peak = 0;
  need(t.waitForText(5, "出題数は?"), "question-count prompt");
  t.type("5\r");
  need(t.waitForText(6, "出音数(2 から 12まで)は?"), "notes prompt");
  t.type("3\r");
  for (int q = 0; q < 5; ++q) {
    need(t.waitFor([&] { return t.rowText(13) == " 音階は ?"; }), "answer prompt");
    t.type("C\r");
  }
  need(t.waitForText(18, "つづけますか？"), "continue prompt");
  peak = std::max(peak, peakRssKib(t.pid()));
  t.type("n");
  std::optional<vorna::test::ExitResult> end;
  for (int i = 0; i < 100 && !end; ++i) {
    peak = std::max(peak, peakRssKib(t.pid()));
    end = t.waitExit(std::chrono::milliseconds(100));
    if (!end) t.type(" ");
  }
  need(end && end->exited && end->status == 0, "normal end");
  t.waitFor([] { return false; }, std::chrono::milliseconds(50));
  print("quiz_wall_s", secondsSince(start));
  print("quiz_bytes", static_cast<double>(t.output().size()));
  print("quiz_peak_rss_kib", static_cast<double>(peak));
}

// Peak resident memory over `seconds` with standard input `input`.
long peakWithInput(const std::string& input, double seconds) {
  PtyTerminal::Options o = quizOptions("0");
  o.stdinFile = input;
  PtyTerminal t(o);
  long peak = 0;
  const auto until = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < until) {
    peak = std::max(peak, peakRssKib(t.pid()));
    if (t.waitExit(std::chrono::milliseconds(100))) break;
  }
  return peak;
}

void floodedInput() {
  print("flood_zero_peak_rss_kib", static_cast<double>(peakWithInput("/dev/zero", 10.0)));
  // Sparse: the NUL bytes take no room on the disk.
  const std::string file =
      (std::filesystem::temp_directory_path() / ("vorna_bench_nul_" + std::to_string(::getpid()))).string();
  { std::ofstream out(file, std::ios::binary); }
  std::filesystem::resize_file(file, 100'000'000);
  print("flood_file_peak_rss_kib", static_cast<double>(peakWithInput(file, 10.0)));
  std::filesystem::remove(file);
}

void memoryAnchors(const std::string& trivial) {
  print("rss_sleep0_kib", static_cast<double>(waitFor(spawn({"/bin/sleep", "0"})).ru_maxrss));
  print("rss_trivial_kib", static_cast<double>(waitFor(spawn({trivial})).ru_maxrss));
}

struct StartTimes {
  double firstByte = -1;
  double banner = -1;  // the first banner character
};

// Starts the program on a fresh 80 x 25 pseudo-terminal, as bench.sh's
// other runs do, and times from just before the fork.
// untilBanner false: until the first byte (for the anchor, /bin/echo).
// unitUs null: VORNA_UNIT_US unset, the program's default wait unit.
StartTimes timeStart(const std::string& program, bool untilBanner, const char* unitUs = "0") {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const auto start = Clock::now();
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    if (unitUs != nullptr) {
      ::setenv("VORNA_UNIT_US", unitUs, 1);
    } else {
      ::unsetenv("VORNA_UNIT_US");
    }
    ::setenv("VORNA_AUDIO", "null", 1);
    ::setenv("TERM", "xterm-256color", 1);
    ::unsetenv("COLORTERM");
    if (untilBanner) {
      ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    } else {
      ::execl(program.c_str(), program.c_str(), "x", static_cast<char*>(nullptr));
    }
    ::_exit(127);
  }
  if (pid < 0) throw std::runtime_error("forkpty failed");
  StartTimes times;
  std::string output;
  bool answered = false;
  char buffer[4096];
  const auto deadline = start + std::chrono::seconds(10);
  while (Clock::now() < deadline) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // the slave side has closed: the program has ended
    if (times.firstByte < 0) times.firstByte = secondsSince(start);
    if (!untilBanner) break;
    output.append(buffer, static_cast<std::size_t>(n));
    // Answer the device-attributes question at once, as every terminal
    // does: the program waits for it before it draws, so a pty that stays
    // silent would add the whole answer wait to the figure.
    if (!answered && output.find("\x1b[c") != std::string::npos) {
      answered = true;
      const std::string_view da1 = "\x1b[?62;22c";
      if (::write(master, da1.data(), da1.size()) < 0) throw std::runtime_error("answer to the pty failed");
    }
    if (untilBanner && output.find("\xEF\xBC\x8A") != std::string::npos) {  // U+FF0A, the banner's first
      times.banner = secondsSince(start);
      break;
    }
  }
  if (untilBanner) ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(master);
  if ((untilBanner ? times.banner : times.firstByte) < 0) {
    throw std::runtime_error("start-up of " + program + " not seen");
  }
  return times;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

void startUp(const std::string& vorna, int runs) {
  std::vector<double> firstByte, banner, defaultFirstByte, defaultBanner, echoFirstByte;
  for (int i = 0; i < runs; ++i) {
    const StartTimes v = timeStart(vorna, true);
    firstByte.push_back(v.firstByte);
    banner.push_back(v.banner);
    const StartTimes d = timeStart(vorna, true, nullptr);
    defaultFirstByte.push_back(d.firstByte);
    defaultBanner.push_back(d.banner);
    echoFirstByte.push_back(timeStart("/bin/echo", false).firstByte);
  }
  print("start_runs", runs);
  // VORNA_UNIT_US=0, then the default unit (100 us).
  print("start_first_byte_ms", median(firstByte) * 1000.0);
  print("start_banner_ms", median(banner) * 1000.0);
  print("start_default_unit_first_byte_ms", median(defaultFirstByte) * 1000.0);
  print("start_default_unit_banner_ms", median(defaultBanner) * 1000.0);
  print("start_echo_ms", median(echoFirstByte) * 1000.0);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string vorna = VORNA_BINARY;
  if (argc >= 2 && std::string(argv[1]) == "--start-up") {
    try {
      startUp(vorna, argc > 2 ? std::atoi(argv[2]) : 20);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "pty_figures: %s\n", e.what());
      return 1;
    }
    return 0;
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s BUSY_POLL_ANCHOR TRIVIAL_PROGRAM [SECONDS [RUNS]]\n", argv[0]);
    return 2;
  }
  const double seconds = argc > 3 ? std::atof(argv[3]) : 20.0;
  const int runs = argc > 4 ? std::atoi(argv[4]) : 20;
  try {
    idleAtPrompt(seconds);
    duringCountedWait(seconds);
    busyPollAnchor(argv[1], seconds);
    wholeQuiz();
    floodedInput();
    memoryAnchors(argv[2]);
    startUp(vorna, runs);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pty_figures: %s\n", e.what());
    return 1;
  }
  std::fflush(stdout);
  return 0;
}
