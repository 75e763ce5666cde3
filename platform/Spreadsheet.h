#pragma once
// A new workbook with one worksheet, written as an .xlsx file by libxlsxwriter.
//
//   platform::Workbook book(path);
//   book.WriteText(0, 0, "No.");
//   book.WriteFloat(3, 1, 0.2f);
//   if (!book.Close()) ...;  // the file is incomplete or missing
//
// Rows and columns count from 0. Rows go to a scratch file as they are written, so that a
// large sheet needs little memory: write them in order, a row above the last one fails.
// The library writes doubles with the C library's "%.16G",
// which follows LC_NUMERIC: every call into it runs with a C numeric locale held on the
// calling thread, so a comma locale cannot corrupt the file. One thread at a time.
#include <QString>

#include <memory>

namespace platform {

class Workbook {
 public:
  // Nothing is written before Close; a path that cannot be written makes Close fail.
  explicit Workbook(const QString& path);
  // Closes the workbook when Close was not called (the file is then written).
  ~Workbook();
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;

  // False when the workbook or its sheet could not be made; every write then fails.
  bool IsOpen() const;

  // A text cell; an empty text leaves the cell empty.
  bool WriteText(int row, int column, const QString& text);
  // A number cell; NaN or infinity leaves the cell empty, as a sheet cannot hold them.
  bool WriteNumber(int row, int column, double value);
  // A single-precision number, written as the shortest decimal that reads back as the
  // same float (0.2f is written 0.2, not 0.200000003).
  bool WriteFloat(int row, int column, float value);

  // Writes the file; false when it could not be written completely. Once only.
  bool Close();

  // The double whose shortest decimal is the shortest decimal of `value`.
  static double ShortestDouble(float value);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
