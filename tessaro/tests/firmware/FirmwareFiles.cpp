/*
 * Supplies the firmware tests with input files and with an independent answer for what each file
 * holds. The srec_cat program is run as a child process, both to turn a TI-TXT file into a byte
 * image and to rewrite it with other line lengths. If it fails, a test failure is recorded and
 * empty data comes back, so callers carry on without a crash.
 */
#include "FirmwareFiles.h"

#include <QFile>

#include <gtest/gtest.h>

#include <chrono>

#include "tools/testsupport/ChildProcess.h"

namespace firmware_test {

QString TestDataFile(const QString& name) { return QStringLiteral(VELTRIN_MSP430_TESTDATA "/") + name; }

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  // A file that will not open reads as empty, the same as a file without content.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

std::vector<QString> TestDataNames() {
  return {QStringLiteral("ti_BL_150S_14x.txt"), QStringLiteral("ti_patch.txt"), QStringLiteral("udl_blinky.txt")};
}

namespace {

QByteArray RunSrecCat(const QStringList& args) {
  QByteArray output;
  if (testsupport::RunProgram(QStringLiteral("srec_cat"), args, std::chrono::seconds(60), &output) != 0) {
    ADD_FAILURE() << "srec_cat " << args.join(' ').toStdString() << " failed";
    return {};
  }
  return output;
}

// Gives the whole 64 KiB address space as raw binary, with `fill` in each place the file leaves
// open.
QByteArray Filled(const QString& path, const char* fill) {
  return RunSrecCat({path, QStringLiteral("-TI_TXT"), QStringLiteral("-fill"), QString::fromLatin1(fill),
                     QStringLiteral("0"), QStringLiteral("0x10000"), QStringLiteral("-o"), QStringLiteral("-"),
                     QStringLiteral("-binary")});
}

}  // namespace

Image SrecImage(const QString& path) {
  // Filled once with 0x00 and once with 0xFF, the two agree exactly where the file has data.
  const QByteArray zeros = Filled(path, "0x00");
  const QByteArray ones = Filled(path, "0xFF");
  Image image;
  // The loop below indexes both buffers up to 0xFFFF, so a short output must stop here.
  if (zeros.size() != 0x10000 || ones.size() != 0x10000) {
    ADD_FAILURE() << "srec_cat gave no 64 KiB image of " << path.toStdString();
    return image;
  }
  for (std::uint32_t a = 0; a < 0x10000; ++a) {
    // A gap reads 00 in one and FF in the other and is left out. A data byte of 0xFF is FF in both
    // and is kept.
    if (zeros[a] == ones[a]) image[a] = static_cast<std::uint8_t>(zeros[a]);
  }
  return image;
}

QString SrecRewrite(const QString& path, QTemporaryDir& dir, int lineLength, const QString& name) {
  QStringList args{path, QStringLiteral("-TI_TXT"), QStringLiteral("-o"), QStringLiteral("-"), QStringLiteral("-TI_TXT")};
  if (lineLength > 0) args << QStringLiteral("-line-length=%1").arg(lineLength);
  const QString out = dir.filePath(name);
  QFile file(out);
  // The caller gets an empty path if the file cannot be created.
  if (!file.open(QIODevice::WriteOnly)) return {};
  file.write(RunSrecCat(args));
  return out;
}

// Gives five variants of each file. The rewritten ones live in `dir`, which must outlast the use
// of their paths, and their names differ so that none overwrites another.
std::vector<Variant> Variants(QTemporaryDir& dir) {
  std::vector<Variant> variants;
  for (const QString& name : TestDataNames()) {
    const QString source = TestDataFile(name);
    variants.push_back({name, source});
    variants.push_back({name + QStringLiteral(" LF"), SrecRewrite(source, dir, 0, name + QStringLiteral(".lf"))});
    for (int length : {97, 100, 200}) {
      variants.push_back({name + QStringLiteral(" -line-length=%1").arg(length),
                          SrecRewrite(source, dir, length, name + QStringLiteral(".%1").arg(length))});
    }
  }
  return variants;
}

}  // namespace firmware_test
