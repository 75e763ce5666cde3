/*
 * Connects the dialog's lists and buttons to one capture control, which does the camera work.
 * Opening the dialog lists the devices, sets a first size and turns the camera on; later choices
 * go straight to the control, with the camera switched off around a change of size or device. The
 * start button hands over the chosen file and toggles the recording, and while one runs a timer
 * turns the control's statistics into the status line. Both ways out of the dialog stop the
 * recording and the camera first.
 */
#include "tessaro/dialogs/CameraDlg.h"

#include "platform/Numbers.h"
#include "platform/windows/ComboBox.h"
#include "platform/windows/FileDialog.h"
#include "tessaro/core/TessaroApp.h"
#include "tessaro/dialogs/AVIViewDlg.h"

namespace tessaro {

using namespace platform;
using K = ControlKind;

// The rate and size lists are sorted as text, and their entries are already in that order.
// CameraFrameRate and CameraCaptureSize go by position, so a new entry has to be matched there.
const DialogTemplate CCameraDlg::kTemplate{
    CCameraDlg::IDD,
    "Camera Manager",
    {0, 0, 212, 178},
    WS_POPUP | WS_CAPTION,
    {
        {IDC_CAPTURE, K::Frame, {0, 0, 211, 103}},
        // The status line ends above the box's caption, and the box holds its three lists
        // clear of its frame line.
        {IDC_STATUS, K::Label, {4, 104, 204, 8}},
        {IDC_CAMERA_GROUP, K::GroupBox, {4, 112, 204, 38}, "Camera Infomation"},
        {IDC_DEVICE, K::DropDownList, {10, 121, 192, 60}, "", CBS_SORT},
        // The frame-rate label and the buttons are a little wider than the shell's 8-point
        // font needed: the toolkit's font and button margins take more room.
        {IDC_RATE_LABEL, K::Label, {10, 136, 47, 8}, "Frame Rate"},
        {IDC_FRAME_RATE, K::DropDownList, {58, 134, 34, 70}, "", CBS_SORT, {"10", "15", "20", "25", "30"}},
        {IDC_FORMAT_LABEL, K::Label, {97, 136, 52, 8}, "Video Format"},
        {IDC_VIDEO_FORMAT, K::DropDownList, {150, 134, 52, 50}, "", CBS_SORT, {"160X120", "320X240", "640X480"}},
        {IDC_FILE_NAME, K::Label, {4, 152, 204, 8}, "", SS_PATHELLIPSIS},
        {IDC_CAPTURE_FILE, K::PushButton, {4, 162, 50, 14}, "Capture File"},
        {IDC_START_CAPTURE, K::PushButton, {56, 162, 56, 14}, "Start Capture"},
        {IDC_AVI_VIEWER, K::PushButton, {114, 162, 47, 14}, "AVI Viewer"},
        {IDCANCEL, K::PushButton, {163, 162, 45, 14}, "Exit"},
    }};

namespace {

// The dialog's texts share one resource group, so callers give just the item number and the
// English default.
QString Text(int item, const char16_t* defaultText) {
  return TheApp().GetResourceString(3, 37, item, QString::fromUtf16(defaultText));
}

}  // namespace

// Goes by the entry's position, not its text: entry 3, "25", gives 25.0, while no selection (-1)
// falls to 10.0 like entry 0.
double CameraFrameRate(int selection) {
  switch (selection) {
    case 1: return 15.0;
    case 2: return 20.0;
    case 3: return 25.0;
    case 4: return 30.0;
    default: return 10.0;
  }
}

QSize CameraCaptureSize(int selection) {
  switch (selection) {
    case 1: return {320, 240};
    case 2: return {640, 480};
    default: return {160, 120};
  }
}

// With 120 frames, 3 dropped and 4000 ms, the line ends in "120 (3 dropped) 4.00" after the
// capturing text.
QString CaptureStatusText(const CaptureStatistics& s, const QString& capturing, const QString& droppedText,
                          const QString& notCapturing) {
  if (s.Values[5] == 0) return notCapturing;
  // Seconds as a 32-bit float: 45 ms shows as 0.05.
  const float seconds = static_cast<float>(s.Values[4]) / 1000.0f;
  return Format(u"%s %ld (%ld %s) %0.2f", capturing, s.Values[2], s.Values[3], droppedText, seconds);
}

CCameraDlg::CCameraDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

CCameraDlg::~CCameraDlg() = default;

bool CCameraDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The control member takes over the template's frame first, as the device list below is already
  // read through it.
  capture_.SubclassDlgItem(IDC_CAPTURE, this);
  SetWindowText(Text(0, u"Camera Manager"));
  SetDlgItemText(IDC_CAMERA_GROUP, Text(1, u"Camera Infomation"));
  SetDlgItemText(IDC_RATE_LABEL, Text(2, u"Frame Rate"));
  SetDlgItemText(IDC_FORMAT_LABEL, Text(3, u"Video Format"));
  SetDlgItemText(IDC_CAPTURE_FILE, Text(4, u"Capture File"));
  SetDlgItemText(IDC_START_CAPTURE, Text(5, u"Start Capture"));
  SetDlgItemText(IDC_AVI_VIEWER, Text(7, u"AVI Viewer"));
  SetDlgItemText(IDCANCEL, Text(8, u"Exit"));

