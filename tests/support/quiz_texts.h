#pragma once
// The quiz's own texts that the end-to-end tests look for on the screen,
// as the terminal shows them (UTF-8).

#include <string>

namespace vorna::test {

inline const std::string questionCountPrompt = "出題数は?";
inline const std::string noteCountPrompt = "出音数(2 から 12まで)は?";
inline const std::string answerPrompt = " 音階は ?";
inline const std::string continuePrompt = "つづけますか？";
inline const std::string pressAnyKey = "何かキーを押してください";
inline const std::string endOfFile = "ファイルの終わりに達しました(ERR=62)";
inline const std::string argumentRange = "引数が許される範囲ではありません(ERR=5)";

}  // namespace vorna::test
