/*
 * Turns error numbers into thrown codes, and codes into report texts. The texts are UTF-8 literals
 * chosen by the full code and converted to Shift-JIS on each errorMessage call.
 */
#include "runtime/run_time_error.h"

#include "runtime/shift_jis.h"

namespace vorna {

// The mask keeps a number from spilling into the group byte: 11 gives 0x100B.
void raiseError(int number) { throw RuntimeError(static_cast<std::uint16_t>(errorGroup::numbered | (number & 0xFF))); }

namespace {

const char* utf8MessageOf(std::uint16_t code) {
  // Matching the whole code keeps the groups apart: index 7 is memory in 0x1007 but stack space in
  // 0x9007.
  switch (code) {
    case errorGroup::numbered | 2: return "構文に誤りがあります(ERR=2)";
    case errorGroup::numbered | 5: return "引数が許される範囲ではありません(ERR=5)";
    case errorGroup::numbered | 6: return "計算結果がオーバーフローしました(ERR=6)";
    case errorGroup::numbered | 7: return "メモリが足りません(ERR=7)";
    case errorGroup::numbered | 9: return "配列の添字が許される範囲にありません(ERR=9)";
    case errorGroup::numbered | 11: return "0 で除算しました(ERR=11)";
    case errorGroup::numbered | 13: return "変数,式の型が一致しません(ERR=13)";
    case errorGroup::numbered | 14: return "文字領域が足りません(ERR=14)";
    case errorGroup::numbered | 62: return "ファイルの終わりに達しました(ERR=62)";
    case errorGroup::internal | 0x00: return "文字列領域が不正です";
    case errorGroup::internal | 0x07: return "スタック領域が足りません";
    case errorGroup::startup | 0x00: return "MS-DOS 2.10 以降が必要です";
    case errorGroup::startup | 0x01: return "ランタイム初期化中にエラーが発生しました";
    case errorGroup::startup | 0x02: return "メモリが足りません";
    case errorGroup::startup | 0x03: return "メモリにエラーが発生しました";
    case errorGroup::startup | 0x04: return "ヒープ領域が不正です";
    default: return "未定義のエラーが発生しました(ERR=?\?)";
  }
}

}  // namespace

std::string errorMessage(std::uint16_t errorCode) { return sjis(utf8MessageOf(errorCode)); }

}  // namespace vorna
