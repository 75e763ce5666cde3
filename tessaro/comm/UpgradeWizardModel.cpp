#include "tessaro/comm/UpgradeWizardModel.h"

#include <QStringList>

#include "ardenwick/Cp210x.h"
#include "platform/SerialPorts.h"

namespace tessaro {

QString UpgradeModelName(int model) {
  switch (model) {
    case 1: return QStringLiteral("Interface Tarn");
    case 2: return QStringLiteral("Interface Mirel");
    case 3: return QStringLiteral("Interface Mirel II");
    case 4: return QStringLiteral("Interface Ostra");
    case 5: return QStringLiteral("Interface Ostra III");
    default: return QStringLiteral("Recovery Interface");
  }
}

QString UpgradeFileComponent(const QString& path) {
  for (const QString& part : path.split(QLatin1Char('/'))) {
    if (part.size() < 3) continue;
    const QChar a = part[0].toUpper(), b = part[1].toUpper(), c = part[2].toUpper();
    if (a == u'V' && b == u'Q' && (c == u'M' || c == u'T' || c == u'O')) return part;
  }
  return {};
}

int ProbeBridgeLatch(const QString& portName) {
  if (!portName.startsWith(QLatin1String("COM"))) return 0;
  bool ok = false;
  const int number = portName.mid(3).toInt(&ok);
  if (!ok || number <= 0) return 0;
  for (const platform::SerialPortInfo& port : platform::ListSerialPorts()) {
    if (port.Number != number) continue;
    // Held by another owner: the download runs with the mode switch.
    const int fd = platform::OpenSerialDevice(port.DevicePath);
    if (fd < 0) return 0;
    std::uint8_t part = 0;
    const int status = ardenwick::Cp210xGetPartNumber(port.UsbPath.toStdString(), part);
    platform::CloseSerialDevice(fd);
    return status == ardenwick::kCp210xSuccess && part == 3 ? 1 : 0;
  }
  return 0;
}

}  // namespace tessaro
