#pragma once
// The quiz's own texts that the tests look for on the screen, as the
// terminal shows them (UTF-8), and the rows the quiz draws from them.

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace vorna::test {

inline const std::string questionCountPrompt = "出題数は?";
inline const std::string noteCountPrompt = "出音数(2 から 12まで)は?";
inline const std::string answerPrompt = " 音階は ?";
inline const std::string continuePrompt = "つづけますか？";
inline const std::string pressAnyKey = "何かキーを押してください";
inline const std::string endOfFile = "ファイルの終わりに達しました(ERR=62)";
inline const std::string argumentRange = "引数が許される範囲ではありません(ERR=5)";

// Display columns of a UTF-8 text as the quiz's screen shows it: every
// character that is not ASCII takes two.
inline int columnsOf(const std::string& utf8) {
  int columns = 0;
  for (unsigned char c : utf8) {
    if (c < 0x80)
      columns += 1;
    else if ((c & 0xC0) != 0x80)
      columns += 2;
  }
  return columns;
}

// Row 13 after an answer: the prompt at column 2, the echo after "? ", the
// verdict at column 16.
inline std::string answeredRow(const std::string& typed, bool right) {
  std::string row = answerPrompt + " " + typed;
  row.append(static_cast<std::size_t>(std::max(0, 15 - columnsOf(row))), ' ');
  return row + (right ? " ** 正解 **" : "  まちがい");
}

// The tally line at (23, 25) after 40 blanks of its own.
inline std::string tallyRow(int right, int wrong) {
  return std::string(64, ' ') + "OK: " + std::to_string(right) + "   MISS: " + std::to_string(wrong);
}

// Rows 1 to 18 when the results of the whole-quiz tests' quiz are shown
// (5 questions, 3 notes in play; C asked 3 times and right twice, F twice
// and right once, A never); the rows below are empty.
inline const std::vector<std::string>& fiveQuestionResultsRows() {
  static const std::vector<std::string> rows = {
      "",
      "",
      tallyRow(3, 2),
      "",
      "　    　問　　題　　終　　了",
      "",
      "　出題     C    A    F",
      "問題数     3    0    2",
      "　正解     2    0    1",
      "　誤答     1    0    1",
      "正解率    67%  --%  50%",
      "",
      "＊＊　総合　 5 問中　 3 問正解　 60 ％　＊＊",
      "",
      "　　　　　　判定　Ｅ",
      "",
      "",
      "　　つづけますか？ Yes/No",
  };
  return rows;
}

}  // namespace vorna::test
