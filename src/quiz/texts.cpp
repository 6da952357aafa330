#include "quiz/texts.h"

#include "runtime/shift_jis.h"

namespace vorna::quizText {

// Each text is converted on first use and kept.
#define VORNA_QUIZ_TEXT(name, utf8)             \
  const std::string& name() {                   \
    static const std::string text = sjis(utf8); \
    return text;                                \
  }

// U+3000 (the full-width blank) is written as \u3000 so that it can be seen.
VORNA_QUIZ_TEXT(bannerLine1, "      ＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊")
VORNA_QUIZ_TEXT(bannerLine2, "      ＊ \u3000       \u3000絶 対 音 階 ト レ ー ニ ン グ     \u3000  ＊")
VORNA_QUIZ_TEXT(bannerLine3, "      ＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊  VER 0.8 Zarn")

VORNA_QUIZ_TEXT(questionCountPrompt, "出題数は")
VORNA_QUIZ_TEXT(notesInPlayPrompt, "出音数(2 から 12まで)は")

VORNA_QUIZ_TEXT(answerPrompt, "音階は ")
VORNA_QUIZ_TEXT(rightVerdict, " ** 正解 **          ")
VORNA_QUIZ_TEXT(wrongVerdict, "  まちがい    ")
VORNA_QUIZ_TEXT(tallyOkLabel, "                                        OK:")
VORNA_QUIZ_TEXT(tallyMissLabel, "  MISS:")

VORNA_QUIZ_TEXT(notesRowLabel, "\u3000出題 ")

VORNA_QUIZ_TEXT(quizOverLine, "\u3000    \u3000問\u3000\u3000題\u3000\u3000終\u3000\u3000了")
VORNA_QUIZ_TEXT(askedLabel, "問題数 ")
VORNA_QUIZ_TEXT(rightLabel, "\u3000正解 ")
VORNA_QUIZ_TEXT(wrongLabel, "\u3000誤答 ")
VORNA_QUIZ_TEXT(rateLabel, "正解率")
VORNA_QUIZ_TEXT(notAskedField, "   --")
VORNA_QUIZ_TEXT(overallStart, "＊＊\u3000総合\u3000")
VORNA_QUIZ_TEXT(overallAsked, "問中\u3000")
VORNA_QUIZ_TEXT(overallRight, "問正解\u3000")
VORNA_QUIZ_TEXT(overallEnd, "％\u3000＊＊")
VORNA_QUIZ_TEXT(gradeIntro, "\u3000\u3000\u3000\u3000\u3000\u3000判定\u3000")
VORNA_QUIZ_TEXT(continuePrompt, "\u3000\u3000つづけますか？ Yes/No ")

VORNA_QUIZ_TEXT(gradeTopA, "Ａ特")
VORNA_QUIZ_TEXT(gradeA, "Ａ")
VORNA_QUIZ_TEXT(gradeB, "Ｂ")
VORNA_QUIZ_TEXT(gradeC, "Ｃ")
VORNA_QUIZ_TEXT(gradeD, "Ｄ")
VORNA_QUIZ_TEXT(gradeE, "Ｅ")
VORNA_QUIZ_TEXT(gradeFail, "（不可）")

#undef VORNA_QUIZ_TEXT

}  // namespace vorna::quizText