  // The list is sorted: each entry keeps its device number, and the entry of the
  // device the control uses is the one selected.
  auto* devices = GetDlgItem<CComboBox>(IDC_DEVICE);
  const int count = capture_.GetDeviceCount();
  for (int i = 0; i < count; ++i) {
    // AddString returns the position after sorting, which need not be i. If device 0 is "Webcam"
    // and device 1 is "Camera", "Camera" ends up as entry 0 with item data 1.
    const int entry = devices->AddString(capture_.GetDeviceName(i));
    devices->SetItemData(entry, i);
  }
  if (count > 0) {
    // The device number is searched for in the item data, because sorting has separated entry
    // positions from device numbers.
    const int current = capture_.GetDevice();
    for (int entry = 0; entry < devices->GetCount(); ++entry) {
      if (devices->GetItemData(entry) == current) devices->SetCurSel(entry);
    }
  }
  GetDlgItem<CComboBox>(IDC_FRAME_RATE)->SetCurSel(4);
  // Entry 1 is "320X240", the size given to the control at the end of this method; the two must
  // agree.
  GetDlgItem<CComboBox>(IDC_VIDEO_FORMAT)->SetCurSel(1);

  On(IDC_FRAME_RATE, CBN_SELENDOK, [this] { OnCbnSelendokFrameRate(); });
  On(IDC_VIDEO_FORMAT, CBN_SELENDOK, [this] { OnCbnSelendokVideoFormat(); });
  On(IDC_DEVICE, CBN_SELENDOK, [this] { OnCbnSelendokDevice(); });
  On(IDC_CAPTURE_FILE, BN_CLICKED, [this] { OnBnClickedCaptureFile(); });
  On(IDC_START_CAPTURE, BN_CLICKED, [this] { OnBnClickedStartCapture(); });
  On(IDC_AVI_VIEWER, BN_CLICKED, [this] { OnBnClickedAviViewer(); });

  // The size is set while the camera is still off, the same order that OnCbnSelendokVideoFormat
  // keeps.
  capture_.SetCaptureSize(320, 240);
  capture_.SetCameraOn(true);
  capture_.SetOpened(true);
  capture_.SetPictureShown(true);
  return true;
}

// Unlike a new size or device, a new rate is passed on without switching the camera off and on.
void CCameraDlg::OnCbnSelendokFrameRate() {
  capture_.SetFrameRate(CameraFrameRate(GetDlgItem<CComboBox>(IDC_FRAME_RATE)->GetCurSel()));
}

void CCameraDlg::OnCbnSelendokVideoFormat() {
  // The camera is off while the size changes, and the picture is asked for again once it is back
  // on.
  capture_.SetCameraOn(false);
  const QSize size = CameraCaptureSize(GetDlgItem<CComboBox>(IDC_VIDEO_FORMAT)->GetCurSel());
  capture_.SetCaptureSize(size.width(), size.height());
  capture_.SetCameraOn(true);
  capture_.SetPictureShown(true);
}

