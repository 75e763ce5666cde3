#pragma once
// Single- and multi-line edits. EN_CHANGE follows every change of the text: the user's
// typing and every SetWindowText of the program, also one that sets the same text
// again. EN_SETFOCUS and EN_KILLFOCUS follow the keyboard focus.
#include "platform/windows/Wnd.h"

namespace platform {

class CEdit : public CWnd {
 public:
  // ES_MULTILINE makes a multi-line edit; ES_WANTRETURN lets Enter make a new line in
  // it; ES_READONLY forbids typing.
  bool Create(CWnd* parent, const CRect& rect, int id, unsigned style, const QString& text = {});
  // Multi-line texts use CR LF line ends, as the records keep them.
  void SetWindowText(const QString& text) override;
  QString GetWindowText() const override;
  void SetReadOnly(bool readOnly = true);
  // The most UTF-16 code units the user can enter (a line break of a multi-line edit
  // counts two, as CR LF); 0 removes the limit. Typing stops at it and a paste or drop is
  // cut there, never inside a surrogate pair; the program's own SetWindowText is not cut.
  void SetLimitText(int limit);
  int GetLimitText() const { return limit_; }
  bool IsMultiLine() const { return (GetStyle() & ES_MULTILINE) != 0; }

  // The longest start of `text` that fits in `room` code units, a line break (LF, CR LF
  // or a paragraph separator) counting two, without splitting a surrogate pair or a CR LF.
  static QString CutToLimit(QStringView text, int room);
  // The length as the limit counts it.
  static int LimitLength(QStringView text);

 private:
  int limit_ = 0;
};

}  // namespace platform
