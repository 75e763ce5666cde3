// The view's outputs: the window saved as a picture, the printed report and the
// spreadsheet export.
#include "quillet/QuilletView.h"

namespace quillet {

void CQuilletView::SaveWindowBitmap() {}
void CQuilletView::PrintReport() {}
void CQuilletView::OnPrint(QPainter&, const QRect&) {}
void CQuilletView::OnFilePrint() {}
void CQuilletView::ExportToExcel() {}

}  // namespace quillet
