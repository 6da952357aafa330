// Sound through ALSA's pulse plugin into the suite's private PulseAudio
// while every core of the machine is busy: notes that start after the
// audio thread has slept (the output ran dry in between) must all sound,
// and the quiz must never stop waiting for a tick. The busy loops are
// started and stopped here, by their process ids.

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio_alsa.h"
#include "platform/audio_thread.h"
#include "support/audio_analysis.h"
#include "support/busy_loops.h"
#include "support/pty_terminal.h"
#include "support/pulse_server.h"
#include "support/tone_path.h"
#include "tone/sample_clock.h"
#include "tone/tone_player.h"
#include "tone/tone_queue.h"

namespace vorna {
namespace {

using namespace std::chrono_literals;

// The stretches of sound in a recording, each with its pitch (0 when too
// short to tell).
struct Sound {
  std::size_t start;
  std::size_t length;
  double hz;
};

std::vector<Sound> soundsIn(const std::vector<std::int16_t>& s) {
  std::vector<Sound> out;
  for (const test::SoundStretch& st : test::soundStretches(s)) {
    out.push_back({st.start, st.length, test::fittedFrequency(s.data() + st.start, st.length, 48000.0)});
  }
  return out;
}

// The notes in a recording: a note is a sound and the pieces that follow
// it at the same pitch (either too short to tell) until maxSpan samples after
// its start. A drop-out inside a note thus leaves one note, and notes of
// one pitch that start further apart than maxSpan stay apart.
struct Heard {
  std::vector<Sound> notes;  // start, span and pitch of each
  std::size_t dropOuts = 0;  // silences inside notes
};

Heard notesIn(const std::vector<Sound>& sounds, std::size_t maxSpan) {
  Heard heard;
  for (const Sound& s : sounds) {
    if (!heard.notes.empty()) {
      Sound& note = heard.notes.back();
      const bool samePitch = s.hz == 0 || note.hz == 0 || std::abs(test::centsBetween(s.hz, note.hz)) < 50;
      if (samePitch && s.start + s.length - note.start <= maxSpan) {
        note.length = s.start + s.length - note.start;
        if (note.hz == 0) note.hz = s.hz;
        ++heard.dropOuts;
        continue;
      }
    }
    heard.notes.push_back(s);
  }
  return heard;
}

std::string describe(const std::vector<Sound>& sounds) {
  std::string text;
  for (const Sound& s : sounds) {
    text +=
        std::to_string(s.start) + "+" + std::to_string(s.length) + "@" + std::to_string(static_cast<int>(s.hz)) + " ";
  }
  return text;
}

class AudioUnderLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!server_.start(why)) GTEST_SKIP() << "PulseAudio cannot start here: " << why;
  }
  test::PulseServer server_;
};

