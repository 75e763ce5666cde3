// Every text of every language the configuration folder ships can be drawn in the fonts
// the windows use: Qt picks the font and its fallbacks for each character's script as it
// does when it draws, and a character no installed font has would show as an empty box.
// Without a font that covers Hangul (install-deps.sh installs one), the Korean texts fail.
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/windows/DialogTemplate.h"
#include "tessaro/controls/MyStatic.h"
#include "tessaro/core/TessaroApp.h"
#include "tessaro/tests/config/ConfigFiles.h"

namespace configtest {
namespace {

struct NamedFont {
  const char* name;
  QFont font;
};

// The fonts the windows draw the tables' texts in.
std::vector<NamedFont> WindowFonts() {
  QFont arial(QStringLiteral("Arial"));
  arial.setPixelSize(21);
  return {
      {"the application font (windows, message boxes)", QFont()},
      {"the dialog font", platform::DialogFont()},
      {"the shell font (labels, logger displays, printed report)", tessaro::CellHeightFont(12)},
      {"Arial (the logger's captions)", arial},
  };
}

// The first character of `text` that `metrics` cannot draw, or 0. Tabs and line breaks
// are layout, not glyphs.
char32_t FirstMissing(const QFontMetrics& metrics, const QString& text) {
  for (char32_t c : text.toUcs4()) {
    if (c == U'\t' || c == U'\n' || c == U'\r') continue;
    if (!metrics.inFontUcs4(c)) return c;
  }
  return 0;
}

// The texts a language shows: its table as the library loads it, and the language
// list's names.
std::vector<std::pair<std::string, QString>> ShownTexts(int language) {
  std::vector<std::pair<std::string, QString>> texts;
  tessaro::CTessaroApp app;
  EXPECT_EQ(app.LoadResourceString(ConfigFolder() + QStringLiteral("/Lang/Default"), language), 1);
  for (const TableEntry& e : ReadTable(TablePath(language))) {
    const auto [kind, section, item] = e.Key;
    const QString where = QStringLiteral("%1.ymq (%2, %3, %4)").arg(language).arg(kind).arg(section).arg(item);
    texts.emplace_back(where.toStdString(), app.GetResourceString(kind, section, item, QString()));
  }
  EXPECT_EQ(app.LoadLanguageList(ConfigFolder() + QStringLiteral("/Lang"), 2), 1);
  for (const auto& item : app.LanguageList()) {
    texts.emplace_back("List.ymt", item->Name);
    texts.emplace_back("List.ymt", item->SecondName);
  }
  return texts;
}

TEST(LanguageFonts, EveryShownTextDrawsInTheWindowsFonts) {
  RecordedMessages messages;
  const std::vector<NamedFont> fonts = WindowFonts();
  for (int language : kLanguages) {
    const auto texts = ShownTexts(language);
    ASSERT_GT(texts.size(), 100u) << language;
    for (const NamedFont& f : fonts) {
      const QFontMetrics metrics(f.font);
      for (const auto& [where, text] : texts) {
        if (const char32_t c = FirstMissing(metrics, text); c != 0) {
          ADD_FAILURE() << "language " << language << ", " << where << " \"" << text.toStdString() << "\": U+"
                        << std::hex << static_cast<unsigned>(c) << std::dec << " has no glyph in " << f.name
                        << " (" << QFontInfo(f.font).family().toStdString() << ") nor in any fallback font";
          break;  // the first text is enough to name the gap
        }
      }
    }
  }
  EXPECT_TRUE(messages.shown.isEmpty());
}

}  // namespace
}  // namespace configtest
