// The fit selection and the drag-formula dialog through their exports, offscreen: what
// each shows, what it hands back after OK, and what Cancel leaves.
#include "tessaro/dialogs/DragFormulaDlg.h"
#include "tessaro/dialogs/FormulaSelDlg.h"
#include "tessaro/tests/dialogs/ChoiceDialogsFixture.h"

namespace tessaro::test {
namespace {

using namespace platform;

// One expected row of the fit list. `formula` is what the export writes back, while `shown` is
// what the dialog displays. They differ for the last two kinds: kind 8 shows "(dR/dT):(dV/dT)" but
// returns "a*x^2+b*x+c" with a count of 3.
struct FitRow {
  QString name;
  QString formula;  // returned
  QString shown;
  int count;
};

// The index in this table is the kind itself, so the order must follow the dialog's list. A
// missing row would leave an empty name at the end, which the name comparison would report.
const FitRow kFits[CFormulaSelDlg::kKindCount] = {
    {"Linear Fit", "a*x+b", "a*x+b", 2},
    {"Derivative Fit", "a*x+b", "a*x+b", 2},
    {"Exponential Fit", "a*exp(b*x)", "a*exp(b*x)", 2},
    {"Quadratic Fit", "a*x^2+b*x+c", "a*x^2+b*x+c", 3},
    {"Polynomial Fit(3)", "a*x^3+b*x^2+c*x+d", "a*x^3+b*x^2+c*x+d", 4},
    {"Polynomial Fit(4)", "a*x^4+b*x^3+c*x^2+d*x+e", "a*x^4+b*x^3+c*x^2+d*x+e", 5},
    {"Polynomial Fit(5)", "a*x^5+b*x^4+c*x^3+d*x^2+e*x+f", "a*x^5+b*x^4+c*x^3+d*x^2+e*x+f", 6},
    {"Polynomial Fit(6)", "a*x^6+b*x^5+c*x^4+d*x^3+e*x^2+f*x+g", "a*x^6+b*x^5+c*x^4+d*x^3+e*x^2+f*x+g", 7},
    {"Velocity:Acceleration", "a*x^2+b*x+c", "(dR/dT):(dV/dT)", 3},
    {"Blood Pressure", "1", "(dP/dT)->(SUM)", 0},
};

class FitSelectionTest : public ChoiceDialogsTest {
 protected:
  // Starting values that no kind produces, so an output the export left alone can be told from one
  // it wrote.
  struct Outputs {
    int kind = -7;
    int count = -8;
    QString name = QStringLiteral("old name");
    QString formula = QStringLiteral("old formula");
  };

