// The report as printed, from the fixture of a month of practice that the
// README shows: the Japanese text with digit or block trends, the TSV
// table, the advice's wordings and the line for a missing history.

#include "history/progress_text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "history/civil_date.h"
#include "history/history_record.h"
#include "history/text_wrap.h"
#include "runtime/shift_jis.h"

namespace vorna {
namespace {

// Today is fixed at 2026-03-31, so the counts don't move with the clock. The 30-day column then
// reaches back to 03-02, the first day of practice, and holds all 52 questions; the 7-day column
// holds the 30 of 03-27, 03-29 and 03-30. The warnings are checked with EXPECT because a fatal
// ASSERT cannot be used in a function that returns a value.
ProgressReport monthReport() {
  std::ifstream in(std::string(VORNA_SOURCE_DIR) + "/tests/history/fixtures/month.tsv");
  // The extra parentheses around the first iterator keep this line from being parsed as a function
  // declaration.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const HistoryReading reading = readHistory(text);
  EXPECT_TRUE(reading.warnings.empty());
  return buildProgressReport(reading.records, dayNumberOf({2026, 3, 31}));
}

// The tables hang together, so a change to the fixture moves several of them: the octave rows add
// up to 52, and the 7 mix-ups are the 52 answers less the 18, 15 and 12 right ones. The run of 2
// days still stands although 03-31 has no practice. The advice counts the last three quizzes, 28
// right of 30, which gives 93% and passes the 90% mark, so a fourth note is offered.
TEST(ProgressText, TheMonthFixture) {
  EXPECT_EQ(progressText(monthReport(), TrendStyle::digits, ReportPart::details),
            "練習の記録: 5 回 52 問（2026-03-02 から 2026-03-30 まで）\n"
            "練習 5 日（連続 2 日・最長 2 日）・テストはまだ（vorna --test の時期）\n"
            "\n"
            "音階       直近7日     直近30日         全体  最近 5 回の推移\n"
            "C        10問 100%    19問  95%    19問  95%  89999\n"
            "A         9問  89%    18問  83%    18問  83%  87996\n"
            "F        11問  91%    15問  80%    15問  80%  -5799\n"
            "\n"
            "よく取り違える音\n"
            "  A を F と答えた: 2 回\n"
            "  F を A と答えた: 2 回\n"
            "  C を A と答えた: 1 回\n"
            "  A を C と答えた: 1 回\n"
            "  F を C と答えた: 1 回\n"
            "\n"
            "オクターブ別の正解率\n"
            "  O1     8問  88%\n"
            "  O2    11問  91%\n"
            "  O3    13問  92%\n"
            "  O4    10問  90%\n"
            "  O5    10問  70%\n"
            "\n"
            "日ごとの練習（直近 14 日、時間は記録の時刻からの見積もり）\n"
            "  03-18（水）    0 分     0 問\n"
            "  03-19（木）    0 分     0 問\n"
            "  03-20（金）    2 分    12 問\n"
            "  03-21（土）    0 分     0 問\n"
            "  03-22（日）    0 分     0 問\n"
            "  03-23（月）    0 分     0 問\n"
            "  03-24（火）    0 分     0 問\n"
            "  03-25（水）    0 分     0 問\n"
            "  03-26（木）    0 分     0 問\n"
            "  03-27（金）    2 分    10 問\n"
            "  03-28（土）    0 分     0 問\n"
            "  03-29（日）    2 分    10 問\n"
            "  03-30（月）    2 分    10 問\n"
            "  03-31（火）    0 分     0 問\n"
            "テストの記録はまだありません。\n"
            "vorna --test で、答え合わせなしの力を確かめましょう。\n"
            "\n"
            "おすすめ: 出音数 3 の最近 3 回の正解率は 93% です。出音数を 4 にして、次の音\n"
            "  B を加えましょう。\n");
  // The summary keeps the head, the note table and the advice word for word. It drops the mix-ups,
  // octaves, days and test section, and ends with a pointer to the details instead.
  EXPECT_EQ(progressText(monthReport(), TrendStyle::digits, ReportPart::summary),
            "練習の記録: 5 回 52 問（2026-03-02 から 2026-03-30 まで）\n"
            "練習 5 日（連続 2 日・最長 2 日）・テストはまだ（vorna --test の時期）\n"
            "\n"
            "音階       直近7日     直近30日         全体  最近 5 回の推移\n"
            "C        10問 100%    19問  95%    19問  95%  89999\n"
            "A         9問  89%    18問  83%    18問  83%  87996\n"
            "F        11問  91%    15問  80%    15問  80%  -5799\n"
            "\n"
            "おすすめ: 出音数 3 の最近 3 回の正解率は 93% です。出音数を 4 にして、次の音\n"
            "  B を加えましょう。\n"
            "取り違え、オクターブ別、日ごとの記録: vorna --progress --details\n");
}

// A history with quizzes cut short and the timbre of every note: the cut
// ones told in a line of their own under the first (their answers in the
// per-note table, not in its trend nor the advice), and the rate per
// timbre beside the rate per octave.
TEST(ProgressText, QuizzesCutShortAndTimbres) {
  std::ifstream in(std::string(VORNA_SOURCE_DIR) + "/tests/history/fixtures/cut_short.tsv");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const HistoryReading reading = readHistory(text);
  EXPECT_TRUE(reading.warnings.empty());
  // Fatal, unlike the check above: with another number of records, every comparison below would
  // fail without telling why.
  ASSERT_EQ(reading.records.size(), 18u);
  const ProgressReport report = buildProgressReport(reading.records, dayNumberOf({2026, 3, 31}));
  const std::string details = progressText(report, TrendStyle::digits, ReportPart::details);
  // The text is cut before the daily table, and the advice is checked on its own below. If that
  // heading went missing, find would give npos and substr the whole report, so the comparison
  // would still fail. There are more timbres than octaves, so the last two rows keep the left
  // column blank.
  EXPECT_EQ(details.substr(0, details.find("日ごとの練習")),
            "練習の記録: 5 回 18 問（2026-03-28 から 2026-03-31 まで）\n"
            "うち中断したクイズ 2 回 3 問（推移とおすすめには数えていません）\n"
            "練習 4 日（連続 4 日・最長 4 日）\n"
            "\n"
            "音階       直近7日     直近30日         全体  最近 3 回の推移\n"
            "C         9問  89%     9問  89%     9問  89%  999\n"
            "A         9問  78%     9問  78%     9問  78%  599\n"
            "\n"
            "よく取り違える音\n"
            "  A を C と答えた: 2 回\n"
            "  C を A と答えた: 1 回\n"
            "\n"
            "オクターブ別の正解率                音色別の正解率\n"
            "  O1     3問  67%                     square       5問 100%\n"
            "  O2     3問 100%                     sine         5問  60%\n"
            "  O3     5問  60%                     triangle     2問 100%\n"
            "  O4     4問 100%                     sawtooth     1問 100%\n"
            "  O5     3問 100%                     pluck        2問  50%\n"
            "                                      piano        2問 100%\n"
            "                                      gm:41        1問 100%\n"
            "\n");
  // The 93% shows that the cut quizzes are left out: the 15 answers of the completed quizzes have
  // 14 right, while all 18 together have 15 right, which would be 83%.
  EXPECT_NE(details.find("おすすめ: 出音数 2 の最近 3 回の正解率は 93% です。"), std::string::npos) << details;
  const std::string summary = progressText(report, TrendStyle::digits, ReportPart::summary);
  EXPECT_NE(summary.find("\nうち中断したクイズ 2 回 3 問（推移とおすすめには数えていません）\n"), std::string::npos)
      << summary;
  // The pointer names the timbres here because the report has some; the month fixture has none,
  // and its pointer leaves them out.
  EXPECT_NE(summary.find("\n取り違え、オクターブ別・音色別、日ごとの記録: vorna --progress --details\n"),
            std::string::npos)
      << summary;
}

// Twelve notes, quizzes in the future, every note below guessing: the
// longest summary there is, within 23 lines (the shell's prompt below it
// keeps the title on an 80 x 24 screen) and 80 columns.
TEST(ProgressText, TheSummaryFitsEightyByTwentyFour) {
  // The report is filled by hand, with numbers wide enough to strain the columns rather than a
  // history that adds up.
  ProgressReport report;
  report.quizzes = 99999;
  report.questions = 9999999;
  report.firstDate = "2019-01-01";
  report.lastDate = "2026-12-31";
  report.futureQuizzes = 99999;
  report.futureQuestions = 9999999;
  // The fields go by position, so their order must follow Advice. "11.5" takes more columns than
  // any whole count up to 12, and 8 is the chance rate in percent that the notes below fall short
  // of with 7.
  Advice advice{"11.5", 3, {99999, 9}, 0, 0, "", 8, {}};
  for (int place = 1; place <= 12; ++place) {
    const std::string& name = noteAtTeachingPlace(place);
    // Each pair is questions asked, then right answers. The trend has ten places, and the time of
    // 99999 ms rounds up to "100.0秒", one column wider than 99.9 would be; the false prints as まだ.
    report.notes.push_back(
        {name, {99999, 99}, {99999, 99}, {9999999, 999}, std::vector<std::optional<int>>(10, 55), 99999.0, false});
    advice.belowChance.emplace_back(name, 7);
  }
  // Assigned only after the loop, since a copy taken before it would lack the twelve notes below
  // chance.
  report.advice = advice;
  // With training: its columns, its line under the first and its advice.
  report.trainingSessions = 99999;
  report.trainingTrials = 9999999;
  report.tests = 99999;
  TrainingAdvice training;
  training.notesInPlay = 12;
  for (int place = 1; place <= 12; ++place) training.notMastered.push_back(noteAtTeachingPlace(place));
  report.trainingAdvice = training;
  report.days = {9999, 999, 9999, {}};
  report.lastTest = TestResult{"2026-12-01", 30, {24, 20}, 0.5};
  report.testDue = true;
  // Quizzes cut short, and timbres (the pointer to the details names them).
  report.unfinishedQuizzes = 99999;
  report.unfinishedQuestions = 9999999;
  report.timbres = {{"square", {9999999, 999}}};
  // Both styles are tried because a block takes several bytes but one column; the limit is on
  // columns, so the line's size in bytes would not do.
  for (TrendStyle style : {TrendStyle::blocks, TrendStyle::digits}) {
    const std::string text = progressText(report, style, ReportPart::summary);
    std::istringstream lines(text);
    int count = 0;
    for (std::string line; std::getline(lines, line);) {
      ++count;
      EXPECT_LE(displayWidth(line), 80u) << line;
    }
    EXPECT_LE(count, 23) << text;
    // This check and those after it make sure the limits are met with everything still printed,
    // not by dropping rows, columns or advice.
    EXPECT_NE(text.find("\nD#  "), std::string::npos) << "every note's row";
    EXPECT_NE(text.find("D#（7%）"), std::string::npos) << text;
    EXPECT_NE(text.find("100.0秒 まだ"), std::string::npos) << "the training's columns";
    EXPECT_NE(text.find("練習中 12 音のうち未習得 12 音。"), std::string::npos) << text;
    // With training in the report, the cut-short quizzes share its line and lose their question
    // count, instead of taking a line of their own as in QuizzesCutShortAndTimbres. That saves one
    // of the 23 lines.
    EXPECT_NE(text.find("\nうちトレーニング 99999 回 9999999 試行、テスト 99999 回、中断したクイズ 99999 回\n"),
              std::string::npos)
        << text;
  }
}

TEST(ProgressText, QuizzesDatedAfterTodayAreToldUnderTheFirstLine) {
  ProgressReport report = monthReport();
  report.futureQuizzes = 2;
  report.futureQuestions = 17;
  const std::string text = progressText(report, TrendStyle::digits, ReportPart::summary);
  // Searching backwards from position 0 can match only at the very start, so this tests a prefix.
  // The prefix runs on to the table's heading, which fixes the place of the note and the blank
  // line after it; the totals stay at 52 questions.
  EXPECT_EQ(text.rfind("練習の記録: 5 回 52 問（2026-03-02 から 2026-03-30 まで）\n"
                       "練習 5 日（連続 2 日・最長 2 日）・テストはまだ（vorna --test の時期）\n"
                       "今日より先の日付の記録 2 回 17 問は、直近7日と30日には数えていません。\n\n音階",
                       0),
            0u)
      << text;
}

TEST(ProgressText, TrendLines) {
  ProgressReport report;
  // The rates sit on both sides of the steps. As digits they are cut to tens, with 100 held at 9:
  // 49 gives 4, 50 gives 5. The blocks agree with a rounded scale of 0 to 6: 12 gives 0.72 and the
  // second block, 89 gives 5.34 and the sixth. A quiz without the note has its own sign in each
  // style.
  report.notes.push_back({"C", {}, {}, {1, 1}, {0, 12, 13, 49, 50, 89, 90, 99, 100, std::nullopt}, {}, {}});
  // The trend ends the note's row, after two blanks.
  const auto trendOf = [&](TrendStyle style) {
    const std::string text = progressText(report, style, ReportPart::summary);
    // The search starts with a newline so that only a row's beginning matches; the 1 added steps
    // over that newline.
    const std::size_t start = text.find("\nC ") + 1;
    const std::string row = text.substr(start, text.find('\n', start) - start);
    return row.substr(row.rfind("  ") + 2);
  };
  EXPECT_EQ(trendOf(TrendStyle::digits), "011458999-");
  EXPECT_EQ(trendOf(TrendStyle::blocks), "▁▂▂▄▄▆▆▇▇·");
}

TEST(ProgressText, TheTableAsTsv) {
  EXPECT_EQ(
      progressTsv(monthReport()),
      "note\tquestions_7d\tright_7d\trate_7d\tquestions_30d\tright_30d\trate_30d\tquestions_all\tright_all\trate_all\n"
      "C\t10\t10\t100\t19\t18\t95\t19\t18\t95\n"
      "A\t9\t8\t89\t18\t15\t83\t18\t15\t83\n"
      "F\t11\t10\t91\t15\t12\t80\t15\t12\t80\n");
  ProgressReport unasked;
  // No questions in the last 7 or 30 days: the counts are 0 but the rate stays empty, so a reader
  // of the table can tell "not asked" from "0% right".
  unasked.notes.push_back({"B", {}, {}, {2, 1}, {}, {}, {}});
  EXPECT_EQ(progressTsv(unasked).substr(progressTsv(unasked).find('\n') + 1), "B\t0\t0\t\t0\t0\t\t2\t1\t50\n");
}

TEST(ProgressText, TheAdviceInEachCase) {
  // The cases differ in what decides the wording: 2 quizzes are too few even at 95%, 83% is under
  // the 90% mark, and at twelve notes there is none left to add.
  struct Case {
    const char* what;
    Advice advice;
    std::string text;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"too few quizzes", {"4", 2, {40, 38}, 95, 0, "", 25, {}},
       "おすすめ: 出音数 4 の記録はまだ 2 回（正解率 95%）です。3 回たまると、次に加える\n"
       "  音をおすすめします。\n"},
      {"below the mark", {"4", 3, {60, 50}, 83, 0, "", 25, {}},
       "おすすめ: 出音数 4 の最近 3 回の正解率は 83% です。90% に届くまで、出音数 4 で\n"
       "  続けましょう。\n"},
      {"all twelve", {"12", 3, {60, 58}, 96, 0, "", 8, {}},
       "おすすめ: 出音数 12 の最近 3 回の正解率は 96% です。すべての\n"
       "  音がそろっています。このまま続けましょう。\n"},
      {"notes below guessing", {"5", 3, {60, 30}, 50, 0, "", 20, {{"B", 8}, {"E", 16}}},
       "おすすめ: 出音数 5 の最近 3 回の正解率は 50% です。90% に届くまで、出音数 5 で\n"
       "  続けましょう。\n"
       "  偶然に当たる率（20%）に届かない音: B（8%） E（16%）\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    ProgressReport report;
    report.advice = c.advice;
    const std::string text = progressText(report, TrendStyle::digits, ReportPart::details);
    // In the details the advice comes last, so the rest of the text is the advice alone; the
    // summary would add its pointer. The first match is the right one only because this report has
    // no cut-short quizzes, whose line also contains おすすめ.
    EXPECT_EQ(text.substr(text.find("おすすめ")), c.text) << c.what;
  }
}

TEST(ProgressText, NoHistoryIsOneLineThatTellsHowToStart) {
  const std::string unset = noHistoryText("/home/u/.local/state/vorna/history.tsv", false, TerminalEncoding::utf8);
  EXPECT_NE(unset.find("VORNA_HISTORY=on"), std::string::npos);
  EXPECT_NE(unset.find("/home/u/.local/state/vorna/history.tsv"), std::string::npos);
  const std::string set = noHistoryText("/tmp/h.tsv", true, TerminalEncoding::utf8);
  EXPECT_NE(set.find("/tmp/h.tsv"), std::string::npos);
  EXPECT_EQ(set.find("VORNA_HISTORY=on"), std::string::npos);
  // The first newline must be the last character, so the message is a single finished line, also
  // when there is no path to name.
  for (const std::string& line : {unset, set, noHistoryText(std::nullopt, false, TerminalEncoding::utf8)}) {
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
  }
  // In Shift_JIS the text is converted and the path keeps its bytes (a
  // path in the locale's own encoding stays the file's name).
  const std::string path = "/tmp/\x8c\xf6.tsv";
  const std::string inShiftJis = noHistoryText(path, true, TerminalEncoding::shiftJis);
  EXPECT_EQ(inShiftJis.rfind(sjis("練習の記録はまだありません。"), 0), 0u);
  EXPECT_NE(inShiftJis.find(path + sjis(" に記録されます。")), std::string::npos);
}

}  // namespace
}  // namespace vorna
