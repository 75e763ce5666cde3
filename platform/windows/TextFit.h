#pragma once
// Whether the texts of a window's static texts, group boxes, push buttons, check boxes and
// radio buttons can be read whole: each text, drawn in its control's font and style, fits
// the place its control gives it (descenders included; a push button's text keeps the
// style's margin from the button's border), and no sibling control stacked above covers
// it. Word-wrapped statics may use several lines; statics that shorten their text by
// design are left out. And whether each group box's frame stays whole: no control's
// rectangle crosses its frame line or its caption (a control may lie inside the frame or
// outside it, or enclose the whole box).
#include <QRect>
#include <QString>

#include <vector>

namespace platform {

class CWnd;

struct TextMisfit {
  int dialogId = 0;      // the template id of the dialog or page that holds the control
  int id = 0;            // the control's id
  QString text;
  QRect needed;          // the text's rectangle, in the control's coordinates
  QRect room;            // where the control draws its text
  int lineWidth = 0;     // the text's width unwrapped (its longest line)
  bool covered = false;  // a sibling stacked above hides part of the text
  int coveredBy = 0;     // that sibling's id (0 for a page)
  // The group box whose frame line or caption the control crosses (0 for none). For such a
  // misfit `needed` is the control's rectangle and `room` the frame line's bounds, both in
  // the checked window's coordinates.
  int crossedGroup = 0;
};

// Every control of `window` and of the pages inside it whose text does not fit or that
// crosses a group box's frame, in creation order (a control that does both is listed
// twice). Controls on two pages that show in turn are never compared. Controls hidden by their dialog are left out (they are not on view);
// hidden pages are checked, since each shows in its turn.
std::vector<TextMisfit> TextsThatDoNotFit(const CWnd& window);

// One line per misfit: id, text, what it needs and what it has, or which frame it crosses.
QString Describe(const TextMisfit& misfit);

}  // namespace platform