// The output driven directly, in a child process so that a hang is a
// failure and not a test that never ends: an eighth note (130 ticks), a
// pause long enough for the audio thread to sleep and the stream to run
// dry, and again, the notes alternating between two pitches.
TEST_F(AudioUnderLoad, EveryNoteAfterAPauseSounds) {
  constexpr int rounds = 25;
  const char* const notes[2] = {"mfl8O3A", "mfl8O2C"};
  const double hz[2] = {880.0, 262.0};
  ASSERT_TRUE(server_.startRecording());
  int status = -1;
  {
    test::BusyLoops busy(test::BusyLoops::everyCore());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::setenv("PULSE_SERVER", server_.address().c_str(), 1);
      AlsaAudioOutput output(test::PulseServer::alsaDevice());
      test::TonePath path(output);
      auto [driver, queue, player, thread] = path.parts();
      if (!thread.start().available) std::_Exit(2);
      std::this_thread::sleep_for(500ms);  // the recorder has started
      for (int r = 0; r < rounds; ++r) {
        player.playTones(notes[r % 2]);
        player.playTones("mf");  // until the note's last tick
        // Pauses from just past the thread's sleep to beyond the stream's
        // prebuffer and buffer times.
        static constexpr int pauseMs[] = {60, 700, 120, 400, 250};
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs[r % 5]));
      }
      queue.silence();
      thread.stop();
      std::_Exit(thread.failure().empty() ? 0 : 3);
    }
    const auto deadline = std::chrono::steady_clock::now() + 40s;
    while (::waitpid(child, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        status = -1;
        break;
      }
      std::this_thread::sleep_for(20ms);
    }
  }
  const auto sounds = soundsIn(server_.stopRecording());
  ASSERT_NE(status, -1) << "the notes never ended: the audio thread hung; heard " << describe(sounds);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  // Alternating pitches: a note ends only where the other pitch begins.
  const Heard heard = notesIn(sounds, sounds.empty() ? 0 : sounds.back().start + sounds.back().length);
  ASSERT_EQ(heard.notes.size(), static_cast<std::size_t>(rounds)) << describe(sounds);
  for (std::size_t n = 0; n < heard.notes.size(); ++n) {
    EXPECT_LT(std::abs(test::centsBetween(heard.notes[n].hz, hz[n % 2])), 50.0)
        << "note " << n << ": " << describe(sounds);
  }
  RecordProperty("drop_outs", static_cast<int>(heard.dropOuts));
}

// Whole quizzes of the real program through ALSA (the pulse plugin), five
// questions with three notes, each answer typed 0.7 s after its prompt
// (the question's note has ended and the audio thread sleeps): each quiz
// reaches its results, and the recording holds its 21 notes (a question's
// and four interference notes per question, the last question's alone).
TEST_F(AudioUnderLoad, WholeQuizzesThroughAlsaEveryNoteSounds) {
  test::BusyLoops busy(test::BusyLoops::everyCore());
  for (int quiz = 0; quiz < 3; ++quiz) {
    SCOPED_TRACE("quiz " + std::to_string(quiz + 1));
    test::PtyTerminal::Options o;
    o.environment = {"VORNA_UNIT_US=0", "VORNA_AUDIO=alsa:" + test::PulseServer::alsaDevice(),
                     "PULSE_SERVER=" + server_.address()};
    test::PtyTerminal t(o);
    ASSERT_TRUE(t.waitForText(5, "出題数は?", 30s)) << t.dump();
    ASSERT_TRUE(server_.startRecording());
    std::this_thread::sleep_for(500ms);  // the recorder has started, the opening's last blip ended
    t.type("5\r");
    ASSERT_TRUE(t.waitForText(6, "出音数(2 から 12まで)は?", 10s)) << t.dump();
    t.type("3\r");
    for (int q = 0; q < 5; ++q) {
      ASSERT_TRUE(t.waitFor([&] { return t.rowText(13) == " 音階は ?"; }, 15s))
          << "the quiz stopped before question " << q + 1 << "\n"
          << t.dump();
      std::this_thread::sleep_for(700ms);
      t.type("C\r");
    }
    ASSERT_TRUE(t.waitFor([&] { return t.rowText(18).find("つづけますか？") != std::string::npos; }, 15s))
        << "the quiz stopped before its results\n"
        << t.dump();
    std::this_thread::sleep_for(1s);  // the last question's note plays out
    t.type("n");
    const auto exit = t.waitExit(20s);
    ASSERT_TRUE(exit && exit->exited && exit->status == 0) << t.dump();
    const auto sounds = soundsIn(server_.stopRecording());
    // Notes of one pitch start at least 299 ticks apart. The recording may
    // begin with the end of the opening's last blip (15 ticks).
    const Heard heard = notesIn(sounds, 290 * 80);
    const auto notes =
        std::count_if(heard.notes.begin(), heard.notes.end(), [](const Sound& n) { return n.length >= 100 * 80; });
    EXPECT_EQ(notes, 21) << describe(sounds);
  }
}

}  // namespace
}  // namespace vorna
