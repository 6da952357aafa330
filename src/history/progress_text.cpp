/*
 * Turns a finished ProgressReport into terminal text in Japanese or into tab-separated values, and
 * words the message for when there is no history. progressText joins the parts in reading order:
 * totals, days, the table per note, the details if asked for, then the advice. The helpers each
 * return a string and leave the report unchanged. Columns are aligned by display width and
 * sentences go through wrappedText to stay within reportWidth, so a new column or sentence has to
 * respect both.
 */
#include "history/progress_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "history/civil_date.h"
#include "history/text_wrap.h"
#include "history/visible_text.h"

namespace vorna {

namespace {

// Pads by the columns the text takes on screen, not by its bytes: a Japanese character has three
// bytes in UTF-8 but fills two columns. Text already wide enough is returned whole, not cut, and
// then shifts what follows.
std::string padded(std::string_view text, std::size_t columns) {
  std::string out(text);
  const std::size_t width = displayWidth(text);
  if (width < columns) out.append(columns - width, ' ');
  return out;
}

std::string rightAligned(const std::string& text, std::size_t columns) {
  const std::size_t width = displayWidth(text);
  return width < columns ? std::string(columns - width, ' ') + text : text;
}

std::string percent(const std::optional<int>& rate) { return rate ? std::to_string(*rate) + "%" : "--"; }

// "  120問  78%": 12 columns.
std::string tallyField(const Tally& t) {
  // 5 columns for the count, 2 for 問 and 5 for the rate make the 12 that the table's headings are
  // aligned to; a count of six digits would push the row out.
  return rightAligned(std::to_string(t.asked), 5) + "問" + rightAligned(percent(t.rate()), 5);
}

std::string trendLine(const std::vector<std::optional<int>>& trend, TrendStyle style) {
  // Up to ▇ only: a full block would touch the row above.
  static const std::array<const char*, 7> blocks = {"▁", "▂", "▃", "▄", "▅", "▆", "▇"};
  std::string line;
  for (const std::optional<int>& rate : trend) {
    if (style == TrendStyle::blocks) {
      // Rounds 0..100 to the nearest of the indices 0..6: 50 gives 350 / 100 = 3, 100 gives 650 /
      // 100 = 6. A rate above 100 could run past the array.
      line += rate ? blocks[static_cast<std::size_t>((*rate * 6 + 50) / 100)] : "·";
    } else {
      // One digit per quiz, the tens of the rate: 78 gives 7, and 100 is held at 9 so that the
      // line keeps one column per quiz.
      line += rate ? std::to_string(std::min(9, *rate / 10)) : "-";
    }
  }
  return line;
}

constexpr std::size_t reportWidth = 80;

// "1.4秒": a median time in seconds, to a tenth; "--" without one.
std::string secondsField(const std::optional<double>& ms) {
  if (!ms) return "--";
  char text[16];
  std::snprintf(text, sizeof text, "%.1f秒", *ms / 1000.0);
  return text;
}

// The training's rule, for the details.
std::string masteryRuleText(const MasteryBounds& b) {
  char rule[160];
  // lround and not a plain cast, which would cut a product just under a whole number: 0.29 x 100
  // is 28.999... in double precision and has to print as 29.
  std::snprintf(rule, sizeof rule, "習得: 直近 %d 回の練習で %d%% 以上正解、その正解の時間の中央値が %.1f 秒以内",
                b.window, static_cast<int>(std::lround(b.minimumRate * 100)), b.maximumMedianMs / 1000.0);
  return wrappedText(rule, reportWidth, "", "  ");
}

// The advice of the training's mastery rule: what the next session adds.
std::string trainingAdviceWhat(const TrainingAdvice& a) {
  // Tested first, since the next branch takes an empty notMastered to mean that all twelve notes
  // are mastered, and would say so even if a note had only just joined.
  if (a.nextJustJoined)
    return "練習中の音はすべて習得しました。次の vorna --train で " + a.nextNote + " が加わります。";
  if (a.notMastered.empty()) return "12 音すべてを習得しました。vorna --test で確かめましょう。";
  std::string what = "練習中 " + std::to_string(a.notesInPlay) + " 音のうち未習得";
  if (a.notMastered.size() <= 4) {
    std::string names;
    for (const std::string& n : a.notMastered) names += (names.empty() ? "" : "・") + n;
    what += ": " + names + "。";
  } else {
    what += " " + std::to_string(a.notMastered.size()) + " 音。";
  }
  if (!a.nextNote.empty()) what += "そろうと次の音 " + a.nextNote + " が加わります。";
  return what;
}

// The advice, wrapped to the report's width under its heading.
std::string adviceText(const Advice& a, const std::optional<TrainingAdvice>& training) {
  std::string what;
  // With training, its mastery rule replaces the advice drawn from quiz rates; the notes below
  // chance are still added after either.
  if (training) {
    what = trainingAdviceWhat(*training);
  } else if (a.quizzes < adviceQuizzes) {
    what = "出音数 " + a.notes + " の記録はまだ " + std::to_string(a.quizzes) + " 回（正解率 " +
           std::to_string(a.rate) + "%）です。" + std::to_string(adviceQuizzes) +
           " 回たまると、次に加える音をおすすめします。";
  } else {
    what = "出音数 " + a.notes + " の最近 " + std::to_string(a.quizzes) + " 回の正解率は " + std::to_string(a.rate) +
           "% です。";
    // A count to play next comes before any look at the rate. Without one, a rate of 92 means
    // there is no note left to add, and 85 means to go on with the same notes until 90.
    if (a.notesNext != 0) {
      what += "出音数を " + std::to_string(a.notesNext) + " にして、次の音 " + a.nextNote + " を加えましょう。";
    } else if (a.rate >= advanceAtRate) {
      what += "すべての音がそろっています。このまま続けましょう。";
    } else {
      what += std::to_string(advanceAtRate) + "% に届くまで、出音数 " + a.notes + " で続けましょう。";
    }
  }
  std::string out = wrappedText(what, reportWidth, "おすすめ: ", "  ");
  if (!a.belowChance.empty()) {
    std::string below = "偶然に当たる率（" + std::to_string(a.chanceRate) + "%）に届かない音:";
    for (const auto& [name, rate] : a.belowChance) below += " " + name + "（" + std::to_string(rate) + "%）";
    out += wrappedText(below, reportWidth, "  ", "    ");
  }
  return out;
}

// "練習 45 日（連続 3 日・最長 12 日）", and the last test.
std::string daysLine(const ProgressReport& report) {
  const PracticeDays& d = report.days;
  std::string line = "練習 " + std::to_string(d.practised) + " 日（連続 " + std::to_string(d.currentStreak) +
                     " 日・最長 " + std::to_string(d.longestStreak) + " 日）";
  if (report.lastTest) line += "・テスト " + std::to_string(report.lastTest->daysAgo) + " 日前";
  // With a last test the reminder attaches to its date as a parenthesis; without one it becomes an
  // item of its own, as there is no date to follow.
  if (report.testDue) line += report.lastTest ? "（vorna --test の時期）" : "・テストはまだ（vorna --test の時期）";
  return wrappedText(line, reportWidth, "", "  ");
}

// The rate per octave and, where the history names timbres, the rate per
// timbre beside it.
std::string octavesAndTimbres(const ProgressReport& report) {
  std::vector<std::string> left = {"オクターブ別の正解率"};
  for (const OctaveProgress& o : report.octaves)
    left.push_back("  O" + std::to_string(o.octave) + " " + tallyField(o.all));
  std::vector<std::string> right;
  if (!report.timbres.empty()) right.push_back("音色別の正解率");
  for (const TimbreProgress& t : report.timbres) right.push_back("  " + padded(t.timbre, 8) + " " + tallyField(t.all));
  std::string out;
  // Runs to the longer of the two columns. Where the left one has ended, an empty cell is still
  // padded to 36 so the timbres stay in line; where the right one has, nothing is padded, which
  // avoids trailing spaces.
  for (std::size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
    const std::string l = i < left.size() ? left[i] : std::string();
    out += i < right.size() ? padded(l, 36) + right[i] : l;
    out += "\n";
  }
  return out;
}

std::string daysDetails(const ProgressReport& report) {
  static const std::array<const char*, 7> weekdays = {"日", "月", "火", "水", "木", "金", "土"};
  std::string out = "\n日ごとの練習（直近 14 日、時間は記録の時刻からの見積もり）\n";
  for (const DayPractice& d : report.days.last14) {
    const CivilDate date = civilDateOf(d.day);
    const std::string iso = isoDateText(date);
    // substr(5) drops the year and its hyphen. The weekday table starts at Sunday, so weekdayOf
    // has to count from Sunday as 0. Seconds are rounded to the nearest minute: 89 gives 1, 90
    // gives 2, and under 30 shows as 0.
    out += "  " + iso.substr(5) + "（" + weekdays[static_cast<std::size_t>(weekdayOf(d.day))] + "）" +
           rightAligned(std::to_string((d.seconds + 30) / 60), 5) + " 分" +
           rightAligned(std::to_string(d.questions), 6) + " 問\n";
  }
  if (report.lastTest) {
    const TestResult& t = *report.lastTest;
    std::string line = "最後のテスト: " + t.date + "（" + std::to_string(t.daysAgo) + " 日前） " +
                       std::to_string(t.tally.asked) + " 問 " + percent(t.tally.rate());
    if (t.meanError) {
      char error[16];
      std::snprintf(error, sizeof error, "%.2f", *t.meanError);
      line += "、平均のずれ " + std::string(error) + " 半音";
    }
    out += wrappedText(line, reportWidth, "", "  ");
  } else {
    out += "テストの記録はまだありません。\n";
  }
  if (report.testDue) {
    out += wrappedText(std::string(report.lastTest ? "1 週間以上テストをしていません。" : "") +
                           "vorna --test で、答え合わせなしの力を確かめましょう。",
                       reportWidth, "", "  ");
  }
  return out;
}

}  // namespace

std::string progressText(const ProgressReport& report, TrendStyle trend, ReportPart part) {
  std::string out = "練習の記録: " + std::to_string(report.quizzes) + " 回 " + std::to_string(report.questions) +
                    " 問（" + report.firstDate + " から " + report.lastDate + " まで）\n";
  // Quizzes cut short: a line of their own, but for the summary of a
  // history with training, which keeps to 80 x 24 by naming their count
  // on the training's line.
  const bool cutShort = report.unfinishedQuizzes > 0;
  const bool cutShortOnTrainingLine = cutShort && report.trainingSessions > 0 && part == ReportPart::summary;
  if (report.trainingSessions > 0) {
    out += wrappedText(
        "うちトレーニング " + std::to_string(report.trainingSessions) + " 回 " + std::to_string(report.trainingTrials) +
            " 試行、テスト " + std::to_string(report.tests) + " 回" +
            (cutShortOnTrainingLine ? "、中断したクイズ " + std::to_string(report.unfinishedQuizzes) + " 回"
                                    : std::string()),
        reportWidth, "", "  ");
  }
  if (cutShort && !cutShortOnTrainingLine) {
    out += wrappedText("うち中断したクイズ " + std::to_string(report.unfinishedQuizzes) + " 回 " +
                           std::to_string(report.unfinishedQuestions) + " 問（推移とおすすめには数えていません）",
                       reportWidth, "", "  ");
  }
  out += daysLine(report);
  if (report.futureQuizzes > 0) {
    out += wrappedText("今日より先の日付の記録 " + std::to_string(report.futureQuizzes) + " 回 " +
                           std::to_string(report.futureQuestions) + " 問は、直近7日と30日には数えていません。",
                       reportWidth, "", "");
  }
  out += "\n";

  // Read from the first note and used in the heading for the whole table, so the notes' trends
  // need one common length. The empty case is split off because front() on an empty vector is
  // undefined.
  const std::size_t trendLength = report.notes.empty() ? 0 : report.notes.front().trend.size();
  // With training: each note's median time and mastery by the training's
  // rule, between the whole and the trend.
  const bool training = report.trainingTrials > 0;
  // The widths here are repeated in the rows below and must change together. With training and a
  // trend of ten quizzes the heading takes 44 + 13 + 20 = 77 columns, which leaves little room
  // within 80.
  out += padded("音階", 6) + rightAligned("直近7日", 12) + " " + rightAligned("直近30日", 12) + " " +
         rightAligned("全体", 12) + (training ? rightAligned("中央値", 8) + rightAligned("習得", 5) : "") + "  最近 " +
         std::to_string(trendLength) + " 回の推移\n";
  for (const NoteProgress& n : report.notes) {
    out += padded(n.name, 6) + tallyField(n.last7Days) + " " + tallyField(n.last30Days) + " " + tallyField(n.all);
    // mastered has three states: the outer test asks whether there is a value, the inner one reads
    // it, so a note without a training trial shows -- and not まだ.
    if (training)
      out += rightAligned(secondsField(n.medianMs), 8) +
             rightAligned(n.mastered ? (*n.mastered ? "済" : "まだ") : "--", 5);
    out += "  " + trendLine(n.trend, trend) + "\n";
  }

  if (part == ReportPart::details) {
    out += "\nよく取り違える音\n";
    if (report.confusions.empty()) out += "  取り違えはありません。\n";
    // The answer can be other text than a note name, so it passes through visibleText; the note
    // asked is printed directly.
    for (const Confusion& c : report.confusions)
      out += "  " + c.heard + " を " + visibleText(c.typed) + " と答えた: " + std::to_string(c.count) + " 回\n";

    out += "\n" + octavesAndTimbres(report);
    out += daysDetails(report);
  }

  if (report.advice) out += "\n" + adviceText(*report.advice, report.trainingAdvice);
  if (part == ReportPart::details && report.trainingAdvice) out += masteryRuleText(report.trainingAdvice->bounds);
  if (part == ReportPart::summary)
    out += report.timbres.empty() ? "取り違え、オクターブ別、日ごとの記録: vorna --progress --details\n"
                                  : "取り違え、オクターブ別・音色別、日ごとの記録: vorna --progress --details\n";
  return out;
}

std::string progressTsv(const ProgressReport& report) {
  std::string out =
      "note\tquestions_7d\tright_7d\trate_7d\tquestions_30d\tright_30d\trate_30d\tquestions_all\tright_all\trate_all\n";
  // Each tally brings its own leading tab, so a row is the name and three times three cells,
  // matching the ten headings in order. A note not asked in a window gets an empty rate cell, not
  // 0, and keeps its column.
  const auto columns = [](const Tally& t) {
    const std::optional<int> rate = t.rate();
    return "\t" + std::to_string(t.asked) + "\t" + std::to_string(t.right) + "\t" + (rate ? std::to_string(*rate) : "");
  };
  for (const NoteProgress& n : report.notes)
    out += n.name + columns(n.last7Days) + columns(n.last30Days) + columns(n.all) + "\n";
  return out;
}

// Just the fixed sentences are converted to the terminal's encoding; the path is joined to them
// with its bytes unchanged. When the setting was given, a missing path leaves a blank in the
// sentence; otherwise the usual location is named in its place.
std::string noHistoryText(const std::optional<std::string>& path, bool settingGiven, TerminalEncoding encoding) {
  const auto text = [encoding](std::string_view utf8) { return utf8ToTerminalText(utf8, encoding); };
  if (settingGiven) {
    return text("練習の記録はまだありません。クイズを結果の画面まで終えると、") + path.value_or("") +
           text(" に記録されます。\n");
  }
  return text("練習の記録はまだありません。VORNA_HISTORY=on として vorna を起動すると、クイズごとの結果が ") +
         (path ? *path : std::string("$XDG_STATE_HOME/vorna/history.tsv")) + text(" に記録されます。\n");
}

}  // namespace vorna
