#include "tessaro/comm/dialogs/MemoryDialogTexts.h"

#include "tessaro/core/TessaroApp.h"

namespace tessaro::memory_texts {

QString WithSeparator(QString number) {
  const LibraryBuffer* b = TheApp().Buffer();
  if (b == nullptr || b->DecimalSeparator.isEmpty() || b->DecimalSeparator == QStringLiteral(".")) return number;
  return number.replace(QLatin1Char('.'), b->DecimalSeparator);
}

}  // namespace tessaro::memory_texts
