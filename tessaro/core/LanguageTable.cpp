// The language string table and the language list.
#include <QStringView>

#include <algorithm>
#include <map>
#include <tuple>

#include "tessaro/core/ListLoading.h"
#include "tessaro/core/TessaroApp.h"
#include "tessaro/core/WindowsHalf.h"

namespace tessaro {

struct CTessaroApp::StringTable {
  std::vector<std::unique_ptr<ResourceStringItem>> items;
  // The first entry of each key; a later entry with the same key is never returned.
  std::map<std::tuple<int, int, int>, const ResourceStringItem*> first;

  void Index() {
    first.clear();
    for (const auto& it : items) first.emplace(std::tuple(it->Kind, it->Section, it->Item), it.get());
  }
};

std::shared_ptr<const CTessaroApp::StringTable> CTessaroApp::CurrentTable() const {
  std::lock_guard lock(tableMutex_);
  return table_;
}

void CTessaroApp::InstallTable(std::shared_ptr<const StringTable> table) {
  std::lock_guard lock(tableMutex_);
  table_ = std::move(table);
}

int CTessaroApp::HexStringToInteger(QStringView text) { return platform::HexStringToInteger(text); }

void CTessaroApp::SetResourceVector(QStringView key, QStringView text,
                                    std::vector<std::unique_ptr<ResourceStringItem>>& table) {
  auto item = std::make_unique<ResourceStringItem>();
  const platform::ListKey k = platform::SplitListKey(key);
  item->Kind = k.Kind;
  item->Section = k.Section;
  item->Item = k.Item;
  item->Text = platform::UnescapeTableText(text);
  table.push_back(std::move(item));
}

int CTessaroApp::LoadResourceString(QString folder, int languageId) {
  // The new table is built aside and replaces the old one whole, also when the load
  // fails (then it holds the entries read before the failure, or none).
  auto table = std::make_shared<StringTable>();
  const int result = RunLoader("LoadResourceString", 0, [&] {
    const std::optional<QString> text = ReadListFile(folder + QLatin1Char('/') + QString::number(languageId) + QStringLiteral(".ymq"),
                                                     folder + QStringLiteral("/1033.ymq"));
    if (!text) return 0;
    const bool complete = platform::ForEachDataLine(*text, [&](QStringView line) {
      const auto entry = platform::SplitStringTableLine(line);
      if (!entry) return false;
      SetResourceVector(entry->Key, entry->Text, table->items);
      return true;
    });
    return complete ? 1 : 0;
  });
  table->Index();
  InstallTable(std::move(table));
  if (WindowsHalf* half = RegisteredWindowsHalf()) half->LanguageLoaded(languageId);
  return result;
}

QString CTessaroApp::GetResourceString(int kind, int section, int item, QString defaultText) const {
  const std::shared_ptr<const StringTable> table = CurrentTable();
  if (table) {
    const auto found = table->first.find(std::tuple(kind, section, item));
    if (found != table->first.end()) return found->second->Text;
  }
  return defaultText;
}

void CTessaroApp::ReleaseResourceString() { InstallTable(nullptr); }

int CTessaroApp::StringTableSize() const {
  const auto table = CurrentTable();
  return table ? static_cast<int>(table->items.size()) : 0;
}

void CTessaroApp::SetResourceListVector(int index, QStringView hexId, QStringView name, QStringView secondName,
                                        int count, const int* values) {
  auto item = std::make_unique<ResourceListItem>();
  item->Index = index;
  item->LanguageId = platform::HexStringToInteger(hexId);
  for (int i = 0; i < std::clamp(count, 0, 8); ++i) item->Values[i] = values[i];
  item->Name = name.toString();
  item->SecondName = secondName.toString();
  languages_.push_back(std::move(item));
}

int CTessaroApp::LoadLanguageList(QString folder, int count) {
  count = std::clamp(count, 0, 8);
  return RunLoader("LoadLanguageList", 0, [&] {
    const std::optional<QString> text = ReadListFile(folder + QStringLiteral("/List.ymt"));
    if (!text) return 0;
    int index = 0;
    const bool complete = platform::ForEachDataLine(*text, [&](QStringView line) {
      const auto fields = platform::SplitLanguageListLine(line, count);
      if (!fields) return false;
      SetResourceListVector(index++, fields->HexId, fields->Name, fields->SecondName, count, fields->Values);
      return true;
    });
    return complete ? 1 : 0;
  });
}

void CTessaroApp::ReleaseLanguageList() { languages_.clear(); }

}  // namespace tessaro
