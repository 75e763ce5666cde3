#include "platform/windows/ToolkitLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

#include <map>

#include "platform/DialogCodes.h"

namespace platform {

namespace detail {

// The toolkit's own context and source texts of the standard buttons: a translation
// found under them serves the toolkit's dialogs and this layer's message boxes alike.
constexpr char kButtonContext[] = "QPlatformTheme";

const char* ButtonSource(int id) {
  switch (id) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "Abort";
    case IDRETRY: return "Retry";
    case IDIGNORE: return "Ignore";
    case IDYES: return "&Yes";
    case IDNO: return "&No";
    default: return nullptr;
  }
}

// The caller's button texts, installed after (so asked before) the toolkit's translations.
class ButtonTextTranslator final : public QTranslator {
 public:
  using QTranslator::QTranslator;

  QString translate(const char* context, const char* source, const char* /*disambiguation*/,
                    int /*n*/) const override {
    if (qstrcmp(context, kButtonContext) != 0) return {};
    const auto found = texts.find(QByteArray(source));
    return found != texts.end() ? found->second : QString();
  }
  bool isEmpty() const override { return texts.empty(); }

  std::map<QByteArray, QString> texts;
};

// External linkage: one state for every copy of this layer in the process. The
// translators are children of the application and end with it.
struct ToolkitTranslators {
  QPointer<QTranslator> toolkit;
  QPointer<ButtonTextTranslator> buttons;
};

ToolkitTranslators& Translators() {
  static ToolkitTranslators translators;
  return translators;
}

}  // namespace detail

namespace {

// "&Yes" gives "Yes", "예(&Y)" gives "예", "&&" gives "&".
QString WithoutMnemonic(const QString& text) {
  QString result;
  result.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == QLatin1Char('(') && i + 3 < text.size() && text[i + 1] == QLatin1Char('&') &&
        text[i + 2] != QLatin1Char('&') && text[i + 3] == QLatin1Char(')')) {
      while (!result.isEmpty() && result.back().isSpace()) result.chop(1);
      i += 3;
      continue;
    }
    if (c == QLatin1Char('&')) {
      if (++i == text.size()) break;
    }
    result += text[i];
  }
  return result;
}

// Puts the caller's texts back in front after the toolkit's translations changed.
void RaiseButtonTexts() {
  detail::ToolkitTranslators& t = detail::Translators();
  if (t.buttons.isNull()) return;
  QCoreApplication::removeTranslator(t.buttons);
  QCoreApplication::installTranslator(t.buttons);
}

}  // namespace

bool SetToolkitLanguage(const QLocale& locale) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return false;
  detail::ToolkitTranslators& t = detail::Translators();
  if (!t.toolkit.isNull()) {
    QCoreApplication::removeTranslator(t.toolkit);
    delete t.toolkit;
  }
  auto* next = new QTranslator(app);
  const bool loaded =
      next->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  if (loaded) {
    QCoreApplication::installTranslator(next);
    t.toolkit = next;
  } else {
    delete next;
  }
  RaiseButtonTexts();
  return loaded;
}

void SetStandardButtonText(int id, const QString& text) {
  QCoreApplication* app = QCoreApplication::instance();
  const char* source = detail::ButtonSource(id);
  if (app == nullptr || source == nullptr) return;
  detail::ToolkitTranslators& t = detail::Translators();
  if (t.buttons.isNull()) {
    t.buttons = new detail::ButtonTextTranslator(app);
  } else {
    QCoreApplication::removeTranslator(t.buttons);
  }
  if (text.isEmpty()) {
    t.buttons->texts.erase(QByteArray(source));
  } else {
    t.buttons->texts[QByteArray(source)] = text;
  }
  // Installed again, so that open windows take up the change.
  QCoreApplication::installTranslator(t.buttons);
}

QString StandardButtonText(int id) {
  const char* source = detail::ButtonSource(id);
  if (source == nullptr) source = detail::ButtonSource(IDOK);
  return WithoutMnemonic(QCoreApplication::translate(detail::kButtonContext, source));
}

}  // namespace platform
