/*
 * Runs a private PulseAudio, or PipeWire with WirePlumber and pipewire-pulse, whose one sink is a
 * null sink named vorna, and records what programs play into it. start() makes a temporary folder
 * that holds the sockets, configuration, logs and recordings, then starts the servers and waits
 * until pactl reports that sink as the default. Each child goes through spawn(), which gives it
 * the environment built by environment(), so it finds this server and not the user's. The pid
 * members are shared state: a value above zero is a child still to be reaped, and -1 means there
 * is none. stop() ends the children and then removes the folder.
 */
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

// Asks the child to end with SIGTERM, looks every 10 ms whether it has, and after 5 seconds kills
// it. The guard on pid matters beyond saving work: kill() with 0 signals the caller's whole
// process group and with -1 every process it may signal. Since pid is set to -1 at the end, a
// second call does nothing.
void endChild(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // waitpid gives 0 only while the child still runs. The pid (just reaped) and -1 (no such child)
  // both end the loop.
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

// A true result has also reaped the child, so its pid may be given to another process from then
// on; exitedServer() therefore sets its member to -1 at once.
bool exited(pid_t pid) {
  int status = 0;
  return ::waitpid(pid, &status, WNOHANG) == pid;
}

// Looks through PATH as a shell does. With "/usr/bin:/bin" the first pass tries /usr/bin and
// leaves "/bin"; the second finds no colon, takes the whole rest and leaves an empty string, which
// ends the loop. An unset PATH finds nothing.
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
  // With an error code, a missing or unreadable parent yields an end iterator instead of throwing,
  // so the loop does not run and the result is empty. Folder entries come in no set order, so the
  // first match is arbitrary if there are several.
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(parent, ignored)) {
    if (std::filesystem::is_directory(entry.path() / child)) return entry.path() / child;
  }
  return {};
}

void writeFile(const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; }

// Links to every file of from in to, but the one named except.
void linkFiles(const std::filesystem::path& from, const std::filesystem::path& to, const std::string& except) {
  std::error_code ignored;
  std::filesystem::create_directories(to, ignored);
  for (const auto& entry : std::filesystem::directory_iterator(from, ignored)) {
    // The excepted name has to stay free: layOutWirePlumber() writes a file of its own there, and
    // writing through a link would change the packaged file it points to.
    if (entry.path().filename() != except)
      std::filesystem::create_symlink(entry.path(), to / entry.path().filename(), ignored);
  }
}

// The null sink, added to pipewire's own configuration.
constexpr const char* nullSinkFragment = R"(context.objects = [
  { factory = adapter
    args = {
      factory.name = support.null-audio-sink
      node.name = vorna
      node.description = "Vorna test sink"
      media.class = Audio/Sink
      audio.rate = 48000
      audio.channels = 1
      audio.position = [ MONO ]
      object.linger = true
      monitor.channel-volumes = true
    }
  }
]
)";

// WirePlumber's packaged configuration less the device monitors and the
// D-Bus services (portal, device reservation, the realtime module).
constexpr const char* wireplumberConfiguration = R"(context.properties = {
  log.level = 2
  wireplumber.script-engine = lua-scripting
}
context.spa-libs = {
  audio.convert.* = audioconvert/libspa-audioconvert
  support.*       = support/libspa-support
}
context.modules = [
  { name = libpipewire-module-protocol-native }
  { name = libpipewire-module-client-node }
  { name = libpipewire-module-client-device }
  { name = libpipewire-module-adapter }
  { name = libpipewire-module-metadata }
  { name = libpipewire-module-session-manager }
]
wireplumber.components = [
  { name = libwireplumber-module-lua-scripting, type = module }
  { name = main.lua, type = config/lua }
  { name = policy.lua, type = config/lua }
]
)";
// In place of the packaged scripts' 90-enable-all.lua, which also enables
// the ALSA, V4L2 and libcamera monitors and the idle suspend.
constexpr const char* wireplumberMainEnable = R"(load_module("metadata")
default_access.properties["enable-flatpak-portal"] = false
default_access.enable()
device_defaults.enable()
)";
// The policy scripts' counterpart to wireplumberMainEnable, written as 90-enable-all.lua into
// policy.lua.d.
constexpr const char* wireplumberPolicyEnable = "default_policy.enable()\n";

