#include "tessaro/comm/dialogs/MemoryDialogTexts.h"

#include <QFont>
#include <QWidget>

#include "tessaro/core/TessaroApp.h"

namespace tessaro::memory_texts {

void UseDialogFont(QWidget* dialog) {
  if (dialog == nullptr) return;
  QFont font = dialog->font();
  font.setPointSize(8);
  dialog->setFont(font);
}

QString WithSeparator(QString number) {
  const LibraryBuffer* b = TheApp().Buffer();
  if (b == nullptr || b->DecimalSeparator.isEmpty() || b->DecimalSeparator == QStringLiteral(".")) return number;
  return number.replace(QLatin1Char('.'), b->DecimalSeparator);
}

}  // namespace tessaro::memory_texts
