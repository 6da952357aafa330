// `vorna --progress --svg FILE`: one self-contained SVG (well-formed XML,
// no script, no outside resource) with a line per note, the legend's note
// names, the median response times below (a panel of their own), the
// week of a test marked, Japanese labels; rendered by
// rsvg-convert, which fails on an SVG it cannot draw.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/e2e_steps.h"
#include "support/faked_clock.h"
#include "support/pty_terminal.h"

namespace vorna::test {
namespace {

namespace fs = std::filesystem;

bool found(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

// `vorna --progress --svg SVG` of `history` on 31 March 2026 at noon.
PtyTerminal::Options chartOf(const std::string& history, const std::string& svg) {
  PtyTerminal::Options o;
  o.environment = {"VORNA_HISTORY=" + history, "LANG=C", "TZ=UTC"};
  const auto clock = fakedClockEnvironment("@2026-03-31 12:00:00");
  if (clock)
    o.environment.insert(o.environment.end(), clock->begin(), clock->end());
  else
    ADD_FAILURE() << "libfaketime is missing: scripts/install-deps.sh test installs it";
  o.wrapper = {"sh", "-c", "exec \"$0\" --progress --svg " + svg};
  return o;
}

// The program ends with status 0 having written the chart.
void drawChart(const PtyTerminal::Options& o) {
  PtyTerminal t(o);
  const auto exit = t.waitExit();
  ASSERT_TRUE(exit && exit->exited);
  EXPECT_EQ(exit->status, 0) << t.output();
}

// rsvg-convert, which fails on an SVG it cannot draw, draws it.
void expectItRenders(const std::string& svg, const std::string& png) {
  if (!found("rsvg-convert")) {
    ADD_FAILURE() << "rsvg-convert is missing: scripts/install-deps.sh test installs it";
    return;
  }
  EXPECT_EQ(std::system(("rsvg-convert '" + svg + "' -o '" + png + "' 2>/dev/null").c_str()), 0) << "renders";
  EXPECT_GT(fs::exists(png) ? fs::file_size(png) : 0, 1000u);
}

TEST(ProgressChart, ASelfContainedSvgThatRenders) {
  const std::string history = tempPath("chart", "history.tsv");
  const std::string svg = tempPath("chart", "chart.svg");
  const std::string png = tempPath("chart", "chart.png");
  // Times in the last two weeks only: the first week's have none.
  std::ofstream(history, std::ios::binary)
      << "date\ttime\tpace\tnotes\tquestion\tnote\toctave\ttyped\tverdict\tmode\tresponse_ms\n"
         "2026-03-02\t10:00:00\t5\t2\t1\tC\t3\tC\tright\t\t\n"
         "2026-03-02\t10:00:00\t5\t2\t2\tA\t3\tC\twrong\t\t\n"
         "2026-03-20\t10:00:00\t5\t2\t1\tC\t3\tC\tright\ttest\t2400\n"
         "2026-03-20\t10:00:00\t5\t2\t2\tA\t3\tA\tright\ttest\t3100\n"
         "2026-03-30\t10:00:00\t5\t2\t1\tC\t3\tC\tright\t\t1300\n";
  const PtyTerminal::Options o = chartOf(history, svg);
  ASSERT_NO_FATAL_FAILURE(drawChart(o));
  const std::string chart = readFile(svg);
  EXPECT_EQ(chart.rfind("<?xml", 0), 0u) << chart;
  for (const char* absent : {"<script", "href", "url(", "@import", "<image", "<foreignObject"})
    EXPECT_EQ(chart.find(absent), std::string::npos) << absent;
  for (const char* present : {"音ごとの正解率", ">C</text>", ">A</text>", ">テスト</text>", "<polyline", "今週",
                              "応答時間の中央値", "<path", ">1 秒</text>"})
    EXPECT_NE(chart.find(present), std::string::npos) << present;
  if (found("xmllint")) {
    EXPECT_EQ(std::system(("xmllint --noout '" + svg + "'").c_str()), 0) << "well-formed XML";
  }
  expectItRenders(svg, png);
  // A chart that cannot be written is an error.
  PtyTerminal::Options bad = o;
  bad.wrapper = {"sh", "-c", "exec \"$0\" --progress --svg /nonexistent/folder/chart.svg"};
  PtyTerminal u(bad);
  const auto failed = u.waitExit();
  ASSERT_TRUE(failed && failed->exited);
  EXPECT_EQ(failed->status, 1);
  EXPECT_NE(u.output().find("the chart could not be written to /nonexistent/folder/chart.svg"), std::string::npos)
      << u.output();
  for (const std::string& path : {history, svg, png}) fs::remove(path);
}

// The README's chart (scripts/progress-chart.sh draws it from the same
// fixture on the same day): fifteen weeks of training with response times
// and three tests. Each of its six notes has a line of median times in
// the lower panel, one point a week it was trained, and the chart renders.
TEST(ProgressChart, TheFifteenWeeksFixtureHasEachNotesTimesBelowItsRates) {
  const TemporaryFile svgFile("chart", "weeks.svg");
  const TemporaryFile pngFile("chart", "weeks.png");
  const std::string& svg = svgFile.path();
  ASSERT_NO_FATAL_FAILURE(
      drawChart(chartOf(std::string(VORNA_SOURCE_DIR) + "/tests/history/fixtures/fifteen_weeks.tsv", svg)));
  const std::string chart = readFile(svg);
  EXPECT_EQ(chart.find("応答時間の記録はありません"), std::string::npos);
  int tests = 0;
  for (std::size_t at = chart.find(">テスト</text>"); at != std::string::npos;
       at = chart.find(">テスト</text>", at + 1))
    ++tests;
  EXPECT_EQ(tests, 3);
  // The fixture's weeks run Monday to Sunday, with sessions on Monday,
  // Thursday and Saturday, and the chart's end on today, a Tuesday: each
  // Monday falls in the chart's week before that of its Thursday. So a note
  // trained for n of the fixture's weeks (C and A 15, then F, B, E and G
  // joining every third week) has times in n + 1 weeks of the chart.
  const struct {
    const char* note;
    int weeks;
  } notes[] = {{"C", 16}, {"A", 16}, {"F", 13}, {"B", 10}, {"E", 7}, {"G", 4}};
  for (const auto& n : notes) {
    const std::size_t group = chart.find(std::string("<title>") + n.note + "</title>");
    ASSERT_NE(group, std::string::npos) << n.note;
    const std::string line = chart.substr(group, chart.find("</g>", group) - group);
    const std::size_t d = line.find("<path fill=\"none\" stroke-width=\"2\" d=\"M");
    ASSERT_NE(d, std::string::npos) << n.note << ": no line of times";
    const std::string path = line.substr(d, line.find('"', d + 40) - d);
    // One move, then a line to each later week: no week without times.
    EXPECT_EQ(static_cast<int>(std::count(path.begin(), path.end(), 'L')), n.weeks - 1) << n.note << ": " << path;
    EXPECT_EQ(std::count(path.begin(), path.end(), 'M'), 1) << n.note << ": " << path;
  }
  expectItRenders(svg, pngFile.path());
}

}  // namespace
}  // namespace vorna::test
