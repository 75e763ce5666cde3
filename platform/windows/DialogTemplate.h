#pragma once
// Dialog templates: a window and its controls in dialog units, with numeric control ids
// and the initial entries of lists, as the dialogs' resources describe them.
#include <QFont>
#include <QString>
#include <QStringList>

#include <vector>

#include "platform/windows/WinDefs.h"

namespace platform {

enum class ControlKind {
  Label,
  GroupBox,
  Frame,
  PushButton,
  DefPushButton,  // the button that Enter presses
  CheckBox,
  RadioButton,
  Edit,
  DropDownList,
  ListBox,
  ListView,  // report style, with columns
  TreeView,
  HScrollBar,
  VScrollBar,
  Slider,
  IpAddress,
  SpinButton,
  ProgressBar,
};

// A rectangle in dialog units: position and size.
struct DialogRect {
  int x = 0;
  int y = 0;
  int cx = 0;
  int cy = 0;
};

struct ControlTemplate {
  int id = 0;
  ControlKind kind = ControlKind::Label;
  DialogRect rect;
  QString text = {};
  unsigned style = 0;
  // Initial entries of a drop-down list or list box, in this order.
  QStringList items = {};
};

// The point size of the dialog font the templates are measured in.
inline constexpr int kDialogFontPoints = 8;

struct DialogTemplate {
  int id = 0;
  QString caption;
  DialogRect rect;  // x, y place a child page in its parent; cx, cy are the client size
  unsigned style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  std::vector<ControlTemplate> controls = {};
  // The window's font size in points; 0 keeps the application's font (for windows that
  // lay themselves out from the font, as message boxes do).
  int fontPoints = kDialogFontPoints;
};

// Dialog units to pixels. The dialogs were laid out for an 8-point dialog font whose
// base units are 6 by 13 pixels: x is multiplied by 6/4 and y by 13/8, rounded.
inline constexpr int kBaseUnitX = 6;
inline constexpr int kBaseUnitY = 13;
// The dialog font: the application's family at the template's size.
QFont DialogFont(int points = kDialogFontPoints);
int DialogUnitsToPixelsX(int dlu);
int DialogUnitsToPixelsY(int dlu);
CRect MapDialogRect(const DialogRect& r);

}  // namespace platform
