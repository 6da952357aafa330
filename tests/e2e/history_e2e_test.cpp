// The practice history through the real program: a whole quiz with the
// history on appends its records (a quiz broken off adds its answers,
// marked unfinished, also when a signal ends it), and
// `vorna --progress` reports on them; a history that cannot be written is
// told after the hand-back and the quiz ends as always. HOME and
// XDG_STATE_HOME point into a temporary folder.

#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/draw_model.h"
#include "support/e2e_steps.h"
#include "support/faked_clock.h"
#include "support/pty_terminal.h"
#include "support/quiz_texts.h"
#include "support/source_tree.h"

namespace vorna::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The program's whole surroundings for one test: a fresh folder from mkdtemp holding its home and,
// once the program makes it, its state folder. It goes with the object, so a TempHome must outlive
// the terminals and paths that use it.
class TempHome {
 public:
  TempHome() {
    std::string name = (fs::temp_directory_path() / "vorna_history_e2e_XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so it needs the writable buffer, and
    // root_ is taken only after it succeeds.
    if (::mkdtemp(name.data()) != nullptr) root_ = name;
    // Only "home" is made here. "state" stays absent, so that a test can see whether the program
    // creates it.
    fs::create_directory(root_ / "home");
  }
  ~TempHome() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor,
    // which would end the whole test run.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  const fs::path& root() const { return root_; }
  fs::path historyFile() const { return root_ / "state" / "vorna" / "history.tsv"; }
  // VORNA_HISTORY=on finds its file through these.
  std::vector<std::string> environment() const {
    return {"HOME=" + (root_ / "home").string(), "XDG_STATE_HOME=" + (root_ / "state").string()};
  }

 private:
  fs::path root_;
};

// getline drops the line feed and reports no extra empty line after the last one, so a header and
// five records give six lines and an empty text gives none.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// `history` becomes the value of VORNA_HISTORY: "on" for the default file below XDG_STATE_HOME, or
// a path. Without libfaketime the quiz runs on the real clock, so a test that depends on the
// predicted notes or the date must skip first.
PtyTerminal::Options quizOptions(const TempHome& home, const std::string& history) {
  PtyTerminal::Options o;
  o.environment = home.environment();
  o.environment.push_back("VORNA_HISTORY=" + history);
  // The "@" lets the clock run on from this moment instead of standing still. Its seconds, 30, are
  // what the tests seed their draw model with.
  const auto clock = fakedClockEnvironment("@2026-01-01 12:00:30");
  if (clock) o.environment.insert(o.environment.end(), clock->begin(), clock->end());
  return o;
}

// Answers five questions with three notes in play as `plan` says (right
// ones typed in lower case), returning the lines the history should get
// after its date and time.
std::vector<std::string> playFiveQuestions(PtyTerminal& t, Draws& draws, const bool (&plan)[5]) {
  std::vector<std::string> expected;
  EXPECT_TRUE(t.waitForText(5, "出題数は?")) << t.dump();
  t.type("5\r");
  EXPECT_TRUE(t.waitForText(6, "出音数(2 から 12まで)は?")) << t.dump();
  t.type("3\r");
  for (int q = 0; q < 5; ++q) {
    // The model has to draw in the same order as the program, since one draw too many or too few
    // would shift every later note: one question, then four interferences before the next. After
    // the fifth nothing more is predicted, so the model stops.
    const Note note = draws.question(3.0f);
    if (q < 4)
      for (int k = 0; k < 4; ++k) draws.interference();
    std::string typed = note.name();
    // A wrong answer is "A", or "C" when the note is itself "A", so it can never be right by
    // chance.
    if (!plan[q])
      typed = typed == "A" ? "C" : "A";
    else
      typed[0] = static_cast<char>(typed[0] + 32);
    EXPECT_TRUE(t.waitFor([&] { return t.rowText(13) == answerPrompt; })) << t.dump();
    t.type(typed + "\r");
    // The leading 5 falls in the header's pace column and is not the question count typed above,
    // which has no column. A first question on C in octave 3, answered rightly, gives 5, 3, 1, C,
    // 3, c, right: the answer keeps its lower case.
    expected.push_back("5\t3\t" + std::to_string(q + 1) + "\t" + note.name() + "\t" + std::to_string(note.octave) +
                       "\t" + typed + "\t" + (plan[q] ? "right" : "wrong"));
    // Until the answer shows, row 13 still holds the bare prompt, and the next round would take it
    // for its own and type too early. After the last answer the caller waits for the results
    // instead.
    if (q < 4) {
      EXPECT_TRUE(t.waitFor([&] { return t.rowText(13).find(typed) != std::string::npos; })) << t.dump();
    }
  }
  return expected;
}

const std::string currentHeader =
    "date\ttime\tpace\tnotes\tquestion\tnote\toctave\ttyped\tverdict\tmode\tresponse_ms\treplays\tsemitones\ttimbre\t"
    "unfinished";

// A quiz's record: `start`, then mode quiz, the response time of an answer
// typed as soon as the prompt showed (well under 20 s), no replays nor
// distance, which only training has, the quiz's square, and "yes" for a
// quiz cut short.
void expectQuizLine(const std::string& line, const std::string& start, bool unfinished = false) {
  ASSERT_EQ(line.substr(0, start.size()), start) << line;
  const std::vector<std::string> rest = tabFields(line.substr(start.size()));
  ASSERT_EQ(rest.size(), 7u) << line;
  EXPECT_EQ(rest[0], "") << line;
  EXPECT_EQ(rest[1], "quiz") << line;
  const std::string& ms = rest[2];
  ASSERT_FALSE(ms.empty()) << line;
  ASSERT_EQ(ms.find_first_not_of("0123456789"), std::string::npos) << line;
  EXPECT_LT(std::stoll(ms), 20000) << line;
  EXPECT_EQ(rest[3], "") << line;
  EXPECT_EQ(rest[4], "") << line;
  EXPECT_EQ(rest[5], "square") << line;
  EXPECT_EQ(rest[6], unfinished ? "yes" : "") << line;
}

TEST(HistoryEndToEnd, ACompletedQuizIsAppendedABrokenOneMarkedUnfinished) {
  if (!fakedClockEnvironment("@2026-01-01 12:00:30")) GTEST_SKIP() << "libfaketime is not installed";
  TempHome home;
  Draws draws(Draws::seededFromSeconds(30, 0));
  for (int i = 0; i < 7; ++i) draws.blip();
  const bool plan[5] = {true, false, true, true, false};
  {
    PtyTerminal t(quizOptions(home, "on"));
    const std::vector<std::string> expected = playFiveQuestions(t, draws, plan);
    ASSERT_TRUE(t.waitForText(18, "つづけますか？")) << t.dump();
    EXPECT_EQ(t.rowText(13), "＊＊　総合　 5 問中　 3 問正解　 60 ％　＊＊");

    // Written when the results came up, before any key.
    const std::vector<std::string> lines = linesOf(readFile(home.historyFile()));
    ASSERT_EQ(lines.size(), 6u) << readFile(home.historyFile());
    EXPECT_EQ(lines[0], currentHeader);
    const std::string when = lines[1].substr(0, 20);
    EXPECT_EQ(when.substr(0, 11), "2026-01-01\t");
    EXPECT_GE(when.substr(11, 8), "12:00:30");
    EXPECT_LE(when.substr(11, 8), "12:05:00");
    for (std::size_t q = 0; q < 5; ++q) {
      SCOPED_TRACE("question " + std::to_string(q + 1));
      expectQuizLine(lines[q + 1], when + expected[q]);
    }

    struct stat st {};
    ASSERT_EQ(::stat(home.historyFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(home.historyFile().parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A second quiz, broken off after its first answer, adds that answer,
    // marked unfinished.
    t.type("y");
    ASSERT_TRUE(t.waitForText(5, "出題数は?")) << t.dump();
    t.type("5\r2\r");
    ASSERT_TRUE(t.waitFor([&] { return t.rowText(13) == answerPrompt; })) << t.dump();
    t.type("C\r");
    ASSERT_TRUE(t.waitFor([&] { return t.rowText(23).find("OK:") != std::string::npos; })) << t.dump();
    t.type("\x03");
    ASSERT_TRUE(t.waitFor([&] { return screenText(t).find("何かキーを押してください") != std::string::npos; }))
        << t.dump();
    const auto exit = pressKeysUntilExit(t);
    ASSERT_TRUE(exit && exit->exited) << t.dump();
    EXPECT_EQ(exit->status, 0);
    const std::vector<std::string> after = linesOf(readFile(home.historyFile()));
    ASSERT_EQ(after.size(), lines.size() + 1) << readFile(home.historyFile());
    EXPECT_EQ(std::vector<std::string>(after.begin(), after.end() - 1), lines);
    const std::vector<std::string> cut = tabFields(after.back());
    ASSERT_EQ(cut.size(), 15u) << after.back();
    EXPECT_EQ(cut[3], "2");
    EXPECT_EQ(cut[4], "1");
    EXPECT_EQ(cut[7], "C");
    EXPECT_EQ(cut[8], cut[5] == "C" ? "right" : "wrong");
    EXPECT_EQ(cut[13], "square");
    EXPECT_EQ(cut[14], "yes");
    // The report below is on the completed quiz alone: the file as it was
    // before the broken one (the report's count of quizzes cut short has
    // tests of its own).
    std::string completed;
    for (const std::string& line : lines) completed += line + "\n";
    std::ofstream(home.historyFile(), std::ios::binary | std::ios::trunc) << completed;
  }

  // The report on that quiz two days later, to a file (digits) and to the
  // terminal (blocks).
  const auto twoDaysLater = [&home] {
    PtyTerminal::Options o;
    o.environment = home.environment();
    const auto clock = fakedClockEnvironment("@2026-01-03 09:00:00");
    o.environment.insert(o.environment.end(), clock->begin(), clock->end());
    return o;
  };
  const fs::path report = home.root() / "report.txt";
  {
    PtyTerminal::Options o = twoDaysLater();
    o.wrapper = {"sh", "-c", "exec \"$0\" --progress"};
    o.stdoutFile = report.string();
    PtyTerminal t(o);
    const auto exit = t.waitExit();
    ASSERT_TRUE(exit && exit->exited);
    EXPECT_EQ(exit->status, 0);
  }
  const std::string text = readFile(report);
  EXPECT_EQ(text.rfind("練習の記録: 1 回 5 問（2026-01-01 から 2026-01-01 まで）\n", 0), 0u) << text;
  EXPECT_NE(text.find("\nC         3問  67%     3問  67%     3問  67%  6\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nF         2問  50%     2問  50%     2問  50%  5\n"), std::string::npos) << text;
  {
    PtyTerminal::Options o = twoDaysLater();
    o.environment.push_back("VORNA_HISTORY=on");
    o.wrapper = {"sh", "-c", "exec \"$0\" --progress"};
    PtyTerminal t(o);
    ASSERT_TRUE(t.waitExit().has_value());
    EXPECT_NE(t.output().find("67%  ▅"), std::string::npos) << t.output();
  }
}

// Answers `count` questions of a quiz of `questions` with two notes in
// play, each "C", and waits for the tally of the last one (but for the
// quiz's last question, which the results follow).
void answerQuestions(PtyTerminal& t, int questions, int count) {
  ASSERT_TRUE(t.waitForText(5, "出題数は?")) << t.dump();
  t.type(std::to_string(questions) + "\r");
  ASSERT_TRUE(t.waitForText(6, "出音数(2 から 12まで)は?")) << t.dump();
  t.type("2\r");
  for (int q = 1; q <= count; ++q) {
    ASSERT_TRUE(t.waitFor([&] { return t.rowText(13) == answerPrompt; })) << "question " << q << "\n" << t.dump();
    t.type("C\r");
    if (q == questions) break;  // the results follow the last
    ASSERT_TRUE(t.waitFor([&] {
      for (int right = 0; right <= q; ++right)
        if (t.rowText(23) == tallyRow(right, q - right)) return true;
      return false;
    })) << "question "
        << q << "\n"
        << t.dump();
  }
}

// The records of a file, each split into its fields; the header left out.
std::vector<std::vector<std::string>> recordsOf(const fs::path& file) {
  std::vector<std::vector<std::string>> records;
  const std::vector<std::string> lines = linesOf(readFile(file));
  for (std::size_t i = 1; i < lines.size(); ++i) records.push_back(tabFields(lines[i]));
  return records;
}

// A quiz cut short after two answers, by a break, by an ending signal or
// by the terminal hanging up: both answers are in the history, marked
// unfinished.
TEST(HistoryEndToEnd, AQuizCutShortKeepsItsAnswersMarkedUnfinished) {
  struct Case {
    const char* what;
    int signal;  // 0: CTRL+C typed
  };
  const std::vector<Case> cases = {{"CTRL+C", 0}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempHome home;
    PtyTerminal::Options o;
    o.environment = home.environment();
    o.environment.push_back("VORNA_HISTORY=on");
    PtyTerminal t(o);
    ASSERT_NO_FATAL_FAILURE(answerQuestions(t, 5, 2));
    EXPECT_FALSE(fs::exists(home.historyFile())) << "nothing is written while the quiz goes on";
    if (c.signal == 0) {
      t.type("\x03");
      ASSERT_TRUE(t.waitFor([&] { return screenText(t).find("何かキーを押してください") != std::string::npos; }))
          << t.dump();
      const auto exit = pressKeysUntilExit(t);
      ASSERT_TRUE(exit && exit->exited) << t.dump();
      EXPECT_EQ(exit->status, 0);
    } else {
      t.sendSignal(c.signal);
      const auto exit = t.waitExit();
      ASSERT_TRUE(exit.has_value()) << t.dump();
      EXPECT_FALSE(exit->exited);
      EXPECT_EQ(exit->signal, c.signal);
    }
    const std::vector<std::vector<std::string>> records = recordsOf(home.historyFile());
    ASSERT_EQ(records.size(), 2u) << readFile(home.historyFile());
    for (std::size_t q = 0; q < 2; ++q) {
      const std::vector<std::string>& f = records[q];
      ASSERT_EQ(f.size(), 15u);
      EXPECT_EQ(f[4], std::to_string(q + 1));
      EXPECT_EQ(f[7], "C");
      EXPECT_EQ(f[8], f[5] == "C" ? "right" : "wrong");
      EXPECT_EQ(f[9], "quiz");
      EXPECT_EQ(f[13], "square");
      EXPECT_EQ(f[14], "yes");
    }
  }
}

// A quiz ended by a run-time error keeps its answers too: redirected input
// that runs out in the middle of the third answer's line (error 62).
TEST(HistoryEndToEnd, AQuizEndedByARunTimeErrorKeepsItsAnswers) {
  TempHome home;
  const fs::path input = home.root() / "keys";
  // The opening's poll takes the "9" (the pace); then 5 questions, 2 notes.
  std::ofstream(input, std::ios::binary) << "95\r2\rC\rC\rC";
  PtyTerminal::Options o;
  o.environment = home.environment();
  o.environment.push_back("VORNA_HISTORY=on");
  o.stdinFile = input.string();
  PtyTerminal t(o);
  ASSERT_TRUE(t.waitFor([&] { return screenText(t).find("ERR=62") != std::string::npos; }, 60s)) << t.dump();
  const auto exit = t.waitExit(30s);
  ASSERT_TRUE(exit && exit->exited) << t.dump();
  const std::vector<std::vector<std::string>> records = recordsOf(home.historyFile());
  ASSERT_EQ(records.size(), 2u) << readFile(home.historyFile());
  for (const std::vector<std::string>& f : records) {
    ASSERT_EQ(f.size(), 15u);
    EXPECT_EQ(f[2], "9");
    EXPECT_EQ(f[7], "C");
    EXPECT_EQ(f[14], "yes");
  }
}

// The report on a history with quizzes cut short: their count in a line
// of its own, their answers in the table, and under --details the rate
// per timbre beside the rate per octave.
TEST(HistoryEndToEnd, TheReportOnQuizzesCutShort) {
  TempHome home;
  const fs::path out = home.root() / "out.txt";
  PtyTerminal::Options o;
  o.environment = home.environment();
  o.environment.push_back("VORNA_HISTORY=" + (sourceDirectory() / "tests/history/fixtures/cut_short.tsv").string());
  o.wrapper = {"sh", "-c", "exec \"$0\" --progress --details"};
  o.stdoutFile = out.string();
  PtyTerminal t(o);
  const auto exit = t.waitExit();
  ASSERT_TRUE(exit && exit->exited);
  EXPECT_EQ(exit->status, 0) << t.output();
  const std::string report = readFile(out);
  for (const char* shown :
       {"練習の記録: 5 回 18 問（2026-03-28 から 2026-03-31 まで）\n",
        "\nうち中断したクイズ 2 回 3 問（推移とおすすめには数えていません）\n", "    9問  89%  999\n",
        "\nオクターブ別の正解率                音色別の正解率\n",
        "\n  O1     3問  67%                     square       5問 100%\n",
        "\n                                      gm:41        1問 100%\n", "最近 3 回の正解率は 93% です。"})
    EXPECT_NE(report.find(shown), std::string::npos) << shown << "\n" << report;
}

// With VORNA_TIMBRE=mix each record names the timbre its note was drawn
// in: a sounding timbre, and not one for every note.
TEST(HistoryEndToEnd, MixsRecordsNameTheTimbresDrawn) {
  TempHome home;
  PtyTerminal::Options o;
  o.environment = home.environment();
  o.environment.push_back("VORNA_HISTORY=on");
  o.environment.push_back("VORNA_TIMBRE=mix");
  PtyTerminal t(o);
  constexpr int questions = 8;
  ASSERT_NO_FATAL_FAILURE(answerQuestions(t, questions, questions));
  ASSERT_TRUE(t.waitForText(18, "つづけますか？")) << t.dump();
  t.type("n");
  const auto exit = t.waitExit();
  ASSERT_TRUE(exit && exit->exited) << t.dump();
  const std::vector<std::vector<std::string>> records = recordsOf(home.historyFile());
  ASSERT_EQ(records.size(), static_cast<std::size_t>(questions)) << readFile(home.historyFile());
  const std::vector<std::string> sounding = {"square", "sine", "triangle", "sawtooth", "pluck", "piano"};
  std::vector<std::string> named;
  for (const std::vector<std::string>& f : records) {
    ASSERT_EQ(f.size(), 15u);
    EXPECT_NE(std::find(sounding.begin(), sounding.end(), f[13]), sounding.end()) << f[13];
    EXPECT_EQ(f[14], "");
    if (std::find(named.begin(), named.end(), f[13]) == named.end()) named.push_back(f[13]);
  }
  // Eight notes in one timbre would come once in some 280,000 quizzes.
  EXPECT_GE(named.size(), 2u);
}

TEST(HistoryEndToEnd, AHistoryThatCannotBeWrittenIsToldAfterTheHandBack) {
  TempHome home;
  const fs::path folder = home.root() / "in_the_way";
  Draws draws(Draws::seededFromSeconds(30, 0));
  for (int i = 0; i < 7; ++i) draws.blip();
  const bool plan[5] = {true, true, true, true, true};
  PtyTerminal t(quizOptions(home, folder.string()));
  // Put in the way once the quiz runs: at the start it is refused.
  ASSERT_TRUE(t.waitForText(5, "出題数は?")) << t.dump();
  fs::create_directory(folder);
  playFiveQuestions(t, draws, plan);
  ASSERT_TRUE(t.waitForText(18, "つづけますか？")) << t.dump();
  const std::string told = "vorna: the history could not be written to " + folder.string();
  EXPECT_EQ(t.output().find(told), std::string::npos) << "not while the quiz has the terminal";
  t.type("n");
  const auto exit = t.waitExit();
  ASSERT_TRUE(exit && exit->exited) << t.dump();
  EXPECT_EQ(exit->status, 0);
  EXPECT_TRUE(sameMode(t.currentMode(), t.initialMode()));
  EXPECT_NE(t.output().find(told), std::string::npos) << t.output();
}

// Under a file-size limit the quiz that does not fit is taken back whole
// (the program lives on: the limit's SIGXFSZ does not end it), and the
// reason is told after the hand-back.
TEST(HistoryEndToEnd, AQuizBeyondTheFileSizeLimitIsTakenBackWhole) {
  TempHome home;
  const fs::path history = home.root() / "history.tsv";
  // Up to 150 bytes short of bash's 64 KiB (64 blocks of 1024 bytes): less
  // than five questions' lines.
  std::string before = "date\ttime\tpace\tnotes\tquestion\tnote\toctave\ttyped\tverdict\n";
  const std::string record = "2025-12-01\t10:00:00\t5\t3\t1\tC\t3\tc\tright\n";
  while (before.size() + record.size() < 64 * 1024 - 150) before += record;
  std::ofstream(history, std::ios::binary) << before;
  Draws draws(Draws::seededFromSeconds(30, 0));
  for (int i = 0; i < 7; ++i) draws.blip();
  const bool plan[5] = {true, true, true, true, true};
  PtyTerminal::Options o = quizOptions(home, history.string());
  o.wrapper = {"bash", "-c", "ulimit -c 0; ulimit -f 64; exec \"$0\""};
  PtyTerminal t(o);
  playFiveQuestions(t, draws, plan);
  ASSERT_TRUE(t.waitForText(18, "つづけますか？")) << t.dump();
  t.type("n");
  const auto exit = t.waitExit();
  ASSERT_TRUE(exit && exit->exited) << "killed by signal " << (exit ? exit->signal : 0) << "\n" << t.dump();
  EXPECT_EQ(exit->status, 0);
  EXPECT_NE(t.output().find("vorna: the history could not be written to " + history.string() + ": File too large"),
            std::string::npos)
      << t.output();
  EXPECT_EQ(readFile(history), before) << "no part of the quiz is left";
}

TEST(HistoryEndToEnd, WithoutAHistoryTheReportSaysHowToStartOne) {
  TempHome home;
  PtyTerminal::Options o;
  o.environment = home.environment();
  o.wrapper = {"sh", "-c", "exec \"$0\" --progress --plain"};
  PtyTerminal t(o);
  const auto exit = t.waitExit();
  ASSERT_TRUE(exit && exit->exited);
  EXPECT_EQ(exit->status, 0);
  EXPECT_NE(t.output().find("VORNA_HISTORY=on"), std::string::npos) << t.output();
  // Not a single escape byte may appear in the output.
  EXPECT_EQ(t.output().find('\x1b'), std::string::npos) << "the terminal is not touched";
  EXPECT_FALSE(fs::exists(home.root() / "state")) << "reading makes no folder";
}

// A history that cannot be used is refused before the terminal is
// touched (exit 2), and nothing is written: not through a link, not where
// a dangling link points.
TEST(HistoryEndToEnd, AHistoryThatCannotBeUsedIsRefusedAtTheStart) {
  TempHome home;
  const fs::path state = home.root() / "state";
  const fs::path precious = home.root() / "precious.tsv";
  const fs::path nowhere = home.root() / "nowhere.tsv";
  struct Case {
    const char* what;
    std::function<void(const fs::path& history)> make;
    std::string told;
  };
  const std::vector<Case> cases = {
      {"a link", [&](const fs::path& h) { fs::create_symlink(precious, h); }, "is a symbolic link"},
      {"a dangling link", [&](const fs::path& h) { fs::create_symlink(nowhere, h); }, "is a symbolic link"},
      {"a folder link",
       [&](const fs::path& h) {
         fs::remove_all(h.parent_path());
         fs::create_directory_symlink(home.root() / "home", h.parent_path());
       },
       "vorna is a symbolic link"},
      {"a FIFO", [&](const fs::path& h) { ::mkfifo(h.c_str(), 0600); }, "is a FIFO"},
      {"a folder", [&](const fs::path& h) { fs::create_directory(h); }, "is a folder"},
  };
  for (const Case& c : cases) {
    fs::remove_all(state);
    fs::create_directories(state / "vorna");
    std::ofstream(precious) << "keep me\n";
    c.make(home.historyFile());
    PtyTerminal t(quizOptions(home, "on"));
    const auto exit = t.waitExit(10s);
    ASSERT_TRUE(exit && exit->exited) << c.what << "\n" << t.dump();
    EXPECT_EQ(exit->status, 2) << c.what;
    EXPECT_NE(t.output().find("vorna: VORNA_HISTORY: the history " + home.historyFile().string() + " cannot be used"),
              std::string::npos)
        << t.output();
    EXPECT_NE(t.output().find(c.told), std::string::npos) << c.what << ": " << t.output();
    EXPECT_EQ(t.output().find('\x1b'), std::string::npos) << c.what << ": the terminal was touched";
    EXPECT_EQ(readFile(precious), "keep me\n") << c.what;
    EXPECT_FALSE(fs::exists(nowhere)) << c.what;
    EXPECT_FALSE(fs::exists(home.root() / "home" / "history.tsv")) << c.what;
  }
}

// A header that cannot be read is an error of the report (exit 1), told
// with its line and column, not "no history yet"; a byte order mark
// before the header is read past.
TEST(HistoryEndToEnd, TheReportOnAHeaderThatCannotBeRead) {
  TempHome home;
  const std::string record = "2026-01-01\t10:00:00\t5\t2\t1\tA\t3\ta\tright\n";
  struct Case {
    const char* what;
    std::string text;
    int status;
    std::string told;  // a part of standard error
  };
  const std::vector<Case> cases = {
      {"a NUL", std::string("date\ttime\tpace\tno") + '\0' + "tes\tquestion\tnote\toctave\ttyped\tverdict\n" + record,
       1, "line 1, column 4: a NUL byte"},
      {"commas", "date,time,pace,notes,question,note,octave,typed,verdict\n" + record, 1, "separated by commas"},
      {"a wrong name", "date\ttime\tpace\tnotes\tquestion\tnote\toktave\ttyped\tverdict\n" + record, 1,
       "lacks the column \"octave\""},
      {"a byte order mark",
       "\xEF\xBB\xBF" + std::string("date\ttime\tpace\tnotes\tquestion\tnote\toctave\ttyped\tverdict\n") + record, 0,
       ""},
  };
  const fs::path history = home.root() / "history.tsv";
  for (const Case& c : cases) {
    std::ofstream(history, std::ios::binary) << c.text;
    const fs::path out = home.root() / "out.txt";
    PtyTerminal::Options o;
    o.environment = home.environment();
    o.environment.push_back("VORNA_HISTORY=" + history.string());
    o.wrapper = {"sh", "-c", "exec \"$0\" --progress"};
    o.stdoutFile = out.string();
    PtyTerminal t(o);
    const auto exit = t.waitExit();
    ASSERT_TRUE(exit && exit->exited) << c.what;
    EXPECT_EQ(exit->status, c.status) << c.what << ": " << t.output();
    EXPECT_NE(t.output().find(c.told), std::string::npos) << c.what << ": " << t.output();
    if (c.status == 0) {
      EXPECT_EQ(readFile(out).rfind("練習の記録: 1 回 1 問", 0), 0u) << readFile(out);
    } else {
      EXPECT_NE(t.output().find("the history " + history.string() + " cannot be read: line 1"), std::string::npos)
          << t.output();
      EXPECT_EQ(readFile(out), "") << c.what;
    }
    EXPECT_EQ(readFile(history), c.text) << c.what << ": the file is left as it is";
  }
}

// A quiz for a history whose header cannot be read goes to a new file
// beside it, and that is told after the hand-back.
TEST(HistoryEndToEnd, AQuizForADamagedHistoryIsWrittenBesideIt) {
  TempHome home;
  const fs::path history = home.root() / "history.tsv";
  const std::string damaged = "date,time,pace,notes,question,note,octave,typed,verdict\n";
  std::ofstream(history, std::ios::binary) << damaged;
  Draws draws(Draws::seededFromSeconds(30, 0));
  for (int i = 0; i < 7; ++i) draws.blip();
  const bool plan[5] = {true, true, false, true, true};
  PtyTerminal t(quizOptions(home, history.string()));
  const std::vector<std::string> expected = playFiveQuestions(t, draws, plan);
  ASSERT_TRUE(t.waitForText(18, "つづけますか？")) << t.dump();
  EXPECT_EQ(t.output().find("was not appended to"), std::string::npos) << "not while the quiz has the terminal";
  t.type("n");
  const auto exit = t.waitExit();
  ASSERT_TRUE(exit && exit->exited) << t.dump();
  EXPECT_EQ(exit->status, 0);
  EXPECT_EQ(readFile(history), damaged);
  std::vector<fs::path> beside;
  for (const auto& entry : fs::directory_iterator(home.root()))
    if (entry.path().filename().string().rfind("history.tsv.", 0) == 0) beside.push_back(entry.path());
  ASSERT_EQ(beside.size(), 1u);
  const std::string told = t.output();
  EXPECT_NE(told.find("vorna: the history " + history.string() + " was not appended to"), std::string::npos) << told;
  EXPECT_NE(told.find("written to " + beside[0].string() + " instead"), std::string::npos) << told;
  const std::vector<std::string> lines = linesOf(readFile(beside[0]));
  ASSERT_EQ(lines.size(), 6u) << readFile(beside[0]);
  EXPECT_EQ(lines[0], currentHeader);
  for (std::size_t q = 0; q < 5; ++q) {
    SCOPED_TRACE("question " + std::to_string(q + 1));
    expectQuizLine(lines[q + 1].substr(20), expected[q]);
  }
}

// Standard output to a file, standard error on the terminal: the report
// and the warnings apart.
TEST(HistoryEndToEnd, TheReportOnFilesItCannotFullyRead) {
  TempHome home;
  const fs::path torn = home.root() / "torn.tsv";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the program reads it. Its header has fewer columns than the one the program writes, and its
  // last line breaks off inside the verdict, which leaves one question to count.
  std::ofstream(torn) << "date\ttime\tnotes\tnote\toctave\tverdict\n"
                      << "2026-01-01\t10:00:00\t2\tA\t3\tright\n"
                      << "2026-01-01\t10:00:00\t2\tC\t3\twr";
  struct Case {
    fs::path history;
    int status;
    std::string report;   // the start of standard output
    std::string warning;  // a part of standard error
  };
  // The second case names a folder as the history: nothing can be read, so the status is 1,
  // whereas a torn last line costs only a warning.
  const std::vector<Case> cases = {
      {torn, 0, "練習の記録: 1 回 1 問", "line 3 is cut short"},
      {home.root(), 1, "", "cannot be read"},
  };
  for (const Case& c : cases) {
    const fs::path out = home.root() / "out.txt";
    PtyTerminal::Options o;
    o.environment = home.environment();
    o.environment.push_back("VORNA_HISTORY=" + c.history.string());
    o.wrapper = {"sh", "-c", "exec \"$0\" --progress"};
    o.stdoutFile = out.string();
    PtyTerminal t(o);
    const auto exit = t.waitExit();
    ASSERT_TRUE(exit && exit->exited) << c.history;
    EXPECT_EQ(exit->status, c.status) << c.history;
    EXPECT_EQ(readFile(out).rfind(c.report, 0), 0u) << readFile(out);
    EXPECT_NE(t.output().find(c.warning), std::string::npos) << t.output();
    // The warning must also name the path concerned.
    EXPECT_NE(t.output().find(c.history.string()), std::string::npos) << t.output();
  }
}

// Where a terminal could take a byte for a control character other than
// a line end (and, with `tabs`, a tab): C0, DEL, U+0080..U+009F in UTF-8,
// or a byte 0x80..0x9F after no byte of a multi-byte character.
std::size_t controlAt(const std::string& text, bool tabs = false) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    const auto before = i == 0 ? 0 : static_cast<unsigned char>(text[i - 1]);
    if (b == '\n' || (tabs && b == '\t')) continue;
    if (b < 0x20 || b == 0x7F || (b >= 0x80 && b <= 0x9F && (before < 0x80 || before == 0xC2))) return i;
  }
  return std::string::npos;
}

// A history whose answers are escape sequences, as an earlier writer left
// them raw or as a crafted file holds them, and a quiz dated in the future:
// no form of the report passes a control character on, and the future quiz
// is counted apart.
TEST(HistoryEndToEnd, NoControlCharacterOfTheHistoryReachesTheTerminal) {
  TempHome home;
  const fs::path history = home.root() / "hostile.tsv";
  {
    std::ofstream out(history, std::ios::binary);
    out << "date\ttime\tpace\tnotes\tquestion\tnote\toctave\ttyped\tverdict\n";
    const char* answers[] = {"\x1b]52;c;cHduZWQ=\x07", "\x1b]0;owned\x1b\\\\", "\x1b[6n\x1b[2J",
                             "\xc2\x9b"
                             "6n",
                             "\x9b"
                             "5n"};
    int question = 0;
    for (const char* typed : answers)
      out << "2026-01-01\t10:00:00\t5\t2\t" << ++question << "\tC\t3\t" << typed << "\twrong\n";
    out << "2999-01-01\t10:00:00\t5\t2\t1\tA\t3\ta\tright\n";
    out << "2999-01-01\t10:00:00\t5\t2\t2\tA\t3\t\x1b[2J";  // torn
  }
  struct Case {
    std::string options;
    bool tsv;
    std::vector<std::string> shown;  // texts standard output holds
  };
  const std::vector<Case> cases = {
      {"",
       false,
       {"  C を ^[]52;c;cHduZWQ=^G と答えた: 1 回\n", "  C を ^[]0;owned^[\\ と答えた: 1 回\n",
        "  C を ^[[6n^[[2J と答えた: 1 回\n", "  C を \\x9b6n と答えた: 1 回\n", "  C を \\x9b5n と答えた: 1 回\n",
        "\n今日より先の日付の記録 1 回 1 問は、直近7日と30日には数えていません。\n\n"}},
      {"--plain", false, {"  C を ^[[6n^[[2J と答えた: 1 回\n"}},
      {"--tsv", true, {"\nA\t0\t0\t\t0\t0\t\t1\t1\t100\n"}},
  };
  for (const Case& c : cases) {
    const fs::path out = home.root() / "out.txt";
    const fs::path err = home.root() / "err.txt";
    PtyTerminal::Options o;
    o.environment = home.environment();
    o.environment.push_back("VORNA_HISTORY=" + history.string());
    o.wrapper = {"sh", "-c", "exec \"$0\" --progress --details " + c.options + " 2>" + err.string()};
    o.stdoutFile = out.string();
    PtyTerminal t(o);
    const auto exit = t.waitExit();
    ASSERT_TRUE(exit && exit->exited) << c.options;
    EXPECT_EQ(exit->status, 0) << c.options;
    const std::string report = readFile(out);
    const std::string warnings = readFile(err);
    EXPECT_EQ(controlAt(report, c.tsv), std::string::npos) << c.options << ":\n" << report;
    EXPECT_EQ(controlAt(warnings), std::string::npos) << c.options << ":\n" << warnings;
    EXPECT_NE(warnings.find("line 8 is cut short"), std::string::npos) << warnings;
    for (const std::string& text : c.shown) EXPECT_NE(report.find(text), std::string::npos) << text << "\n" << report;
  }
}

// Control keys typed as an answer go to the file escaped.
TEST(HistoryEndToEnd, ControlKeysTypedAsAnAnswerAreStoredEscaped) {
  TempHome home;
  PtyTerminal t(quizOptions(home, "on"));
  ASSERT_TRUE(t.waitForText(5, "出題数は?")) << t.dump();
  t.type("5\r");
  ASSERT_TRUE(t.waitForText(6, "出音数(2 から 12まで)は?")) << t.dump();
  t.type("2\r");
  for (int q = 0; q < 5; ++q) {
    ASSERT_TRUE(t.waitFor([&] { return t.rowText(13) == answerPrompt; })) << t.dump();
    t.type("\x04\x18\r");
    if (q < 4) {
      ASSERT_TRUE(t.waitFor([&] { return t.rowText(13) != answerPrompt; })) << t.dump();
    }
  }
  ASSERT_TRUE(t.waitFor([&] { return screenText(t).find("つづけますか") != std::string::npos; })) << t.dump();
  t.type("n");
  const auto exit = t.waitExit();
  ASSERT_TRUE(exit && exit->exited) << t.dump();
  const std::vector<std::string> lines = linesOf(readFile(home.historyFile()));
  ASSERT_EQ(lines.size(), 6u) << readFile(home.historyFile());
  for (std::size_t q = 1; q < lines.size(); ++q) {
    EXPECT_NE(lines[q].find("\t\\x04\\x18\twrong"), std::string::npos) << lines[q];
    EXPECT_EQ(controlAt(lines[q], true), std::string::npos) << lines[q];
  }
}

// A reader that has gone before the report is written: told on standard
// error with status 1, not a silent death by SIGPIPE. The pipe's reader
// closes its end and only then lets the program start.
TEST(HistoryEndToEnd, AReportToAPipeWithoutReaderIsTold) {
  TempHome home;
  const fs::path go = home.root() / "go";
  ASSERT_EQ(::mkfifo(go.c_str(), 0600), 0);
  PtyTerminal::Options o;
  o.environment = home.environment();
  o.wrapper = {"sh", "-c",
               "{ read x <" + go.string() + "; \"$0\" --progress; echo \"status $?\" >&2; } | { exec <&-; echo >" +
                   go.string() + "; }"};
  PtyTerminal t(o);
  const auto exit = t.waitExit();
  ASSERT_TRUE(exit && exit->exited) << t.output();
  EXPECT_NE(t.output().find("vorna: the report could not be written to standard output: Broken pipe"),
            std::string::npos)
      << t.output();
  EXPECT_NE(t.output().find("status 1\r\n"), std::string::npos) << t.output();
}

}  // namespace
}  // namespace vorna::test
