// Mouse dispatch of the view: hit tests on the hot rectangles, the click and double-click
// actions, hover states, and the popup menus' commands.
#include "quillet/QuilletView.h"

namespace quillet {

int CQuilletView::HitTest(QPoint point, QSize client, int first, int last) {
  for (int i = first; i <= last; ++i) {
    if (ScaleRect(kHotRects[i], client).contains(point)) return i;
  }
  return -1;
}

void CQuilletView::OnLButtonDown(unsigned, QPoint) {}
void CQuilletView::OnLButtonUp(unsigned, QPoint) {}
void CQuilletView::OnLButtonDblClk(unsigned, QPoint) {}
void CQuilletView::OnMouseMove(unsigned, QPoint point) { OnSetCursor(point); }
void CQuilletView::OnHotRectClick(int, QPoint) {}
void CQuilletView::OnHotRectDblClk(int, QPoint) {}
bool CQuilletView::OnMenuCommand(int) { return false; }

}  // namespace quillet
