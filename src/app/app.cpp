#include "app/app.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "app/command_line.h"
#include "app/history_file.h"
#include "app/pitch_test_command.h"
#include "app/progress_command.h"
#include "app/session_clock.h"
#include "app/settings.h"
#include "app/training_command.h"
#include "console/colour_palette.h"
#include "console/keyboard_queue.h"
#include "console/screen_renderer.h"
#include "console/text_screen.h"
#include "history/quiz_recorder.h"
#include "history/training_recorder.h"
#include "platform/audio/audio_output.h"
#include "platform/audio/audio_reconnecting.h"
#include "platform/audio/audio_setting.h"
#include "platform/audio/audio_thread.h"
#include "platform/audio/gm_instrument.h"
#include "platform/audio/gm_mix_programs.h"
#include "platform/audio/heard_sound.h"
#include "platform/audio/pulse_client_folder.h"
#include "platform/system/coalesced_call.h"
#include "platform/system/fd_io.h"
#include "platform/system/signals.h"
#include "platform/system/sleep_wait_timer.h"
#include "platform/system/standard_streams.h"
#include "platform/system/system_clock.h"
#include "platform/terminal/keyboard_reader.h"
#include "platform/terminal/locale_encoding.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_questions.h"
#include "platform/terminal/terminfo_entry.h"
#include "quiz/quiz_machine.h"
#include "runtime/break_keys.h"
#include "runtime/error_report.h"
#include "runtime/program.h"
#include "runtime/program_ending.h"
#include "runtime/run_time_error.h"
#include "runtime/terminal_encoding.h"
#include "tone/tone_path.h"

namespace vorna {

namespace {

// A bad setting or arguments.
constexpr int statusBadUse = 2;
// The report meant for standard output could not be written there.
constexpr int statusOutputLost = 1;

// Wait steps of the closing prompt's pause: 0.2 s at the default unit.
constexpr std::uint32_t closingPauseSteps = 2000;

// While the console is taken over, a standard error that is the terminal
// points at /dev/null, so no library message lands on the screen. It comes
// back at the hand-back.
class QuietStandardError {
 public:
  QuietStandardError() {
    if (::isatty(STDERR_FILENO) != 1) return;
    saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
    if (null >= 0) ::close(null);
  }
  ~QuietStandardError() { restore(); }
  void restore() {
    if (saved_ < 0) return;
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
  }

