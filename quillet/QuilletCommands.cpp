// Commands of the view that reach the library or the desktop: the device manager (Option),
// the camera manager, and the homepage link.
#include <QDesktopServices>
#include <QUrl>
#include <QWidget>

#include "platform/Registry.h"
#include "quillet/MyGlobal.h"
#include "quillet/QuilletView.h"

namespace quillet {

void CQuilletView::OnOption() {
  const int state = global_.Buffer.DeviceManagerState;
  if (state != -1) global_.MyConnectDevice(state);
}

void CQuilletView::OnCameraManager() { global_.MyCameraManager(Widget()); }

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
