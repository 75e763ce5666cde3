/*
 * Writes single-sheet workbooks through libxlsxwriter, with a guard that puts the calling thread
 * in the C locale around the library calls. Each write first checks that the book is open and the
 * cell is in range, then takes the guard. Closing gives up the book, after which every write
 * fails.
 */
#include "platform/Spreadsheet.h"

#include <QFile>

#include <xlsxwriter.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <locale.h>

namespace platform {

namespace {

// The C locale, made once for the process. The whole of it: the library needs no other
// category, and glibc's newlocale from a copy of the global locale leaks under LOCPATH.
locale_t NumericCLocale() {
  // Never freed, as any thread may be using it. If it cannot be made, the scopes leave the
  // thread's locale alone.
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

// Holds the C numeric locale on this thread for a scope.
class CNumericScope {
 public:
  // uselocale affects the calling thread only and returns what was set before. A zero previous_
  // means that nothing was changed, so nothing is restored.
  CNumericScope() {
    const locale_t c = NumericCLocale();
    if (c != static_cast<locale_t>(0)) previous_ = uselocale(c);
  }
  ~CNumericScope() {
    if (previous_ != static_cast<locale_t>(0)) uselocale(previous_);
  }
  CNumericScope(const CNumericScope&) = delete;
  CNumericScope& operator=(const CNumericScope&) = delete;

 private:
  locale_t previous_ = static_cast<locale_t>(0);
};

// The library's limits are counts, so the last valid index is one less. Checked before the casts
// to its unsigned types, which would turn a negative index into a large one.
bool InRange(int row, int column) {
  return row >= 0 && row <= static_cast<int>(LXW_ROW_MAX) - 1 && column >= 0 &&
         column <= static_cast<int>(LXW_COL_MAX) - 1;
}

}  // namespace

struct Workbook::Impl {
  lxw_workbook* book = nullptr;
  lxw_worksheet* sheet = nullptr;
};

Workbook::Workbook(const QString& path) : impl_(std::make_unique<Impl>()) {
  const QByteArray name = QFile::encodeName(path);
  const CNumericScope numeric;
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  impl_->book = workbook_new_opt(name.constData(), &options);
  if (impl_->book != nullptr) impl_->sheet = workbook_add_worksheet(impl_->book, nullptr);
}

Workbook::~Workbook() {
  // The result is lost here; a caller who must know whether the file was written calls Close.
  if (impl_->book != nullptr) Close();
}

bool Workbook::IsOpen() const { return impl_->book != nullptr && impl_->sheet != nullptr; }

bool Workbook::WriteText(int row, int column, const QString& text) {
  if (!IsOpen() || !InRange(row, column)) return false;
  if (text.isEmpty()) return true;
  const QByteArray utf8 = text.toUtf8();
  const CNumericScope numeric;
  return worksheet_write_string(impl_->sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column),
                                utf8.constData(), nullptr) == LXW_NO_ERROR;
}

bool Workbook::WriteNumber(int row, int column, double value) {
  if (!IsOpen() || !InRange(row, column)) return false;
  // Skipping the cell counts as success, but a bad position has already failed above.
  if (!std::isfinite(value)) return true;
  const CNumericScope numeric;
  return worksheet_write_number(impl_->sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column), value,
                                nullptr) == LXW_NO_ERROR;
}

bool Workbook::WriteFloat(int row, int column, float value) {
  // Plain widening would make 0.2f print as 0.2000000029802322 with 16 digits.
  return WriteNumber(row, column, std::isfinite(value) ? ShortestDouble(value) : static_cast<double>(value));
}

bool Workbook::Close() {
  if (impl_->book == nullptr) return false;
  lxw_workbook* book = impl_->book;
  // Cleared first because workbook_close frees the book even when it fails. A second Close then
  // returns false and the destructor does nothing.
  impl_->book = nullptr;
  impl_->sheet = nullptr;
  const CNumericScope numeric;
  return workbook_close(book) == LXW_NO_ERROR;
}

// Goes through text: 0.1f becomes "0.1", which is read back as the double 0.1. Neither conversion
// looks at the locale, so no guard is needed.
double Workbook::ShortestDouble(float value) {
  if (!std::isfinite(value)) return static_cast<double>(value);
  char text[64];
  const auto written = std::to_chars(text, text + sizeof text, value);
  double result = static_cast<double>(value);
  if (written.ec == std::errc()) std::from_chars(text, written.ptr, result);
  return result;
}

}  // namespace platform
