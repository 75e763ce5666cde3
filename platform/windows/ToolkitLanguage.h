#pragma once
// The toolkit's own texts in the program's language: the labels and buttons of its file
// and print dialogs, and the standard button texts (OK, Cancel, Yes, No, ...) that this
// layer's message boxes show. The toolkit's texts are English; for another language its
// translations are loaded from where the toolkit says they are installed. The caller
// decides the language.
//
// A caller may give a standard button a text of its own; it then stands over the
// toolkit's translation wherever that button shows, in message boxes and in the toolkit's
// dialogs alike.
//
// GUI thread; without a QApplication nothing changes.
#include <QLocale>
#include <QString>

namespace platform {

// Loads the toolkit's translations for `locale`, replacing those loaded before. False
// when none are installed for its language: the toolkit's texts are then English.
bool SetToolkitLanguage(const QLocale& locale);

// A text of the caller's own for the standard button `id` (IDOK, IDCANCEL, IDYES, ...);
// an empty one gives the button back the toolkit's text.
void SetStandardButtonText(int id, const QString& text);

// The text of the standard button `id` as a message box shows it: the caller's own, else
// the toolkit's in its current language, without keyboard mnemonic ("예(&Y)" shows "예").
QString StandardButtonText(int id);

}  // namespace platform
