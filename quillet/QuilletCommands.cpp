// Commands of the view that reach the library or the desktop: the device manager (Option),
// the camera manager, and the homepage link.
#include <QDesktopServices>
#include <QUrl>
#include <QWidget>

#include "platform/Registry.h"
#include "platform/SharedWord.h"
#include "platform/windows/FileDialog.h"
#include "platform/windows/MessageBox.h"
#include "quillet/MyGlobal.h"
#include "quillet/QuilletView.h"

namespace quillet {

// The state word is loaded once, so the test and the call use the same value. A state of -1 does
// nothing, while any other value, 0 included, is passed on to the library.
void CQuilletView::OnOption() {
  const int state = platform::LoadAcquire(global_.Buffer.DeviceManagerState);
  if (state != -1) global_.MyConnectDevice(state);
}

void CQuilletView::OnCameraManager() { global_.MyCameraManager(Widget()); }

void CQuilletView::OnExcelAutomation() { ExportToExcel(); }

// False covers three outcomes: no samples, a cancelled dialog and a failed save. Only the failed
// save shows a message, so a caller cannot tell them apart by the result. The failureItem value
// picks both the string resource and its fallback text: 8 gives the logger file wording, anything
// else the CSV wording.
bool CQuilletView::ExportCurrent(int mode, int fileKind, const QString& name, const QString& filter, int failureItem) {
  if (CurrentDataCount() == 0) return false;
  platform::CFileDialog dialog(false, {}, name, platform::OFN_HIDEREADONLY | platform::OFN_OVERWRITEPROMPT, filter, this);
  if (dialog.DoModal() != platform::IDOK) return false;
  // The library call reports success as non-zero, so 0 falls through to the message.
  if (global_.MyFileExperiment(mode, dialog.GetPathName(), 1, fileKind) != 0) return true;
  platform::MessageBox(this, global_.MyGetResourceString(1, 4, failureItem, failureItem == 8
                                                                               ? QStringLiteral("Logger file saving is failed!!!")
                                                                               : QStringLiteral("CSV file saving is failed!!!")),
                       global_.MyGetResourceString(1, 5, 0, QStringLiteral("Veltrin Quillet")),
                       platform::MB_OK | platform::MB_ICONINFORMATION);
  return false;
}

bool CQuilletView::OnVxkFormat() {
  return ExportCurrent(0, 2, QStringLiteral("*.vxk"), QStringLiteral("VXK Files(*.vxk)|*.vxk|All Files(*.*)|*.*||"), 8);
}

bool CQuilletView::OnCsvFormat() {
  return ExportCurrent(2, 1, QStringLiteral("*.csv"), QStringLiteral("CSV Files(*.csv)|*.csv|All Files(*.*)|*.*||"), 10);
}

// The setting is read afresh on each call; a missing entry gives an empty string, which
// OpenHomepage rejects.
QString CQuilletView::HomepageAddress() {
  return platform::Registry().ReadString(QStringLiteral("Software\\Palvern\\Quillet"), QStringLiteral("HomepageAddress"))
      .value_or(QString());
}

bool CQuilletView::OpenHomepage() {
  // Only a web address is handed to the desktop: a setting is never run as a command.
  const QUrl url(HomepageAddress(), QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) return false;
  return QDesktopServices::openUrl(url);
}

}  // namespace quillet
