#pragma once
// The print dialog: the toolkit's own, for a printer that the object keeps. It prints all
// pages: no page range, no selection, no current page; copies and collation are left to
// the printer. The toolkit's print-to-file choice stays (it makes PDF files, and it is
// the only choice where no printer is set up).
//
//   CPrintDialog dialog(owner);
//   if (dialog.DoModal() == IDOK) { QPainter painter(&dialog.Printer()); ... }
//
// Test hook: while a ScopedPrintDialogHook is installed, every print dialog is handed to
// it once shown, before its loop runs; the hook sets the printer up itself (a PDF file,
// paper, margins) and answers (Answer) or leaves the dialog open.
#include <functional>
#include <memory>

#include "platform/DialogCodes.h"

class QPrintDialog;
class QPrinter;

namespace platform {

class CWnd;

class CPrintDialog {
 public:
  explicit CPrintDialog(CWnd* parent = nullptr);
  ~CPrintDialog();
  CPrintDialog(const CPrintDialog&) = delete;
  CPrintDialog& operator=(const CPrintDialog&) = delete;

  // IDOK when the user chose to print, the printer then set up as chosen; IDCANCEL
  // otherwise. GUI thread only.
  int DoModal();

  // The printer the dialog sets up; it lives as long as this object.
  QPrinter& Printer() { return *printer_; }
  CWnd* Parent() const { return parent_; }
  // The dialog window while DoModal runs, else null.
  QPrintDialog* Dialog() const { return dialog_; }

  // Ends the dialog with IDOK or IDCANCEL. IDOK keeps the printer as it is now (as the
  // hook set it), without taking the dialog's controls into it again.
  void Answer(int id);

 private:
  CWnd* parent_;
  std::unique_ptr<QPrinter> printer_;
  QPrintDialog* dialog_ = nullptr;
};

using PrintDialogHook = std::function<void(CPrintDialog&)>;

class ScopedPrintDialogHook {
 public:
  explicit ScopedPrintDialogHook(PrintDialogHook hook);
  ~ScopedPrintDialogHook();
  ScopedPrintDialogHook(const ScopedPrintDialogHook&) = delete;
  ScopedPrintDialogHook& operator=(const ScopedPrintDialogHook&) = delete;

 private:
  PrintDialogHook previous_;
};

}  // namespace platform
