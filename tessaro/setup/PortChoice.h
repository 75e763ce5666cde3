#pragma once
// What the connection dialog makes of the port list: which ports it offers, the number it
// reads from a port's friendly name, and the baud rates of the GPS page.
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace platform {
class CComboBox;
}

namespace tessaro {

// An interface adapter: the name holds "USB Serial Port", "USB to UART Bridge" or
// "Veltrin" (case-sensitive).
bool IsInterfacePort(QStringView friendlyName);
// A GPS receiver: the name holds "u-blox 5 GPS and GALILEO".
bool IsGpsPort(QStringView friendlyName);

// The port number of a friendly name: the text between the first "(" and the next ")"
// (or the end), with every "COM" taken out, read as a decimal number. "USB Serial Port
// (COM7)" gives 7. A name without "(", without leading digits there, or with a number that
// is not a positive int gives 0.
int PortNumberOfName(QStringView friendlyName);

// The numbers of the present ports whose friendly names `offered` takes, in the
// enumeration's order (no open probe); an enumeration that failed lists none.
using PortFilter = bool (*)(QStringView friendlyName);
QList<int> OfferedPorts(PortFilter offered);

// Lists the offered ports as `prefix` and the number, each entry keeping its number as
// its item data, and chooses the last one.
void FillPortList(platform::CComboBox& list, PortFilter offered, const QString& prefix);
// The number of the chosen entry; nothing when no entry is chosen.
std::optional<int> ChosenPortOf(const platform::CComboBox* list);

// The GPS page's baud list: its ten entries in order.
inline constexpr int kGpsBaudRates[] = {2400, 4800, 9600, 14400, 19200, 38400, 57600, 115200, 128000, 256000};
// The rate of an entry; 9600 for an index outside the list.
int GpsBaudOfIndex(int index);
// The entry of a rate; 0 for a rate that is not in the list.
int GpsBaudIndex(int baud);

}  // namespace tessaro
