/*
 * Passes the logger's requests on to the library exports and does the arithmetic behind the
 * graph's time labels and coordinates. Calls that may alter the stored experiments hold a scope
 * guard, which reports the change to the summaries once the library has returned; the rest go
 * straight through. Text that the library writes into an out parameter comes back as a return
 * value. The formatting and mapping helpers are static and work from their arguments alone.
 */
#include "quillet/MyGlobal.h"

#include <climits>
#include <cmath>
#include <cstdint>

namespace quillet {

namespace {

// The bounds are tested before the cast because converting an out-of-range double to int is
// undefined behaviour. NaN fails both comparisons, so it needs its own test first.
int ClampToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(value);  // truncates toward zero
}

QString TwoDigits(std::int64_t value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

// Around a call that may load, clear, add or delete experiments: the graph's summaries
// are rebuilt after it. (Paints inside it, in its dialogs' loops, see the busy flag up
// while the store changes, and the new records after.)
class StoreChange {
 public:
  explicit StoreChange(CurveSummaries& summaries) : summaries_(summaries) {}
  // Runs after the return expression has been evaluated, so the library call is complete by the
  // time the summaries hear of it, on every way out of the scope.
  ~StoreChange() { summaries_.StoreChanged(); }
  // A copy would report the same change again from its own destructor.
  StoreChange(const StoreChange&) = delete;
  StoreChange& operator=(const StoreChange&) = delete;

 private:
  CurveSummaries& summaries_;
};

}  // namespace

// Only a reference is kept, so the library object must outlive this one.
CMyGlobal::CMyGlobal(TessaroExports& library) : library_(library) {}

void CMyGlobal::MySetLibraryBuffer(tessaro::LibraryBuffer* buffer) { library_.MySetLibraryBuffer(buffer); }
int CMyGlobal::MyInitialTessaro(QString baseFolder, int languageId) {
  return library_.MyInitialTessaro(std::move(baseFolder), languageId);
}
void CMyGlobal::MyFreeTessaro() { library_.MyFreeTessaro(); }
void CMyGlobal::MySetParentWnd(QWidget* owner) { library_.MySetParentWnd(owner); }
void CMyGlobal::MyFreeParentWnd() { library_.MyFreeParentWnd(); }

QString CMyGlobal::MyGetResourceString(int kind, int section, int item, QString defaultText) {
  QString text;
  // Any result other than 1 gives an empty string. The default text is not substituted here; it
  // reaches the caller only if the library writes it into the out text.
  if (library_.MyGetResourceString(&text, kind, section, item, std::move(defaultText)) == 1) return text;
  return QString();
}

int CMyGlobal::MyFileExperiment(int mode, QString path, int saveFlag, int fileKind) {
  const StoreChange change(Summaries);
  return library_.MyFileExperiment(mode, std::move(path), saveFlag, fileKind);
}
void CMyGlobal::MyCloseDevice(int kind, int slot) { library_.MyCloseDevice(kind, slot); }
void CMyGlobal::MyClearCurrentBuffer() {
  const StoreChange change(Summaries);
  library_.MyClearCurrentBuffer();
}
int CMyGlobal::MyAddExperiment(int stopCount, QString name) {
  const StoreChange change(Summaries);
  return library_.MyAddExperiment(stopCount, std::move(name));
}
void CMyGlobal::MyAddExperimentInfo(int experiment) {
  const StoreChange change(Summaries);
  library_.MyAddExperimentInfo(experiment);
}
void CMyGlobal::MyModifyExperimentInfo(int experiment, int position, int stopCount) {
  const StoreChange change(Summaries);
  library_.MyModifyExperimentInfo(experiment, position, stopCount);
}
void CMyGlobal::MyAddSensor(int experiment, int stopCount) {
  const StoreChange change(Summaries);
  library_.MyAddSensor(experiment, stopCount);
}
void CMyGlobal::MyModifySensor(int experiment, int position, int stopCount) {
  const StoreChange change(Summaries);
  library_.MyModifySensor(experiment, position, stopCount);
}
void CMyGlobal::MyClearExperiment() {
  const StoreChange change(Summaries);
  library_.MyClearExperiment();
}
void CMyGlobal::MyClearExperimentBuffer(int kind, int slot) {
  const StoreChange change(Summaries);
  library_.MyClearExperimentBuffer(kind, slot);
}
void CMyGlobal::MyShowMemoryInfo(int flag, int slot, int kind) {
  const StoreChange change(Summaries);
  library_.MyShowMemoryInfo(flag, slot, kind);
}
void CMyGlobal::MyStopMemoryData(int flag, int slot, int kind) {
  const StoreChange change(Summaries);
  library_.MyStopMemoryData(flag, slot, kind);
}
void CMyGlobal::MyStartAllDevice(int flag) {
  const StoreChange change(Summaries);
  library_.MyStartAllDevice(flag);
}
// The calls from here to MyChangeLanguage take no guard, so they leave the summaries as they
// stand. One that came to load, clear, add or delete experiments would need it.
void CMyGlobal::MyPauseAllDevice() { library_.MyPauseAllDevice(); }
void CMyGlobal::MyStopAllDevice(int flag) { library_.MyStopAllDevice(flag); }
void CMyGlobal::MyAllEventCheck() { library_.MyAllEventCheck(); }
int CMyGlobal::MyChangeLanguage(QWidget* parent) { return library_.MyChangeLanguage(parent); }
int CMyGlobal::MyOpenDeviceManager(QWidget* parent, int kind) {
  const StoreChange change(Summaries);
  return library_.MyOpenDeviceManager(parent, kind);
}
int CMyGlobal::MyConnectDevice(int tab) {
  const StoreChange change(Summaries);
  return library_.MyConnectDevice(tab);
}
int CMyGlobal::MySettingRange(QWidget* parent, int value, float* minimum, float* maximum, QString text1,
                              QString text2) {
  return library_.MySettingRange(parent, value, minimum, maximum, std::move(text1), std::move(text2));
}
int CMyGlobal::MySetSaveFlag(QWidget* parent) { return library_.MySetSaveFlag(parent); }

QString CMyGlobal::MyPrintMyPreview(QWidget* parent, QString path) {
  QString report;
  if (library_.MyPrintMyPreview(parent, std::move(path), &report) == 1) return report;
  return QString();
}

void CMyGlobal::MyCameraManager(QWidget* parent) { library_.MyCameraManager(parent); }
void CMyGlobal::MyReplayControl(QWidget* parent) { library_.MyReplayControl(parent); }
void CMyGlobal::MyMessageDialog(QWidget* parent, int value1, int value2, QString line1, QString line2,
                                QString line3) {
  library_.MyMessageDialog(parent, value1, value2, std::move(line1), std::move(line2), std::move(line3));
}

QString CMyGlobal::MySetTitleDialog(QWidget* parent, QString title) {
  QString text;
  // Unlike the preview's report, the text is returned without looking at a result code.
  library_.MySetTitleDialog(parent, &text, std::move(title));
  return text;
}

// 64-bit products: a long run at a slow interval passes 32 bits (0.3 s x 2,000,000 samples).
QString CMyGlobal::FormatTimeValue(int value, float interval, int /*flag*/) {
  const bool negative = value < 0;
  // Widened before the negation, since INT_MIN has no positive counterpart in 32 bits.
  const std::int64_t n = negative ? -static_cast<std::int64_t>(value) : value;
  // Intervals are never negative; a negative or NaN one formats as 0.
  std::int64_t u = 0;
  // The fraction of the interval is dropped, so 0.5 counts as 0. The cap keeps the cast in range
  // and the product with n inside 64 bits.
  if (interval > 0.0f) u = interval >= 2147483647.0f ? INT_MAX : static_cast<std::int64_t>(interval);
  QString label;
  if (u > 2000) {
    // Whole seconds, as 10000 units of a tenth of a millisecond make one. Interval 3000 and sample
    // 2,000,000 give 600000 s, shown as "166:40:0"; parts are not padded, so 3605 s reads "1:0:5".
    // Below one second the label stays empty.
    const std::int64_t t = u * n / 10000;
    const std::int64_t h = t / 3600;
    const std::int64_t m = (t / 60) % 60;
    const std::int64_t s = t % 60;
    if (h != 0) label += QString::number(h) + QLatin1Char(':');
    if (m != 0) {
      label += QString::number(m) + QLatin1Char(':');
    } else if (h != 0) {
      label += QStringLiteral("0:");
    }
    if (s != 0) {
      label += QString::number(s);
    } else if (h != 0 || m != 0) {
      label += QLatin1Char('0');
    }
  } else if (u > 10) {
    // Hundredths of a second. Interval 100 and sample 6105 give c = 6105, so f = 5, t = 61 and the
    // label is "1:1.05". The fraction needs its leading zero, or 5 hundredths would read as 5
    // tenths.
    const std::int64_t c = u * n / 100;
    const std::int64_t f = c % 100;
    const std::int64_t t = c / 100;
    const std::int64_t m = t / 60;
    const std::int64_t s = t % 60;
    if (m != 0) label += QString::number(m) + QLatin1Char(':');
    label += QString::number(s) + QLatin1Char('.');
    label += f != 0 ? TwoDigits(f) : QStringLiteral("0");
  } else {
    const std::int64_t c = u * n;
    // The sign is written apart because the quotient alone would lose it between -1 and 0 s:
    // interval 10 and sample -5 give c = 50 and "-0.0050".
    if (negative) label += QLatin1Char('-');
    label += QString::number(c / 10000) + QLatin1Char('.') +
             QStringLiteral("%1").arg(c % 10000, 4, 10, QLatin1Char('0'));
  }
  return label;
}

// Linear interpolation, without limiting the result to the pixel bounds: a value outside the range
// lands outside them. Range 0 to 10 on pixels 100 to 0 puts 2.5 at 100 + (-100 / 10) * 2.5 = 75.
int CMyGlobal::MapValueToPixel(float valueLow, float valueHigh, int pixelLow, int pixelHigh, float value) {
  const double span = static_cast<double>(valueHigh) - static_cast<double>(valueLow);
  if (span == 0.0 || std::isnan(span)) return pixelLow;
  const double result = pixelLow + (static_cast<double>(pixelHigh) - pixelLow) / span *
                                       (static_cast<double>(value) - static_cast<double>(valueLow));
  // Catches a NaN value, which ClampToInt would otherwise turn into pixel 0 instead of the low
  // bound.
  if (std::isnan(result)) return pixelLow;
  return ClampToInt(result);
}

float CMyGlobal::MapPixelToValue(int pixelLow, int pixelHigh, float valueLow, float valueHigh, int pixel) {
  if (pixelLow == pixelHigh) return valueLow;
  // The slope is rounded to float before it is used, so pixelHigh need not give exactly valueHigh.
  const float slope = static_cast<float>((static_cast<double>(valueHigh) - static_cast<double>(valueLow)) /
                                         (static_cast<double>(pixelHigh) - pixelLow));
  const float result = static_cast<float>(static_cast<double>(slope) * (static_cast<double>(pixel) - pixelLow) +
                                          static_cast<double>(valueLow));
  return std::isnan(result) ? valueLow : result;
}

// Pixels 0 to 300 over samples 0 to 1000 put pixel 100 at 333.3, cut to 333. A pixel outside the
// bounds extrapolates, so the caller must check the sample before indexing with it. Distinct
// integer bounds cannot produce a NaN, hence no test for one.
int CMyGlobal::MapPixelToSample(int pixelLow, int pixelHigh, int sampleLow, int sampleHigh, int pixel) {
  if (pixelLow == pixelHigh) return sampleLow;
  const double result = sampleLow + (static_cast<double>(sampleHigh) - sampleLow) /
                                        (static_cast<double>(pixelHigh) - pixelLow) *
                                        (static_cast<double>(pixel) - pixelLow);
  return ClampToInt(result);
}

CMyGlobal& Global() {
  // Built on the first call, with the default library argument; the language makes that
  // initialisation happen once even when threads race to it.
  static CMyGlobal global;
  return global;
}

}  // namespace quillet
