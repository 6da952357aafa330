#include "runtime/number_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

namespace vorna {
namespace {

struct SingleCase {
  float value;
  const char* text;
};

TEST(NumberTextOfSingle, ExamplesInFixedAndExponentForm) {
  // clang-format off
  const SingleCase cases[] = {
      {1, " 1"},
      {5, " 5"},
      {0, " 0"},
      {-0.0f, " 0"},
      {-2.5f, "-2.5"},
      {0.5f, " .5"},
      {1.0f / 3.0f, " .3333333"},
      {1000000, " 1000000"},
      {12345678, " 1.234568E+07"},
      {1e-7f, " .0000001"},
      {1.2e-7f, " 1.2E-07"},  // 1.19999996e-7: the 7-digit rounding carries
      {7, " 7"},
      {100, " 100"},
      {-3, "-3"},
      {12.5f, " 12.5"},
      {10000000, " 1E+07"},
      {9999999, " 9999999"},
      {0.125f, " .125"},
      {0.1f, " .1"},
      {1e-5f, " .00001"},
      {123.456f, " 123.456"},         // 123.456001281...
      {0.1234567f, " .1234567"},      // seven places after the point: still fixed
      {0.01234567f, " 1.234567E-02"}, // 0.0123456697...: eight places needed
      {1e-8f, " 1E-08"},              // 9.99999994e-9 carries into the next power
      {1e38f, " 1E+38"},              // 9.99999968e37 carries too
      {1234567.5f, " 1234568"},       // an exact half rounds up
      {0x1.fffffep0f, " 2"},          // 1.99999988 rounds up to 2
      {FLT_MAX, " 3.402823E+38"},
      {-FLT_MIN, "-1.175494E-38"},
  };
  // clang-format on
  for (const SingleCase& c : cases) {
    EXPECT_EQ(numberText(Single::exactly(c.value)), c.text) << c.value;
  }
}

TEST(NumberTextOfSingle, ResultsOfSingleArithmetic) {
  // 2 / 3 x 100 in single precision is 66.666671753.
  EXPECT_EQ(numberText(Single(2) / Single(3) * Single(100)), " 66.66667");
  // The octaves the quiz writes into its tone strings.
  for (int octave = 1; octave <= 5; ++octave) {
    EXPECT_EQ(numberText(Single(octave)), std::string(" ") + static_cast<char>('0' + octave));
  }
}

bool allDigits(std::string_view s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos; }

// Digits with at most one point, and a point only before a last digit that
// is not 0.
bool wellFormedDigits(std::string_view s) {
  const std::size_t point = s.find('.');
  if (point == std::string_view::npos) return allDigits(s);
  const std::string_view before = s.substr(0, point);
  const std::string_view after = s.substr(point + 1);
  return (before.empty() || allDigits(before)) && allDigits(after) && after.back() != '0';
}

// A sign character, then plain digits, or digits with a point, or one
// digit (with a point and more digits) and "E", a sign and two digits.
bool wellFormed(const std::string& text) {
  if (text.size() < 2 || (text[0] != ' ' && text[0] != '-')) return false;
  const std::string_view body = std::string_view(text).substr(1);
  const std::size_t e = body.find('E');
  if (e == std::string_view::npos) return wellFormedDigits(body);
  const std::string_view mantissa = body.substr(0, e);
  const std::string_view exponent = body.substr(e + 1);
  return wellFormedDigits(mantissa) && mantissa[0] != '.' && (mantissa.size() == 1 || mantissa[1] == '.') &&
         exponent.size() == 3 && (exponent[0] == '+' || exponent[0] == '-') && allDigits(exponent.substr(1));
}

// Over a spread of magnitudes: the text has one of the three shapes, never
// ends in a blank, a point or a zero after the point, and reads back to
// within half a unit of the seventh digit.
TEST(NumberTextOfSingle, ShapeAndValueOverManyMagnitudes) {
  for (int exponent = -40; exponent <= 38; ++exponent) {
    for (float mantissa : {1.0f, 1.5f, 2.0f / 3.0f, 3.14159265f, 9.87654321f, 7.0f}) {
      const float value = mantissa * std::pow(10.0f, static_cast<float>(exponent));
      if (!std::isnormal(value)) continue;
      const std::string text = numberText(Single::exactly(value));
      SCOPED_TRACE(text);
      EXPECT_TRUE(wellFormed(text));
      const double back = std::strtod(text.c_str() + 1, nullptr);
      EXPECT_LE(std::fabs(back - value), std::fabs(value) * 5.0000001e-7);
    }
  }
}

struct DoubleCase {
  double value;
  const char* text;
};

TEST(NumberTextOfDouble, SixteenDigitsAndTheLetterD) {
  // clang-format off
  const DoubleCase cases[] = {
      {1, " 1"},
      {0, " 0"},
      {-2.5, "-2.5"},
      {0.1, " .1"},
      {1.0 / 3.0, " .3333333333333333"},
      {2.0 / 3.0, " .6666666666666666"},  // 0.66666666666666662965...
      {1e15, " 1000000000000000"},
      {1e16, " 1D+16"},
      {1e-16, " .0000000000000001"},
      {1e-17, " 1D-17"},
      {1e100, " 1D+100"},
      {-1e-300, "-1D-300"},
      {1234567890123456.5, " 1234567890123457"},  // an exact half rounds up
      {0x1.fffffffffffffp-1, " .9999999999999999"},  // 0.999999999999999888978
      {1e-299, " 1D-299"},  // 9.9999999999999999190e-300 carries into the next power
      {0.30000001192092896, " .300000011920929"},  // the single 0.3 widened
      {1e39, " 9.999999999999999D+38"},  // 999999999999999939709...
  };
  // clang-format on
  for (const DoubleCase& c : cases) {
    EXPECT_EQ(numberText(Double(c.value)), c.text) << c.value;
  }
}

TEST(FieldText, RoundsHalvesAwayFromZeroAndRightAligns) {
  // clang-format off
  const SingleCase cases[] = {
      {0, "    0"},
      {7, "    7"},
      {12, "   12"},
      {100, "  100"},
      {67, "   67"},
      {-3, "   -3"},
      {12.5f, "   13"},
      {0.5f, "    1"},
      {1.5f, "    2"},
      {2.5f, "    3"},
      {0.4f, "    0"},
      {-2.5f, "   -3"},
      {-0.5f, "   -1"},
      {-0.4f, "   -0"},  // a negative value keeps its sign
      {99999, "99999"},
      {-9999, "-9999"},
  };
  // clang-format on
  for (const SingleCase& c : cases) {
    EXPECT_EQ(fieldText(Single::exactly(c.value)), c.text) << c.value;
  }
  EXPECT_EQ(fieldText(Single(2) / Single(3) * Single(100)), "   67");
}

TEST(FieldText, OverflowForms) {
  // clang-format off
  const SingleCase cases[] = {
      // 6 to 9 positions: "%" and the whole text.
      {123456, "%123456"},
      {-12345, "%-12345"},
      {100000, "%100000"},
      {123456789.0f, "%123456792"},  // the single nearest is 123456792
      // 10 or more: sign, four digits, exponent.
      {1234567890.0f, "% 1235E+06"},   // the single is 1234567936
      {-123456789.0f, "%-1235E+05"},   // "-123456792" needs 10 positions
      {999999999.0f, "% 1000E+06"},    // the single is 1000000000
      {9999600000.0f, "% 1000E+07"},  // 9999599616: the rounding carries
      {1e38f, "% 1000E+35"},        // 99999996802856924650656260769173209088
  };
  // clang-format on
  for (const SingleCase& c : cases) {
    EXPECT_EQ(fieldText(Single::exactly(c.value)), c.text) << c.value;
  }
}

}  // namespace
}  // namespace vorna
