#pragma once
// The registry of the current user, kept in one INI file shared by the logger and the
// update announcer. Keys keep their backslash paths ("Software\Palvern\Quillet"; outer
// backslashes are ignored, key paths and value names compare without case) and values
// their type: a text (REG_SZ) or a 32-bit integer (REG_DWORD).
//
//   [Software\Palvern\Quillet]
//   Language=dword:1042
//   [Software\VB and VBA Program Settings\Veltrin\ApplicationVersion]
//   Quillet="3.0|0.9"
//
// Every write reads the file again, changes the one value and replaces the file through
// a temporary file and a rename, so a failed write leaves the old file as it was; every
// other line keeps its bytes (also those that are not UTF-8), its line end and its place.
// A missing, unreadable or malformed file reads as empty (a malformed line is skipped, a
// value of the wrong type reads as absent), and a file that is there but cannot be read
// is not written over; nothing here throws.
#include <QString>

#include <optional>
#include <vector>

namespace platform {

class Registry {
 public:
  // $VELTRIN_REGISTRY when set, else $XDG_CONFIG_HOME/Veltrin/registry.ini (XDG_CONFIG_HOME
  // defaulting to ~/.config).
  static QString DefaultPath();

  explicit Registry(QString path = DefaultPath());
  const QString& Path() const { return path_; }

  bool KeyExists(const QString& key) const;
  // Creates the key (an empty section) when it does not exist; false when the file
  // cannot be written.
  bool CreateKey(const QString& key);

  // Absent when the key or value is missing or the value has the other type.
  std::optional<QString> ReadString(const QString& key, const QString& name) const;
  std::optional<int> ReadInt(const QString& key, const QString& name) const;
  // The value names of a key, in file order.
  std::vector<QString> ValueNames(const QString& key) const;

  // False when the file cannot be written, or the key or name cannot be stored (empty, or
  // holding a line break, a '=' in a name, a ']' in a key).
  bool WriteString(const QString& key, const QString& name, const QString& value);
  bool WriteInt(const QString& key, const QString& name, int value);
  bool DeleteValue(const QString& key, const QString& name);

  // A key path as stored: outer backslashes and blanks removed.
  static QString NormalKey(const QString& key);

 private:
  QString path_;
};

}  // namespace platform
