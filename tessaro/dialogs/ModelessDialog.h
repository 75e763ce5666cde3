#pragma once
// A modeless library window as the core sees it, over a dialog of this layer that deletes
// itself when its window goes. The window may go with its owner before the library
// destroys it: the entry then reads as no window.
#include <QPointer>

#include <memory>

#include "platform/windows/Dialog.h"
#include "tessaro/core/DialogFactory.h"
#include "tessaro/dialogs/ParentWindow.h"

namespace tessaro {

template <class Dialog>
class ModelessDialog final : public ModelessWindow {
 public:
  // Makes the dialog's window hidden; null when it cannot be made.
  static std::unique_ptr<ModelessWindow> Create(std::shared_ptr<ParentWindow> owner) {
    auto* dialog = new Dialog(owner->Get());
    if (!dialog->Create(owner->Get()) || !dialog->HasWindow()) {
      delete dialog;
      return nullptr;
    }
    dialog->ShowWindow(platform::SW_HIDE);
    return std::unique_ptr<ModelessWindow>(new ModelessDialog(std::move(owner), dialog->Widget()));
  }

  ~ModelessDialog() override { Destroy(); }

  bool Exists() const override { return Window() != nullptr; }

  int Show() override {
    Dialog* dialog = Window();
    return dialog != nullptr && dialog->ShowWindow(platform::SW_SHOW) ? 1 : 0;
  }

  void SelectPage(int page) override {
    if constexpr (requires(Dialog& d) { d.SelectPage(page); }) {
      if (Dialog* dialog = Window()) {
        if constexpr (requires(Dialog& d) { d.PageIndex = page; }) dialog->PageIndex = page;
        dialog->SelectPage(page);
      }
    }
  }

  void ChangeLanguage() override {
    if (Dialog* dialog = Window()) dialog->ChangeLanguage();
  }

  void Destroy() override {
    // The dialog stops its timer in DestroyWindow and deletes itself after its window.
    if (Dialog* dialog = Window()) dialog->DestroyWindow();
  }

 private:
  ModelessDialog(std::shared_ptr<ParentWindow> owner, QWidget* window)
      : owner_(std::move(owner)), window_(window) {}

  Dialog* Window() const {
    return window_.isNull() ? nullptr : dynamic_cast<Dialog*>(platform::CWnd::FromHandle(window_.data()));
  }

  std::shared_ptr<ParentWindow> owner_;
  QPointer<QWidget> window_;
};

}  // namespace tessaro
