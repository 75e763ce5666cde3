/*
 * Shows a map page in the embedded browser and keeps it in step with the GPS device and the user's
 * markers. PageText is the working copy of the page: the marker buttons and the position check
 * rewrite sections of it and set PageChanged, and the next timer tick writes it to the browser, so
 * several changes between two ticks cost one load. The InternetConnected flag in the shared buffer
 * decides whether pages are written and markers accepted. OK and Cancel only hide the window, so
 * its state lasts until it is destroyed.
 */
#include "tessaro/dialogs/WebDlg.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "platform/Numbers.h"
#include "platform/SharedWord.h"
#include "platform/windows/ListBox.h"
#include "tessaro/comm/GpsRecord.h"
#include "tessaro/core/TessaroApp.h"
#include "tessaro/dialogs/ConnectionState.h"

namespace tessaro {

using namespace platform;
using K = ControlKind;

const DialogTemplate CWebDlg::kTemplate{
    CWebDlg::IDD,
    "GPS Viewer",
    {0, 0, 450, 219},
    WS_POPUP | WS_CAPTION,
    {
        {IDC_BROWSER, K::Label, {5, 5, 332, 209}, "", WS_BORDER},
        {IDC_POSITION_GROUP, K::GroupBox, {343, 3, 102, 42}, "Latitude-Longitude"},
        {IDC_LATITUDE, K::Label, {349, 16, 90, 9}, "", SS_CENTER},
        {IDC_LONGITUDE, K::Label, {349, 30, 90, 9}, "", SS_CENTER},
        {IDC_MARKER_LATITUDE, K::Edit, {343, 51, 102, 13}},
        {IDC_MARKER_LONGITUDE, K::Edit, {343, 67, 102, 13}},
        {IDC_MARKER, K::PushButton, {343, 84, 50, 14}, "Marker"},
        {IDC_CLEAR, K::PushButton, {395, 84, 50, 14}, "Clear"},
        {IDC_MARKER_LIST, K::ListBox, {343, 102, 102, 93}, "", WS_BORDER | LBS_SORT},
        {IDC_REFRESH, K::PushButton, {343, 200, 50, 14}, "Refresh"},
        {IDOK, K::DefPushButton, {395, 200, 50, 14}, "OK"},
    }};

const QString CWebDlg::kBlankPage = QStringLiteral("<html><head></head><body></body></html>");

namespace {

QString Text45(int item, const char16_t* fallback) {
  return TheApp().GetResourceString(3, 45, item, QString::fromUtf16(fallback));
}

}  // namespace

CWebDlg::CWebDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

bool CWebDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Comes before the page is loaded below, because LoadFromResource does nothing without a browser
  // window.
  Browser.CreateFromControl(this, IDC_BROWSER);
  On(IDC_MARKER, BN_CLICKED, [this] { RunHandler([this] { OnBnClickedMarker(); }); });
  On(IDC_CLEAR, BN_CLICKED, [this] { RunHandler([this] { OnBnClickedClear(); }); });
  On(IDC_REFRESH, BN_CLICKED, [this] { RunHandler([this] { OnBnClickedRefresh(); }); });
  const LibraryBuffer* b = TheApp().Buffer();
  if (b != nullptr && b->InternetConnected == 1) PageText = Browser.LoadFromResource(kMapPageResource);
  ShowPosition();
  SetDlgItemText(IDC_MARKER_LATITUDE, Format(u"%.5f", MarkerLatitude));
  SetDlgItemText(IDC_MARKER_LONGITUDE, Format(u"%.5f", MarkerLongitude));
  ChangeLanguage();
  SetTimer(kTimerId, kTimerMs);
  return true;
}

void CWebDlg::ChangeLanguage() {
  SetWindowText(Text45(0, u"GPS Viewer"));
  SetDlgItemText(IDC_CLEAR, Text45(1, u"Clear"));
  SetDlgItemText(IDOK, Text45(2, u"Exit"));
  SetDlgItemText(IDC_POSITION_GROUP, Text45(3, u"Latitude-Longitude"));
  SetDlgItemText(IDC_MARKER, Text45(4, u"Marker"));
  SetDlgItemText(IDC_REFRESH, Text45(5, u"Refresh"));
  Browser.SetUnavailableText(Text45(6, u"The map cannot be shown while the program runs as root."));
}

void CWebDlg::ShowPosition() {
  SetDlgItemText(IDC_LATITUDE, Format(u"Lat.:%f", Latitude));
  SetDlgItemText(IDC_LONGITUDE, Format(u"Long.:%f", Longitude));
}

void CWebDlg::LoadMapPage() {
  LibraryBuffer* b = TheApp().Buffer();
  if (IsNetworkConnected()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (b != nullptr) b->InternetConnected = 1;
    MarkerCount = 0;
    PageText = Browser.LoadFromResource(kMapPageResource);
  } else {
    if (b != nullptr) b->InternetConnected = 0;
    MarkerCount = 0;
    PageText = kBlankPage;
  }
  // Leaves the writing to the next OnTimer, like the other changes of PageText.
  PageChanged = 1;
}

