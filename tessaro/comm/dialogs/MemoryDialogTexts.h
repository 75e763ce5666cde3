#pragma once
// Texts the two logger-memory dialogs share.
#include <QString>

namespace tessaro::memory_texts {

// A number written with "." shown with the user's decimal separator (GUI thread).
QString WithSeparator(QString number);

}  // namespace tessaro::memory_texts
