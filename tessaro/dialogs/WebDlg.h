#pragma once
// The GPS Viewer: the receiver's position on a map page drawn in an embedded browser,
// numbered markers placed by typed coordinates, and the page loaded again by Refresh.
// The window keeps the map page's text, rewrites its position and marker sections and
// writes the whole text into the browser at the next 250 ms tick. Made hidden when the
// host hands over its window (its timer runs from then on), shown by the library,
// hidden by Exit and Escape, destroyed by the library; the object deletes itself once
// its window is gone.
#include <QString>

#include <cstdint>
#include <vector>

#include "platform/windows/Dialog.h"
#include "tessaro/dialogs/MapPage.h"
#include "tessaro/dialogs/SimpleBrowser_Example.h"

namespace tessaro {

class CWebDlg : public platform::CDialog {
 public:
  enum : int {
    IDD = 4003,
    IDC_BROWSER = 4002,
    IDC_POSITION_GROUP = 4003,
    IDC_LATITUDE = 4004,
    IDC_LONGITUDE = 4005,
    IDC_MARKER = 4006,
    IDC_MARKER_LIST = 4007,
    IDC_MARKER_LATITUDE = 4008,
    IDC_MARKER_LONGITUDE = 4009,
    IDC_CLEAR = 9002,
    IDC_REFRESH = 9003,
    kMapPageResource = 4005,
    kTimerId = 1,
    kTimerMs = 250,
    kMarkerLimit = 15,
  };
  static const platform::DialogTemplate kTemplate;
  static const QString kBlankPage;

  explicit CWebDlg(platform::CWnd* parent = nullptr);

  QString PageText = kBlankPage;
  int PageChanged = 0;
  float Latitude = kMapDefaultLatitude;
  float MarkerLatitude = kMapDefaultLatitude;
  float Longitude = kMapDefaultLongitude;
  float MarkerLongitude = kMapDefaultLongitude;
  int MarkerCount = 0;
  std::vector<GpsMarker> Markers;
  SimpleBrowser_Example Browser;

  bool OnInitDialog() override;
  void ChangeLanguage();
  // Loads the map page, or the blank page without a network connection.
  void LoadMapPage();
  void OnTimer(int id) override;
  void OnBnClickedMarker();
  void OnBnClickedClear();
  void OnBnClickedRefresh();
  // Exit, Enter, Escape and the close box only hide the window.
  void OnOK() override;
  void OnCancel() override;
  // The browser's notifications: all answered with 0, so nothing is ever cancelled.
  std::intptr_t OnNotify(int id, int code, void* record) override;
  // Stops the timer and empties the markers, then destroys the window (and the object).
  bool DestroyWindow() override;

 protected:
  void PostNcDestroy() override;

 private:
  void ShowPosition();
  // A typed coordinate: an empty text, or one that is not a finite float, keeps `value`.
  void ReadCoordinate(int id, float& value) const;
  void RewriteMarkers();
};

}  // namespace tessaro
