// firmware-download: the interface firmware download's steps without a window. The latch
// is used as the upgrade wizard finds it; status lines go to standard output.
#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string_view>
#include <thread>

#include "tessaro/comm/BslLines.h"
#include "tessaro/comm/ProgramDownloadWorker.h"
#include "tessaro/comm/UpgradeWizardModel.h"

namespace {

constexpr std::string_view kUsage = R"(usage: firmware-download --port N --firmware FILE [--patch FILE] [--lines FILE]
  --port N        the interface's port, COMN of the port list
  --firmware FILE the firmware (TI-TXT)
  --patch FILE    the loader patch that loaders up to version 0x0110 need
  --lines FILE    also append each change of the reset and test lines ("RST 0|1", "TEST 0|1")
Exit status: 0 completed, 2 the loader did not take the mass erase (mode switch), 3 failed.
)";

// Hands each change on and writes it down.
class RecordedLines : public tessaro::ResetTestLines {
 public:
  RecordedLines(std::unique_ptr<tessaro::ResetTestLines> inner, const QString& path)
      : inner_(std::move(inner)), file_(path) {
    file_.open(QIODevice::WriteOnly | QIODevice::Append);
  }
  void Set(tessaro::BslLine line, bool on) override {
    inner_->Set(line, on);
    file_.write(line == tessaro::BslLine::kRst ? "RST " : "TEST ");
    file_.write(on ? "1\n" : "0\n");
    file_.flush();
  }

 private:
  std::unique_ptr<tessaro::ResetTestLines> inner_;
  QFile file_;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int port = 0;
  QString firmware, patch, lines;
  const QStringList args = app.arguments();
  for (qsizetype i = 1; i < args.size(); ++i) {
    const QString& option = args[i];
    const bool hasValue = i + 1 < args.size();
    if (option == QLatin1String("--port") && hasValue) {
      port = args[++i].toInt();
    } else if (option == QLatin1String("--firmware") && hasValue) {
      firmware = args[++i];
    } else if (option == QLatin1String("--patch") && hasValue) {
      patch = args[++i];
    } else if (option == QLatin1String("--lines") && hasValue) {
      lines = args[++i];
    } else {
      std::cout << kUsage;
      return option == QLatin1String("--help") ? 0 : 3;
    }
  }
  if (port <= 0 || firmware.isEmpty()) {
    std::cout << kUsage;
    return 3;
  }
  if (!lines.isEmpty()) {
    tessaro::SetLineDriverFactory([lines](const tessaro::LineDriverRequest& request) {
      return std::make_unique<RecordedLines>(tessaro::MakeStandardLineDriver(request), lines);
    });
  }

  const QString portName = QStringLiteral("COM%1").arg(port);
  tessaro::ProgramDownloadWorker worker;
  worker.LatchFlag = tessaro::ProbeBridgeLatch(portName);
  worker.PortName = portName;
  worker.FirmwareFile = firmware;
  worker.PatchFile = patch;
  worker.Start();
  auto print = [&worker] {
    for (const QString& line : worker.TakeStatusLines()) std::cout << line.toStdString() << "\n";
    std::cout.flush();
  };
  int result = 0;
  while ((result = worker.Result()) == tessaro::ProgramDownloadWorker::kRunning) {
    print();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  worker.Stop();
  print();
  return result == tessaro::ProgramDownloadWorker::kCompleted ? 0 : result;
}