void CWebDlg::OnTimer(int id) {
  if (id != kTimerId) return;
  const LibraryBuffer* b = TheApp().Buffer();
  const bool online = b != nullptr && b->InternetConnected == 1;
  // The flag is cleared before writing, and the tick ends here; the GPS position waits for the
  // next one.
  if (PageChanged == 1) {
    PageChanged = 0;
    if (online) {
      Browser.Clear();
      Browser.Write(PageText);
    }
    return;
  }
  // The slot is checked against the size before it is used as an index, as the store may hold
  // fewer devices.
  if (b == nullptr || b->ExperimentStore == nullptr || b->ExperimentStore->Devices.size() <= kGpsSlot) return;
  DeviceInfo* gps = b->ExperimentStore->Devices[kGpsSlot];
  if (gps == nullptr) return;
  // The GPS thread writes these words while we read them.
  const int connected = LoadAcquire(gps->Connected);
  // The acquire load of Connected keeps these reads from moving ahead of it, so relaxed loads are
  // enough here.
  const float latitude = LoadRelaxed(gps->GpsFix[kGpsLatitude]);
  const float longitude = LoadRelaxed(gps->GpsFix[kGpsLongitude]);
  // A coordinate of exactly 0 counts as no fix yet, so the stored position stays.
  if (connected == 0 || latitude == 0.0f || longitude == 0.0f) return;
  ShowPosition();
  const float dLatitude = Latitude - latitude;
  const float dLongitude = Longitude - longitude;
  constexpr float kStep = 0.01f;
  // The page is reloaded only for a move of more than 0.01 degrees on either axis. From a stored
  // 37.50, a reading of 37.505 changes nothing and 37.52 rewrites the page. The stored value moves
  // only with such a step, so a slow drift adds up until it passes the limit.
  if (dLatitude > kStep || dLatitude < -kStep || dLongitude > kStep || dLongitude < -kStep) {
    Latitude = latitude;
    Longitude = longitude;
    if (online && !PageText.isEmpty()) {
      PageText = RewritePositionSection(PageText, Latitude, Longitude);
      PageChanged = 1;
    }
  }
}

// An empty field or a number that is not finite leaves `value` as it was, so the marker then uses
// the coordinate held before.
void CWebDlg::ReadCoordinate(int id, float& value) const {
  const QString text = GetDlgItemText(id);
  if (text.isEmpty()) return;
  // "inf", "nan" or a value beyond a float would break the page's script.
  const auto typed = static_cast<float>(StrToDouble(text));
  if (std::isfinite(typed)) value = typed;
}

void CWebDlg::RewriteMarkers() {
  const QString next = RewriteMarkerSection(PageText, Markers);
  // An unchanged text sets no flag, which spares the browser a reload of the same page.
  if (next == PageText) return;
  PageText = next;
  PageChanged = 1;
}

void CWebDlg::OnBnClickedMarker() {
  const LibraryBuffer* b = TheApp().Buffer();
  if (b == nullptr || b->InternetConnected != 1 || PageText.isEmpty()) return;
  ReadCoordinate(IDC_MARKER_LATITUDE, MarkerLatitude);
  ReadCoordinate(IDC_MARKER_LONGITUDE, MarkerLongitude);
  if (MarkerCount >= kMarkerLimit) {
    MessageBox(TheApp().GetResourceString(1, 1, 11, QStringLiteral("The Marker can make less than 16.")),
               TheApp().GetResourceString(1, 0, 4, QStringLiteral("Tessaro")), MB_OK);
    return;
  }
  // The marker's number is the count before it is added: 0 for the first, 1 for the second. The
  // count is then taken from the vector.
  Markers.push_back(GpsMarker{MarkerCount, MarkerLatitude, MarkerLongitude});
  MarkerCount = static_cast<int>(Markers.size());
  // The list box sorts its lines, so a line's place there need not match the marker's index in
  // Markers. Coordinates 37.5 and 127 are listed as "37.500000:127.000000".
  if (auto* list = GetDlgItem<CListBox>(IDC_MARKER_LIST))
    list->AddString(Format(u"%.6f:%.6f", MarkerLatitude, MarkerLongitude));
  RewriteMarkers();
}

void CWebDlg::OnBnClickedClear() {
  const LibraryBuffer* b = TheApp().Buffer();
  if (b == nullptr || b->InternetConnected != 1 || MarkerCount == 0) return;
  Markers.clear();
  if (auto* list = GetDlgItem<CListBox>(IDC_MARKER_LIST)) list->ResetContent();
  // Clearing sets the count back to 0, so numbering starts again with the next marker.
  MarkerCount = 0;
  RewriteMarkers();
}

void CWebDlg::OnBnClickedRefresh() { LoadMapPage(); }

// Hides instead of ending the dialog: the timer goes on, and markers and page are still there when
// the window is shown again.
void CWebDlg::OnOK() { ShowWindow(SW_HIDE); }

void CWebDlg::OnCancel() { ShowWindow(SW_HIDE); }

// A 0 in answer to the browser's before-navigate notification lets the navigation go on.
std::intptr_t CWebDlg::OnNotify(int, int, void*) { return 0; }

bool CWebDlg::DestroyWindow() {
  // Stopped while the window still exists, so that no tick reaches the browser during the
  // teardown.
  KillTimer(kTimerId);
  Markers.clear();
  return CDialog::DestroyWindow();
}

void CWebDlg::PostNcDestroy() {
  // The marker-limit box runs a modal loop inside a handler: the object goes when the
  // handler ends.
  DeleteWhenIdle();
}

}  // namespace tessaro
