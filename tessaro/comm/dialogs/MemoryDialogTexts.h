#pragma once
// Texts the two logger-memory dialogs share.
#include <QString>

class QWidget;

namespace tessaro::memory_texts {

// The dialogs are laid out for the 8-point shell font.
void UseDialogFont(QWidget* dialog);

// A number written with "." shown with the user's decimal separator (GUI thread).
QString WithSeparator(QString number);

}  // namespace tessaro::memory_texts
