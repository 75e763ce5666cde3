/*
 * Checks the formula evaluator: a formula text is set together with its coefficients, then
 * evaluated for a value of x. SetFormula has to come first, and it may be called again on the same
 * object to replace the formula. Errors show up only in the result, as NaN from EvalFormula.
 */
#include "platform/MyFormulaDLL.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

// Coefficients are bound by position: the first is a, the second b, so a+b*x at 3 is 1.5 + 2 * 3 =
// 7.5. Both ln and log are the natural logarithm.
TEST(MyFormulaDLL, EvaluatesWithCoefficientsBoundToLetters) {
  const float coefficients[] = {1.5f, 2.0f, -0.5f};
  const struct {
    const char* formula;
    int count;
    float x;
    double expected;
  } cases[] = {
      {"1", 0, 7.0f, 1.0},
      {"a+b*x", 2, 3.0f, 1.5 + 2.0 * 3.0},
      {"a+b*x+c*x^2", 3, 2.0f, 1.5 + 4.0 - 2.0},
      {"a*exp(b*x)", 2, 0.5f, 1.5 * std::exp(1.0)},
      {"a*exp(b*x", 2, 0.5f, 1.5 * std::exp(1.0)},  // files lack the closing parenthesis
      {"a*ln(x)+b", 2, 2.0f, 1.5 * std::log(2.0) + 2.0},
      {"log(x)", 0, 10.0f, std::log(10.0)},
      {"sqrt(x)+abs(a-4)", 1, 9.0f, 3.0 + 2.5},
      {"sin(x)+cos(x)+tan(x)", 0, 0.3f, std::sin(0.3) + std::cos(0.3) + std::tan(0.3)},
      {"c", 2, 0.0f, 0.0},  // coefficients beyond the count are 0
  };
  for (const auto& c : cases) {
    CMyFormulaDLL formula;
    formula.SetFormula(QString::fromLatin1(c.formula), c.count, coefficients);
    // The tolerance grows with the expected value but never falls below 1e-5, so results near 0
    // can still pass.
    EXPECT_NEAR(formula.EvalFormula(c.x), c.expected, 1e-5 * std::max(1.0, std::fabs(c.expected))) << c.formula;
  }
}

TEST(MyFormulaDLL, UnparsableOrMissingFormulaGivesNaN) {
  CMyFormulaDLL never_set;
  EXPECT_TRUE(std::isnan(never_set.EvalFormula(1.0f)));
  // The failures here are an empty text, a missing operand, misplaced parentheses, an unknown
  // variable and an unknown function.
  for (const char* text : {"", "a+", "x)(", "y*2", "foo(x)"}) {
    CMyFormulaDLL formula;
    formula.SetFormula(QString::fromLatin1(text), 0, nullptr);
    EXPECT_TRUE(std::isnan(formula.EvalFormula(1.0f))) << text;
  }
}

TEST(MyFormulaDLL, CopiesWhatItNeedsAndCanBeSetAgain) {
  float coefficients[] = {2.0f};
  CMyFormulaDLL formula;
  formula.SetFormula(QStringLiteral("a*x"), 1, coefficients);
  // Changing the caller's array after SetFormula must not change the result: it stays 2 * 3 = 6.
  coefficients[0] = 100.0f;
  EXPECT_FLOAT_EQ(formula.EvalFormula(3.0f), 6.0f);
  formula.SetFormula(QStringLiteral("x+1"), 0, nullptr);
  EXPECT_FLOAT_EQ(formula.EvalFormula(3.0f), 4.0f);
  // A count above 16 is clamped: the caller's array holds 40, only 16 are taken.
  float many[40] = {};
  many[0] = 100.0f;
  // Index 15 is the letter p, the last one that is bound, so a+p gives 100 + 7.
  many[15] = 7.0f;
  formula.SetFormula(QStringLiteral("a+p"), 40, many);
  EXPECT_FLOAT_EQ(formula.EvalFormula(0.0f), 107.0f);
}

}  // namespace
