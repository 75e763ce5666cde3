#pragma once
// What the firmware upgrade wizard shows and finds out, apart from its window: the model's
// name, the firmware file's name component, and whether the port's bridge has the GPIO
// latch that drives the interface's reset and test lines.
#include <QString>

namespace tessaro {

// 1 "Interface Tarn" ... 5 "Interface Ostra III"; any other model "Recovery Interface".
QString UpgradeModelName(int model);
// The first component of `path` (split at "/") whose first two letters are V and Q and
// whose third is M, T or O, in either case; empty when none is.
QString UpgradeFileComponent(const QString& path);
// 1 when port "COMn" can be opened exclusively now and its USB-to-UART bridge answers the
// part-number request with 3; else 0 (a port held elsewhere, no bridge, a failed request).
int ProbeBridgeLatch(const QString& portName);

}  // namespace tessaro
