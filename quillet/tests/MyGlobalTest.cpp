// The shared state object: the buffer's defaults, the wrappers' results, the time labels
// and the value-to-pixel maps.
#include <climits>
#include <cmath>
#include <limits>

#include "quillet/tests/StoreFixture.h"

namespace quillet_test {
namespace {

// CMyGlobal is built over NullExports and nothing is called before the checks, so the values seen
// in Buffer are those the constructor leaves. A new field with a default that matters belongs in
// the table below.
TEST(MyGlobalTest, BufferStartsWithTheHostsDefaults) {
  NullExports library;
  CMyGlobal global(library);
  const tessaro::LibraryBuffer& b = global.Buffer;
  // fromUtf16 without a length reads up to a zero unit, so VersionText has to be terminated for
  // this comparison to end.
  EXPECT_EQ(QString::fromUtf16(global.VersionText), QStringLiteral("3.0|0.9"));
  struct Field {
    const char* name;
    int value;
    int expected;
  };
  // CurrentExperiment starts at -1 because 0 is already the index of the first experiment; a
  // default of 0 would look like a selection.
  const Field fields[] = {
      {"Edition", b.Edition, 1},
      {"InternetConnected", b.InternetConnected, 0},
      {"AutoConnection", b.AutoConnection, 0},
      {"HostEventCode", b.HostEventCode, 0},
      {"EventCode", b.EventCode, 0},
      {"PageCount", b.PageCount, 0},
      {"DeviceCount", b.DeviceCount, 0},
      {"ExperimentCount", b.ExperimentCount, 0},
      {"DeviceManagerState", b.DeviceManagerState, -1},
      {"ParentWndSet", b.ParentWndSet, 0},
      {"CurrentExperiment", b.CurrentExperiment, -1},
      {"RunState", b.RunState, 0},
      {"ReplayStep", b.ReplayStep, 8},
      {"ReplayFlag", b.ReplayFlag, 0},
      {"ReplayLimit", b.ReplayLimit, 0},
      {"BusyFlag", b.BusyFlag, 0},
      {"FileVersion[0]", b.FileVersion[0], 1},
      {"FileVersion[1]", b.FileVersion[1], 0},
      {"FileVersion[2]", b.FileVersion[2], 0},
      {"FileVersion[3]", b.FileVersion[3], 1},
      {"LibraryVersion", b.LibraryVersion, 20100220},
      {"LanguageId", b.LanguageId, 1033},
      {"DecimalPoint", b.DecimalPoint, 0},
  };
  for (const Field& f : fields) EXPECT_EQ(f.value, f.expected) << f.name;
  EXPECT_EQ(b.DecimalSeparator, QStringLiteral("."));
  EXPECT_EQ(b.ListSeparator, QStringLiteral(","));
  for (const QString* text : {&b.BaseFolder, &b.MultiMediaFolder, &b.SoundFolder, &b.UpdateFolder,
                              &b.ReservedText1, &b.ReservedText2}) {
    EXPECT_TRUE(text->isEmpty());
  }
  EXPECT_EQ(b.LiveData, nullptr);
  EXPECT_EQ(b.ExperimentStore, nullptr);
}

// A library whose out texts and results the test sets.
class ScriptedTexts : public NullExports {
 public:
  int result = 0;
  // A null string tells the overrides to leave the out text alone. The test is isNull, not
  // isEmpty, so an empty but non-null string would still be written.
  QString written;
  // Shared by the preview and the title dialog, each overwriting the other's value, so a check has
  // to follow its own call directly.
  QString seenTitle;
  // Unlike the two overrides below, this one writes even when nothing is scripted: the default
  // text goes out. That is why the row with result 1 and a null text expects "default" here and
  // empty strings in the other two columns.
  int MyGetResourceString(QString* out, int, int, int, QString defaultText) override {
    *out = written.isNull() ? defaultText : written;
    return result;
  }
  int MyPrintMyPreview(QWidget*, QString path, QString* out) override {
    seenTitle = path;
    if (!written.isNull()) *out = written;
    return result;
  }
  int MySetTitleDialog(QWidget*, QString* out, QString title) override {
    seenTitle = title;
    if (!written.isNull()) *out = written;
    return result;
  }
};

TEST(MyGlobalTest, WrappersTurnOutTextsIntoResults) {
  ScriptedTexts library;
  CMyGlobal global(library);
  struct Case {
    int result;
    const char* written;  // null: the export writes nothing
    const char* resource;
    const char* preview;
    const char* title;
  };
  // With result 0 the resource and preview wrappers drop the written text, while the title wrapper
  // passes it on. The second row is the one that tells the two behaviours apart.
  const Case cases[] = {
      {1, "Sprache", "Sprache", "Sprache", "Sprache"},
      {0, "Sprache", "", "", "Sprache"},  // a title written whatever the result
      {1, nullptr, "default", "", ""},
      {0, nullptr, "", "", ""},
  };
  for (const Case& c : cases) {
    library.result = c.result;
    library.written = c.written != nullptr ? QString::fromUtf8(c.written) : QString();
    EXPECT_EQ(global.MyGetResourceString(1, 5, 0, QStringLiteral("default")), QString::fromUtf8(c.resource));
    EXPECT_EQ(global.MyPrintMyPreview(nullptr, QStringLiteral("/tmp/p.bmp")), QString::fromUtf8(c.preview));
    EXPECT_EQ(library.seenTitle, QStringLiteral("/tmp/p.bmp"));
    EXPECT_EQ(global.MySetTitleDialog(nullptr, QStringLiteral("Run 1")), QString::fromUtf8(c.title));
    EXPECT_EQ(library.seenTitle, QStringLiteral("Run 1"));
  }
  // A key whose text and default are both empty.
  library.written = QString();
  library.result = 0;
  EXPECT_TRUE(global.MyGetResourceString(1, 99, 99, QString()).isEmpty());
}

TEST(MyGlobalTest, FormatTimeValueLabels) {
  struct Case {
    int value;
    float interval;
    const char* label;
  };
  // Value times interval counts units of 0.1 ms, and the interval alone picks the form: 12345 *
  // 500 = 6172500 units = 617.25 s, shown as 10:17.25. The rows at 2000 and 2001, and at 10, pin
  // the borders. The row with 1e12f shows the interval held at INT_MAX: 2147483647 squared is
  // 461168601413242 whole seconds, which is 128102389281:27:22.
  const Case cases[] = {
      // Seconds, minutes and hours above 0.2 s.
      {5, 2001, "1"},
      {3661, 10000, "1:1:1"},
      {60, 10000, "1:0"},
      {3600, 10000, "1:0:0"},
      {0, 5000, ""},
      {-5, 10000, "5"},
      // Hundredths from 1 ms to 0.2 s.
      {5, 2000, "1.0"},
      {1, 500, "0.05"},
      {10, 500, "0.50"},
      {12345, 500, "10:17.25"},
      {-1, 500, "0.05"},
      // Ten-thousandths up to 1 ms, the only form with a sign.
      {-3, 10, "-0.0030"},
      {3, 10, "0.0030"},
      {12345, 4, "4.9380"},
      {0, 1, "0.0000"},
      // Products beyond 32 bits.
      {2000000, 3000, "166:40:0"},
      {INT_MAX, 2000, "7158278:49.40"},
      {INT_MIN, 10, "-2147483.6480"},
      {INT_MAX, 1e12f, "128102389281:27:22"},
      // Intervals that are no interval.
      {7, -5, "0.0000"},
      {7, std::numeric_limits<float>::quiet_NaN(), "0.0000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CMyGlobal::FormatTimeValue(c.value, c.interval, 0), QString::fromUtf8(c.label))
        << c.value << " at " << c.interval;
  }
}

TEST(MyGlobalTest, MapsBetweenValuesPixelsAndSamples) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct ToPixel {
    float vLow, vHigh;
    int pLow, pHigh;
    float v;
    int expected;
  };
  // The map is linear and goes on beyond its bounds: 2.5 in 0..10 over 100..0 gives 100 - 25 = 75,
  // and -2.55 over 0..100 gives -25.5, cut to -25. Bounds that are equal or not a number, and a
  // value that is not a number, fall back to pLow.
  const ToPixel toPixel[] = {
      {0, 10, 100, 0, 2.5f, 75},
      {0, 10, 100, 0, 10, 0},
      {0, 10, 0, 100, -2.55f, -25},      // truncated toward zero
      {-1, 1, 0, 1000, 0.0015f, 500},
      {5, 5, 40, 80, 5, 40},              // equal bounds
      {0, nan, 40, 80, 1, 40},
      {0, 10, 40, 80, nan, 40},
      {0, 1e-30f, 0, 1000, 1, INT_MAX},   // clamped
      {0, 1e-30f, 0, -1000, 1, INT_MIN},
      {0, 10, 0, 100, inf, INT_MAX},
  };
  for (const ToPixel& c : toPixel) {
    EXPECT_EQ(CMyGlobal::MapValueToPixel(c.vLow, c.vHigh, c.pLow, c.pHigh, c.v), c.expected)
        << c.vLow << ".." << c.vHigh << " over " << c.pLow << ".." << c.pHigh << " at " << c.v;
  }
  struct ToValue {
    int pLow, pHigh;
    float vLow, vHigh;
    int p;
    float expected;
  };
  // Pixel bounds may run downwards: 75 in 100..0 is a quarter of the way, so 0..10 gives 2.5.
  // Equal pixel bounds would divide by zero and give vLow instead.
  const ToValue toValue[] = {
      {0, 100, 0, 10, 50, 5.0f},
      {100, 0, 0, 10, 75, 2.5f},
      {0, 3, 0, 1, 2, static_cast<float>(static_cast<double>(1.0f / 3.0f) * 2)},
      {20, 20, -4, 4, 7, -4.0f},  // equal bounds
      {0, 10, 1.5f, nan, 3, 1.5f},
  };
  for (const ToValue& c : toValue) {
    // The comparison allows four units in the last place, so the rounding of 1/3 does not decide
    // the result.
    EXPECT_FLOAT_EQ(CMyGlobal::MapPixelToValue(c.pLow, c.pHigh, c.vLow, c.vHigh, c.p), c.expected);
  }
  struct ToSample {
    int pLow, pHigh, sLow, sHigh, p, expected;
  };
  // Samples are cut toward zero on both sides, 10/3 to 3 and -10/3 to -3, and results beyond int
  // are clamped. In the last row the pixel span is 4294967295, more than an int holds, so the
  // subtraction has to be done in a wider type to reach 50.
  const ToSample toSample[] = {
      {0, 100, 0, 1000, 50, 500},
      {0, 3, 0, 10, 1, 3},
      {0, 3, 0, -10, 1, -3},
      {10, 10, 7, 90, 12, 7},  // equal bounds
      {0, 1, 0, INT_MAX, 3, INT_MAX},
      {0, 1, 0, INT_MIN, 3, INT_MIN},
      {INT_MIN, INT_MAX, 0, 100, 0, 50},
  };
  for (const ToSample& c : toSample) {
    EXPECT_EQ(CMyGlobal::MapPixelToSample(c.pLow, c.pHigh, c.sLow, c.sHigh, c.p), c.expected)
        << c.pLow << ".." << c.pHigh << " at " << c.p;
  }
}

}  // namespace
}  // namespace quillet_test
