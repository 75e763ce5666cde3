#pragma once
// The TI-TXT test files, and the images srec_cat makes of them: what a correct download
// leaves in the device.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <map>
#include <vector>

namespace firmware_test {

using Image = std::map<std::uint32_t, std::uint8_t>;

// /work/shared/testdata/msp430 in the repository's sense: the folder named at build time.
QString TestDataFile(const QString& name);
QByteArray ReadAll(const QString& path);

// The three files of the test data.
std::vector<QString> TestDataNames();

// srec_cat's image of a TI-TXT file: every byte the file gives, by address.
Image SrecImage(const QString& path);
// srec_cat's rewrite of a TI-TXT file (LF line ends); `lineLength` 0 for its default.
// Returns the path of the new file in `dir`.
QString SrecRewrite(const QString& path, QTemporaryDir& dir, int lineLength, const QString& name);

// The file variants the download must take: each test file as it is, and rewritten by
// srec_cat with LF only and with line lengths 97, 100 and 200 (32, 33 and 67 bytes a line).
struct Variant {
  QString label;
  QString path;
};
std::vector<Variant> Variants(QTemporaryDir& dir);

}  // namespace firmware_test