  // Hands the export the addresses of the four outputs and returns its result. `answer` drives the
  // open dialog and has to end it with OK or Cancel.
  int Run(Outputs& out, const std::function<void(CFormulaSelDlg&)>& answer) {
    return Answer<CFormulaSelDlg>(
        [&] { return MySetFormulaSel(nullptr, &out.kind, &out.count, &out.name, &out.formula); }, answer);
  }
};

TEST_F(FitSelectionTest, EachKindShowsAndReturnsItsRow) {
  Start();
  for (int kind = 0; kind < CFormulaSelDlg::kKindCount; ++kind) {
    SCOPED_TRACE(kind);
    const FitRow& row = kFits[kind];
    // Fresh for each kind, so values written for the previous kind cannot pass for this one's.
    Outputs out;
    const int result = Run(out, [&](CFormulaSelDlg& d) {
      auto* list = d.GetDlgItem<CComboBox>(CFormulaSelDlg::IDC_KIND_LIST);
      ASSERT_EQ(list->GetCount(), CFormulaSelDlg::kKindCount);
      EXPECT_EQ(list->GetLBText(kind), row.name);
      // The list opens on entry 0, so `kind` presses of Down arrive at entry `kind`; kind 0 sends
      // none.
      PressKey(list, Qt::Key_Down, kind);
      EXPECT_EQ(list->GetCurSel(), kind);
      EXPECT_EQ(d.GetDlgItemText(CFormulaSelDlg::IDC_NAME), row.name);
      EXPECT_EQ(d.GetDlgItemText(CFormulaSelDlg::IDC_FORMULA), row.shown);
      EXPECT_EQ(d.GetDlgItemText(CFormulaSelDlg::IDC_COUNT), QString::number(row.count));
      // Kind 7, the sixth-degree polynomial, has the longest formula in the table, so the layout
      // is checked with the fullest text.
      if (kind == 7) {
        ExpectControlsInside(d);
        Shoot(d, QStringLiteral("fit-selection.png"));
      }
      if (kind == 9) Shoot(d, QStringLiteral("fit-selection-blood.png"));
      PressOk(d);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(out.kind, kind);
    EXPECT_EQ(out.count, row.count);
    EXPECT_EQ(out.name, row.name);
    EXPECT_EQ(out.formula, row.formula);
  }
}

TEST_F(FitSelectionTest, OkAtOnceGivesTheLinearFitAndCancelWritesNothing) {
  Start();
  Outputs out;
  // No key is pressed before OK, so the result is the row the dialog opens on, kind 0 with two
  // coefficients.
  EXPECT_EQ(Run(out,
                [](CFormulaSelDlg& d) {
                  EXPECT_EQ(d.GetDlgItemText(CFormulaSelDlg::IDC_GROUP), QStringLiteral("Selected Analysis"));
                  EXPECT_EQ(d.GetDlgItemText(CFormulaSelDlg::IDC_COUNT_LABEL), QStringLiteral("Item Count"));
                  PressOk(d);
                }),
            1);
  EXPECT_EQ(out.kind, 0);
  EXPECT_EQ(out.count, 2);
  EXPECT_EQ(out.name, QStringLiteral("Linear Fit"));
  EXPECT_EQ(out.formula, QStringLiteral("a*x+b"));

  // The selection moves to entry 3 before Cancel. This shows that a changed selection alone does
  // not reach the caller; the outputs must still equal a newly made `Outputs`.
  Outputs untouched;
  EXPECT_EQ(Run(untouched,
                [](CFormulaSelDlg& d) {
                  PressKey(d.GetDlgItem<CComboBox>(CFormulaSelDlg::IDC_KIND_LIST), Qt::Key_Down, 3);
                  PressCancel(d);
                }),
            0);
  const Outputs sentinels;
  EXPECT_EQ(untouched.kind, sentinels.kind);
  EXPECT_EQ(untouched.count, sentinels.count);
  EXPECT_EQ(untouched.name, sentinels.name);
  EXPECT_EQ(untouched.formula, sentinels.formula);
}

TEST_F(FitSelectionTest, KoreanNamesAndAKindOutsideTheList) {
  // With language 1042 the names and labels are Korean, but the formula for kind 2 is the same
  // text as in English.
  Start(1042);
  Outputs out;
  EXPECT_EQ(Run(out,
                [](CFormulaSelDlg& d) {
                  EXPECT_EQ(d.GetDlgItemText(CFormulaSelDlg::IDC_COUNT_LABEL), QStringLiteral("계수 개수"));
                  PressKey(d.GetDlgItem<CComboBox>(CFormulaSelDlg::IDC_KIND_LIST), Qt::Key_Down, 2);
                  Shoot(d, QStringLiteral("fit-selection-1042.png"));
                  PressOk(d);
                }),
            1);
  EXPECT_EQ(out.kind, 2);
  EXPECT_EQ(out.name, QStringLiteral("지수 맞춤"));
  EXPECT_EQ(out.formula, QStringLiteral("a*exp(b*x)"));

  // Outside the list: kind 0 and its row, so that the four outputs agree.
  for (const int kind : {-1, 10, 1000}) {
    // -1 lies just below the list, 10 is the first index past kinds 0 to 9, and 1000 is far
    // beyond. `RowOf` is called without a dialog, and the library is still in Korean, hence the
    // Korean name.
    const CFormulaSelDlg::KindRow row = CFormulaSelDlg::RowOf(kind);
    EXPECT_EQ(row.Kind, 0);
    EXPECT_EQ(row.Name, QStringLiteral("일차 맞춤"));
    EXPECT_EQ(row.Formula, QStringLiteral("a*x+b"));
    EXPECT_EQ(row.CoefficientCount, 2);
  }
}

class DragFormulaTest : public ChoiceDialogsTest {
 protected:
  // The library's end leaves the experiments to their owner.
  void TearDown() override {
    // Runs before the base teardown, and only if `started_` says the library was started.
    if (started_) MyClearExperiment();
    ChoiceDialogsTest::TearDown();
  }

  // An experiment with sensors of these names.
  static int AddExperimentWith(const QStringList& sensors) {
    const int e = MyAddExperiment(100, QStringLiteral("Experiment"));
    for (const QString& name : sensors) {
      MyAddSensor(e, 100);
      // The sensor just added is the last one, so the count is read again after each
      // `MyAddSensor`. Three names fill positions 0, 1 and 2 in order.
      ExperimentSensor* s = TheApp().SensorAt(e, TheApp().ExperimentAt(e)->SensorCount - 1);
      SetText(s->SensorName, name);
    }
    return e;
  }

  // `values` holds the channel index, the start and the end. The channel is both read and written
  // back. Taking the array by reference to exactly three elements makes the compiler reject any
  // other size.
  int Run(int (&values)[3], const std::function<void(CDragFormulaDlg&)>& answer) {
    return Answer<CDragFormulaDlg>([&] { return MySetDragFormula(nullptr, values, 0); }, answer);
  }
};

// One call of the drag-formula export. `choose` selects the path through the test: -1 expects OK
// to be refused and then cancels, while 0 or more presses Down that many times and expects OK to
// be accepted.
struct DragCase {
  const char* name;
  int experiments;  // 0 none, 1 one without sensors, 2 one with three sensors
  int current;      // CurrentExperiment; 1 is past the one experiment
  int caller;       // the caller's channel index
  int choose;       // Down presses on the channel list; -1 Cancel after a refused OK
  int result;
  int channel;           // values[0] afterwards
  QStringList listed;
};

TEST_F(DragFormulaTest, TheChannelComesFromTheCurrentExperimentOrTheCaller) {
  // Two names carry markup and a "$(...)" form, so a list that interpreted its entries instead of
  // showing them verbatim would fail the comparison.
  const QStringList three = {QStringLiteral("Temperature"), QStringLiteral("<b>Voltage</b>"),
                             QStringLiteral("$(Current)")};
  // If the current experiment has sensors, the chosen entry replaces the caller's index: caller -1
  // with OK at once gives 0. If nothing is listed, the caller's own index is kept and accepted,
  // such as 5 for an experiment without sensors, and -1 makes OK refuse.
  const DragCase kCases[] = {
      {"no experiment, no channel: OK refused", 0, -1, -1, -1, 0, -1, {}},
      {"no experiment, the caller's channel", 0, -1, 2, 0, 1, 2, {}},
      {"three sensors, OK at once", 2, 0, -1, 0, 1, 0, three},
      {"three sensors, the third chosen", 2, 0, 1, 2, 1, 2, three},
      {"an experiment without sensors", 1, 0, -1, -1, 0, -1, {}},
      {"an experiment without sensors, the caller's channel", 1, 0, 5, 0, 1, 5, {}},
      {"current experiment equal to the count", 2, 1, -1, -1, 0, -1, {}},
      {"current experiment equal to the count, the caller's channel", 2, 1, 3, 0, 1, 3, {}},
  };
  Start();
  for (const DragCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // The library stays up across the cases, so earlier experiments must go first. The cases with
    // current experiment 1 rely on there being just one experiment, at position 0.
    MyClearExperiment();
    if (c.experiments == 1) AddExperimentWith({});
    if (c.experiments == 2) AddExperimentWith(three);
    // Set after clearing and adding, so that neither can change the value the case asks for.
    buffer_.CurrentExperiment = c.current;
    int values[3] = {c.caller, 10, 20};
    const int result = Run(values, [&](CDragFormulaDlg& d) {
      auto* list = d.GetDlgItem<CComboBox>(CDragFormulaDlg::IDC_CHANNEL_LIST);
      EXPECT_EQ(Entries(list), c.listed);
      // A refused OK leaves the dialog open, so Cancel has to end it, and the early return skips
      // the normal path.
      if (c.choose < 0) {
        PressOk(d);  // refused: the dialog stays open
        EXPECT_TRUE(d.IsWindowVisible());
        PressCancel(d);
        return;
      }
      PressKey(list, Qt::Key_Down, c.choose);
      if (c.choose == 2) Shoot(d, QStringLiteral("drag-formula.png"));
      PressOk(d);
    });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(values[0], c.channel);
    // The start and end are input only and must come back unchanged after OK and after Cancel.
    EXPECT_EQ(values[1], 10);
    EXPECT_EQ(values[2], 20);
  }
}

TEST_F(DragFormulaTest, PositionsAreShownAsGivenAndHiddenControlsLabelled) {
  Start();
  // A negative start and an end above 65535 would reveal clamping or a cut to 16 bits. Channel 0
  // from the caller is enough for OK, although no experiment has been added.
  int values[3] = {0, -5, 70000};
  Run(values, [](CDragFormulaDlg& d) {
    ExpectControlsInside(d);
    EXPECT_EQ(d.GetWindowText(), QStringLiteral("Drag Formula"));
    EXPECT_EQ(d.GetDlgItemText(CDragFormulaDlg::IDC_START), QStringLiteral("-5"));
    EXPECT_EQ(d.GetDlgItemText(CDragFormulaDlg::IDC_END), QStringLiteral("70000"));
    // These controls are hidden but still carry their texts, so both are checked. The three
    // controls in the loop below are only checked for being hidden.
    const std::pair<int, const char*> hidden[] = {
        {CDragFormulaDlg::IDC_FORMULA_LABEL, "Formula : "},
        {CDragFormulaDlg::IDC_LEVEL_LABEL, "Check Level"},
        {CDragFormulaDlg::IDC_DIGITAL, "Digital"},
        {CDragFormulaDlg::IDC_CHECK, "Formula Check"},
        {CDragFormulaDlg::IDC_HELP_TEXT,
         "Use a variable like Sensor1 as [A], Sensor2 as [B], Sensor3 as [C], Sensor4 as [D]\nex) [A]^2+2*[A]-32"},
    };
    for (const auto& [id, text] : hidden) {
      EXPECT_FALSE(Visible(d.GetDlgItem(id))) << id;
      EXPECT_EQ(d.GetDlgItemText(id), QString::fromUtf8(text)) << id;
    }
    for (const int id : {CDragFormulaDlg::IDC_FORMULA, CDragFormulaDlg::IDC_LEVEL, CDragFormulaDlg::IDC_CHECK_RESULT}) {
      EXPECT_FALSE(Visible(d.GetDlgItem(id))) << id;
    }
    Shoot(d, QStringLiteral("drag-formula-empty.png"));
    PressOk(d);
  });
  EXPECT_EQ(values[0], 0);
}

}  // namespace
}  // namespace tessaro::test
