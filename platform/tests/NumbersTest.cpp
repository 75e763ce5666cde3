/*
 * Compares the program's own number formatting and parsing with the C library's, and pins down by
 * explicit expectations where the two differ or the C library has no answer. The reference helpers
 * run snprintf, strtod and strtoll inside a scope that selects the "C" locale, so their results do
 * not depend on the process locale. Fixed tables cover the edge cases, and sweeps with constant
 * seeds cover the rest and repeat the same values on each run. Parsers are checked for the value
 * and for how many characters they consumed.
 */
#include "platform/Numbers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <random>
#include <string>
#include <vector>

#include "tools/testsupport/CommaLocale.h"

namespace platform {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// The sign bit is clear here; the cases negate it to get the "-nan" spellings.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The reference: glibc itself, evaluated in the "C" locale whatever the process locale is.
class CLocaleScope {
 public:
  // uselocale changes the calling thread only and takes precedence over the process locale. It
  // returns the locale in force before, which the destructor needs.
  CLocaleScope() : c_(newlocale(LC_ALL_MASK, "C", nullptr)), previous_(uselocale(c_)) {}
  // The old locale goes back first: a locale must not be freed while a thread still uses it.
  ~CLocaleScope() {
    uselocale(previous_);
    freelocale(c_);
  }
  // A copy would free the same locale twice.
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  // Must stay declared before previous_: members are initialised in declaration order, and
  // previous_ is set by a call that uses c_.
  locale_t c_;
  locale_t previous_;
};

// Prints twice, first without a buffer to learn the length, then into a string of that size,
// because results can be long: DBL_MAX with %f has 309 digits before the point. The value passes
// through variadic arguments, so T has to be the type the format names, such as long long for
// %lld.
template <typename T>
std::string CPrintf(const char* format, T value) {
  CLocaleScope scope;
  const int n = std::snprintf(nullptr, 0, format, value);
  // One character more for the terminating zero, which the resize below takes off again.
  std::string text(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(text.data(), text.size(), format, value);
  text.resize(static_cast<std::size_t>(n));
  return text;
}

// The consumed count includes leading white space and is 0 when there is no number. For two
// spaces, a tab and "3.25xyz" it is 3 + 4 = 7.
double CStrtod(const std::string& text, std::size_t* consumed) {
  CLocaleScope scope;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  *consumed = static_cast<std::size_t>(end - text.c_str());
  return value;
}

// strtol with a 32-bit long: the 64-bit one, clamped.
int CStrtol32(const std::string& text, std::size_t* consumed) {
  CLocaleScope scope;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  *consumed = static_cast<std::size_t>(end - text.c_str());
  // strtoll already stops at the 64-bit limits, so texts of any length end up at the 32-bit ones:
  // 2147483648 and a row of twenty-two nines both give INT_MAX.
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// Formats exactly one argument. The tests pass a double, a long long or an int, and the conversion
// to FormatArg records which kind it was.
std::string Ours(const char* format, const FormatArg& arg) {
  return FormatV(QString::fromLatin1(format), {arg}).toStdString();
}

// Same value, or both NaN with the same sign: -0.0 and 0.0 differ here.
bool SameDouble(double a, double b) {
  // The payload of a NaN is not compared, only its sign.
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
  // Comparing the bytes tells the two zeros apart, which == would call equal.
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// ---- Format against glibc --------------------------------------------------------------

struct DoubleCase {
  const char* format;
  double value;
};

// Rounding works on the stored binary value. 0.125 and 0.375 are exact ties and go to the even
// digit, 0.12 and 0.38, while 2.675 is stored slightly below its decimal value and gives 2.67. For
// %g the style is chosen after rounding: 999999.5 becomes 1000000 at six digits and so prints as
// 1e+06.
TEST(FormatTest, FloatingConversionsMatchCPrintf) {
  const DoubleCase cases[] = {
      // rounding ties resolve to even on the exact binary value
      {"%.2f", 0.125}, {"%.2f", 0.375}, {"%.0f", 0.5}, {"%.0f", 1.5}, {"%.0f", 2.5}, {"%.1f", 0.05},
      {"%.3f", 1.0005}, {"%.3e", 9.9995}, {"%.0e", 2.5}, {"%.2f", 2.675}, {"%.0f", 9.5},
      // magnitudes
      {"%f", 0.0}, {"%f", 1e300}, {"%f", DBL_MAX}, {"%.20f", 1e-300}, {"%.3f", DBL_MIN},
      {"%f", 123456789.123456789}, {"%e", 1e-310}, {"%e", 1e100}, {"%E", 1.5e-7}, {"%.30e", 0.1},
      {"%.60f", 0.1}, {"%e", DBL_TRUE_MIN}, {"%e", 0.0}, {"%.0e", 5e10},
      // %g: style choice after rounding, trailing zeros, precision 0
      {"%g", 100000.0}, {"%g", 1000000.0}, {"%g", 999999.5}, {"%g", 123456.5}, {"%g", 0.0001},
      {"%g", 0.00001}, {"%g", 0.000099999995}, {"%.3g", 99.95}, {"%.3g", 0.0012345}, {"%.0g", 0.5},
      {"%.0g", 15.0}, {"%G", 1e-10}, {"%g", 0.0}, {"%g", 1.5}, {"%.17g", 0.1}, {"%.15g", 1e21},
      {"%g", DBL_MAX}, {"%g", DBL_TRUE_MIN}, {"%g", 1e15},
      // alternate forms
      {"%#g", 1.0}, {"%#.0g", 123.0}, {"%#.0f", 3.0}, {"%#.0e", 1.0}, {"%#g", 0.0}, {"%#.3g", 1e-5},
      {"%#G", 1e20}, {"%#.1g", 0.5},
      // negative zero keeps its sign
      {"%f", -0.0}, {"%e", -0.0}, {"%g", -0.0}, {"%.0f", -0.4},
      // width and flags
      {"%10.3f", -3.14159}, {"%-10.3f|", 3.14159}, {"%+.2f", 1.0}, {"% .2f", 1.0}, {"%+ .2f", 1.0},
      {"%010.2f", -1.5}, {"%-010.2f|", 1.5}, {"%+012.4e", 12345.678}, {"%08g", 1e-5}, {"% 08.1f", 2.0},
      {"%2.3f", 12.3456}, {"%.2lf", 3.14159}, {"S{12,%2.3f}", 0.5}, {"%3f", 1234567.0},
      // inf and nan: spelling, sign bit, never zero padded
      {"%f", kInf}, {"%F", -kInf}, {"%e", kNaN}, {"%E", -kNaN}, {"%G", kNaN}, {"%g", -kNaN},
      {"%+f", kNaN}, {"% f", kInf}, {"%010f", kInf}, {"%-8f|", -kInf}, {"%+08.2F", kNaN}, {"%#g", kInf},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.format << " with " << c.value);
    EXPECT_EQ(Ours(c.format, c.value), CPrintf(c.format, c.value));
  }
}

TEST(FormatTest, IntegerConversionsMatchCPrintf) {
  struct SignedCase {
    const char* format;
    long long value;
  };
  // A precision switches off zero padding, so %08.3lld of 7 is five spaces and 007. Precision 0
  // prints no digit for the value 0. Of two competing flags '-' beats '0' and '+' beats the space.
  const SignedCase signedCases[] = {
      {"%lld", 0}, {"%lld", LLONG_MIN}, {"%lld", LLONG_MAX}, {"%+lld", 5}, {"% lld", 5}, {"%+ lld", 5},
      {"%05lld", -42}, {"%-5lld|", -42}, {"%.5lld", -42}, {"%08.3lld", 7}, {"%.0lld", 0}, {"%5.0lld|", 0},
      {"%+.0lld", 0}, {"%lli", -7}, {"%-+06lli|", 3},
  };
  for (const auto& c : signedCases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(Ours(c.format, c.value), CPrintf(c.format, c.value));
  }

  struct UnsignedCase {
    const char* format;
    unsigned long long value;
  };
  // The # prefix depends on the value: 255 gives 0xff but 0 gives plain 0. In octal it only makes
  // sure of a leading zero, so 8 gives 010, and 0 stays a single 0 even with precision 0. Sign
  // flags have no effect on unsigned conversions.
  const UnsignedCase unsignedCases[] = {
      {"%llu", ULLONG_MAX}, {"%llx", 0xdeadbeefULL}, {"%llX", 0xdeadbeefULL}, {"%#llx", 255}, {"%#llx", 0},
      {"%#llo", 8}, {"%#llo", 0}, {"%#.0llo", 0}, {"%#.5llo", 8}, {"%#08llx", 255}, {"%+llu", 5},
      {"% llx", 5}, {"%.0llx", 0}, {"%-#10llX|", 48879}, {"%#5.0llx|", 0}, {"%llo", ULLONG_MAX},
  };
  for (const auto& c : unsignedCases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(Ours(c.format, c.value), CPrintf(c.format, c.value));
  }

  // Plain ints as the C code passed them, negative ones to unsigned conversions included.
  struct IntCase {
    const char* format;
    int value;
  };
  // A negative int has to print as 32 bits, -1 as ffffffff and not as sixteen f's, so the
  // argument's width must survive until it is formatted. %% uses up no argument, which leaves the
  // 4 for %d.
  const IntCase intCases[] = {
      {"%d", -1}, {"%5i", 12}, {"%x", -1}, {"%X", INT_MIN}, {"%u", -5}, {"%o", -1},
      {"%#x", INT_MIN}, {"%d", INT_MIN}, {"%c", 'A'}, {"%3c|", 'z'}, {"%-3c|", '0'}, {"%%|%d", 4},
  };
  for (const auto& c : intCases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(Ours(c.format, c.value), CPrintf(c.format, c.value));
  }
}

// Seeded sweep over every binade, decimal-looking values (many exact ties) and a spread
// of powers of ten, through the formats the system uses and the awkward ones.
TEST(FormatTest, RandomValuesMatchCPrintf) {
  std::mt19937_64 random(20100220);
  std::vector<double> values;
  for (int i = 0; i < 3000; ++i) {
    // Any bit pattern is a double, so this reaches subnormals, infinities and NaNs of both signs
    // as well as ordinary values.
    const std::uint64_t bits = random();
    double fromBits;
    std::memcpy(&fromBits, &bits, sizeof fromBits);
    values.push_back(fromBits);
    // From -1000000 to 1000000, divided by a power of ten up to 10^8. Quotients such as 125 / 1000
    // = 0.125 are exact ties at two decimals.
    const long long mantissa = static_cast<long long>(random() % 2000001) - 1000000;
    values.push_back(static_cast<double>(mantissa) / std::pow(10.0, static_cast<int>(random() % 9)));
    // The shift leaves 53 bits, as many as a double holds, so the scaling to 0 <= unit < 1 is
    // exact. The next line spreads it over 1 to 10 and multiplies by 10^-30 to 10^30.
    const double unit = std::ldexp(static_cast<double>(random() >> 11), -53);
    values.push_back((1.0 + 9.0 * unit) * std::pow(10.0, static_cast<int>(random() % 61) - 30));
  }
  // With 9000 values these 15 formats make 135,000 comparisons.
  const char* formats[] = {"%f",    "%.1f", "%.3f",  "%.0f",     "%e",     "%.2e",          "%.16e",
                           "%g",    "%.1g", "%.10g", "%.17g",    "%#g",    "%+12.5G",       "%-+#14.0e|",
                           "%08.3f"};
  int mismatches = 0;
  for (const double v : values) {
    for (const char* format : formats) {
      const std::string want = CPrintf(format, v);
      const std::string got = Ours(format, v);
      // Each mismatch is counted but only the first ten are printed, so a broad failure stays
      // readable. The comparison has to come before the increment.
      if (got != want && ++mismatches <= 10)
        ADD_FAILURE() << format << " of " << CPrintf("%a", v) << ": got " << got << ", want " << want;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// ---- Format: texts, kinds and malformed formats ----------------------------------------

struct Expectation {
  QString got;
  const char* want;  // UTF-8
};

// The calls to Format have all run by the time the first result is checked, since they build the
// list. The index in the message counts from 0.
void ExpectAll(const std::vector<Expectation>& cases) {
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(cases[i].got.toStdString(), std::string(cases[i].want)) << "case " << i;
}

// Width and precision count UTF-16 units. The smile takes two, so %3s adds one space, %.2s lets it
// through and %.1s drops it entirely. The 0 flag pads texts with spaces, an integer for %c is a
// code point, and %5% ignores its width.
TEST(FormatTest, TextsAndCharacters) {
  const QString abc = QStringLiteral("abc");
  const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");  // one code point, two UTF-16 units
  ExpectAll({
      {Format(u"%s", abc), "abc"},
      {Format(u"%5s|", abc), "  abc|"},
      {Format(u"%-5s|", abc), "abc  |"},
      {Format(u"%.2s", abc), "ab"},
      {Format(u"%.0s|", abc), "|"},
      {Format(u"%05s", abc), "  abc"},
      {Format(u"%4s|", QString::fromUtf8("\xC3\xA9t\xC3\xA9")), " \xC3\xA9t\xC3\xA9|"},
      {Format(u"%3s|", smile), " \xF0\x9F\x98\x80|"},
      {Format(u"%.2s|", smile), "\xF0\x9F\x98\x80|"},
      {Format(u"%.1s|", smile), "|"},  // never half a surrogate pair
      {Format(u"%s/%s/%s", "utf8 \xC2\xB0", std::string("std"), std::string_view("view")), "utf8 \xC2\xB0/std/view"},
      {Format(u"%s", u"wide"), "wide"},
      {Format(u"%c%c", 'o', 'k'), "ok"},
      {Format(u"%c", 0xE9), "\xC3\xA9"},
      {Format(u"%c", QStringLiteral("xy")), "x"},
      {Format(u"[%03c]", 'q'), "[  q]"},
      {Format(u"100%% %5%|%-5%|"), "100% %|%|"},
      {Format(u"\u00B0C: %d", 21), "\xC2\xB0" "C: 21"},
  });
}

// The argument's own kind decides what is printed, so a wrong conversion never reads a number as a
// pointer. A number under %s becomes text first and is then cut: 3.14159 at precision 3 is "3.1".
// Doubles under %d are truncated toward zero, NaN gives 0 and 1e30 stops at the largest unsigned
// 64-bit value. An unsupported conversion leaves its argument to the next one, which is why %y %d
// prints the 5.
TEST(FormatTest, MismatchedAndMissingArgumentsAreSafe) {
  ExpectAll({
      // numbers for %s print as numbers
      {Format(u"%s", 42), "42"},
      {Format(u"%s", -7LL), "-7"},
      {Format(u"%5s|", 1u), "    1|"},
      {Format(u"%s", 2.5), "2.5"},
      {Format(u"%s", 0.1), "0.1"},
      {Format(u"%.3s", 3.14159), "3.1"},
      // texts for numeric conversions give 0
      {Format(u"%d", QStringLiteral("12")), "0"},
      {Format(u"%.2f", "x"), "0.00"},
      {Format(u"%#x", "x"), "0"},
      // integers and doubles convert to each other
      {Format(u"%f", 3), "3.000000"},
      {Format(u"%d", -2.7), "-2"},
      {Format(u"%x", 255.9), "ff"},
      {Format(u"%d", kNaN), "0"},
      {Format(u"%d", 1e30), "18446744073709551615"},
      {Format(u"%d", 4000000000u), "4000000000"},
      // missing arguments print nothing, spare ones are ignored
      {Format(u"%d,%d|", 1), "1,|"},
      {Format(u"[%5d][%s][%c][%f]"), "[][][][]"},
      {Format(u"%d", 1, 2), "1"},
      // length modifiers are read and ignored
      {Format(u"%ld %zu %hd %lld %hhx %lu", 1, 2u, 3, 4LL, 255, 6ul), "1 2 3 4 ff 6"},
      // conversions not supported stay as written and take no argument
      {Format(u"%y %d", 5), "%y 5"},
      {Format(u"%*d", 5), "%*d"},
      {Format(u"%n%d", 6), "%n6"},
      {Format(u"50%"), "50%"},
      {Format(u"x%-08."), "x%-08."},
      {Format(u""), ""},
  });
}

// Width and precision stop at 4096, even when their digits would overflow a 64-bit integer. The
// 4098 is the digit 1, the point and 4096 decimals; the 4097 is the padded text and the bar after
// it.
TEST(FormatTest, HugeWidthAndPrecisionAreBounded) {
  EXPECT_EQ(Format(u"%99999999999999999999d", 1).size(), 4096);
  EXPECT_EQ(Format(u"%.99999999999999999999f", 1.0).size(), 4098);
  EXPECT_EQ(Format(u"%-99999999999s|", QStringLiteral("a")).size(), 4097);
}

TEST(FormatTest, AsciiFormatWritesUtf8) {
  EXPECT_EQ(FormatAscii("S{12,%2.3f}", 1.5), "S{12,1.500}");
  // The literal is split before the C because C is a hexadecimal digit and would otherwise become
  // part of the \xB0 escape.
  EXPECT_EQ(FormatAscii("R{%d,%s}", -3, "\xC2\xB0" "C"), "R{-3,\xC2\xB0" "C}");
  EXPECT_EQ(FormatAscii("%g;%g", 0.1, 1e-7), "0.1;1e-07");
}

// ---- StrToLong -----------------------------------------------------------------------

const char* const kIntegerTexts[] = {
    "",           "   ",          "42",           "  -42abc",         "+7",          "-",
    "+",          "+-1",          "- 1",          "\t\n\v\f\r 9",     "2147483647",  "2147483648",
    "-2147483648", "-2147483649", "99999999999999999999999x", "-99999999999999999999999",
    "007",        "12.5",         "1e3",          " + 5",             "0x1F",        "\x01" "5",
    "00000000000000000000000000012", "x12",
};

// Runs each text through both overloads, the byte one and the UTF-16 one. The texts are ASCII, so
// one byte is one UTF-16 unit and both must consume the same count: 5 for "  -42abc", 1 for
// "0x1F", and 0 for " + 5", where the sign has no digit right after it.
TEST(StrToLongTest, MatchesCStrtolWith32BitLong) {
  for (const char* text : kIntegerTexts) {
    SCOPED_TRACE(testing::Message() << '"' << text << '"');
    std::size_t wantConsumed = 0;
    const int want = CStrtol32(text, &wantConsumed);

    // No text here is 99 characters long, so a count that was never written shows up.
    std::size_t consumed = 99;
    EXPECT_EQ(StrToLong(std::string_view(text), &consumed), want);
    EXPECT_EQ(consumed, wantConsumed);

    qsizetype wideConsumed = 99;
    EXPECT_EQ(StrToLong(QString::fromLatin1(text), &wideConsumed), want);
    EXPECT_EQ(static_cast<std::size_t>(wideConsumed), wantConsumed);
  }
  EXPECT_EQ(StrToLong(std::string_view("  15")), 15);  // consumed is optional
}

TEST(StrToLongTest, RandomTextsMatchCStrtol) {
  std::mt19937 random(7);
  // The repeated nines and lengths up to 13 push a good share of the numbers past the ten digits
  // of INT_MAX, while signs, spaces and the other characters break numbers off at odd places.
  const std::string alphabet = "0123456789999+- \t.x";
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    for (std::size_t n = random() % 14; n > 0; --n) text += alphabet[random() % alphabet.size()];
    std::size_t wantConsumed = 0;
    const int want = CStrtol32(text, &wantConsumed);
    std::size_t consumed = 0;
    // Stops at the first difference, with the text that caused it.
    ASSERT_EQ(StrToLong(std::string_view(text), &consumed), want) << '"' << text << '"';
    ASSERT_EQ(consumed, wantConsumed) << '"' << text << '"';
  }
}

// QChar's own tests for digits and spaces would accept the foreign digits and spaces here, so the
// parser must compare with ASCII only. Counts are in UTF-16 units, not in the UTF-8 bytes the
// literals are written in.
TEST(StrToLongTest, NonAsciiCharactersEndTheNumber) {
  struct Case {
    QString text;
    int value;
    qsizetype consumed;
  };
  const Case cases[] = {
      {QString::fromUtf8("12\xD9\xA3"), 12, 2},     // an Arabic-Indic digit is not a digit
      {QString::fromUtf8("\xEF\xBC\x91"), 0, 0},     // nor is a full-width one
      {QString::fromUtf8("\xC2\xA0" "5"), 0, 0},    // a no-break space is not white space
      {QString::fromUtf8("\xE2\x80\x89" "5"), 0, 0},  // nor is a thin space
      {QString::fromUtf8("-3\xC2\xB0"), -3, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    qsizetype consumed = 99;
    EXPECT_EQ(StrToLong(QStringView(c.text), &consumed), c.value);
    EXPECT_EQ(consumed, c.consumed);
  }
}

// ---- StrToDouble ---------------------------------------------------------------------

const char* const kDecimalTexts[] = {
    "", "  ", "1", "-1", "+1.5", "  \t3.25xyz", ".5", "5.", "-.5e1", ".", "-.", "+", "e5", ".e5",
    "1e5", "1E+5", "1e-5", "2e", "2e+", "2e-x", "2ex", "1.5e3.7", "0", "-0", "-0.0e10", "00012.50",
    "1.7976931348623157e308", "1.7976931348623159e308", "1e309", "-1e309", "1e99999999999999999999",
    "1e-400", "-1e-400", "2.4703282292062328e-324", "2.4703282292062327e-324", "4.9406564584124654e-324",
    "2.2250738585072011e-308", "0.000000000000000000000000000000000000000001e-290", "0e999999",
    "123456789012345678901234567890", "0.1000000000000000055511151231257827021181583404541015625",
    "9007199254740993", "inf", "-INF", "Infinity", "infinit", "+iNfInItYx", "in", "nan", "-NaN",
    "nan(123)", "nan(abc_1)", "nan(", "nan(1 2)", "nanx", "na", "1,5", "- 1",
};

// An incomplete tail is given back: "2e+" is 2 with one character consumed, "infinit" is inf with
// three, and "nan(1 2)" ends before the parenthesis. The pair ending in 328e-324 and 327e-324 lies
// on either side of half the smallest subnormal, so the first gives that subnormal and the second
// 0. 9007199254740993 is 2^53 + 1, a tie that goes to the even 9007199254740992.
TEST(StrToDoubleTest, MatchesCStrtod) {
  for (const char* text : kDecimalTexts) {
    SCOPED_TRACE(testing::Message() << '"' << text << '"');
    std::size_t wantConsumed = 0;
    const double want = CStrtod(text, &wantConsumed);

    std::size_t consumed = 99;
    const double got = StrToDouble(std::string_view(text), &consumed);
    // Plain equality would fail for NaN, which never equals itself, and would miss a lost minus on
    // zero.
    EXPECT_TRUE(SameDouble(got, want)) << got << " vs " << want;
    EXPECT_EQ(consumed, wantConsumed);

    qsizetype wideConsumed = 99;
    const double wide = StrToDouble(QString::fromLatin1(text), &wideConsumed);
    EXPECT_TRUE(SameDouble(wide, want)) << wide << " vs " << want;
    EXPECT_EQ(static_cast<std::size_t>(wideConsumed), wantConsumed);
  }
  EXPECT_EQ(StrToDouble(std::string_view(" 0.5")), 0.5);  // consumed is optional
}

// Out-of-range numbers keep their sign, and for zero only signbit shows it. 3e-324 is no double,
// but it lies nearer to the smallest subnormal, about 4.94e-324, than to 0.
TEST(StrToDoubleTest, OverflowAndUnderflowGiveTheLimits) {
  EXPECT_EQ(StrToDouble(std::string_view("1e400")), HUGE_VAL);
  EXPECT_EQ(StrToDouble(std::string_view("-123456e400")), -HUGE_VAL);
  EXPECT_EQ(StrToDouble(std::string_view("1e-400")), 0.0);
  EXPECT_TRUE(std::signbit(StrToDouble(std::string_view("-1e-400"))));
  EXPECT_EQ(StrToDouble(std::string_view("3e-324")), DBL_TRUE_MIN);
}

// A deliberate difference from strtod, which would read 26 and consume all four characters. That
// is why this text is checked by itself and not against the reference.
TEST(StrToDoubleTest, HexadecimalIsReadAsItsLeadingZero) {
  std::size_t consumed = 0;
  EXPECT_EQ(StrToDouble(std::string_view("0x1A"), &consumed), 0.0);
  EXPECT_EQ(consumed, 1u);
}

TEST(StrToDoubleTest, RandomTextsMatchCStrtod) {
  std::mt19937 random(11);
  // There is no x, so the hexadecimal form, where the reference differs, cannot come up. The
  // letters can spell inf, nan and nan with a parenthesised tail, in mixed case.
  const std::string alphabet = "00123456789..eE+-  infaINFAy()_";
  int mismatches = 0;
  for (int i = 0; i < 30000; ++i) {
    std::string text;
    for (std::size_t n = random() % 16; n > 0; --n) text += alphabet[random() % alphabet.size()];
    std::size_t wantConsumed = 0;
    const double want = CStrtod(text, &wantConsumed);
    std::size_t consumed = 0;
    const double got = StrToDouble(std::string_view(text), &consumed);
    if ((!SameDouble(got, want) || consumed != wantConsumed) && ++mismatches <= 10)
      ADD_FAILURE() << '"' << text << "\": got " << got << " after " << consumed << ", want " << want << " after "
                    << wantConsumed;
  }
  EXPECT_EQ(mismatches, 0);
}

// What Format writes, StrToDouble reads back exactly.
TEST(StrToDoubleTest, ReadsBackWhatFormatWrites) {
  // Random bit patterns again, so "inf", "-nan" and subnormals have to survive the round trip too.
  std::mt19937_64 random(3);
  int mismatches = 0;
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t bits = random();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    struct Written {
      const char16_t* format;
      bool exact;
    };
    // %.400f keeps enough digits only for magnitudes from 1e-300 up.
    const Written forms[] = {{u"%.17g", true}, {u"%.16e", true}, {u"%.400f", !(std::fabs(value) < 1e-300) || value == 0}};
    // Seventeen significant digits identify a double, and %.16e has one before the point and
    // sixteen after it. Below 1e-300 the fixed form is checked only for being read to its end. The
    // negated comparison is true for NaN, so NaN still counts as exact.
    for (const Written& form : forms) {
      const QString text = Format(QStringView(form.format), value);
      qsizetype consumed = 0;
      const double back = StrToDouble(QStringView(text), &consumed);
      if (((form.exact && !SameDouble(back, value)) || consumed != text.size()) && ++mismatches <= 10)
        ADD_FAILURE() << text.toStdString() << " read back as " << back;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// What follows the last valid ASCII character is left unread. In "1e" with a full-width 3 the
// exponent has no digit, so the e is given back too and only the 1 is consumed.
TEST(StrToDoubleTest, NonAsciiCharactersEndTheNumber) {
  struct Case {
    QString text;
    double value;
    qsizetype consumed;
  };
  const Case cases[] = {
      {QString::fromUtf8("2.5\xC2\xB0" "C"), 2.5, 3},
      {QString::fromUtf8("1\xD9\xAB" "5"), 1.0, 1},           // an Arabic decimal separator is not a point
      {QString::fromUtf8("\xC2\xA0" "1.5"), 0.0, 0},          // a no-break space is not white space
      {QString::fromUtf8("1e\xEF\xBC\x93"), 1.0, 1},          // a full-width digit is no exponent
      {QString::fromUtf8("\xE2\x88\x92" "1"), 0.0, 0},        // nor is a minus sign
      {QString::fromUtf8("in\xEF\xBD\x86"), 0.0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    qsizetype consumed = 99;
    EXPECT_EQ(StrToDouble(QStringView(c.text), &consumed), c.value);
    EXPECT_EQ(consumed, c.consumed);
  }
}

// ---- Independence from the process locale ----------------------------------------------

TEST(NumbersLocaleTest, CommaDecimalLocaleChangesNothing) {
  // Declared outside the block so that the checks run after the comma locale object is gone.
  char cText[32];
  double cValue = 0.0;
  std::string formatted;
  std::size_t consumed = 0;
  double read = 0.0;
  {
    const testsupport::CommaLocale comma;
    // Without an active comma locale the rest would pass and prove nothing.
    ASSERT_TRUE(comma.Active());
    std::snprintf(cText, sizeof cText, "%.1f", 1.5);
    cValue = std::strtod("1.25", nullptr);
    formatted = FormatAscii("S{12,%2.3f};%g;%e", 1.5, 0.25, 1e5);
    read = StrToDouble(std::string_view("1.25;"), &consumed);
  }

  EXPECT_STREQ(cText, "1,5");  // the C library did switch
  // strtod now expects a comma and stops at the point of 1.25, which proves that reading switched
  // as well as printing.
  EXPECT_EQ(cValue, 1.0);
  EXPECT_EQ(formatted, "S{12,1.500};0.25;1.000000e+05");
  EXPECT_EQ(read, 1.25);
  // The four characters of 1.25; the semicolon is left for the caller.
  EXPECT_EQ(consumed, 4u);
}

}  // namespace
}  // namespace platform
