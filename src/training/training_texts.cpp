/*
 * Turns the training screens' UTF-8 literals into Shift-JIS strings, each behind its own accessor
 * function. In Shift-JIS a full-width character takes two bytes and two columns, so "習得" has size
 * 4 where its UTF-8 has 6, and callers can pad and align by size(). Several texts are parts of one
 * sentence with numbers or note names printed between them, so the blanks at their ends are part
 * of the layout.
 */
#include "training/training_texts.h"

#include "runtime/shift_jis.h"

namespace vorna::trainingText {

// Defines one accessor. The function-local static is converted on the first call, so no text
// depends on the initialisation order of other source files, and the returned reference stays
// valid until static objects are destroyed at exit. The expansion is a whole function definition,
// which is why its uses carry no semicolon.
#define VORNA_TRAINING_TEXT(name, utf8)         \
  const std::string& name() {                   \
    static const std::string text = sjis(utf8); \
    return text;                                \
  }

// U+3000 (the full-width blank) is written as \u3000 so that it can be seen.
VORNA_TRAINING_TEXT(title, "\u3000絶対音感トレーニング")
VORNA_TRAINING_TEXT(keyHelp, " Enterだけ:もう一度聞く  Q:終了  CTRL+S:一時停止  CTRL+C/F12:中断")
VORNA_TRAINING_TEXT(notesLabel, "\u3000出音")
VORNA_TRAINING_TEXT(trialLabel, "試行 ")
VORNA_TRAINING_TEXT(fromTheStart, "\u3000記録なし: C と A の 2 音から始めます（習得は次回に持ち越されません）")
VORNA_TRAINING_TEXT(firstInHistory, "\u3000記録に練習はまだありません: C と A の 2 音から（習得は次回に持ち越します）")
VORNA_TRAINING_TEXT(fromHistory, "\u3000記録から再開: 練習 ")
VORNA_TRAINING_TEXT(fromHistoryTrials, " 回の各音の直近を引き継ぎ、")
VORNA_TRAINING_TEXT(fromHistoryNotes, " 音から始めます")
VORNA_TRAINING_TEXT(notANote, "  音名ではありません（C  F#  Db  ド  レb など）")
VORNA_TRAINING_TEXT(rightVerdict, " ** 正解 **  ")
VORNA_TRAINING_TEXT(milliseconds, " ms")
VORNA_TRAINING_TEXT(wrongVerdict, "  まちがい\u3000正しくは ")
VORNA_TRAINING_TEXT(semitones, " 半音")
VORNA_TRAINING_TEXT(compareLabel, "  聞きくらべ: ")
VORNA_TRAINING_TEXT(arrow, "、")
VORNA_TRAINING_TEXT(nextKey, "  何かキーを押すと次へ")
VORNA_TRAINING_TEXT(allMastered, "  出音をすべて習得（直近の正解率と中央値が基準内）: ")
VORNA_TRAINING_TEXT(joins, " が加わります")
VORNA_TRAINING_TEXT(replays, "もう一度 ")
VORNA_TRAINING_TEXT(resultsTitle, "\u3000トレーニング結果")
VORNA_TRAINING_TEXT(resultsHeader, "\u3000音\u3000\u3000回数\u3000正解率\u3000中央値(ms)\u3000習得")
VORNA_TRAINING_TEXT(mastered, "習得")
VORNA_TRAINING_TEXT(notYet, "まだ")
VORNA_TRAINING_TEXT(endKey, "\u3000何かキーを押すと終わります")
VORNA_TRAINING_TEXT(nextStepLabel, "\u3000次の一歩: ")
VORNA_TRAINING_TEXT(stepPractiseNote, " を重点的に練習して、正解率を基準まで上げましょう")
VORNA_TRAINING_TEXT(stepFaster, " は正解しています。次は迷わず速く答えましょう")
VORNA_TRAINING_TEXT(stepMoreTrials, "習得の判定には各音 ")
VORNA_TRAINING_TEXT(stepMoreTrialsEnd, " 回の試行が要ります。短い練習を重ねましょう")
VORNA_TRAINING_TEXT(stepNewNote, " が加わりました。次回はこの音に慣れましょう")
VORNA_TRAINING_TEXT(stepAllDone, "12 音すべて習得しました。短い練習を続けて保ちましょう")
VORNA_TRAINING_TEXT(noTrials, "\u3000試行はありません")

}  // namespace vorna::trainingText
