#pragma once
// A private PulseAudio server for tests: a null sink at 48 kHz mono, a
// native-protocol socket in a temporary folder, a keep-alive stream, and a
// recorder on the sink's monitor. The folder is made in the temporary
// directory (TMPDIR, else /tmp).
//
// What works here (as root, no D-Bus, no X): pulseaudio started with -n (no
// default script), --daemonize=no, --system=false, --disallow-exit,
// --exit-idle-time=-1, and the two modules loaded on the command line; its
// own XDG_RUNTIME_DIR, PULSE_RUNTIME_PATH and HOME in the temporary folder
// (it warns about running as root and about the missing cookie and D-Bus,
// and serves anyway; the socket takes anonymous clients). An idle null
// sink makes a new stream wait up to 2 s for its first period, so a
// keep-alive stream of zeros (pacat from /dev/zero, 20 ms latency) keeps
// the sink running; zeros leave the mix unchanged. A test that dies (its
// timeout) takes its server and streams with it, and its folder is
// removed.
//
// The same server can be PipeWire instead: pipewire, WirePlumber and
// pipewire-pulse (PipeWire's PulseAudio server, which the same clients
// reach through the same protocol), as desktops run them now, with the
// runtime folder, the configuration folders and the socket in the
// temporary folder. pipewire reads its packaged configuration and a
// fragment that adds the null sink (support.null-audio-sink, "vorna", 48
// kHz mono); WirePlumber runs its packaged scripts with only the default
// access, the default nodes and the linking policy enabled: no device
// monitor (it would take the machine's sound cards), no portal, no D-Bus
// (the bus addresses name a socket that does not exist, so nothing is
// started on a bus either).

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vorna::test {

enum class SoundServerKind { pulseAudio, pipeWire };
// "PulseAudio" or "PipeWire".
const char* serverName(SoundServerKind kind);
// How a test's parameter of this kind is shown (GoogleTest finds it).
void PrintTo(SoundServerKind kind, std::ostream* out);

// The pulseaudio program to run: the installed one when there is one, else
// the copy that scripts/install-deps.sh unpacks into build-deps/pulseaudio
// (never installed, so no sound server is switched on for the machine's
// users), run with its own modules and core library.
struct PulseAudioProgram {
  std::string path;
  std::vector<std::string> arguments;  // before the server's own
  std::string libraryPath;             // LD_LIBRARY_PATH, or empty
};
std::optional<PulseAudioProgram> findPulseAudio();

// PipeWire's three programs, with WirePlumber 0.4 (its Lua scripts) or 0.5
// and later (wireplumber.conf): the
// installed ones when all three are, else
// the copy that scripts/install-deps.sh unpacks into build-deps/pipewire
// (never installed, for the same reason), run with its own libraries,
// modules and plugins.
struct PipeWireProgram {
  std::filesystem::path bin;              // the programs' folder, empty for PATH
  std::filesystem::path configuration;    // pipewire.conf and pipewire-pulse.conf
  std::filesystem::path wireplumberData;  // WirePlumber's scripts and configuration
  std::vector<std::string> environment;   // for the unpacked copy: where its parts are
};
std::optional<PipeWireProgram> findPipeWire();

class PulseServer {
 public:
  explicit PulseServer(SoundServerKind kind = SoundServerKind::pulseAudio) : kind_(kind) {}
  ~PulseServer();  // stop()
  PulseServer(const PulseServer&) = delete;
  PulseServer& operator=(const PulseServer&) = delete;

  // Starts the server and the keep-alive stream; false with the reason
  // when the server cannot run here.
  bool start(std::string& why);
  SoundServerKind kind() const { return kind_; }
  const char* name() const { return serverName(kind_); }
  // The PULSE_SERVER value that reaches this server.
  std::string address() const { return "unix:" + socket_.string(); }
  // The ALSA device that plays through it (with PULSE_SERVER set): the
  // pulse plugin's own device. ALSA's "default" goes there only where the
  // pulseaudio package's ALSA configuration is installed.
  static std::string alsaDevice() { return "pulse"; }
  // The process id of the server that clients talk to (pulseaudio, or
  // pipewire-pulse), to stop and continue it; -1 when none runs.
  pid_t pid() const { return server_; }
  // Every server process: the one above, and PipeWire's WirePlumber and
  // pipewire itself.
  std::vector<pid_t> pids() const;
  // The temporary folder of its socket, log and runtime files (removed by
  // stop()), empty before start().
  const std::filesystem::path& folder() const { return dir_; }

  // Records the sink's monitor (48 kHz mono s16) until stopRecording.
  bool startRecording();
  // The same, returning once the recorder's first samples have come (it
  // can take a second or more to connect): for a test whose stream is not
  // playing yet. The recording then holds all of a stream's first sound.
  bool startRecordingAndWait();
  std::vector<std::int16_t> stopRecording();
  // The file the recorder writes, as it grows (for timing its samples).
  const std::filesystem::path& recordingPath() const { return recording_; }
  // What a client program (pactl ...) run against the server prints; empty
  // when it fails or takes more than 10 s.
  std::string clientOutput(const std::vector<std::string>& argv);
  // Samples the recorder has written so far (its file grows as it records).
  std::uint64_t recordedSoFar() const;

  // Kills the server that clients talk to (SIGKILL, as a crash), waits
  // down, and starts a new one on the same socket with its null sink and
  // the keep-alive stream; the recorder, gone with the old one, is not
  // started again. PulseAudio: pulseaudio itself; PipeWire: pipewire-pulse
  // (pipewire and its sink stay). False with the reason when the new one
  // does not answer.
  bool restart(std::chrono::milliseconds down, std::string& why);

  void stop();

 private:
  // more: further environment entries for the child; deathSignal: what
  // it gets when the test dies.
  pid_t spawn(const std::vector<std::string>& argv, const std::filesystem::path& output,
              const std::vector<std::string>& more = {}, const char* deathSignal = "KILL");
  std::vector<std::string> environment(const std::vector<std::string>& more) const;
  bool startPulseAudio(std::string& why);
  bool startPipeWire(std::string& why);
  // Waits until a client gets an answer (and, from PipeWire, until the
  // null sink is the default one).
  bool awaitAnswer(std::string& why);
  // The server that exited, or empty.
  std::string exitedServer();

  SoundServerKind kind_;
  std::filesystem::path dir_;
  std::filesystem::path socket_;
  std::filesystem::path recording_;
  pid_t server_ = -1;
  pid_t sessionManager_ = -1;  // WirePlumber
  pid_t pipewire_ = -1;
  pid_t folderRemover_ = -1;
  pid_t keepAlive_ = -1;
  pid_t recorder_ = -1;
};

}  // namespace vorna::test