// WirePlumber 0.5 and later read the packaged wireplumber.conf (SPA-JSON)
// and then this fragment, merged into its "main" profile: the policy, the
// metadata and the default nodes stay; the ALSA, Bluetooth, camera and
// MIDI monitors go, and so does all that needs a D-Bus (the device
// reservation, the portal, logind).
constexpr const char* wireplumberProfileFragment = R"(context.properties = {
  log.level = 2
}
wireplumber.profiles = {
  main = {
    hardware.audio = disabled
    hardware.bluetooth = disabled
    hardware.video-capture = disabled
    support.dbus = disabled
    support.reserve-device = disabled
    monitor.alsa.reserve-device = disabled
    support.portal-permissionstore = disabled
    script.client.access-portal = disabled
    support.logind = disabled
    monitor.bluez.seat-monitoring = disabled
  }
}
)";

// WirePlumber 0.4 is configured by its Lua scripts' folders, 0.5 and later
// by wireplumber.conf alone.
bool luaConfigured(const std::filesystem::path& wireplumberData) {
  return std::filesystem::is_directory(wireplumberData / "main.lua.d");
}

// WirePlumber's configuration in folder, from its packaged one in data.
bool layOutWirePlumber(const std::filesystem::path& data, const std::filesystem::path& folder) {
  std::error_code failed;
  if (luaConfigured(data)) {
    // The links come before the writes below because linkFiles() also creates main.lua.d and
    // policy.lua.d, and an ofstream does not create folders.
    linkFiles(data / "main.lua.d", folder / "main.lua.d", "90-enable-all.lua");
    linkFiles(data / "policy.lua.d", folder / "policy.lua.d", "90-enable-all.lua");
    writeFile(folder / "wireplumber.conf", wireplumberConfiguration);
    writeFile(folder / "main.lua.d" / "90-enable-all.lua", wireplumberMainEnable);
    writeFile(folder / "policy.lua.d" / "90-enable-all.lua", wireplumberPolicyEnable);
    return true;
  }
  std::filesystem::create_directories(folder / "wireplumber.conf.d", failed);
  // A successful call clears the error code, so each step runs only if the one before it
  // succeeded; otherwise the link could hide that the folder was not made.
  if (!failed) std::filesystem::create_symlink(data / "wireplumber.conf", folder / "wireplumber.conf", failed);
  if (failed) return false;
  writeFile(folder / "wireplumber.conf.d" / "vorna.conf", wireplumberProfileFragment);
  return true;
}

// The folder below parent/lib holding child (lib/x86_64-linux-gnu/...), or empty.
std::filesystem::path libraryFolderWith(const std::filesystem::path& parent, const std::string& child) {
  // Unlike findBelow(), returns the folder that holds child and not child itself: for pipewire-0.3
  // it is usr/lib/x86_64-linux-gnu, from which findPipeWire() derives the paths of the modules and
  // plugins.
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(parent, ignored)) {
    if (std::filesystem::is_directory(entry.path() / child)) return entry.path();
  }
  return {};
}

}  // namespace

const char* serverName(SoundServerKind kind) { return kind == SoundServerKind::pipeWire ? "PipeWire" : "PulseAudio"; }

// GoogleTest finds this overload through the enum's namespace and prints the server's name for a
// parameter instead of its raw value.
void PrintTo(SoundServerKind kind, std::ostream* out) { *out << serverName(kind); }