void CCameraDlg::OnCbnSelendokDevice() {
  auto* devices = GetDlgItem<CComboBox>(IDC_DEVICE);
  const int entry = devices->GetCurSel();
  // With no devices or no selection there is no item data to read.
  if (devices->GetCount() == 0 || entry < 0) return;
  const int device = static_cast<int>(devices->GetItemData(entry));
  // Choosing the device already in use must not interrupt the picture or a running recording.
  if (device == capture_.GetDevice()) return;
  capture_.SetCameraOn(false);
  capture_.SetDevice(device);
  capture_.SetCameraOn(true);
  capture_.SetPictureShown(true);
}

void CCameraDlg::OnBnClickedCaptureFile() {
  CFileDialog dialog(false, {}, {}, OFN_HIDEREADONLY, QStringLiteral("AVI Files(*.avi)|*.avi||"), this);
  // Cancelling keeps the file chosen before.
  if (dialog.DoModal() != IDOK || dialog.GetPathName().isEmpty()) return;
  // Only the dialog's copy changes here. A running recording keeps its file, since the control
  // gets the new name at the next start.
  CaptureFile = dialog.GetPathName();
  SetDlgItemText(IDC_FILE_NAME, CaptureFile);
}

void CCameraDlg::OnBnClickedStartCapture() {
  capture_.SetStartRequest(true);
  // The control's own state decides between stop and start, not the button's caption.
  if (capture_.IsCapturing()) {
    capture_.StopCapture();
    KillTimer(kStatusTimer);
    SetDlgItemText(IDC_STATUS, QString());
    SetDlgItemText(IDC_START_CAPTURE, Text(5, u"Start Capture"));
    return;
  }
  // Without a chosen file the click starts nothing.
  if (CaptureFile.isEmpty()) return;
  capture_.SetCaptureFileName(CaptureFile);
  if (!capture_.StartCapture()) {
    // Nothing records: the button offers the start again and says so at once.
    KillTimer(kStatusTimer);
    SetDlgItemText(IDC_START_CAPTURE, Text(5, u"Start Capture"));
    SetDlgItemText(IDC_STATUS, Text(11, u"No capturing!!!"));
    return;
  }
  SetDlgItemText(IDC_START_CAPTURE, Text(6, u"Stop Capture"));
  // The first status text comes with the first tick, about 250 ms after the start.
  SetTimer(kStatusTimer, kStatusTimerMs);
}

void CCameraDlg::OnTimer(int id) {
  if (id != kStatusTimer) {
    CDialog::OnTimer(id);
    return;
  }
  // The control hands out six values; the first two go into locals because the status text has no
  // use for them.
  int v1 = 0, v2 = 0;
  CaptureStatistics s;
  // The arguments must keep this order, since CaptureStatusText reads the values by position. Once
  // the control reports 0 as the sixth, the line changes to the not-capturing text.
  capture_.GetCaptureStatistics(v1, v2, s.Values[2], s.Values[3], s.Values[4], s.Values[5]);
  SetDlgItemText(IDC_STATUS, CaptureStatusText(s, Text(9, u"Captruing..."), Text(10, u"dropped"),
                                               Text(11, u"No capturing!!!")));
}

void CCameraDlg::OnBnClickedAviViewer() {
  if (CaptureFile.isEmpty()) return;
  CAVIViewDlg viewer(this);
  viewer.FileName = CaptureFile;
  viewer.DoModal();
}

// The recording is stopped before the camera goes off. Called from both OnOK and OnCancel ahead of
// the base call, so the control is still there to be stopped.
void CCameraDlg::EndCapture() {
  if (capture_.IsCapturing()) {
    capture_.StopCapture();
    KillTimer(kStatusTimer);
    SetDlgItemText(IDC_STATUS, QString());
  }
  capture_.SetPictureShown(false);
  capture_.SetCameraOn(false);
}

void CCameraDlg::OnOK() {
  EndCapture();
  CDialog::OnOK();
}

void CCameraDlg::OnCancel() {
  EndCapture();
  CDialog::OnCancel();
}

}  // namespace tessaro
