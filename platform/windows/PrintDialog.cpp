#include "platform/windows/PrintDialog.h"

#include <QPrintDialog>
#include <QPrinter>

#include "platform/windows/GuiThread.h"
#include "platform/windows/Wnd.h"

namespace platform {

namespace detail {

// External linkage: one hook for every copy of this layer in the process.
PrintDialogHook& PrintDialogHookSlot() {
  static PrintDialogHook hook;
  return hook;
}

}  // namespace detail

CPrintDialog::CPrintDialog(CWnd* parent) : parent_(parent), printer_(std::make_unique<QPrinter>()) {}

CPrintDialog::~CPrintDialog() = default;

int CPrintDialog::DoModal() {
  if (!IsGuiThread() || dialog_ != nullptr) return IDCANCEL;
  QWidget* parentWidget = parent_ != nullptr ? parent_->Widget() : nullptr;
  QPrintDialog dialog(printer_.get(), parentWidget);
  dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
  dialog.setPrintRange(QAbstractPrintDialog::AllPages);
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog_ = &dialog;
  dialog.show();
  if (const PrintDialogHook& hook = detail::PrintDialogHookSlot(); hook) {
    const PrintDialogHook run = hook;  // the hook may replace itself
    run(*this);
  }
  if (dialog.isVisible()) dialog.exec();
  dialog_ = nullptr;
  return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CPrintDialog::Answer(int id) {
  if (dialog_ == nullptr) return;
  // done() rather than accept(): accept() would copy the controls over the printer.
  dialog_->done(id == IDOK ? QDialog::Accepted : QDialog::Rejected);
}

ScopedPrintDialogHook::ScopedPrintDialogHook(PrintDialogHook hook)
    : previous_(std::move(detail::PrintDialogHookSlot())) {
  detail::PrintDialogHookSlot() = std::move(hook);
}

ScopedPrintDialogHook::~ScopedPrintDialogHook() { detail::PrintDialogHookSlot() = std::move(previous_); }

}  // namespace platform