// Prefers the installed programs and otherwise takes the unpacked copy under
// VORNA_PRIVATE_PIPEWIRE. An empty bin in the result means that the programs are found through
// PATH.
std::optional<PipeWireProgram> findPipeWire() {
  // WirePlumber 0.4 (Debian 12's: Lua scripts' folders) or 0.5 and later
  // (Debian 13's: wireplumber.conf); another layout is not used. 0.5 only
  // where VORNA_TEST_WIREPLUMBER_0_5=1 asks for it: with Debian 13's
  // PipeWire 1.4 the whole-quiz cases fail (the native stream's notes come
  // back with holes of 128 frames about every 2,432 after the first five
  // notes; screen minus heard comes 21 ms), not yet explained.
  const char* optIn = std::getenv("VORNA_TEST_WIREPLUMBER_0_5");
  const bool withConf = optIn && std::string_view(optIn) == "1";
  auto known = [withConf](const std::filesystem::path& data) {
    return luaConfigured(data) || (withConf && std::filesystem::is_regular_file(data / "wireplumber.conf"));
  };
  if (onPath("pipewire") && onPath("wireplumber") && onPath("pipewire-pulse")) {
    // Once all three programs are installed, the decision falls here: an installed WirePlumber of
    // an unaccepted layout gives nullopt, and the private copy is not tried.
    if (!known("/usr/share/wireplumber")) return std::nullopt;
    return PipeWireProgram{{}, "/usr/share/pipewire", "/usr/share/wireplumber", {}};
  }
  const std::filesystem::path root = VORNA_PRIVATE_PIPEWIRE;
  if (::access((root / "usr/bin/pipewire-pulse").c_str(), X_OK) != 0) return std::nullopt;
  const std::filesystem::path lib = libraryFolderWith(root / "usr/lib", "pipewire-0.3");
  if (lib.empty() || !known(root / "usr/share/wireplumber")) return std::nullopt;
  const char* modules = std::filesystem::is_directory(lib / "wireplumber-0.5") ? "wireplumber-0.5" : "wireplumber-0.4";
  // The unpacked copy does not lie where its libraries expect their modules, plugins and data, so
  // these variables lead each part to the copy's own folders. environment() strips inherited
  // settings of these names first, so only these values count.
  return PipeWireProgram{
      root / "usr/bin",
      root / "usr/share/pipewire",
      root / "usr/share/wireplumber",
      {"LD_LIBRARY_PATH=" + lib.string(), "PIPEWIRE_MODULE_DIR=" + (lib / "pipewire-0.3").string(),
       "SPA_PLUGIN_DIR=" + (lib / "spa-0.2").string(), "WIREPLUMBER_MODULE_DIR=" + (lib / modules).string(),
       "WIREPLUMBER_DATA_DIR=" + (root / "usr/share/wireplumber").string()}};
}

// An installed pulseaudio needs no further arguments or library path. The unpacked one has to be
// told where its modules are, and the loader where its core library is.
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

// Only the servers themselves; the keep-alive stream, the recorder and the folder remover are left
// out.
std::vector<pid_t> PulseServer::pids() const {
  std::vector<pid_t> all;
  for (pid_t pid : {server_, sessionManager_, pipewire_}) {
    if (pid > 0) all.push_back(pid);
  }
  return all;
}

