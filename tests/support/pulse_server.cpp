#include "support/pulse_server.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>
#include <thread>

extern char** environ;

namespace vorna::test {
namespace {

void endChild(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  pid = -1;
}

bool exited(pid_t pid) {
  int status = 0;
  return ::waitpid(pid, &status, WNOHANG) == pid;
}

bool onPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "";
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::filesystem::path dir(rest.substr(0, colon));
    if (::access((dir / name).c_str(), X_OK) == 0) return true;
    rest = colon == std::string_view::npos ? "" : rest.substr(colon + 1);
  }
  return false;
}

// The first folder matching parent/*/child, or empty.
std::filesystem::path findBelow(const std::filesystem::path& parent, const std::string& child) {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(parent, ignored)) {
    if (std::filesystem::is_directory(entry.path() / child)) return entry.path() / child;
  }
  return {};
}

}  // namespace

std::optional<PulseAudioProgram> findPulseAudio() {
  if (onPath("pulseaudio")) return PulseAudioProgram{"pulseaudio", {}, ""};
  const std::filesystem::path root = VORNA_PRIVATE_PULSEAUDIO;
  const std::filesystem::path program = root / "usr/bin/pulseaudio";
  if (::access(program.c_str(), X_OK) != 0) return std::nullopt;
  // Its modules and its core library, where the package puts them under
  // /usr/lib.
  const std::filesystem::path modules = findBelow(root / "usr/lib", "modules");
  const std::filesystem::path core = findBelow(root / "usr/lib", "pulseaudio");
  if (modules.empty() || core.empty()) return std::nullopt;
  return PulseAudioProgram{
      program.string(), {"--dl-search-path=" + modules.string()}, core.string() + ":" + modules.string()};
}

PulseServer::~PulseServer() { stop(); }

std::vector<std::string> PulseServer::environment(const std::string& libraryPath) const {
  std::vector<std::string> env;
  auto replaced = [](const std::string& entry) {
    for (const char* name : {"XDG_RUNTIME_DIR=", "PULSE_RUNTIME_PATH=", "HOME=", "PULSE_SERVER=", "LD_LIBRARY_PATH="}) {
      if (entry.rfind(name, 0) == 0) return true;
    }
    return false;
  };
  for (char** e = environ; *e; ++e) {
    if (!replaced(*e)) env.emplace_back(*e);
  }
  env.push_back("XDG_RUNTIME_DIR=" + dir_.string());
  env.push_back("PULSE_RUNTIME_PATH=" + (dir_ / "pulse").string());
  env.push_back("HOME=" + dir_.string());
  env.push_back("PULSE_SERVER=" + address());
  if (!libraryPath.empty()) env.push_back("LD_LIBRARY_PATH=" + libraryPath);
  return env;
}

pid_t PulseServer::spawn(const std::vector<std::string>& argv, const std::filesystem::path& output,
                         const std::string& libraryPath) {
  // Through setpriv, which asks for SIGKILL when the test dies and then
  // runs the program: a test killed on its timeout (no destructor runs)
  // leaves no server or stream of its own behind. (posix_spawn itself
  // cannot ask for that, and a plain fork is not safe in a test process
  // of many threads, under ThreadSanitizer least of all.)
  static const bool haveSetpriv = ::access("/usr/bin/setpriv", X_OK) == 0;
  std::vector<std::string> line;
  if (haveSetpriv) line = {"/usr/bin/setpriv", "--pdeathsig", "KILL", "--"};
  line.insert(line.end(), argv.begin(), argv.end());
  std::vector<char*> args;
  for (const auto& a : line) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto env = environment(libraryPath);
  std::vector<char*> envp;
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, (dir_ / "log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  pid_t pid = -1;
  const int err = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return err == 0 ? pid : -1;
}

bool PulseServer::start(std::string& why) {
  std::error_code noTemporary;
  std::string pattern = (std::filesystem::temp_directory_path(noTemporary) / "vorna-pulse-XXXXXX").string();
  if (noTemporary || !::mkdtemp(pattern.data())) {
    why = "cannot make a temporary folder";
    return false;
  }
  dir_ = pattern;
  socket_ = dir_ / "native";
  const std::optional<PulseAudioProgram> program = findPulseAudio();
  if (!program) {
    why = "no pulseaudio here (installed, or unpacked by scripts/install-deps.sh test)";
    return false;
  }
  std::vector<std::string> argv = {program->path};
  argv.insert(argv.end(), program->arguments.begin(), program->arguments.end());
  argv.insert(argv.end(), {"-n", "--daemonize=no", "--system=false", "--disallow-exit", "--exit-idle-time=-1",
                           "--log-target=stderr", "--load=module-null-sink sink_name=vorna rate=48000 channels=1",
                           "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket_.string()});
  server_ = spawn(argv, dir_ / "server.out", program->libraryPath);
  if (server_ < 0) {
    why = "pulseaudio cannot be started";
    return false;
  }
  // Ready once a client gets an answer.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  for (;;) {
    if (exited(server_)) {
      server_ = -1;
      std::ifstream log(dir_ / "log");
      why = "pulseaudio exited at start: " + std::string(std::istreambuf_iterator<char>(log), {});
      return false;
    }
    const pid_t probe = spawn({"pactl", "info"}, dir_ / "probe.out");
    int status = -1;
    if (probe > 0) ::waitpid(probe, &status, 0);
    if (probe > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) break;
    if (std::chrono::steady_clock::now() > deadline) {
      why = "pulseaudio did not answer within 15 s";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  keepAlive_ = spawn({"pacat", "--playback", "--raw", "--device=vorna", "--rate=48000", "--channels=1",
                      "--format=s16le", "--latency-msec=20", "/dev/zero"},
                     dir_ / "keepalive.out");
  if (keepAlive_ < 0) {
    why = "pacat cannot be started";
    return false;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  return true;
}

bool PulseServer::startRecording() {
  recording_ = dir_ / "monitor.raw";
  recorder_ = spawn({"parec", "--raw", "--device=vorna.monitor", "--rate=48000", "--channels=1", "--format=s16le",
                     "--latency-msec=5"},
                    recording_);
  return recorder_ > 0;
}

bool PulseServer::startRecordingAndWait() {
  if (!startRecording()) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::error_code ignored;
  while (std::filesystem::file_size(recording_, ignored) == 0 || ignored) {
    if (exited(recorder_) || std::chrono::steady_clock::now() > deadline) {
      endChild(recorder_);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

std::vector<std::int16_t> PulseServer::stopRecording() {
  endChild(recorder_);
  std::ifstream in(recording_, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::int16_t> samples(bytes.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                           static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  }
  return samples;
}

void PulseServer::stop() {
  endChild(recorder_);
  endChild(keepAlive_);
  endChild(server_);
  if (!dir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
    dir_.clear();
  }
}

}  // namespace vorna::test
