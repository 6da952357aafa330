/*
 * Checks how the text of VORNA_AUDIO becomes a backend and a target, and how such a pair becomes
 * an output object. Most tests run parseAudioSetting alone, whose result carries either a setting
 * or an error text. The last one hands makeAudioOutput its pairs directly, so a renamed backend
 * has to be changed in both halves. Nothing here calls open on an output.
 */
#include "platform/audio_setting.h"

#include <gtest/gtest.h>

#include "platform/audio_alsa.h"
#include "platform/audio_null.h"
#include "platform/audio_pulse.h"
#include "platform/audio_wav.h"

namespace vorna {
namespace {

// Only the first colon divides the value, so "wav:wav:x" gives the backend "wav" and the target
// "wav:x". A bare "alsa" gets the target "default", while a bare "pulse" keeps an empty one.
TEST(AudioSetting, AcceptedValues) {
  struct Case {
    // No value stands for an unset variable, which is accepted; an empty string is refused.
    std::optional<std::string_view> value;
    std::string backend;
    std::string target;
  };
  const Case cases[] = {
      {std::nullopt, "", ""},
      {"alsa", "alsa", "default"},
      {"alsa:default", "alsa", "default"},
      {"alsa:pulse", "alsa", "pulse"},
      {"alsa:hw:0,0", "alsa", "hw:0,0"},
      {"alsa:plughw:CARD=PCH,DEV=0", "alsa", "plughw:CARD=PCH,DEV=0"},
      {"pulse", "pulse", ""},
      {"pulse:unix:/run/user/1000/pulse/native", "pulse", "unix:/run/user/1000/pulse/native"},
      {"pulse:tcp:localhost:4713", "pulse", "tcp:localhost:4713"},
      {"null", "null", ""},
      {"wav:out.wav", "wav", "out.wav"},
      {"wav:/tmp/a b/run.wav", "wav", "/tmp/a b/run.wav"},
      {"wav:wav:x", "wav", "wav:x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? std::string(*c.value) : "(unset)");
    const auto result = parseAudioSetting(c.value);
    // Has to stop the test on failure, as the next lines dereference the setting.
    ASSERT_TRUE(result.setting.has_value()) << result.error;
    EXPECT_EQ(result.setting->backend, c.backend);
    EXPECT_EQ(result.setting->target, c.target);
    EXPECT_TRUE(result.error.empty());
  }
}

TEST(AudioSetting, RefusedValuesSayWhatIsAllowed) {
  // Matching is exact in case and spaces, and a colon with nothing after it is refused even where
  // the bare name is accepted.
  for (std::string_view value : {"", "ALSA", "Null", "alsa:", "wav:", "wav", "pulse:", "Pulse", "pulseaudio", " null",
                                 "null ", "oss", "alsa default"}) {
    SCOPED_TRACE(std::string(value));
    const auto result = parseAudioSetting(value);
    EXPECT_FALSE(result.setting.has_value());
    EXPECT_NE(result.error.find("VORNA_AUDIO=\"" + std::string(value) + "\""), std::string::npos) << result.error;
    EXPECT_NE(result.error.find("alsa, alsa:DEVICE, pulse, pulse:SERVER, null or wav:PATH"), std::string::npos)
        << result.error;
    EXPECT_EQ(result.error.find('\n'), std::string::npos);
  }
}

// libpulse aborts on a server name its name lookup cannot take (near
// 10 KB): a long one is refused at start, without being quoted whole.
TEST(AudioSetting, APulseServerOfMoreThan1024BytesIsRefused) {
  const std::string longest(maxPulseServerLength, 'a');
  const auto taken = parseAudioSetting("pulse:" + longest);
  ASSERT_TRUE(taken.setting.has_value()) << taken.error;
  EXPECT_EQ(taken.setting->target, longest);
  for (std::size_t length : {maxPulseServerLength + 1, std::size_t{10240}}) {
    const auto result = parseAudioSetting("pulse:" + std::string(length, 'a'));
    EXPECT_FALSE(result.setting.has_value()) << length;
    // The length told is the server's alone, without the "pulse:" before it.
    EXPECT_NE(result.error.find("VORNA_AUDIO=pulse:SERVER is " + std::to_string(length) + " bytes long"),
              std::string::npos)
        << result.error;
    EXPECT_NE(result.error.find("at most 1024 bytes"), std::string::npos) << result.error;
    EXPECT_LT(result.error.size(), 200u);
  }
}

TEST(AudioSetting, EachKindMakesItsOutput) {
  EXPECT_NE(dynamic_cast<AlsaAudioOutput*>(makeAudioOutput({"alsa", "pulse"}).get()), nullptr);
  // A cast to a reference throws on the wrong type, which fails the test; the temporary output
  // lives until the comparison is done.
  EXPECT_EQ(dynamic_cast<AlsaAudioOutput&>(*makeAudioOutput({"alsa", "pulse"})).device(), "pulse");
  EXPECT_EQ(dynamic_cast<PulseAudioOutput&>(*makeAudioOutput({"pulse", ""})).server(), "");
  EXPECT_EQ(dynamic_cast<PulseAudioOutput&>(*makeAudioOutput({"pulse", "unix:/x"})).server(), "unix:/x");
  // The empty backend is what the parser gives for an unset variable.
  EXPECT_NE(dynamic_cast<AutomaticAudioOutput*>(makeAudioOutput({"", ""}).get()), nullptr);
  EXPECT_NE(dynamic_cast<NullAudioOutput*>(makeAudioOutput({"null", ""}).get()), nullptr);
  EXPECT_NE(dynamic_cast<WavAudioOutput*>(makeAudioOutput({"wav", "x.wav"}).get()), nullptr);
}

}  // namespace
}  // namespace vorna
