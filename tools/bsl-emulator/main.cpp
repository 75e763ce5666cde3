// bsl-emulator: an MSP430 in its ROM bootstrap loader on the far side of a pseudo-terminal,
// for trying the firmware download without hardware. Prints the slave's path and, given
// the fake sysfs and dev roots, presents the slave there as a CP210x USB serial port.
#include "tools/bsl-emulator/BslEmulator.h"
#include "tools/interface-emulator/UsbSerialPresenter.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include <pty.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr std::string_view kUsage = R"(usage: bsl-emulator [options]
  --version HEX       the loader's version (default 0111; 0110 needs the patch)
  --start MODE        entry (default: the lines enter the loader), loader (running from
                      the start), download or normal (the mode switch; lines ignored)
  --patch FILE        the TI-TXT patch that version 0110 runs from RAM at 0x0220
  --lines FILE        follow the reset and test lines written to FILE ("RST 0|1", "TEST 0|1")
  --dump FILE         write the 64 KiB memory to FILE at the end
  --pace              bytes no faster than a 9600-baud line carries them
  --sysfs-root DIR    present the port as a CP210x USB serial port under DIR
  --dev-root DIR      ... with its link in DIR (defaults: VELTRIN_SYSFS_ROOT, VELTRIN_DEV_ROOT)
  --nak-erase         refuse the mass erase
  --nak-block K       refuse the K-th block written
  --silent            answer nothing
  --stuck ADDR        the flash byte at ADDR (hex) will not program
  --bad-checksum, --unequal-lengths, --dummy, --overlong, --header70
                      faults of the replies
  --gap MS            MS between the bytes of every reply
  --mid-frame N       refuse every frame after its N-th byte
  --mute              synchronise, then answer no frame
Ends on SIGINT or SIGTERM and removes what it presented.
)";

std::string EnvOr(const char* name, const std::string& given) {
  if (!given.empty()) return given;
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Hands the changes appended to the lines file since the last call to the emulator.
void FollowLines(const std::string& path, std::streamoff& done, bslemu::BslEmulator& device) {
  std::ifstream in(path);
  if (!in) return;
  in.seekg(done);
  std::string line;
  while (std::getline(in, line)) {
    if (in.eof()) break;  // a line still being written
    done = in.tellg();
    std::istringstream words(line);
    std::string name;
    int value = 0;
    if (!(words >> name >> value)) continue;
    if (name == "RST") device.SetLine(bslemu::BslEmulator::kRst, value != 0);
    if (name == "TEST") device.SetLine(bslemu::BslEmulator::kTest, value != 0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  bslemu::Config config;
  config.Start = bslemu::StartMode::kEntry;
  std::string sysfsRoot, devRoot, linesPath, dumpPath;

  try {
    for (int i = 1; i < argc; ++i) {
      const std::string_view option = argv[i];
      auto value = [&]() -> std::string {
        if (i + 1 >= argc) throw std::invalid_argument(std::string(option) + " needs a value");
        return argv[++i];
      };
      if (option == "--version") {
        config.Version = static_cast<std::uint16_t>(std::stoul(value(), nullptr, 16));
      } else if (option == "--start") {
        const std::string mode = value();
        if (mode == "entry") config.Start = bslemu::StartMode::kEntry;
        else if (mode == "loader") config.Start = bslemu::StartMode::kLoader;
        else if (mode == "download") config.Start = bslemu::StartMode::kSwitchDownload;
        else if (mode == "normal") config.Start = bslemu::StartMode::kSwitchNormal;
        else throw std::invalid_argument("unknown start mode " + mode);
      } else if (option == "--patch") {
        std::ifstream in(value());
        if (!in) throw std::invalid_argument("cannot read the patch");
        std::stringstream text;
        text << in.rdbuf();
        config.Patch = bslemu::ReadTiTxtImage(text.str());
      } else if (option == "--lines") {
        linesPath = value();
      } else if (option == "--dump") {
        dumpPath = value();
      } else if (option == "--pace") {
        config.Pacing = true;
      } else if (option == "--sysfs-root") {
        sysfsRoot = value();
      } else if (option == "--dev-root") {
        devRoot = value();
      } else if (option == "--nak-erase") {
        config.Fault.NakMassErase = true;
      } else if (option == "--nak-block") {
        config.Fault.NakWriteBlock = std::stoi(value());
      } else if (option == "--silent") {
        config.Fault.Silent = true;
      } else if (option == "--stuck") {
        config.Fault.StuckAddress = static_cast<int>(std::stoul(value(), nullptr, 16));
      } else if (option == "--bad-checksum") {
        config.Fault.BadReplyChecksum = true;
      } else if (option == "--unequal-lengths") {
        config.Fault.UnequalReplyLengths = true;
      } else if (option == "--dummy") {
        config.Fault.DummyNotZero = true;
      } else if (option == "--overlong") {
        config.Fault.OverlongReply = true;
      } else if (option == "--header70") {
        config.Fault.Header70 = true;
      } else if (option == "--gap") {
        config.Fault.ReplyByteGapMs = std::stoi(value());
      } else if (option == "--mute") {
        config.Fault.MuteCommands = true;
      } else if (option == "--mid-frame") {
        config.Fault.ReplyMidFrameAfter = std::stoi(value());
      } else {
        std::cout << kUsage;
        return option == "--help" ? 0 : 2;
      }
    }
  } catch (const std::exception& e) {
    std::cerr << "bsl-emulator: " << e.what() << "\n";
    return 2;
  }
  sysfsRoot = EnvOr("VELTRIN_SYSFS_ROOT", sysfsRoot);
  devRoot = EnvOr("VELTRIN_DEV_ROOT", devRoot);

  int master = -1, slave = -1;
  char slaveName[256] = {};
  termios raw{};
  cfmakeraw(&raw);
  cfsetispeed(&raw, B9600);
  cfsetospeed(&raw, B9600);
  if (openpty(&master, &slave, slaveName, &raw, nullptr) != 0) {
    std::perror("bsl-emulator: openpty");
    return 1;
  }
  close(slave);

  std::optional<emulator::PresentedPort> presented;
  if (!sysfsRoot.empty() || !devRoot.empty()) {
    if (sysfsRoot.empty() || devRoot.empty()) {
      std::cerr << "bsl-emulator: presenting the port needs both the sysfs and the dev root\n";
      return 2;
    }
    std::string error;
    presented = emulator::PresentAsUsbSerial(sysfsRoot, devRoot, slaveName, emulator::UsbSerialDriver::kCp210x, &error);
    if (!presented) {
      std::cerr << "bsl-emulator: cannot present the port: " << error << "\n";
      return 1;
    }
  }

  sigset_t endSignals;
  sigemptyset(&endSignals);
  sigaddset(&endSignals, SIGINT);
  sigaddset(&endSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);

  std::cout << slaveName << "\n";
  if (presented) std::cout << presented->Name << " " << presented->DevLink << "\n";
  std::cout.flush();

  {
    bslemu::BslEmulator device(master, config);
    std::streamoff linesDone = 0;
    const timespec tick{0, 5'000'000};
    while (sigtimedwait(&endSignals, nullptr, &tick) < 0) {
      if (!linesPath.empty()) FollowLines(linesPath, linesDone, device);
    }
    if (!dumpPath.empty()) {
      const auto memory = device.WholeMemory();
      std::ofstream(dumpPath, std::ios::binary).write(reinterpret_cast<const char*>(memory.data()),
                                                      static_cast<std::streamsize>(memory.size()));
    }
  }
  if (presented) emulator::WithdrawUsbSerial(*presented);
  return 0;
}
