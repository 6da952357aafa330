/*
 * Plays tone strings on a TonePlayer and checks what they leave in the queue, in the player's
 * settings and in the generator's event log. Where no tick is delivered, the queue still holds
 * what the call put there, so entries can be compared directly. The timing tests run the call
 * under runWithTicks, which reports the tick in which it returned, and then deliver further ticks
 * to play out the rest. Settings outlive a call and the queue outlives a player's string, so table
 * cases build a new rig for each string. A foreground string that leaves two notes waiting needs
 * ticks to return; without them the test would hang.
 */
#include "tone/tone_player.h"

#include <gtest/gtest.h>

#include "support/raised_error.h"

#include <functional>
#include <string>
#include <vector>

#include "runtime/gcc_false_warnings.h"
#include "runtime/run_time_error.h"
#include "support/tone_player_fixtures.h"

namespace vorna {
namespace {

using test::GeneratorEvent;
using test::PlayerRig;

// The duration is in ticks, not in the units of the tone string: one unit is 1.5 ticks, rounded
// down, so 175 units give 262.
ToneEntry sound(std::uint16_t ticks, PitchSetting hertz) { return {ToneEntry::Kind::soundingOrRest, ticks, hertz}; }
ToneEntry gap(std::uint16_t ticks) { return {ToneEntry::Kind::gap, ticks, silentPitch}; }
// A rest shares its kind with a sounding note and differs only in pitch, so it counts as a waiting
// note; a gap does not.
ToneEntry rest(std::uint16_t ticks) { return {ToneEntry::Kind::soundingOrRest, ticks, silentPitch}; }

// A quarter note at tempo 120, normal articulation: 175 + 25 units.
std::vector<ToneEntry> quarter(PitchSetting hertz) { return {sound(262, hertz), gap(37)}; }

std::string printable(const std::string& text) {
  std::string shown;
  // The unsigned type matters: a byte of 0x80 or more in a signed char would be negative and index
  // before the start of the digit table below.
  for (unsigned char c : text) {
    if (c < 0x20 || c >= 0x7F) {
      // The high four bits give the first digit and the low four the second: a tab, 0x09, is shown
      // as \x09.
      shown += "\\x" + std::string(1, "0123456789ABCDEF"[c >> 4]) + "0123456789ABCDEF"[c & 15];
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown;
}

struct EntriesCase {
  std::string tones;
  std::vector<ToneEntry> entries;
};

// Takes the left side by value, so the caller's list stays as it was, and keeps playing order:
// left entries first.
std::vector<ToneEntry> operator+(std::vector<ToneEntry> a, const std::vector<ToneEntry>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Each string on a player just reset, handed over while the generator is
// silent: what it queues. Strings of more than one note play in background
// mode so that the call does not wait.
TEST(TonePlayerEntries, StringsQueueTheirNotesWithPitchAndTicks) {
  // At tempo 120 a quarter is 200 units. Normal articulation sounds 7/8 of the units and leaves
  // 1/8 as the gap, each rounded down on its own before the change to ticks. C8 has 100 units: 87
  // and 12, so 130 and 18 ticks, not 150 in all. MS sounds 3/4 and ML the whole length; a part of
  // zero units queues no entry.
  const std::vector<EntriesCase> cases = {
      // The quiz's strings.
      {"mfL4O 3F#", quarter(740)},
      {"mfl64C", {sound(15, 1047), gap(1)}},
      // Blanks, tabs and case do not matter.
      {"MFL4O3F#", quarter(740)},
      {"mfl4o3f#", quarter(740)},
      {"m f l 4 o 3 f #", quarter(740)},
      {"\tMF\tL 4\tO 3 F #", quarter(740)},
      // Lengths and dots.
      {"C", quarter(1047)},
      {"C4.", {sound(393, 1047), gap(55)}},   // 300 units: 262 + 37
      {"C4..", {sound(459, 1047), gap(64)}},  // 350 units: 306 + 43
      {"C4 . .", {sound(459, 1047), gap(64)}},
      {"C4............", {sound(520, 1047), gap(73)}},  // 397 units: 347 + 49
      {"C8", {sound(130, 1047), gap(18)}},              // 100 units: 87 + 12
      {"C64", {sound(15, 1047), gap(1)}},
      {"C0", quarter(1047)},
      {"C;", quarter(1047)},
      {"C8;", {sound(130, 1047), gap(18)}},
      {"L8C", {sound(130, 1047), gap(18)}},
      {"L8;C", {sound(130, 1047), gap(18)}},
      {"L8C4", quarter(1047)},
      {"L0004C", quarter(1047)},
      {"C0004", quarter(1047)},
      {"T255L64C", {sound(6, 1047)}},             // 5 units: 4 + 0, no gap
      {"T32L1C", {sound(3937, 1047), gap(562)}},  // 3000 units: 2625 + 375
      {"T240C", {sound(130, 1047), gap(18)}},
      // Articulation.
      {"MSL4C", {sound(225, 1047), gap(75)}},
      {"MLL4C", {sound(300, 1047)}},
      {"MSMNC", quarter(1047)},
      // Rests.
      {"P4", {rest(300)}},
      {"P4.", {rest(450)}},
      {"P8", {rest(150)}},
      {"P0", {}},
      {"N0", {rest(300)}},
      {"L8N0", {rest(150)}},
      {"N0;2.", {rest(900)}},  // 600 units
      {"N0 2", quarter(69)},   // blanks inside a number are skipped: N2
      // Accidentals: a flat is the sharp of the letter below, same octave.
      {"C#", quarter(1109)},
      {"C+", quarter(1109)},
      {"D-", quarter(1109)},
      {"E-", quarter(1245)},
      {"G-", quarter(1480)},
      {"A-", quarter(1661)},
      {"B-", quarter(1865)},
      {"F#8", {sound(130, 1480), gap(18)}},
      // Octaves.
      {"O0C", quarter(65)},
      {"O0B", quarter(123)},
      {"O6B", quarter(7902)},
      {"O5A", quarter(3520)},
      {"O+3C", quarter(523)},
      {"O--3C", quarter(523)},
      {"O5>C", quarter(4186)},
      {"O6>C", quarter(4186)},
      {"O0<C", quarter(65)},
      {"O1<C", quarter(65)},
      // N: semitone (n - 1) mod 12 in octave (n - 1) div 12.
      {"N1", quarter(65)},
      {"N49", quarter(1047)},
      {"N58", quarter(1760)},
      {"N84", quarter(7902)},
      {"N49.", {sound(393, 1047), gap(55)}},
      {"N40;8", {sound(130, 622), gap(18)}},
      {"MBN1C", quarter(65) + quarter(1047)},  // N leaves the octave alone
      {"MBCDE", quarter(1047) + quarter(1175) + quarter(1319)},
      {"MBC P4", quarter(1047) + std::vector<ToneEntry>{rest(300)}},
      {"MBP4C", std::vector<ToneEntry>{rest(300)} + quarter(1047)},
      // Nothing to play.
      {"", {}},
      {"   ", {}},
      {"MF", {}},
      {"L00004", {}},
  };
  for (const auto& c : cases) {
    // A new rig for each string, since an octave or length set by one case would change the pitch
    // or ticks of the next.
    PlayerRig rig;
    rig.player.playTones(c.tones);
    EXPECT_EQ(rig.queue.queuedEntries(), c.entries) << "\"" << printable(c.tones) << "\"";
    // Playback starts once for a string that queued something and not at all otherwise; P0 is a
    // valid command but queues nothing, so it belongs with the empty strings.
    EXPECT_EQ(rig.ticks.starts(), c.entries.empty() ? 0 : 1) << "\"" << printable(c.tones) << "\"";
  }
}

struct SettingsCase {
  std::string tones;
  // In order: tempo, default length, octave, articulation (1 for ML, 2 for MS, 3 for MN) and mode
  // (0 for foreground, 255 for background).
  ToneSettings settings;
};

// The octave steps stop at the ends without an error: O6>> stays at 6 and O0<< at 0. Naming an
// octave outside 0 to 6 is an error instead.
TEST(TonePlayerSettings, CommandsChangeTheSettings) {
  // clang-format off
  const std::vector<SettingsCase> cases = {
      {"", {120, 4, 4, 3, 0}},
      {"T200", {200, 4, 4, 3, 0}},
      {"T32", {32, 4, 4, 3, 0}},
      {"T255", {255, 4, 4, 3, 0}},
      {"L1", {120, 1, 4, 3, 0}},
      {"L64", {120, 64, 4, 3, 0}},
      {"L 6 4", {120, 64, 4, 3, 0}},
      {"L00008", {120, 8, 4, 3, 0}},  // a fifth digit as the string's last character
      {"O0", {120, 4, 0, 3, 0}},
      {"O6", {120, 4, 6, 3, 0}},
      {"O-0", {120, 4, 0, 3, 0}},
      {">", {120, 4, 5, 3, 0}},
      {"<<", {120, 4, 2, 3, 0}},
      {"O6>>", {120, 4, 6, 3, 0}},
      {"O0<<", {120, 4, 0, 3, 0}},
      {"ML", {120, 4, 4, 1, 0}},
      {"MS", {120, 4, 4, 2, 0}},
      {"MSMN", {120, 4, 4, 3, 0}},
      {"MB", {120, 4, 4, 3, 255}},
      {"MBMF", {120, 4, 4, 3, 0}},
      {"mb", {120, 4, 4, 3, 255}},
      {"C4O2", {120, 4, 2, 3, 0}},
      {"C8", {120, 4, 4, 3, 0}},  // a note's own length leaves the default alone
      {"N13", {120, 4, 4, 3, 0}},
  };
  // clang-format on
  for (const auto& c : cases) {
    PlayerRig rig;
    rig.player.playTones(c.tones);
    EXPECT_EQ(rig.player.settings(), c.settings) << "\"" << c.tones << "\"";
  }
}

TEST(TonePlayerSettings, SettingsPersistFromOneCallToTheNext) {
  PlayerRig rig;
  rig.player.playTones("mfL4O 5A");
  EXPECT_EQ(rig.queue.queuedEntries(), quarter(3520));
  // Empties the queue but leaves the settings alone. With the first note still queued, the second
  // call would find two notes waiting and sleep for a tick that nobody delivers.
  rig.queue.stopTones();
  rig.player.playTones("mfl64C");
  // 2093 is C in octave 5, carried over from the first call; the default octave would give 1047.
  EXPECT_EQ(rig.queue.queuedEntries(), (std::vector<ToneEntry>{sound(15, 2093), gap(1)}));
}

TEST(TonePlayerSettings, ResetStopsTheTonesAndRestoresEveryDefault) {
  PlayerRig rig;
  // Moves every setting off its default. MB is also what lets three notes be queued without ticks.
  rig.player.playTones("T200L8O1MSMBCDE");
  // Makes sure there is something to clear; otherwise the checks for an empty queue below would
  // prove nothing.
  ASSERT_FALSE(rig.queue.queuedEntries().empty());
  rig.player.resetTonePlayer();
  EXPECT_EQ(rig.player.settings(), ToneSettings{});
  // The line above ties the reset to the type's own defaults; this one fixes their values, so a
  // changed default fails here.
  EXPECT_EQ(rig.player.settings(), (ToneSettings{120, 4, 4, 3, 0}));
  EXPECT_TRUE(rig.queue.queuedEntries().empty());
  EXPECT_FALSE(rig.queue.playing());
  // Must stop the test when the log is empty, because back() on an empty vector is undefined.
  ASSERT_FALSE(rig.generator.events().empty());
  EXPECT_EQ(rig.generator.events().back().kind, GeneratorEvent::off);
  // The first blip after the reset sounds in octave 4 again.
  rig.player.playTones("mfl64C");
  EXPECT_EQ(rig.queue.queuedEntries(), (std::vector<ToneEntry>{sound(15, 1047), gap(1)}));
}

struct ErrorCase {
  // Only the command under test; the loop puts the common prefix in front of it.
  std::string failing;
  int error;
};

// Each failing command comes after "L8O4C>", which sets the default length
// to 8, queues C of octave 4 and moves to octave 5: those stay in effect,
// the failing command has none, and playback is not started.
TEST(TonePlayerErrors, AFailingCommandHasNoEffectAndTheEarlierOnesStay) {
  // clang-format off
  const std::vector<ErrorCase> cases = {
      {"O7", 5},   {"O", 5},    {"L0", 5},    {"L65", 5},   {"T31", 5},    {"T256", 5},   {"N85", 5},
      {"N-1", 5},  {"P65", 5},  {"O-1", 5},   {"O-", 5},    {"O+", 5},     {"O-C", 5},    {"L300", 5},
      {"E#", 5},   {"B#", 5},   {"C-", 5},    {"F-", 5},    {"e+", 5},     {"C65", 5},    {"C100", 5},
      {"M", 5},    {"MX", 5},   {"M C", 5},   {"V8", 5},    {"H", 5},      {";", 5},      {"#", 5},
      {".", 5},    {",", 5},    {"4", 5},     {"O;", 5},    {"OC", 5},     {"T 3 1", 5},  {"L00004C", 5},
      {"C00004D", 5}, {"L000008", 5}, {"=", 5}, {"X", 5},   {"O=", 5},
  };
  // clang-format on
  for (const auto& c : cases) {
    PlayerRig rig;
    // The prefix makes partial effects visible: after an error the length must still be 8 and the
    // octave 5. A fifth digit is accepted only at the very end of a string, so L00004C fails here
    // although L00004 alone is valid.
    const std::string tones = "L8O4C>" + c.failing;
    EXPECT_EQ(vorna::test::raisedError([&] { rig.player.playTones(tones); }), c.error) << "\"" << tones << "\"";
    EXPECT_EQ(rig.player.settings(), (ToneSettings{120, 8, 5, 3, 0})) << "\"" << tones << "\"";
    EXPECT_EQ(rig.queue.queuedEntries(), (std::vector<ToneEntry>{sound(130, 1047), gap(18)})) << "\"" << tones << "\"";
    // The note before the error is queued but stays silent: playback starts when the string has
    // been read or the queue is full, and neither happens here.
    EXPECT_EQ(rig.ticks.starts(), 0) << "\"" << tones << "\"";
  }
}

TEST(TonePlayerErrors, EachBadStringAloneIsErrorFive) {
  for (const std::string tones : {"O7", "O", "L0", "L65", "T31", "N85", "P65", "O-1", "L300", "E#", "B#", "C-", "F-",
                                  "C65", "M", "MX", "V8", "H", ";"}) {
    PlayerRig rig;
    EXPECT_EQ(vorna::test::raisedError([&] { rig.player.playTones(tones); }), errorNumber::argumentRange) << tones;
    // With no valid command in front, a failed string must leave a new player exactly as it was
    // built.
    EXPECT_EQ(rig.player.settings(), ToneSettings{}) << tones;
    EXPECT_TRUE(rig.queue.queuedEntries().empty()) << tones;
  }
}

// --- Timing of the call: a helper thread delivers the ticks. ---

TEST(TonePlayerTiming, ANoteHandedToASilentGeneratorReturnsAtOnce) {
  PlayerRig rig;
  const auto result = rig.runWithTicks([&] { rig.player.playTones("mfL4O 3F#"); });
  EXPECT_FALSE(result.stalled);
  // Tick 0 means the call was back before any tick ran: one waiting note, even with its gap behind
  // it, is not busy.
  EXPECT_EQ(result.returnedInTick, 0u);
  EXPECT_TRUE(rig.queue.playing());
  // Plays note and gap to the end: 262 + 37 = 299 ticks, and tick 300 finds the queue dry and
  // turns the generator off.
  rig.tick(300);
  // clang-format off
  EXPECT_EQ(rig.generator.events(), (std::vector<GeneratorEvent>{{GeneratorEvent::set, 740, 1},
                                                                  {GeneratorEvent::set, silentPitch, 263},
                                                                  {GeneratorEvent::off, silentPitch, 300}}));
  // clang-format on
}

// The tick runs on a thread of its own, woken by the start: it may take
// the note before the foreground wait first looks. The wait's first test
// is the queue as the call left it, so the call still returns at once, and
// a second note still waits for the first's last sounding tick.
TEST(TonePlayerTiming, ANoteToASilentGeneratorReturnsAtOnceWhenTheFirstTickComesBeforeTheWaitLooks) {
  // The bare queue rig lets the test build its player with a break check of its own, which is
  // where the early tick is slipped in.
  test::QueueRig rig;
  int early = 0;  // ticks delivered in the break check that follows the start
  TonePlayer player{rig.queue, [&] {
                      // Fires once, and only after playback has started. The check runs on the
                      // calling thread before the wait tests the queue, so the tick always lands
                      // in that window and the race needs no luck with thread timing.
                      if (rig.ticks.running() && early == 0) {
                        ++early;
                        rig.tick();
                      }
                    }};
  const auto first = rig.runWithTicks([&] { player.playTones("mfL4O 3F#"); });
  EXPECT_FALSE(first.stalled);
  EXPECT_EQ(early, 1);
  // After tick 1 the note has 262 ticks left, so judged by the queue's present state the call
  // would have slept until tick 262.
  EXPECT_EQ(first.returnedInTick, 1u) << "the tick that took the note, not the note's last";
  const auto second = rig.runWithTicks([&] { player.playTones("mfL4O 3A"); });
  EXPECT_EQ(second.returnedInTick, 262u) << "the last tick of the first note's sounding part";
}

TEST(TonePlayerTiming, ForegroundNoteAndRestReturnInTheNotesLastSoundingTick) {
  PlayerRig rig;
  const auto result = rig.runWithTicks([&] { rig.player.playTones("C P4"); });
  EXPECT_FALSE(result.stalled);
  // The rest counts as a note, so two are waiting at first. Tick 1 takes the C, and the call then
  // sleeps until the C has one tick left, in tick 262.
  EXPECT_EQ(result.returnedInTick, 262u);
  // Runs to tick 662, past the end of the rest: it starts at 300, lasts 300 ticks, and tick 600
  // stops the generator.
  rig.tick(400);
  // The gap at 263 and the rest at 300 follow while the caller goes on.
  // clang-format off
  EXPECT_EQ(rig.generator.events(), (std::vector<GeneratorEvent>{{GeneratorEvent::set, 1047, 1},
                                                                  {GeneratorEvent::set, silentPitch, 263},
                                                                  {GeneratorEvent::set, silentPitch, 300},
                                                                  {GeneratorEvent::off, silentPitch, 600}}));
  // clang-format on
}

TEST(TonePlayerTiming, TwoOneNoteCallsInQuickSuccession) {
  PlayerRig rig;
  const auto first = rig.runWithTicks([&] { rig.player.playTones("mfL4O 3F#"); });
  const auto second = rig.runWithTicks([&] { rig.player.playTones("mfL4O 3A"); });
  EXPECT_EQ(first.returnedInTick, 0u);
  EXPECT_EQ(second.returnedInTick, 262u) << "the last tick of the first note's sounding part";
  // Carries the clock from 262 to 561, far enough for the second note to start at 300 but not to
  // its end.
  rig.tick(299);
  const auto events = rig.generator.events();
  // Guards the indexing below; it asks for at least three events because later ones do not matter
  // here.
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events[0], (GeneratorEvent{GeneratorEvent::set, 740, 1}));
  EXPECT_EQ(events[1], (GeneratorEvent{GeneratorEvent::set, silentPitch, 263}));
  EXPECT_EQ(events[2], (GeneratorEvent{GeneratorEvent::set, 880, 300})) << "right after the first note's gap";
}

// One quarter note takes 262 + 37 = 299 ticks with its gap, which sets the spacing of both the
// returns and the note starts.
TEST(TonePlayerTiming, InterferenceNotesFollowEachOtherEvery299Ticks) {
  PlayerRig rig;
  const std::vector<std::string> notes = {"mfL4O 2C", "mfL4O 4E", "mfL4O 1G", "mfL4O 5B"};
  std::vector<std::uint64_t> returned;
  for (const std::string& tones : notes) {
    // Each call finds at most one earlier note unfinished, so after the first return at 0 the
    // returns follow at 262, 262 + 299 = 561 and 561 + 299 = 860.
    returned.push_back(rig.runWithTicks([&] { rig.player.playTones(tones); }).returnedInTick);
  }
  // Each call returns in the last tick of the entry then sounding: the
  // previous note's sounding part.
  EXPECT_EQ(returned, (std::vector<std::uint64_t>{0, 262, 561, 860}));
  rig.tick(2000);
  std::vector<GeneratorEvent> notesStarted;
  for (const auto& event : rig.generator.events()) {
    // Gaps also appear as set events, with the silent pitch, and are dropped so that only note
    // starts are compared.
    if (event.kind == GeneratorEvent::set && event.pitch != silentPitch) {
      notesStarted.push_back(event);
    }
  }
  EXPECT_EQ(notesStarted, (std::vector<GeneratorEvent>{{GeneratorEvent::set, 262, 1},
                                                       {GeneratorEvent::set, 1319, 300},
                                                       {GeneratorEvent::set, 196, 599},
                                                       {GeneratorEvent::set, 3951, 898}}));
}

// Twenty notes make forty entries, two more than the queue's 38, so the call has to wait for room
// whichever mode is given.
std::string twentyQuarterNotes(const std::string& mode) { return mode + "L4" + std::string(20, 'C'); }

// Every quarter note of the twenty, in order: C starting at 1 + 299 k,
// its gap 262 ticks later; then the stop.
std::vector<GeneratorEvent> twentyNotesPlayed() {
  std::vector<GeneratorEvent> events;
  for (std::uint64_t k = 0; k < 20; ++k) {
    events.push_back({GeneratorEvent::set, 1047, 1 + 299 * k});
    events.push_back({GeneratorEvent::set, silentPitch, 263 + 299 * k});
  }
  // The last gap ends at 1 + 299 * 20 = 5981, and the tick that finds the queue dry is the one
  // that stops the generator.
  events.push_back({GeneratorEvent::off, silentPitch, 1 + 299 * 20});
  return events;
}

TEST(TonePlayerBackPressure, BackgroundStringReturnsOnceItsLastEntriesFit) {
  PlayerRig rig;
  const auto result = rig.runWithTicks([&] { rig.player.playTones(twentyQuarterNotes("MB")); });
  ASSERT_FALSE(result.stalled);
  // 19 notes fill the 38 entries; the 20th note's sounding part fits after
  // tick 1 takes the first note, its gap after tick 263 takes the first gap.
  EXPECT_EQ(result.returnedInTick, 263u);
  EXPECT_GE(rig.lineChecks, 263) << "the break is checked in every pass of the retry";
  // Full again: 38 entries of 5 bytes. The two entries taken by ticks 1 and 263 were replaced by
  // the twentieth note and its gap.
  EXPECT_EQ(rig.queue.bytesInUse(), 190u);
  // Enough to pass tick 5981, where the twentieth gap ends; the event list is complete only after
  // that.
  rig.tick(6000);
  EXPECT_EQ(rig.generator.events(), twentyNotesPlayed()) << "no part queued twice, none lost";
}

TEST(TonePlayerBackPressure, ForegroundStringReturnsInTheNineteenthNotesLastSoundingTick) {
  PlayerRig rig;
  const auto result = rig.runWithTicks([&] { rig.player.playTones(twentyQuarterNotes("MF")); });
  ASSERT_FALSE(result.stalled);
  // The nineteenth note starts at 1 + 299 * 18 = 5383 and sounds for 262 ticks, so its last is
  // 5644. Only then is a single note waiting with one tick left, which ends the wait.
  EXPECT_EQ(result.returnedInTick, 1 + 299 * 18 + 261u);
  rig.tick(6000);
  EXPECT_EQ(rig.generator.events(), twentyNotesPlayed());
}

TEST(TonePlayerBackPressure, ABreakDuringTheRetryEndsTheCall) {
  // A type local to this test, so EXPECT_THROW cannot be satisfied by an error from the player
  // itself.
  struct Break {};
  int checks = 0;
  test::QueueRig rig;
  TonePlayer player(rig.queue, [&] {
    // The fiftieth check falls inside the retry, as the string needs 263 ticks to fit and the
    // check runs in every pass.
    if (++checks == 50) {
      throw Break{};
    }
  });
  // The exception is caught inside the lambda, so runWithTicks sees an ordinary return and can
  // report its tick.
  const auto result = rig.runWithTicks([&] { EXPECT_THROW(player.playTones(twentyQuarterNotes("MB")), Break); });
  EXPECT_FALSE(result.stalled);
  // Only an upper bound: leaving before 263, when the last gap would have fitted, shows that the
  // break ended the call and not success.
  EXPECT_LT(result.returnedInTick, 263u);
}

TEST(TonePlayerForegroundWait, EmptyStringOnASilentGeneratorReturnsAtOnce) {
  PlayerRig rig;
  const auto result = rig.runWithTicks([&] { rig.player.playTones(""); });
  EXPECT_EQ(result.returnedInTick, 0u);
  // With nothing queued there is no reason to start the tick, and the foreground wait finds the
  // queue idle.
  EXPECT_EQ(rig.ticks.starts(), 0);
}

TEST(TonePlayerForegroundWait, StringsWithoutNotesWaitForEarlierBackgroundNotes) {
  // Three background quarter notes: C2's sounding part ends after tick 561
  // with only C3 left to start.
  {
    PlayerRig rig;
    rig.player.playTones("MBL4CCC");
    // MF turns the player back to foreground before the string ends, so the wait applies to notes
    // queued in background mode. In tick 262 two notes are still waiting; the second starts at 300
    // and reaches its last sounding tick at 300 + 261 = 561.
    const auto result = rig.runWithTicks([&] { rig.player.playTones("MF"); });
    EXPECT_FALSE(result.stalled);
    EXPECT_EQ(result.returnedInTick, 561u);
  }
  {
    PlayerRig rig;
    rig.player.playTones("MBL4CCC");
    // A second player on the same queue begins with the default foreground mode. It waits although
    // it queued nothing, because the wait looks at the queue and not at who filled it.
    TonePlayer foreground(rig.queue, [] {});
    const auto result = rig.runWithTicks([&] { foreground.playTones(""); });
    EXPECT_FALSE(result.stalled);
    EXPECT_EQ(result.returnedInTick, 561u);
  }
}

TEST(TonePlayerForegroundWait, WithoutAGeneratorPlayingIsErrorFive) {
  // The empty string and MF reach the generator through the foreground wait, C and MBC already
  // when they queue the note.
  for (const std::string tones : {"", "MF", "C", "MBC"}) {
    PlayerRig rig;
    rig.queue.setGeneratorAvailable(false);
    EXPECT_EQ(vorna::test::raisedError([&] { rig.player.playTones(tones); }), errorNumber::argumentRange) << tones;
  }
  PlayerRig rig;
  rig.queue.setGeneratorAvailable(false);
  EXPECT_NO_THROW(rig.player.playTones("MB")) << "a background string without notes touches no generator";
}

// --- Variables: "X" and "=" ---

class TonePlayerVariables : public ::testing::Test {
 protected:
  PlayerRig rig;
  test::FakeVariables& variables = rig.variables;
  // GCC 12 falsely reports -Wrestrict for "X" + text at -O3.
  VORNA_GCC_FALSE_WARNING_BEGIN("-Wrestrict")
  static std::string x(std::uint16_t address) { return "X" + test::reference(stringTypeCode, address); }
  VORNA_GCC_FALSE_WARNING_END
};

TEST_F(TonePlayerVariables, XPlaysAStringVariableAndReadingGoesOnAfterIt) {
  variables.setString(stringTypeCode, 0x1234, "L8C");
  // MB keeps the two notes from waiting for ticks. The D comes after the variable in the outer
  // string and still gets the variable's length of 8.
  rig.player.playTones("MB" + x(0x1234) + "D");
  EXPECT_EQ(rig.queue.queuedEntries(), (std::vector<ToneEntry>{sound(130, 1047), gap(18), sound(130, 1175), gap(18)}));
  EXPECT_EQ(rig.player.settings().defaultLength, 8) << "settings made inside the variable stay";
}

TEST_F(TonePlayerVariables, AddressBytesAreTakenAsTheyStand) {
  // Address 0x4120 is written as a blank and "A": neither is skipped or read
  // as a note.
  variables.setString(stringTypeCode, 0x4120, "E");
  // The address goes low byte first, as 0x20 and then 0x41. Were the blank skipped, the reference
  // would come up one byte short. The semicolon is accepted as the end of the reference;
  // XPlaysAStringVariable above shows that it may be left out.
  rig.player.playTones(x(0x4120) + ";");
  EXPECT_EQ(rig.queue.queuedEntries(), quarter(1319));
}

TEST_F(TonePlayerVariables, SixReadPositionsNestButNotSeven) {
  // Variable k plays variable k + 1; the last one plays a note.
  auto chain = [&](int nested) {
    for (int k = 1; k < nested; ++k) {
      // A link holds nothing but a reference to the next variable, so only the last one queues
      // anything.
      variables.setString(stringTypeCode, static_cast<std::uint16_t>(k), x(static_cast<std::uint16_t>(k + 1)));
    }
    variables.setString(stringTypeCode, static_cast<std::uint16_t>(nested), "C");
  };
  chain(5);  // the outer string and five variables
  rig.player.playTones(x(1));
  EXPECT_EQ(rig.queue.queuedEntries(), quarter(1047));

  // Has its own variables because chain writes to the fixture's. Six variables and the outer
  // string need seven read positions, one too many.
  PlayerRig deeper;
  for (int k = 1; k < 6; ++k) {
    deeper.variables.setString(stringTypeCode, static_cast<std::uint16_t>(k), x(static_cast<std::uint16_t>(k + 1)));
  }
  deeper.variables.setString(stringTypeCode, 6, "C");
  EXPECT_EQ(vorna::test::raisedError([&] { deeper.player.playTones(x(1)); }), errorNumber::outOfMemory);
  // The note sits in the variable that could not be opened, so nothing was queued before the
  // error.
  EXPECT_TRUE(deeper.queue.queuedEntries().empty());
}

TEST_F(TonePlayerVariables, AStringThatPlaysItselfRunsOutOfPositions) {
  // The note stands before the reference, so each level queues it before going deeper. The outer
  // string takes one position and the variable the other five: five notes, two entries each, make
  // ten.
  variables.setString(stringTypeCode, 7, "C" + x(7));
  EXPECT_EQ(vorna::test::raisedError([&] { rig.player.playTones("MB" + x(7)); }), errorNumber::outOfMemory);
  EXPECT_EQ(rig.queue.queuedEntries().size(), 10u) << "the five notes read before the seventh position stay";
}

struct ReferenceErrorCase {
  std::string name;
  std::string tones;
  int error;
};

TEST_F(TonePlayerVariables, BadReferencesRaiseTheirErrors) {
  variables.setString(stringTypeCode, 1, "C");
  variables.setNumber(4, 2, 3.0);
  // 7 is a valid number but one above the highest octave, so the range check applies to values
  // from variables as it does to digits.
  variables.setNumber(4, 3, 7.0);
  variables.setString(stringTypeCode, 4, "5");
  // Above 32767, the largest signed 16-bit integer, so the conversion fails with overflow before
  // O's own range is looked at.
  variables.setNumber(4, 5, 40000.0);
  const std::vector<ReferenceErrorCase> cases = {
      {"X of a number", "X" + test::reference(4, 2), errorNumber::typeMismatch},
      {"X of a string code without a string", "X" + test::reference(stringTypeCode, 99), errorNumber::typeMismatch},
      {"X with type code 9", "X" + test::reference(9, 1), errorNumber::argumentRange},
      {"X cut short", "X\x03\x01", errorNumber::argumentRange},
      {"= of a string", "O=" + test::reference(stringTypeCode, 4), errorNumber::typeMismatch},
      {"= out of range", "O=" + test::reference(4, 3), errorNumber::argumentRange},
      {"= cut short", "O=\x04", errorNumber::argumentRange},
      {"= beyond 16 bits", "O=" + test::reference(4, 5), errorNumber::overflow},
      {"= after a note", "C=" + test::reference(4, 2), errorNumber::argumentRange},
  };
  for (const auto& c : cases) {
    PlayerRig fresh;
    // Every case gets a copy of the same variables but a new player, so the length of 8 found
    // afterwards can only come from this case's own string.
    fresh.variables = variables;
    // L8 comes before the bad reference to show that an earlier command keeps its effect here too.
    const std::string tones = "L8" + c.tones;
    EXPECT_EQ(vorna::test::raisedError([&] { fresh.player.playTones(tones); }), c.error) << c.name;
    EXPECT_EQ(fresh.player.settings().defaultLength, 8) << c.name;
  }
}

TEST_F(TonePlayerVariables, WithoutVariablesEveryReferenceIsErrorFive) {
  test::QueueRig bare;
  // Built without a source of variables. Both references below are complete, so the error comes
  // from the lack of variables and not from a string cut short.
  TonePlayer player(bare.queue, [] {});
  EXPECT_EQ(vorna::test::raisedError([&] { player.playTones("X" + test::reference(stringTypeCode, 1)); }),
            errorNumber::argumentRange);
  EXPECT_EQ(vorna::test::raisedError([&] { player.playTones("O=" + test::reference(4, 1)); }),
            errorNumber::argumentRange);
}

TEST_F(TonePlayerVariables, EqualsTakesANumericVariable) {
  variables.setNumber(4, 0x0010, 3.0);
  variables.setNumber(2, 0x0020, 8.0);
  variables.setNumber(8, 0x0030, 49.0);
  variables.setNumber(4, 0x0040, 2.6);
  variables.setNumber(4, 0x0050, 4.5);
  // Reads as O3 C, L8, N49, O3 A. The C is still a quarter, since L comes after it; N49 gives 1047
  // whatever the octave; the A at 880 shows that 2.6 became 3.
  rig.player.playTones("MBO=" + test::reference(4, 0x0010) + ";C L=" + test::reference(2, 0x0020) +
                       " N=" + test::reference(8, 0x0030) + "; O=" + test::reference(4, 0x0040) + "A");
  EXPECT_EQ(rig.queue.queuedEntries(),
            (quarter(523) + std::vector<ToneEntry>{sound(130, 1047), gap(18), sound(130, 880), gap(18)}));
  EXPECT_EQ(rig.player.settings().octave, 3) << "2.6 rounds to 3";
  // The earlier notes are still queued and no tick runs, but MB remains in force, so this call
  // does not wait for them.
  rig.player.playTones("O=" + test::reference(4, 0x0050));
  // Together with 2.6 becoming 3 this separates rounding to even from both cutting off and
  // rounding halves up, which would give 5.
  EXPECT_EQ(rig.player.settings().octave, 4) << "4.5 rounds to the even 4";
}

TEST_F(TonePlayerVariables, BackPressureRereadsInsideANestedString) {
  variables.setString(stringTypeCode, 5, "L4" + std::string(20, 'C'));
  const auto result = rig.runWithTicks([&] { rig.player.playTones("MB" + x(5)); });
  ASSERT_FALSE(result.stalled);
  // The same tick as for the string played directly: a refused entry is tried again from its place
  // in the variable, and nesting adds no delay.
  EXPECT_EQ(result.returnedInTick, 263u);
  rig.tick(6000);
  // A retry that went back to the start of the variable or on in the outer string would show here
  // as repeated or lost notes.
  EXPECT_EQ(rig.generator.events(), twentyNotesPlayed());
}

}  // namespace
}  // namespace vorna
