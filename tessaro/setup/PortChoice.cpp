/*
 * Turns the enumerated serial ports into a list the user can choose from. A filter picks ports by
 * friendly name, the number is read out of that name, and the list entry carries it as item data,
 * so reading the choice back needs no parsing of the shown text. The baud functions translate
 * between list index and rate.
 */
#include "tessaro/setup/PortChoice.h"

#include <QString>

#include <iterator>
#include <limits>

#include "platform/Numbers.h"
#include "platform/windows/ComboBox.h"
#include "tessaro/comm/MyEnumPort.h"

namespace tessaro {

bool IsInterfacePort(QStringView friendlyName) {
  return friendlyName.contains(u"USB Serial Port", Qt::CaseSensitive) ||
         friendlyName.contains(u"USB to UART Bridge", Qt::CaseSensitive) ||
         friendlyName.contains(u"Veltrin", Qt::CaseSensitive);
}

bool IsGpsPort(QStringView friendlyName) {
  return friendlyName.contains(u"u-blox 5 GPS and GALILEO", Qt::CaseSensitive);
}

int PortNumberOfName(QStringView friendlyName) {
  const qsizetype open = friendlyName.indexOf(u'(');
  if (open < 0) return 0;
  QStringView inside = friendlyName.mid(open + 1);
  // Without a closing bracket the rest of the name is used, so "(COM7" still gives 7.
  if (const qsizetype close = inside.indexOf(u')'); close >= 0) inside = inside.left(close);
  QString text = inside.toString();
  text.remove(QStringLiteral("COM"), Qt::CaseSensitive);
  const int number = platform::StrToLong(QStringView(text));
  // The reader clamps what does not fit; such a number names no port.
  if (number <= 0 || number == std::numeric_limits<int>::max()) return 0;
  return number;
}

QList<int> OfferedPorts(PortFilter offered) {
  QList<_SSerInfo_> ports;
  CMyEnumPort().EnumSerialPorts(ports, 0);
  QList<int> numbers;
  for (const _SSerInfo_& port : ports) {
    // A name the filter takes but that holds no usable number is still listed, with the number 0.
    if (offered(port.FriendlyName)) numbers << PortNumberOfName(port.FriendlyName);
  }
  return numbers;
}

void FillPortList(platform::CComboBox& list, PortFilter offered, const QString& prefix) {
  list.ResetContent();
  // Stays -1 when no port is offered; nothing is selected then, and ChosenPortOf has no number to
  // give.
  int last = -1;
  for (const int number : OfferedPorts(offered)) {
    last = list.AddString(prefix + QString::number(number));
    list.SetItemData(last, number);
  }
  if (last >= 0) list.SetCurSel(last);
}

std::optional<int> ChosenPortOf(const platform::CComboBox* list) {
  const int chosen = list != nullptr ? list->GetCurSel() : -1;
  if (chosen < 0) return std::nullopt;
  return static_cast<int>(list->GetItemData(chosen));
}

int GpsBaudOfIndex(int index) {
  if (index < 0 || index >= static_cast<int>(std::size(kGpsBaudRates))) return 9600;
  return kGpsBaudRates[index];
}

// The two fallbacks differ: an unlisted rate gives entry 0, which is 2400, while an index outside
// the list gives 9600.
int GpsBaudIndex(int baud) {
  for (int i = 0; i < static_cast<int>(std::size(kGpsBaudRates)); ++i) {
    if (kGpsBaudRates[i] == baud) return i;
  }
  return 0;
}

}  // namespace tessaro