 private:
  int saved_ = -1;
};

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Inside tmux or GNU screen (by the environment either sets).
bool insideMultiplexer(const char* term) {
  const std::string_view name = term != nullptr ? term : "";
  return std::getenv("TMUX") != nullptr || std::getenv("STY") != nullptr || startsWith(name, "tmux") ||
         startsWith(name, "screen");
}

bool isKitty(const char* term) {
  return (term != nullptr && std::string_view(term) == "xterm-kitty") || std::getenv("KITTY_WINDOW_ID") != nullptr;
}

// The tones' timbre: the test's own setting under --test; else the
// timbre set, or the square for the quiz and mix for a training session.
Timbre timbreOf(const Settings& settings, CommandLine::Mode mode) {
  if (mode == CommandLine::Mode::test) return settings.testTimbre;
  return settings.timbre.value_or(mode == CommandLine::Mode::train ? Timbre::mix : Timbre::square);
}

class App {
 public:
  App(const Settings& settings, const ConsoleFlags& flags, CommandLine::Mode mode = CommandLine::Mode::quiz,
      Instrument* instrument = nullptr)
      : settings_(settings),
        flags_(flags),
        mode_(mode),
        history_(openHistory(settings)),
        recorder_(makeRecorder()),
        waits_(settings.unitMicroseconds),
        machine_({nullptr, nullptr, clock_, waits_, !flags.stdinIsConsole}, {recorder_ ? &*recorder_ : nullptr}) {
    // Mix draws its timbres from a source of its own, seeded here from the
    // time (which cannot fail): the quiz's draws are not touched.
    parts_.tones.driver().setTimbre(
        timbreOf(settings, mode),
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    parts_.tones.driver().setInstrument(instrument);
    if (history_)
      trainingRecorder_.emplace(
          localDateTimeNow, [this](const std::vector<HistoryRecord>& records) { history_->appendQuiz(records); },
          mode == CommandLine::Mode::test ? testMode : trainMode, noteTimbres());
  }

  int run();
  // From any thread: an instrument mix draws from too, from the next note.
  void offerMixInstrument(Instrument* instrument) { parts_.tones.driver().offerInstrument(instrument); }

 private:
  static std::optional<HistoryFile> openHistory(const Settings& settings);
  std::optional<QuizRecorder> makeRecorder();
  // The records' timbres, from the machine's sample clock (made after the
  // recorders: reached only once the quiz runs).
  NoteTimbreSource noteTimbres();
  // The answers and trials not handed on yet, kept (a quiz's marked
  // unfinished); from the quiz's thread at its end, or the signal thread.
  void keepRecordsSoFar();
  void takeOverConsole();
  void startServices();
  ProgramEnding runQuizToItsEnd();
  // vorna --train, from where the history left it.
  QuizEnd runTraining();
  // Console output as the operating system writes it: into the screen
  // when standard output is the console, else to standard output in the
  // locale's encoding (UTF-8 unless it is EUC-JP or Shift-JIS).
  void consoleOut(std::string_view shiftJis);
  // Writes to standard output; the first failure is kept for endStatus.
  void standardOut(std::string_view bytes);
  // The exit status, once the terminal is handed back: a report lost on
  // standard output is told on standard error, and the status is not 0.
  int endStatus(int status) const;
  void pressAnyKeyPrompt();
  void handBack();
  // When the sound is heard, while an audio thread runs.
  const HeardPosition* heardPosition() const { return audio_ && audio_->running() ? &audio_->heard() : nullptr; }
  // The signal thread's end on a signal that ends the program.
  void emergencyEnd();
  // Job control, on the signal thread's job-control thread: the terminal
  // handed back before the program stops, and taken again (with the whole
  // screen shown) once it runs on in the foreground. Neither does anything
  // once an end has begun.
  void suspend();
  void resume();
  void resized();

  // First: made before any other part (and any thread), removed last.
  PulseClientFolder pulseFolder_;
  Settings settings_;
  ConsoleFlags flags_;
  // vorna --train or --test: the training session or the pitch test
  // instead of the quiz.
  CommandLine::Mode mode_;
  // The locale's character set: the screen's, the reports' and the keys'.
  const TerminalEncoding encoding_ = localeEncoding();
  // With VORNA_HISTORY set: the file and what records each completed quiz
  // (the quiz machine's observer).
  std::optional<HistoryFile> history_;
  std::optional<QuizRecorder> recorder_;
  std::optional<TrainingRecorder> trainingRecorder_;  // --train, --test: each trial
  // The Linux ports of the quiz machine; its tone path runs on the audio
  // sample clock.
  SystemClock clock_;
  SleepWaitTimer waits_;
  QuizMachine machine_;
  // The machine's parts the start-up and the end sequence work with.
  QuizMachine::Outside parts_ = machine_.outside();
  BreakKeys& breakKeys_ = parts_.breakKeys;
  KeyboardQueue& keys_ = parts_.keys;
  TextScreen& screen_ = parts_.screen;
  ToneQueue& queue_ = parts_.tones.queue();
  const Program& program_ = parts_.program;

  std::unique_ptr<Terminal> terminal_;
  KeyboardSetup keyboard_;  // what the keyboard reader starts with
  std::unique_ptr<ScreenRenderer> renderer_;
  std::unique_ptr<QuietStandardError> quietStderr_;
  std::unique_ptr<CoalescedCall> repaint_;
  std::unique_ptr<SignalThread> signals_;
  std::unique_ptr<KeyboardReader> reader_;
  std::unique_ptr<AudioOutput> audioOutput_;
  ReconnectingAudioOutput* reconnecting_ = nullptr;  // audioOutput_, when it is one
  std::unique_ptr<AudioThread> audio_;
  std::unique_ptr<HeardSound> heardSound_;
  std::optional<std::string> audioFailure_;
  std::optional<std::string> stdoutFailure_;
  std::atomic<bool> handedBack_{false};
  // An end has begun (the signal thread's or the main thread's).
  std::atomic<bool> ending_{false};
  // Held while the console is handed back or taken again.
  std::mutex consoleMutex_;
};

std::optional<HistoryFile> App::openHistory(const Settings& settings) {
  if (!settings.historyPath) return std::nullopt;
  return std::optional<HistoryFile>(std::in_place, *settings.historyPath, settings.historyStateFolder);
}

std::optional<QuizRecorder> App::makeRecorder() {
  if (!history_) return std::nullopt;
  return std::optional<QuizRecorder>(
      std::in_place, localDateTimeNow,
      [this](const std::vector<HistoryRecord>& records) { history_->appendQuiz(records); }, steadyMilliseconds,
      noteTimbres(),
      QuizRecorder::NoteHeard{
          [this] { return SteadyTrainingTime(&queue_, heardPosition()).lastNoteQueued(); },
          [this](std::uint64_t note) { return SteadyTrainingTime(&queue_, heardPosition()).heardMs(note); }});
}

NoteTimbreSource App::noteTimbres() {
  return {[this] { machine_.outside().tones.driver().markNextNote(); },
          [this] { return machine_.outside().tones.driver().markedNoteName(); }};
}

void App::keepRecordsSoFar() {
  try {
    if (recorder_) recorder_->handOnUnfinished();
    if (trainingRecorder_) trainingRecorder_->flush();
  } catch (...) {
    // Only memory can run out here; the end goes on without the records.
  }
}

void App::takeOverConsole() {
  terminal_ = Terminal::openConsole(flags_);
  // The terminal's own description, where it has one; the key decoder's
  // built-in sequences serve the others.
  std::string keypadLocal;
  if (std::optional<TerminfoEntry> entry = readTerminfoEntry(std::getenv("TERM"))) {
    terminal_->setKeypadStrings(entry->keypadTransmit, entry->keypadLocal);
    keypadLocal = entry->keypadLocal;
    keyboard_.keyStrings = std::move(entry->keys);
  }
  terminal_->takeOver();
  const char* term = std::getenv("TERM");
  const TerminalAnswers answers =
      worthAsking(term != nullptr ? term : "") ? askTerminal(*terminal_, keyboard_.typedAhead) : TerminalAnswers{};
  TerminalDefaults defaults{answers.cursorShape, std::nullopt};
  // The background as the terminal told it; else as COLORFGBG tells it
  // (terminals that do not answer, tmux and screen among them); else not
  // known, and the hand-back leaves the terminal's own colours.
  if (answers.background) {
    defaults.lightBackground = isLight(*answers.background);
  } else if (const char* colorFgBg = std::getenv("COLORFGBG")) {
    defaults.lightBackground = lightBackgroundFromColorFgBg(colorFgBg);
  }
  // tmux and screen keep their windows' sizes to themselves; elsewhere a
  // terminal too small is asked to grow (and asked back at the end).
  if (!insideMultiplexer(term)) terminal_->requestMinimumSize();
  defaults.kitty = isKitty(term);
  TerminalSize size{ScreenRenderer::neededColumns, ScreenRenderer::neededRows};
  if (auto s = terminal_->size()) size = *s;
  const ColourMode colours = settings_.colour.value_or(
      colourModeFor({std::getenv("TERM"), std::getenv("COLORTERM"), std::getenv("TMUX") != nullptr}));
  renderer_ = std::make_unique<ScreenRenderer>(*terminal_, colours, size.columns, size.rows, defaults, encoding_);
  keyboard_.encoding = encoding_;
  // Raw mode takes the suspend character off the terminal's signals: typed,
  // it stops the program's process group as the terminal would have, and
  // the signal thread hands the terminal back first as for any SIGTSTP.
  keyboard_.suspendByte = terminal_->suspendCharacter();
  keyboard_.suspend = [] { ::kill(0, SIGTSTP); };
  screen_.setObserver(renderer_.get());
  // The shape the terminal told, when it told one; else it is left alone.
  std::string fatalRestore = keypadLocal + std::string(ScreenRenderer::emergencyRestore());
  if (answers.cursorShape) fatalRestore += "\x1b[" + std::to_string(*answers.cursorShape) + " q";
  installFatalSignalHandlers(terminal_->screenFd(), fatalRestore, terminal_->modeFd(), terminal_->savedMode());
  quietStderr_ = std::make_unique<QuietStandardError>();
  // A resize is shown from a thread of its own: a terminal that does not
  // read may hold the repaint, never the signal thread.
  repaint_ = std::make_unique<CoalescedCall>([this] { resized(); });
  signals_ = std::make_unique<SignalThread>(SignalActions{
      [this] { repaint_->request(); },
      [this] { breakKeys_.post(BreakKey::ctrlC); },
      [this](int) { emergencyEnd(); },
      [this] { suspend(); },
      [this] { resume(); },
  });
}

void App::startServices() {
  reader_ = std::make_unique<KeyboardReader>(STDIN_FILENO, keys_, breakKeys_, std::move(keyboard_));
  audio_ = std::make_unique<AudioThread>(parts_.tones.driver(), *audioOutput_);
  // An output that breaks while the quiz runs leaves it without a generator
  // from then on, as if there had never been one: the wait in progress and
  // every later tone operation raise error 5.
  audio_->setFailureHandler([this] { queue_.setGeneratorAvailable(false); });
  AudioStatus status = audio_->start();
  if (status.available) {
    // What the screen shows after a note is seen when the note is heard.
    heardSound_ = std::make_unique<HeardSound>(queue_, audio_->heard());
    terminal_->holdForSound(*heardSound_);
  }
  if (!status.available) {
    // The quiz runs on; every tone operation now raises error 5, and the
    // reason is told once the terminal is handed back.
    queue_.setGeneratorAvailable(false);
    audioFailure_ = status.error;
  }
}

void App::resized() {
  if (auto size = terminal_->size()) renderer_->setTerminalSize(size->columns, size->rows);
}

void App::emergencyEnd() {
  queue_.silence();
  // A write waiting for a terminal that does not read gives up, so the
  // locks it holds (a repaint's, a suspension's) are free for the hand-back.
  ending_ = true;
  terminal_->beginEnding();
  std::lock_guard lock(consoleMutex_);
  if (!handedBack_.exchange(true)) {
    renderer_->handBack();
    terminal_->restoreRequestedSize();
    terminal_->restoreMode();
    if (quietStderr_) quietStderr_->restore();
  }
  // Once the terminal is handed back: what was answered so far is kept,
  // after any append the quiz's thread has under way.
  keepRecordsSoFar();
  // The process dies by the signal next: no destructor runs.
  pulseFolder_.remove();
}

void App::suspend() {
  std::lock_guard lock(consoleMutex_);
  if (handedBack_ || ending_) return;
  renderer_->suspend();
  terminal_->restoreMode();
}

void App::resume() {
  // The time the program was stopped is the sound's too: not made up.
  if (reconnecting_ != nullptr) reconnecting_->continued();
  std::lock_guard lock(consoleMutex_);
  if (handedBack_ || ending_) return;
  // Continued in the background: the terminal is taken at the fg that
  // continues the program again.
  if (terminal_->modeFd() >= 0 && ::tcgetpgrp(terminal_->modeFd()) != ::getpgrp()) return;
  // After a stop the program did not see (SIGSTOP) the shell has put its own
  // mode in place: back to the saved mode first, so that is the one kept.
  terminal_->restoreMode();
  terminal_->takeOver();
  renderer_->resume();
}

void App::consoleOut(std::string_view shiftJis) {
  if (flags_.stdoutIsConsole) {
    screen_.writeConsole(shiftJis);
  } else {
    standardOut(toTerminalText(shiftJis, encoding_));
  }
}

void App::standardOut(std::string_view bytes) {
  if (!writeAll(STDOUT_FILENO, bytes) && !stdoutFailure_) stdoutFailure_ = std::strerror(errno);
}

void App::pressAnyKeyPrompt() {
  consoleOut("\r\n");
  consoleOut(pressAnyKeyText());
  waits_.waitSteps(closingPauseSteps);
  // Keys typed before now, break keys included, do not answer the prompt.
  keys_.discardAll();
  if (!breakKeys_.paused()) breakKeys_.waitWhilePausedThenTakeBreak();
  for (;;) {
    if (keys_.takeKey()) break;
    if (keys_.inputEnded()) break;  // the terminal has gone: no key can come
    // CTRL+C and STOP are keys too, even though they never reach the queue.
    if (breakKeys_.breakPending() && !breakKeys_.paused()) {
      breakKeys_.waitWhilePausedThenTakeBreak();
      break;
    }
    keys_.waitForKey();
  }
  consoleOut("\r\n");
}

void App::handBack() {
  // Whichever end comes first (this one or the signal thread's) hands the
  // console back.
  ending_ = true;
  if (terminal_) terminal_->beginEnding();
  {
    std::lock_guard lock(consoleMutex_);
    if (!handedBack_.exchange(true)) {
      if (renderer_) renderer_->handBack();
      if (terminal_) terminal_->restoreRequestedSize();
      if (terminal_) terminal_->restoreMode();
      if (quietStderr_) quietStderr_->restore();
    }
  }
  screen_.setObserver(nullptr);
  if (reader_) reader_->stop();
  if (audio_) audio_->stop();
  if (signals_) signals_->stop();
  if (repaint_) repaint_->stop();
  if (terminal_) terminal_->endHolding();
  removeFatalSignalHandlers();
}

QuizEnd App::runTraining() {
  TrainingStart start;
  if (settings_.historyPath) start = trainingStartFromHistory(*settings_.historyPath, masteryBoundsOf(settings_));
  TrainingObserver* observer = trainingRecorder_ ? &*trainingRecorder_ : nullptr;
  return runTrainingCommand(machine_, settings_, !audioFailure_, observer, std::move(start), heardPosition());
}

ProgramEnding App::runQuizToItsEnd() {
  // Without a sound output the reset would already fail; the quiz's own
  // reset at its first line reports that under line 10.
  // The test's records (mode "test") go to the history as the training's.
  TrainingObserver* const testObserver = trainingRecorder_ ? &*trainingRecorder_ : nullptr;
  const QuizEnd end = mode_ == CommandLine::Mode::train ? runTraining()
                      : mode_ == CommandLine::Mode::test
                          ? runPitchTestCommand(machine_, settings_, testObserver, !audioFailure_, heardPosition())
                          : machine_.run(!audioFailure_);
  if (end.ending == ProgramEnding::breakKey) {
    keys_.discardAll();
    consoleOut(breakMessage());
  } else if (end.ending == ProgramEnding::errorReport) {
    consoleOut(runtimeErrorReport(end.errorCode, end.failurePosition, program_.lines()));
  }
  return end.ending;
}

int App::run() {
  // Before the terminal is touched: a history that cannot be used (a
  // link, another user's file) is refused with its reason.
  if (history_) {
    if (std::string refused = history_->checkBeforeQuiz(); !refused.empty()) {
      std::fprintf(stderr, "%s\n", refused.c_str());
      return statusBadUse;
    }
  }
  // Before the terminal is touched, and without waiting: an output that
  // cannot be had is refused with its reason.
  audioOutput_ = makeAudioOutput(settings_.audio);
  if (settings_.audioReconnectSeconds > 0 && audioOutputReconnects(settings_.audio)) {
    auto reconnecting = std::make_unique<ReconnectingAudioOutput>(
        std::move(audioOutput_), std::chrono::duration_cast<SteadyTime::Clock::duration>(
                                     std::chrono::duration<double>(settings_.audioReconnectSeconds)));
    reconnecting_ = reconnecting.get();
    audioOutput_ = std::move(reconnecting);
  }
  if (std::string refused = audioOutput_->prepare(); !refused.empty()) {
    std::fprintf(stderr, "vorna: VORNA_AUDIO: %s\n", refused.c_str());
    return statusBadUse;
  }
  try {
    takeOverConsole();
    startServices();
  } catch (const std::system_error&) {
    // A service could not be started (a thread, a pipe, a signal source):
    // the start-up failure, reported by its message alone.
    handBack();
    standardOut(toTerminalText(runtimeErrorReport(errorGroup::startup | 0x01, 0, program_.lines()), encoding_));
    return endStatus(exitStatusOf(ProgramEnding::startupFailure));
  }
  ProgramEnding ending = ProgramEnding::lowLevel;
  std::exception_ptr escaped;
  try {
    ending = runQuizToItsEnd();
  } catch (...) {
    escaped = std::current_exception();
  }
  // A session broken off or failed keeps every trial done (its end
  // screen has handed them on already); a quiz cut short, its answers,
  // marked unfinished.
  keepRecordsSoFar();
  queue_.silence();
  if (showsClosingPrompt(ending, flags_.stdinIsConsole, flags_.stdoutIsConsole)) {
    try {
      pressAnyKeyPrompt();
    } catch (...) {
      // The end goes on whatever the prompt met.
    }
  }
  handBack();
  if (!audioFailure_ && audio_ && !audio_->failure().empty()) audioFailure_ = audio_->failure();
  if (audioFailure_) std::fprintf(stderr, "%s\n", audioUnavailableMessage(*audioFailure_).c_str());
  if (history_ && history_->notice()) std::fprintf(stderr, "%s\n", history_->notice()->c_str());
  if (history_ && history_->failure()) std::fprintf(stderr, "%s\n", history_->failure()->c_str());
  if (ending == ProgramEnding::lowLevel) standardOut(lowLevelFaultReport(lowLevelFaultOf(escaped)));
  return endStatus(exitStatusOf(ending));
}

int App::endStatus(int status) const {
  if (!stdoutFailure_) return status;
  std::fprintf(stderr, "vorna: the report could not be written to standard output: %s\n", stdoutFailure_->c_str());
  return status == 0 ? statusOutputLost : status;
}

}  // namespace

int runApp(int argc, char** argv) {
  // Before anything is opened: a closed standard stream must not become the
  // terminal or the sound file.
  if (!openClosedStandardStreams()) return exitStatusOf(ProgramEnding::lowLevel);
  const std::optional<CommandLine> line = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!line) {
    std::fprintf(stderr, "%s\n", usageLine().c_str());
    return statusBadUse;
  }
  if (line->mode == CommandLine::Mode::help) {
    return writeAll(STDOUT_FILENO, utf8ToTerminalText(helpText(), localeEncoding()))
               ? 0
               : exitStatusOf(ProgramEnding::lowLevel);
  }
  if (line->mode == CommandLine::Mode::version) {
    return writeAll(STDOUT_FILENO, versionText()) ? 0 : exitStatusOf(ProgramEnding::lowLevel);
  }
  SettingsResult settings = readSettings(processEnvironment());
  if (!settings.settings) {
    std::fprintf(stderr, "%s\n", settings.error.c_str());
    return statusBadUse;
  }
  // A standard output whose reader has gone must not kill the program
  // (before the terminal is handed back, or silently in the middle of the
  // report): the write fails instead, and that is told.
  ::signal(SIGPIPE, SIG_IGN);
  if (line->mode == CommandLine::Mode::progress)
    return runProgressReport(*line, *settings.settings, processEnvironment());
  // Before any thread starts, so that every thread inherits the mask.
  blockAsyncSignals();
  // The gm: timbre's instrument, before the terminal is touched: without
  // FluidSynth or a SoundFont the setting is refused (--test plays its own
  // timbre).
  GmInstrumentResult gm;
  if (settings.settings->timbre == Timbre::gm && line->mode != CommandLine::Mode::test) {
    gm = openGmInstrument(settings.settings->gmProgram, settings.settings->soundFont, AudioFormat{}.sampleRate);
    if (!gm.instrument) {
      std::fprintf(stderr, "vorna: VORNA_TIMBRE=gm:%d cannot be played: %s\n", settings.settings->gmProgram,
                   gm.error.c_str());
      return statusBadUse;
    }
  }
  ConsoleFlags flags = readConsoleFlags();
  // Mix's General MIDI programs (none without FluidSynth or a SoundFont),
  // found on a thread of their own and handed to the tones once ready;
  // nothing of it for any other timbre. Their instrument outlives the
  // program's parts; the thread is stopped before those go.
  std::optional<GmMixPrograms> mixPrograms;
  try {
    App app(*settings.settings, flags, line->mode, gm.instrument.get());
    struct StopFirst {
      std::optional<GmMixPrograms>& programs;
      ~StopFirst() {
        if (programs) programs->stop();
      }
    } stopFirst{mixPrograms};
    if (timbreOf(*settings.settings, line->mode) == Timbre::mix) {
      const EnvironmentLookup environment = processEnvironment();
      GmMixPrograms::Options options;
      options.soundFontSetting = settings.settings->soundFont;
      options.cachePath = gmFitCachePath(environment("XDG_CACHE_HOME"), environment("HOME"));
      options.sampleRate = AudioFormat{}.sampleRate;
      try {
        mixPrograms.emplace(options, [&app](GmInstrument* instrument) { app.offerMixInstrument(instrument); });
      } catch (const std::system_error&) {
        // No thread for it: mix plays its own timbres.
      }
    }
    return app.run();
  } catch (...) {
    // Nothing of the console is taken over yet when the program's parts
    // cannot even be made.
    writeAll(STDOUT_FILENO, lowLevelFaultReport(lowLevelFaultOf(std::current_exception())));
    return exitStatusOf(ProgramEnding::lowLevel);
  }
}

}  // namespace vorna
