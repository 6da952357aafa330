/*
 * Draws the progress report as one SVG string with two panels over a shared week axis: rates
 * above, median response times on a logarithmic scale below. progressSvg appends elements in
 * painting order, since SVG lays later ones over earlier ones: background, grids, week marks, then
 * each note's lines with its legend entry, and last a message where there is nothing to draw. The
 * time scale is fitted to the whole report first, and the same scale places grid and points.
 */
#include "history/progress_svg.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>

namespace vorna {

namespace {

constexpr int width = 900, height = 720;
constexpr int left = 60, right = 780, top = 50, bottom = 330;
// The panel of median response times, below the rates, on a scale of
// powers of two seconds.
constexpr int timeTop = 390, timeBottom = 620;

// Twelve colours apart from each other on white, in teaching order.
constexpr std::array<const char*, 12> colours = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e", "#17becf",
                                                 "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#393b79", "#637939"};

std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '"')
      out += "&quot;";
    else
      out += c;
  }
  return out;
}

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// Puts the first week on the left edge and the last on the right: with 26 weeks the step is 720 /
// 25 = 28.8, so week 1 is at 88.8. A single week sits at the left edge, as weeks - 1 would divide
// by zero.
double xOfWeek(std::size_t week, std::size_t weeks) {
  return left + (weeks <= 1
                     ? 0.0
                     : static_cast<double>(right - left) * static_cast<double>(week) / static_cast<double>(weeks - 1));
}

double yOfRate(int rate) { return bottom - static_cast<double>(bottom - top) * rate / 100.0; }

// The time axis runs from 2^low to 2^high seconds.
struct TimeScale {
  // The defaults show 0.5 s to 8 s; timeScaleOf may widen them but not narrow them, so high stays
  // above low and y has no zero divisor. Each doubling takes the same height, here 230 / 4 = 57.5,
  // which puts 1000 ms at 562.5.
  int low = -1, high = 3;
  double y(double ms) const {
    return timeBottom -
           static_cast<double>(timeBottom - timeTop) * (std::log2(ms / 1000.0) - low) / static_cast<double>(high - low);
  }
};

// Widens the default scale to whole powers of two that enclose the report's medians: a least of
// 400 ms has log2(0.4) = -1.32, so low becomes -2 (0.25 s); a most of 9000 ms has 3.17, so high
// becomes 4 (16 s). Without a median the defaults stand.
TimeScale timeScaleOf(const ProgressReport& report) {
  std::optional<double> least, most;
  for (const WeekProgress& week : report.weeks)
    for (const ResponseTimes& times : week.times)
      if (const std::optional<double> ms = times.medianMs()) {
        least = least ? std::min(*least, *ms) : *ms;
        most = most ? std::max(*most, *ms) : *ms;
      }
  TimeScale scale;
  if (least) {
    scale.low = std::min(scale.low, static_cast<int>(std::floor(std::log2(*least / 1000.0))));
    scale.high = std::max(scale.high, static_cast<int>(std::ceil(std::log2(*most / 1000.0))));
  }
  return scale;
}

bool timeScaleHasTimes(const ProgressReport& report) {
  for (const WeekProgress& week : report.weeks)
    for (const ResponseTimes& times : week.times)
      if (times.counted() > 0) return true;
  return false;
}

// Negative powers need the second branch, since a shift by a negative count is undefined: power 3
// gives 8, power -1 gives 0.5.
std::string seconds(int power) {
  if (power >= 0) return std::to_string(1 << power) + " 秒";
  char text[32];
  std::snprintf(text, sizeof text, "%g 秒", std::exp2(power));
  return text;
}

}  // namespace

