/*
 * Turns the program's arguments into a mode with its options, and builds the texts for the version
 * and the help. Parsing yields either a complete CommandLine or nullopt, and it prints nothing
 * itself. The help is put together from two fixed tables, some prose and the setting descriptions,
 * with one helper lining up the rows of both tables.
 */
#include "app/command_line.h"

#include <array>
#include <string_view>

#include "app/settings.h"
#include "project_version.h"

namespace vorna {

namespace {

// One printed line of the help. An empty name continues the meaning of the row above, since the
// padding then fills the whole name column.
struct HelpRow {
  std::string_view name;
  std::string_view meaning;
};

// The help's usage lines.
constexpr std::array usages{
    HelpRow{"vorna", "start the quiz (in a terminal of at least 80 x 24)"},
    HelpRow{"vorna --train", "a training session: feedback on every note, new notes"},
    HelpRow{"", "as you master them (VORNA_TRAIN_*)"},
    HelpRow{"vorna --test", "a test without feedback: the results only at the end,"},
    HelpRow{"", "on an octave and a timbre you choose (VORNA_TEST_*)"},
    HelpRow{"vorna --progress", "report on the practice history (VORNA_HISTORY, or the"},
    HelpRow{"", "files named after it, each record counted once); with"},
    HelpRow{"", "--plain digits in the trends, with --tsv the table as"},
    HelpRow{"", "TSV, with --details the confusions, octaves and timbres,"},
    HelpRow{"", "with --svg FILE a chart of the rates by week in FILE"},
    HelpRow{"vorna --help", "show this help"},
    HelpRow{"vorna --version", "show the name and version"},
};

// The rows under "Keys:", printed in this order. Each name is shorter than the 20 columns helpText
// passes, which keeps the meanings aligned; a longer meaning needs a further row with an empty
// name, as in the usages.
constexpr std::array keys{
    HelpRow{"F12, CTRL+C", "break: stop the quiz (then any key ends the program)"},
    HelpRow{"CTRL+S", "pause; CTRL+Q or CTRL+C ends it, F12 ends it with a break"},
    HelpRow{"1 to 9", "the pace, in the opening: 1 fastest to 9 slowest"},
    HelpRow{"Left, Right", "move in the line being typed"},
    HelpRow{"Home, End", "to the start or the end of the line"},
    HelpRow{"Insert, CTRL+R", "switch between insert and overwrite"},
    HelpRow{"Delete, Backspace", "delete under or before the cursor"},
    HelpRow{"CTRL+E", "erase to the end of the line"},
    HelpRow{"Escape, CTRL+U", "erase the line"},
    HelpRow{"CTRL+F, CTRL+B", "jump a word forward or back"},
    HelpRow{"CTRL+T", "show or hide the function-key row"},
    HelpRow{"Page Up, Page Down", "the old machine's Roll Down and Roll Up keys"},
    HelpRow{"F11, CTRL+F11", "hard copy, printer echo (there is no printer: no effect)"},
};

// "  NAME" padded to the column where the meanings start.
void appendRow(std::string& out, std::string_view name, std::string_view meaning, std::size_t column) {
  out += "  ";
  out += name;
  // With column 20, "vorna --progress" (16 characters) gets 4 spaces, so its meaning starts after
  // 22 characters, the indent included. A name that fills the column or overruns it still gets one
  // space, and the subtraction cannot wrap below zero.
  out.append(column > name.size() ? column - name.size() : 1, ' ');
  out += meaning;
  out += '\n';
}

}  // namespace

// No arguments give the quiz. The four modes tested first count only as the sole argument:
// "--train --plain" reaches the loop, where "--train" is an unknown option and the result is
// nullopt.
std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  if (arguments.size() == 1 && arguments[0] == "--help") line.mode = CommandLine::Mode::help;
  if (arguments.size() == 1 && arguments[0] == "--version") line.mode = CommandLine::Mode::version;
  if (arguments.size() == 1 && arguments[0] == "--train") line.mode = CommandLine::Mode::train;
  if (arguments.size() == 1 && arguments[0] == "--test") line.mode = CommandLine::Mode::test;
  if (line.mode != CommandLine::Mode::quiz) return line;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (a == "--svg") {
      // Refuses a missing or empty file name and a second --svg. The name is taken as it stands,
      // even with a leading dash: "--svg --plain" names a file "--plain" and leaves plain unset.
      if (i + 1 == arguments.size() || line.svg || arguments[i + 1].empty()) return std::nullopt;
      line.svg = arguments[++i];
    } else if (a == "--progress")
      line.mode = CommandLine::Mode::progress;
    else if (a == "--plain")
      line.plain = true;
    else if (a == "--tsv")
      line.tsv = true;
    else if (a == "--details")
      line.details = true;
    else if (!a.empty() && a[0] != '-')
      line.files.push_back(a);
    else
      return std::nullopt;
  }
  // Checked after the loop so that the order is free: "--tsv --progress" is accepted, while
  // "--tsv" alone leaves the mode at quiz and is refused. A file name without --progress is
  // refused in the same way.
  if ((line.plain || line.tsv || line.details || !line.files.empty() || line.svg) &&
      line.mode != CommandLine::Mode::progress)
    return std::nullopt;
  return line;
}

std::string versionText() {
  std::string out(programName);
  out += ' ';
  out += programVersion;
  out += '\n';
  return out;
}

// The rows come from the tables, but the prose between them is fixed text, so a change to the
// keys, the accepted note names or the limits has to be made here by hand as well.
std::string helpText() {
  std::string out(programName);
  out += " - absolute-pitch ear trainer for the terminal\n\nUsage:\n";
  for (const HelpRow& usage : usages) appendRow(out, usage.name, usage.meaning, 20);
  out +=
      "\nA note sounds at a random octave: type its name and press Enter (C C# D D# E F\n"
      "F# G G# A A# B; sharps with #, never flats; a lower-case letter counts). First\n"
      "the quiz asks how many questions (at least 5) and how many notes are in play\n"
      "(2 to 12). After the results, Y plays again and any other key ends.\n"
      "\nWith --train: after each answer the right name and your time, or on a miss\n"
      "the distance in semitones and the right, your and the right note again. Flats\n"
      "(Db), full-width letters and the fixed-do names in katakana count too; Enter\n"
      "alone plays the note again, Q ends the session with its results.\n"
      "\nWith --test: the same names and keys, no verdict until the end screen, which\n"
      "gives per note the rate, the median time and the mean error in semitones, and\n"
      "the whole against guessing.\n"
      "\nTo quit: F12 or CTRL+C at any time, then any key.\n"
      "\nKeys:\n";
  for (const HelpRow& key : keys) appendRow(out, key.name, key.meaning, 20);
  out += "\nSettings (environment variables; a value that is not allowed is refused with\nexit status 2):\n";
  // Settings are listed from their own descriptions, so one added there shows up here without a
  // change. The meaning goes on a line of its own, indented by six, so the length of the name and
  // values does not matter.
  for (const SettingDescription& setting : settingDescriptions()) {
    out += "  ";
    out += setting.name;
    out += '=';
    out += setting.values;
    out += "\n      ";
    out += setting.meaning;
    out += '\n';
  }
  return out;
}

}  // namespace vorna
