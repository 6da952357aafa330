/*
 * Defines the test's texts as functions, each holding one Shift-JIS string converted from a UTF-8
 * literal.
 */
#include "training/pitch_test_texts.h"

#include "runtime/shift_jis.h"

namespace vorna::pitchTestText {

// The local static is converted at the first call, not at program start, so a text does not depend
// on the initialisation order of other files. The reference returned stays valid until the statics
// are destroyed at exit, so callers may keep it.
#define VORNA_PITCH_TEST_TEXT(name, utf8)       \
  const std::string& name() {                   \
    static const std::string text = sjis(utf8); \
    return text;                                \
  }

// U+3000 (the full-width blank) is written as \u3000 so that it can be seen.
VORNA_PITCH_TEST_TEXT(title, "\u3000絶対音感テスト")
VORNA_PITCH_TEST_TEXT(keyHelp, " Enterだけ:もう一度聞く  Q:終了して結果へ  CTRL+S:一時停止  CTRL+C/F12:中断")
VORNA_PITCH_TEST_TEXT(noFeedback, "\u3000正誤は最後にまとめて表示します")
VORNA_PITCH_TEST_TEXT(timbreLabel, "音色 ")
VORNA_PITCH_TEST_TEXT(octaveLabel, "オクターブ ")
VORNA_PITCH_TEST_TEXT(allOctaves, "1-5")
VORNA_PITCH_TEST_TEXT(resultsTitle, "\u3000テスト結果")
VORNA_PITCH_TEST_TEXT(resultsHeader, "\u3000音\u3000\u3000回数\u3000正解率\u3000中央値(ms)\u3000誤差(半音)")
VORNA_PITCH_TEST_TEXT(wholeLabel, "\u3000全体 ")
VORNA_PITCH_TEST_TEXT(rightCount, " 正解 ")
VORNA_PITCH_TEST_TEXT(medianLabel, "中央値 ")
VORNA_PITCH_TEST_TEXT(errorLabel, "誤差 ")
VORNA_PITCH_TEST_TEXT(semitones, " 半音")
VORNA_PITCH_TEST_TEXT(chanceLabel, "\u3000当て推量なら ")
VORNA_PITCH_TEST_TEXT(chanceP, "　この正解数以上が偶然に出る確率 ")
VORNA_PITCH_TEST_TEXT(endKey, "\u3000何かキーを押すと終わります")

}  // namespace vorna::pitchTestText