std::string progressSvg(const ProgressReport& report) {
  const std::size_t weeks = report.weeks.size();
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
         std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " + std::to_string(height) +
         "\" font-family=\"sans-serif\" font-size=\"13\">\n";
  out += "<title>音ごとの正解率（週ごと、直近 " + std::to_string(weeks) + " 週）</title>\n";
  out += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  out += "<text x=\"" + std::to_string(left) +
         "\" y=\"28\" font-size=\"17\" fill=\"#000000\">音ごとの正解率（週ごと、直近 " + std::to_string(weeks) +
         " 週）</text>\n";
  // The rate axis and its grid.
  for (int rate = 0; rate <= 100; rate += 25) {
    const std::string y = number(yOfRate(rate));
    out += "<line x1=\"" + std::to_string(left) + "\" y1=\"" + y + "\" x2=\"" + std::to_string(right) + "\" y2=\"" + y +
           "\" stroke=\"#dddddd\"/>\n";
    out += "<text x=\"" + std::to_string(left - 8) + "\" y=\"" + number(yOfRate(rate) + 4) +
           "\" text-anchor=\"end\" fill=\"#333333\">" + std::to_string(rate) + "%</text>\n";
  }
  // The time axis, its grid and its panel's title.
  const TimeScale scale = timeScaleOf(report);
  for (int power = scale.low; power <= scale.high; ++power) {
    const std::string y = number(scale.y(1000.0 * std::exp2(power)));
    out += "<line x1=\"" + std::to_string(left) + "\" y1=\"" + y + "\" x2=\"" + std::to_string(right) + "\" y2=\"" + y +
           "\" stroke=\"#dddddd\"/>\n";
    out += "<text x=\"" + std::to_string(left - 8) + "\" y=\"" + number(scale.y(1000.0 * std::exp2(power)) + 4) +
           "\" text-anchor=\"end\" fill=\"#333333\">" + seconds(power) + "</text>\n";
  }
  out += "<text x=\"" + std::to_string(left) + "\" y=\"" + std::to_string(timeTop - 12) +
         "\" fill=\"#333333\">応答時間の中央値（週ごと）</text>\n";
  // The weeks: every fourth labelled with how many weeks ago; tests marked.
  for (std::size_t w = 0; w < weeks; ++w) {
    const std::string x = number(xOfWeek(w, weeks));
    // Counted back from the current week, so that week is labelled whatever the number of weeks;
    // with 26 the labels fall at 24, 20 and so on down to 0.
    const std::size_t ago = weeks - 1 - w;
    if (ago % 4 == 0) {
      out += "<text x=\"" + x + "\" y=\"" + std::to_string(timeBottom + 20) +
             "\" text-anchor=\"middle\" fill=\"#333333\">" +
             (ago == 0 ? std::string("今週") : std::to_string(ago) + " 週前") + "</text>\n";
    }
    if (report.weeks[w].test) {
      out += "<line x1=\"" + x + "\" y1=\"" + std::to_string(top) + "\" x2=\"" + x + "\" y2=\"" +
             std::to_string(timeBottom) + "\" stroke=\"#000000\" stroke-dasharray=\"4 3\"/>\n";
      out += "<text x=\"" + x + "\" y=\"" + std::to_string(top - 6) +
             "\" text-anchor=\"middle\" fill=\"#000000\">テスト</text>\n";
    }
  }
  out += "<text x=\"" + std::to_string((left + right) / 2) + "\" y=\"" + std::to_string(timeBottom + 45) +
         "\" text-anchor=\"middle\" fill=\"#333333\">週（7 日ごと、今日まで）</text>\n";
  // One line per note, a dot for each week it was asked.
  int legendRow = 0;
  for (int place = 1; place <= 12; ++place) {
    std::string points;
    std::string dots;
    for (std::size_t w = 0; w < weeks; ++w) {
      const std::optional<int> rate = report.weeks[w].notes[static_cast<std::size_t>(place)].rate();
      // A week in which the note was not asked gives no point, and the polyline runs straight
      // across it; a rate of 0 is a point like any other.
      if (!rate) continue;
      const std::string xy = number(xOfWeek(w, weeks)) + "," + number(yOfRate(*rate));
      points += (points.empty() ? "" : " ") + xy;
      dots += "<circle cx=\"" + number(xOfWeek(w, weeks)) + "\" cy=\"" + number(yOfRate(*rate)) + "\" r=\"3\"/>";
    }
    // The median times: a week without times breaks the line.
    std::string path;
    std::string timeDots;
    bool joined = false;
    for (std::size_t w = 0; w < weeks; ++w) {
      const std::optional<double> ms = report.weeks[w].times[static_cast<std::size_t>(place)].medianMs();
      if (!ms) {
        joined = false;
        continue;
      }
      const std::string x = number(xOfWeek(w, weeks)), y = number(scale.y(*ms));
      // M starts a separate stroke and L continues it: times in weeks 3, 4 and 6 give M, L, M, so
      // no line leads into week 6.
      path += (path.empty() ? "" : " ") + std::string(joined ? "L" : "M") + x + "," + y;
      joined = true;
      timeDots += "<circle cx=\"" + x + "\" cy=\"" + y + "\" r=\"3\"/>";
    }
    // Skipped before legendRow advances, so a note without data leaves no empty row in the legend.
    if (points.empty() && path.empty()) continue;
    const char* colour = colours[static_cast<std::size_t>(place - 1)];
    std::string name;
    for (const NoteProgress& n : report.notes)
      if (teachingPlaceOf(n.name) == place) name = n.name;
    // The dots take the group's colour, while the polyline and the path set fill to none, or the
    // area they enclose would be painted too.
    out += "<g fill=\"" + std::string(colour) + "\" stroke=\"" + colour + "\"><title>" + escaped(name) + "</title>" +
           (points.empty() ? "" : "<polyline fill=\"none\" stroke-width=\"2\" points=\"" + points + "\"/>") + dots +
           (path.empty() ? "" : "<path fill=\"none\" stroke-width=\"2\" d=\"" + path + "\"/>") + timeDots + "</g>\n";
    // Rows are 22 units apart: the first is at 60 and a twelfth at 60 + 11 x 22 = 302, still
    // beside the rate panel.
    const int y = top + 10 + legendRow++ * 22;
    out += "<rect x=\"" + std::to_string(right + 25) + "\" y=\"" + std::to_string(y - 10) +
           "\" width=\"14\" height=\"14\" fill=\"" + colour + "\"/>";
    out += "<text x=\"" + std::to_string(right + 45) + "\" y=\"" + std::to_string(y + 2) + "\" fill=\"#000000\">" +
           escaped(name) + "</text>\n";
  }
  // This message needs at least one note drawn and the next one needs none, so the two do not
  // appear together.
  if (legendRow > 0 && !timeScaleHasTimes(report)) {
    out += "<text x=\"" + std::to_string((left + right) / 2) + "\" y=\"" + std::to_string((timeTop + timeBottom) / 2) +
           "\" text-anchor=\"middle\" fill=\"#333333\">応答時間の記録はありません</text>\n";
  }
  if (legendRow == 0) {
    out += "<text x=\"" + std::to_string((left + right) / 2) + "\" y=\"" + std::to_string((top + bottom) / 2) +
           "\" text-anchor=\"middle\" fill=\"#333333\">この期間の記録はありません</text>\n";
  }
  out += "</svg>\n";
  return out;
}

}  // namespace vorna