// Inherited entries are dropped before new ones are added, since with a name given twice getenv()
// would commonly return the first, inherited value. The entries in more come last and are not
// filtered, which is how LD_LIBRARY_PATH gets back in for an unpacked server.
std::vector<std::string> PulseServer::environment(const std::vector<std::string>& more) const {
  std::vector<std::string> env;
  // Also whatever names another PipeWire, its parts, a bus or a display.
  auto replaced = [](const std::string& entry) {
    // Compared as prefixes. A name with its equals sign matches that one variable, so "HOME="
    // leaves HOMEPAGE=x alone; one ending in an underscore matches a family, so "PIPEWIRE_" also
    // drops PIPEWIRE_DEBUG=3.
    for (const char* name : {"XDG_RUNTIME_DIR=", "PULSE_RUNTIME_PATH=", "HOME=", "PULSE_SERVER=", "LD_LIBRARY_PATH=",
                             "XDG_CONFIG_HOME=", "XDG_STATE_HOME=", "XDG_DATA_HOME=", "DISPLAY=", "WAYLAND_DISPLAY=",
                             "PIPEWIRE_", "SPA_", "WIREPLUMBER_", "DBUS_"}) {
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
  if (kind_ == SoundServerKind::pipeWire) {
    env.push_back("PIPEWIRE_RUNTIME_DIR=" + dir_.string());
    env.push_back("PIPEWIRE_CONFIG_DIR=" + (dir_ / "pipewire").string());
    env.push_back("WIREPLUMBER_CONFIG_DIR=" + (dir_ / "wireplumber").string());
    env.push_back("XDG_CONFIG_HOME=" + (dir_ / "config").string());
    env.push_back("XDG_STATE_HOME=" + (dir_ / "state").string());
    env.push_back("XDG_DATA_HOME=" + (dir_ / "data").string());
    // Nothing here creates this socket, so a connection to either bus fails instead of reaching
    // the user's session or the system.
    const std::string noBus = "unix:path=" + (dir_ / "no-bus").string();
    env.push_back("DBUS_SESSION_BUS_ADDRESS=" + noBus);
    env.push_back("DBUS_SYSTEM_BUS_ADDRESS=" + noBus);
  }
  env.insert(env.end(), more.begin(), more.end());
  return env;
}

// Starts argv with standard input from /dev/null, standard output to the given file and standard
// error to the shared log; returns the pid, or -1. A pid proves only that the first program of the
// line was started: behind setpriv, a missing program shows as an early exit. setpriv replaces
// itself by the program, so the pid is the program's own and can be signalled and waited for
// directly.
pid_t PulseServer::spawn(const std::vector<std::string>& argv, const std::filesystem::path& output,
                         const std::vector<std::string>& more, const char* deathSignal) {
  // Through setpriv, which asks for SIGKILL when the test dies and then
  // runs the program: a test killed on its timeout (no destructor runs)
  // leaves no server or stream of its own behind. (posix_spawn itself
  // cannot ask for that, and a plain fork is not safe in a test process
  // of many threads, under ThreadSanitizer least of all.)
  static const bool haveSetpriv = ::access("/usr/bin/setpriv", X_OK) == 0;
  std::vector<std::string> line;
  // Linux sends this signal when the thread that made the child ends, not only when the whole
  // process does, so the calling thread has to outlive the children it starts.
  if (haveSetpriv) line = {"/usr/bin/setpriv", "--pdeathsig", deathSignal, "--"};
  line.insert(line.end(), argv.begin(), argv.end());
  std::vector<char*> args;
  // The pointers lead into line, and those below into env, so both vectors must stay unchanged
  // until posix_spawnp has returned.
  for (const auto& a : line) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto env = environment(more);
  std::vector<char*> envp;
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // Truncated on each start, so a file used again, such as probe.out, holds only the latest run's
  // answer. The log below is appended to instead, since all children share it and its text
  // explains a failed start.
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, (dir_ / "log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  pid_t pid = -1;
  const int err = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return err == 0 ? pid : -1;
}

// On false, why holds the reason and whatever was already started keeps running until stop() or
// the destructor ends it.
bool PulseServer::start(std::string& why) {
  std::error_code noTemporary;
  // mkdtemp writes the chosen name over the six X's, so it needs a string of its own to change.
  std::string pattern = (std::filesystem::temp_directory_path(noTemporary) / "vorna-pulse-XXXXXX").string();
  if (noTemporary || !::mkdtemp(pattern.data())) {
    why = "cannot make a temporary folder";
    return false;
  }
  dir_ = pattern;
  // Removes the folder when the test dies before its stop() (killed on
  // its timeout): told so by the same signal on the test's death that ends
  // the servers, here SIGTERM, which it traps. Only where that signal can
  // be asked for, else it would wait for good.
  if (::access("/usr/bin/setpriv", X_OK) == 0) {
    // The folder is passed as $0, so its name needs no quoting inside the script. The sleep runs
    // in the background under wait because a shell runs a trap only after a foreground command
    // ends, while wait is interrupted at once. The second rm, a second later, covers files that
    // ending servers still write during the first.
    folderRemover_ =
        spawn({"sh", "-c",
               "trap 'kill $! 2>/dev/null; rm -rf -- \"$0\" || { sleep 1; rm -rf -- \"$0\"; }; exit 0' TERM; "
               "while :; do sleep 86400 & wait $!; done",
               dir_.string()},
              "/dev/null", {}, "TERM");
  }
  if (!(kind_ == SoundServerKind::pipeWire ? startPipeWire(why) : startPulseAudio(why))) return false;
  // Plays endless silence, so the sink has a stream for as long as the server runs, whether or not
  // the tested program is playing.
  keepAlive_ = spawn({"pacat", "--playback", "--raw", "--device=vorna", "--rate=48000", "--channels=1",
                      "--format=s16le", "--latency-msec=20", "/dev/zero"},
                     dir_ / "keepalive.out");
  if (keepAlive_ < 0) {
    why = "pacat cannot be started";
    return false;
  }
  // Leaves pacat time to connect; nothing checks that it has.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  return true;
}

bool PulseServer::startPulseAudio(std::string& why) {
  socket_ = dir_ / "native";
  const std::optional<PulseAudioProgram> program = findPulseAudio();
  if (!program) {
    why = "no pulseaudio here (installed, or unpacked by scripts/install-deps.sh test)";
    return false;
  }
  std::vector<std::string> argv = {program->path};
  argv.insert(argv.end(), program->arguments.begin(), program->arguments.end());
  // With -n the default script is not read, so just the two modules named here are loaded. Without
  // daemonizing, the spawned process stays the server, and server_ remains the right pid to wait
  // for. The negative idle time keeps it running while no client is connected.
  argv.insert(argv.end(), {"-n", "--daemonize=no", "--system=false", "--disallow-exit", "--exit-idle-time=-1",
                           "--log-target=stderr", "--load=module-null-sink sink_name=vorna rate=48000 channels=1",
                           "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket_.string()});
  std::vector<std::string> more;
  if (!program->libraryPath.empty()) more.push_back("LD_LIBRARY_PATH=" + program->libraryPath);
  server_ = spawn(argv, dir_ / "server.out", more);
  if (server_ < 0) {
    why = "pulseaudio cannot be started";
    return false;
  }
  return awaitAnswer(why);
}

bool PulseServer::startPipeWire(std::string& why) {
  // pipewire-pulse's socket: PULSE_RUNTIME_PATH/native.
  socket_ = dir_ / "pulse" / "native";
  const std::optional<PipeWireProgram> program = findPipeWire();
  if (!program) {
    why =
        "no PipeWire with WirePlumber 0.4 (or 0.5 with VORNA_TEST_WIREPLUMBER_0_5=1) here (pipewire, wireplumber and "
        "pipewire-pulse installed, or "
        "unpacked by scripts/install-deps.sh test)";
    return false;
  }
  std::error_code failed;
  const std::filesystem::path configuration = dir_ / "pipewire";
  std::filesystem::create_directories(configuration / "pipewire.conf.d", failed);
  for (const char* name : {"pipewire.conf", "pipewire-pulse.conf", "client.conf"}) {
    // The check keeps the first failure: a later link that succeeds would clear the error code.
    if (!failed) std::filesystem::create_symlink(program->configuration / name, configuration / name, failed);
  }
  if (failed) {
    why = "cannot lay out PipeWire's configuration: " + failed.message();
    return false;
  }
  writeFile(configuration / "pipewire.conf.d" / "vorna-null-sink.conf", nullSinkFragment);
  if (!layOutWirePlumber(program->wireplumberData, dir_ / "wireplumber")) {
    why = "cannot lay out WirePlumber's configuration";
    return false;
  }

  auto programPath = [&](const char* name) {
    return program->bin.empty() ? std::string(name) : (program->bin / name).string();
  };
  pipewire_ = spawn({programPath("pipewire")}, dir_ / "pipewire.out", program->environment);
  if (pipewire_ < 0) {
    why = "pipewire cannot be started";
    return false;
  }
  // WirePlumber and pipewire-pulse give up at once where pipewire does not
  // answer yet: they start once its socket is there.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (!std::filesystem::exists(dir_ / "pipewire-0")) {
    // The exit is checked on each pass so that a pipewire that dies at once is reported with its
    // log straight away, not after the 15 seconds.
    if (const std::string gone = exitedServer(); !gone.empty() || std::chrono::steady_clock::now() > deadline) {
      std::ifstream log(dir_ / "log");
      why = (gone.empty() ? "pipewire made no socket within 15 s: " : gone + " exited at start: ") +
            std::string(std::istreambuf_iterator<char>(log), {});
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  sessionManager_ = spawn({programPath("wireplumber")}, dir_ / "wireplumber.out", program->environment);
  server_ = spawn({programPath("pipewire-pulse")}, dir_ / "server.out", program->environment);
  if (sessionManager_ < 0 || server_ < 0) {
    why = "wireplumber or pipewire-pulse cannot be started";
    return false;
  }
  return awaitAnswer(why);
}

// Names one server that has ended, or returns an empty string if none has. The table holds
// pointers to the members so that the reaped one can be set to -1, which keeps endChild() from
// signalling a pid that is no longer ours.
std::string PulseServer::exitedServer() {
  const std::pair<pid_t*, const char*> servers[] = {
      {&server_, kind_ == SoundServerKind::pipeWire ? "pipewire-pulse" : "pulseaudio"},
      {&sessionManager_, "wireplumber"},
      {&pipewire_, "pipewire"}};
  for (const auto& [pid, name] : servers) {
    if (*pid > 0 && exited(*pid)) {
      *pid = -1;
      return name;
    }
  }
  return "";
}

bool PulseServer::awaitAnswer(std::string& why) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  for (;;) {
    if (const std::string gone = exitedServer(); !gone.empty()) {
      std::ifstream log(dir_ / "log");
      why = gone + " exited at start: " + std::string(std::istreambuf_iterator<char>(log), {});
      return false;
    }
    // Asks as a real client would, so success covers the socket, the protocol and the access
    // together. The probe is waited for without a limit; the deadline is checked only between
    // probes.
    const pid_t probe = spawn({"pactl", "info"}, dir_ / "probe.out");
    int status = -1;
    if (probe > 0) ::waitpid(probe, &status, 0);
    if (probe > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      // WirePlumber makes the null sink the default one a moment after
      // pipewire-pulse answers; a PulseAudio's only sink is so at once.
      std::ifstream answer(dir_ / "probe.out");
      const std::string info(std::istreambuf_iterator<char>(answer), {});
      // The line end is part of the match, so a default sink whose name merely begins with vorna
      // is not accepted.
      if (info.find("Default Sink: vorna\n") != std::string::npos) return true;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      why = std::string(name()) + " did not answer with its null sink as the default within 15 s";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// Records the sink's monitor, which carries what is played into the sink, as raw 16-bit mono
// straight into monitor.raw through the recorder's standard output. True means only that parec was
// started, not that samples arrive.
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
  // Waits for the first bytes, the sign that the stream really runs. The call sets the error code
  // before it is tested, so a file that parec's start has not yet created also counts as still
  // waiting.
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
  // Reaps the recorder before the file is read, so nothing is added to it during the reading.
  endChild(recorder_);
  std::ifstream in(recording_, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Two bytes make a sample, and an odd last byte is dropped: 5 bytes give 2 samples.
  std::vector<std::int16_t> samples(bytes.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // The low byte comes first: 0x34 0x12 gives 0x1234, or 4660, and 0xff 0xff gives -1. Without
    // the casts to unsigned char, a low byte of 0x80 or more would be sign-extended and overwrite
    // the high one.
    samples[i] = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                           static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  }
  return samples;
}

// Runs a client against this server for at most 10 seconds. An empty string stands for a failed
// start, a timeout or a non-zero status, and also for a client that printed nothing.
std::string PulseServer::clientOutput(const std::vector<std::string>& argv) {
  const std::filesystem::path out = dir_ / "client.out";
  pid_t client = spawn(argv, out);
  if (client <= 0) return {};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int status = -1;
  while (::waitpid(client, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      endChild(client);
      return {};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  std::ifstream in(out);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::uint64_t PulseServer::recordedSoFar() const {
  std::error_code ignored;
  const auto size = std::filesystem::file_size(recording_, ignored);
  // Samples, not bytes: 96,000 bytes are 48,000 samples, one second at the recorder's rate. A file
  // that cannot be measured counts as empty.
  return ignored ? 0 : size / 2;
}

// Kills the server as a crash would, with no chance to say goodbye to its clients, leaves it away
// for the given time and brings it back at the same address. The recorder is ended and not started
// again; that is left to the caller.
bool PulseServer::restart(std::chrono::milliseconds down, std::string& why) {
  if (server_ > 0) {
    ::kill(server_, SIGKILL);
    ::waitpid(server_, nullptr, 0);
    server_ = -1;
  }
  endChild(recorder_);
  endChild(keepAlive_);
  std::this_thread::sleep_for(down);
  if (kind_ == SoundServerKind::pipeWire) {
    const std::optional<PipeWireProgram> program = findPipeWire();
    if (!program) {
      why = "PipeWire is gone";
      return false;
    }
    // Only pipewire-pulse is replaced. pipewire and WirePlumber keep running, and with them the
    // null sink.
    server_ = spawn({program->bin.empty() ? std::string("pipewire-pulse") : (program->bin / "pipewire-pulse").string()},
                    dir_ / "server.out", program->environment);
    if (server_ < 0 || !awaitAnswer(why)) return false;
  } else {
    std::error_code ignored;
    // A killed server leaves its socket file behind; it is removed so that the new one can bind to
    // the same path.
    std::filesystem::remove(socket_, ignored);
    if (!startPulseAudio(why)) return false;
  }
  keepAlive_ = spawn({"pacat", "--playback", "--raw", "--device=vorna", "--rate=48000", "--channels=1",
                      "--format=s16le", "--latency-msec=20", "/dev/zero"},
                     dir_ / "keepalive.out");
  return keepAlive_ > 0;
}

void PulseServer::stop() {
  // The clients end before the servers they are connected to, and the folder remover ends last
  // because its trap deletes the folder the others still write to.
  endChild(recorder_);
  endChild(keepAlive_);
  endChild(server_);
  endChild(sessionManager_);
  endChild(pipewire_);
  endChild(folderRemover_);
  if (!dir_.empty()) {
    std::error_code ignored;
    // Takes what the remover left, or the whole folder where no remover was started. Clearing dir_
    // lets the destructor call stop() again without effect.
    std::filesystem::remove_all(dir_, ignored);
    dir_.clear();
  }
}

}  // namespace vorna::test
