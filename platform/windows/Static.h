#pragma once
// Labels, group boxes and frames: the static controls of a template.
#include "platform/windows/DialogTemplate.h"
#include "platform/windows/Wnd.h"

namespace platform {

class CStatic : public CWnd {
 public:
  // `kind` is Label, GroupBox or Frame.
  bool Create(CWnd* parent, const CRect& rect, int id, unsigned style, ControlKind kind = ControlKind::Label,
              const QString& text = {});
  void SetWindowText(const QString& text) override;
  QString GetWindowText() const override;
  // Where a group box draws its title's text, in the box's client pixels: at the top edge,
  // on the frame's top line; empty for other statics and for a group box without a title.
  CRect GetTitleRect() const;
  // The pixels a group box draws for its frame line, in its client pixels (the caption's
  // gap in the top line included); empty for other statics.
  QRegion GetFrameLine() const;

 private:
  ControlKind kind_ = ControlKind::Label;
  QString text_;
};

}  // namespace platform
