// Mouse dispatch of the view: hit tests on the hot rectangles, the click and double-click
// actions, hover states, and the popup menus' commands. Buttons act on the press.
#include <QMenu>
#include <QWidget>

#include <algorithm>

#include "platform/Registry.h"
#include "platform/SharedWord.h"
#include "platform/windows/PopupMenu.h"
#include "quillet/MainFrame.h"
#include "quillet/MyGlobal.h"
#include "quillet/QuilletApp.h"
#include "quillet/QuilletRun.h"
#include "quillet/QuilletView.h"

namespace quillet {

namespace {

// The skin parts that show normal, hover and pressed frames.
bool IsButton(int index) { return (index >= 0 && index <= 10) || (index >= 15 && index <= 19); }

// The parts that answer a double-click.
bool TakesDoubleClick(int index) { return (index >= 11 && index <= 14) || (index >= 24 && index <= 29); }

QSize ClientOf(const platform::CWnd& wnd) {
  const platform::CRect r = wnd.GetClientRect();
  return QSize(r.Width(), r.Height());
}

// Reads up to the first zero or to the capacity, whichever comes first, so a field filled to its
// last unit with no terminator is still read within its bounds.
QString Text16(const char16_t* text, std::size_t capacity) {
  std::size_t n = 0;
  while (n < capacity && text[n] != 0) ++n;
  return QString::fromUtf16(text, static_cast<qsizetype>(n));
}

// At most capacity - 1 units and the terminator, never cutting a surrogate pair in two.
QString StoreText16(char16_t* target, std::size_t capacity, const QString& text) {
  // One unit is kept for the terminator: with a capacity of 128, a text of 200 units gives n =
  // 127. If unit 126 is then the first half of a pair, the next line lowers n to 126.
  qsizetype n = std::min<qsizetype>(text.size(), static_cast<qsizetype>(capacity) - 1);
  if (n < text.size() && n > 0 && text.at(n - 1).isHighSurrogate()) --n;
  // The whole field is cleared first, which supplies the terminator and leaves nothing of a longer
  // earlier text behind the new one.
  std::fill(target, target + capacity, u'\0');
  std::copy_n(reinterpret_cast<const char16_t*>(text.utf16()), n, target);
  // The caller gets the text as stored, possibly shorter than what it passed, so a caption set
  // from it matches the field.
  return text.left(n);
}

tessaro::ExperimentSensor* SensorOf(tessaro::Experiment* e, int k) {
  // The index must lie below both the experiment's own count and the size of the array. The entry
  // itself may still be null, so callers test the result either way.
  if (e == nullptr || k < 0 || k >= e->SensorCount || static_cast<std::size_t>(k) >= e->Sensors.size()) return nullptr;
  return e->Sensors[static_cast<std::size_t>(k)];
}

tessaro::DeviceInfo* DeviceOf(tessaro::LibraryBuffer& b, int slot) {
  // The cast turns a negative slot into a huge number, so this one comparison rejects it as well.
  if (b.ExperimentStore == nullptr || static_cast<std::size_t>(slot) >= b.ExperimentStore->Devices.size()) return nullptr;
  return b.ExperimentStore->Devices[static_cast<std::size_t>(slot)];
}

// The interface flag of the logger-memory requests: 0 for the first interface's model 1.
int MemoryRequestFlag(tessaro::LibraryBuffer& b) {
  const tessaro::DeviceInfo* d = DeviceOf(b, tessaro::kInterfaceSlot0);
  return d != nullptr && d->Model == 1 ? 0 : 1;
}

}  // namespace

// Returns the lowest index whose rectangle, scaled to the present client size, contains the point,
// or -1 for none. Where rectangles overlap, the order of the table decides. The bounds are clamped
// to the table, so a caller may pass a wider range.
int CQuilletView::HitTest(QPoint point, QSize client, int first, int last) {
  for (int i = std::max(first, 0); i <= std::min(last, kHotRectCount - 1); ++i) {
    if (ScaleRect(kHotRects[i], client).contains(point)) return i;
  }
  return -1;
}

void CQuilletView::OnLButtonDown(unsigned flags, QPoint point) {
  const QSize client = ClientOf(*this);
  const int hit = HitTest(point, client);
  if (hit == kDataArea) {
    GraphButtonDown(point, client);
  } else if (hit >= 0) {
    // 2 selects the pressed frame. OnLButtonUp does not reset it; the 0 or 1 comes from
    // OnMouseMove once the mouse moves without capture.
    if (IsButton(hit)) ButtonState[static_cast<std::size_t>(hit)] = 2;
    OnHotRectClick(hit, point);
    Invalidate(false);
  }
  CWnd::OnLButtonDown(flags, point);
}

void CQuilletView::OnLButtonUp(unsigned flags, QPoint point) {
  // There is no hit test here: a drag that began in the data area must also end when the button is
  // released outside it.
  GraphButtonUp(point, ClientOf(*this));
  CWnd::OnLButtonUp(flags, point);
}

void CQuilletView::OnMouseMove(unsigned flags, QPoint point) {
  const QSize client = ClientOf(*this);
  if (GetCapture() != nullptr) {
    // A drag: the graph tools or the table; the hover states stay.
    GraphMouseMove(point, client);
  } else {
    for (int i = 0; i <= 23; ++i) {
      const bool inside = ScaleRect(kHotRects[i], client).contains(point);
      // Parts that are not buttons are skipped because their entries carry other meanings:
      // OnHotRectDblClk refuses 11 to 14 while theirs is 0, and entry 23 is set by loading and
      // starting. A hover must not overwrite them.
      if (IsButton(i)) ButtonState[static_cast<std::size_t>(i)] = inside ? 1 : 0;
      if (inside) break;
    }
    Invalidate(false);
  }
  OnSetCursor(point);
  CWnd::OnMouseMove(flags, point);
}

void CQuilletView::OnLButtonDblClk(unsigned flags, QPoint point) {
  const QSize client = ClientOf(*this);
  for (int i = 0; i <= kDataArea; ++i) {
    // The filter comes first, so a part that ignores double-clicks cannot hide one under the same
    // point that takes them.
    if (TakesDoubleClick(i) && ScaleRect(kHotRects[i], client).contains(point)) {
      OnHotRectDblClk(i, point);
      break;
    }
  }
  Invalidate(false);
  CWnd::OnLButtonDblClk(flags, point);
}

bool CQuilletView::OnMenuCommand(int id) {
  switch (id) {
    case CMainFrame::kOption: OnOption(); return true;
    case CMainFrame::kExcel: OnExcelAutomation(); return true;
    case CMainFrame::kCamera: OnCameraManager(); return true;
    case CMainFrame::kSaveVxk: OnVxkFormat(); return true;
    case CMainFrame::kSaveCsv: OnCsvFormat(); return true;
    default: return false;
  }
}

namespace {

// A submenu of the frame's popup menu at the press point; its command goes to the view.
void OpenSubmenu(CQuilletView& view, int submenu, QPoint point) {
  CMainFrame* frame = view.GetMainFrame();
  QMenu* menu = frame != nullptr ? frame->PopupMenu(submenu) : nullptr;
  if (menu == nullptr) return;
  // The press point is in client coordinates while the menu is placed on the screen. An id of 0
  // means that nothing was chosen.
  if (const int id = platform::TrackPopupMenu(menu, view.ClientToScreen(point)); id != 0) view.OnMenuCommand(id);
}

}  // namespace

void CQuilletView::OnHotRectClick(int index, QPoint point) {
  tessaro::LibraryBuffer& b = global_.Buffer;
  tessaro::LiveData* live = b.LiveData;
  const bool current = CurrentExperiment() != nullptr;
  // Read once for the whole click, so the cases below judge the same mode. Without live data it is
  // -1, which matches none of the modes they test.
  const int memoryMode = live != nullptr ? platform::LoadAcquire(live->MemoryMode) : -1;
  switch (index) {
    case 0:  // Load, with the worker kept off the store while it is replaced
      if (platform::LoadAcquire(b.CurrentExperiment) < 0) break;
      LoadExperimentHeld(*this, global_);
      if (CurrentDataCount() != 0) ButtonState[23] = 1;
      break;
    case 1:  // Save menu
      if (current && CurrentDataCount() != 0) OpenSubmenu(*this, 1, point);
      break;
    case 2: SaveWindowBitmap(); break;
    case 3:  // Options menu
      if (current) OpenSubmenu(*this, 0, point);
      break;
    case 4: PrintReport(); break;
    case 5:
      if (frame_ != nullptr) frame_->ExitRequest = 1;
      break;
    case 6:  // Title
      if (current) {
        const QString title = global_.MySetTitleDialog(Widget(), Text16(CurrentExperiment()->Name, 128));
        // Looked up again: the store may have changed while the dialog was open.
        tessaro::Experiment* e = CurrentExperiment();
        // An empty title changes nothing. Otherwise the caption takes the text as cut to the
        // field, not as typed.
        if (!title.isEmpty() && e != nullptr) TitleCaption = StoreText16(e->Name, 128, title);
      }
      break;
    case 7: ResetGraph(); break;
    case 8:
    case 9:
    // Parts 8, 9 and 10 become tools 1, 2 and 3.
    case 10: ChooseGraphTool(index - 7); break;
    case 16:
      DisplayMode = 0;
      Invalidate(false);
      break;
    case 17:
    case 18:
    case 19:
      // Parts 17, 18 and 19 become modes 1, 2 and 3. Unlike part 16, which sets mode 0 and keeps
      // the graph tool, they also reset the tool to 0.
      DisplayMode = index - 16;
      GraphTool = 0;
      Invalidate(false);
      break;
    case 20:  // Start/Stop
      if (platform::LoadAcquire(b.RunState) == 0) {
        // A start that fails leaves caption, timer and the unsaved mark as they were.
        if (StartStopExperiment(1) == -1) break;
        ButtonCaption[0] = global_.MyGetResourceString(1, 5, 4, QStringLiteral("Stop"));
        SetTimer(kViewTimer, 100);
        if (memoryMode == 0) ButtonState[23] = 0;
        if (frame_ != nullptr) frame_->UnsavedData = 1;
      } else {
        StopRun();
      }
      break;
    case 21:  // Clear: what was not saved is kept when the offered save did not happen
      if (frame_ != nullptr) ClearExperiment(*this, global_, *frame_);
      break;
    case 22:  // Collect/Load
      if (platform::LoadAcquire(b.CurrentExperiment) < 0 || live == nullptr) break;
      // All three conditions must hold for the memory request; an interval equal to the limit does
      // not qualify. Kind 2 takes the event check whatever the interval or mode.
      if (const int kind = platform::LoadRelaxed(live->ExperimentKind);
          kind == 0 && platform::LoadRelaxed(live->Interval) < 0.005f && memoryMode == 1) {
        global_.MyShowMemoryInfo(MemoryRequestFlag(b), 0, 0);
      } else if (kind == 2) {
        global_.MyAllEventCheck();
      }
      break;
    case 23:  // Replay/Pause
      if (platform::LoadAcquire(b.CurrentExperiment) < 0 || live == nullptr) break;
      // Mode 0 replays, if there are samples; mode 2 stops the transfer; in mode 1 the press does
      // nothing.
      if (memoryMode == 0) {
        if (CurrentDataCount() != 0) global_.MyReplayControl(Widget());
      } else if (memoryMode == 2) {
        StopMemoryTransfer();
      }
      break;
    case kHomepageLink:
      if (platform::LoadAcquire(b.CurrentExperiment) >= 0) OpenHomepage();
      break;
    default: break;
  }
}

void CQuilletView::StopMemoryTransfer() {
  tessaro::LibraryBuffer& b = global_.Buffer;
  tessaro::LiveData* live = b.LiveData;
  if (live == nullptr) return;
  global_.MyStopMemoryData(MemoryRequestFlag(b), 0, 0);
  platform::StoreRelease(live->MemoryDone, 0);
  platform::StoreRelease(live->MemoryTotal, 0);
  // Stored last, after both counters: a thread that acquires mode 1 then also sees them at zero.
  // Mode 1 is also what lets Collect/Load make a new memory request.
  platform::StoreRelease(live->MemoryMode, 1);
}

void CQuilletView::OnHotRectDblClk(int index, QPoint) {
  tessaro::LibraryBuffer& b = global_.Buffer;
  if (index >= 11 && index <= 14) {
    // Parts 11 to 14 stand for sensors 0 to 3, as parts 26 to 29 do further down.
    const int k = index - 11;
    tessaro::ExperimentSensor* s = SensorOf(CurrentExperiment(), k);
    if (ButtonState[static_cast<std::size_t>(index)] == 0 || s == nullptr) return;
    // The dialog edits these local copies, so a result of 0 leaves the sensor's range untouched.
    float minimum = platform::LoadRelaxed(s->RangeMin), maximum = platform::LoadRelaxed(s->RangeMax);
    if (global_.MySettingRange(Widget(), s->SensorId, &minimum, &maximum, Text16(s->SensorName, 32),
                               Text16(s->Unit, 16)) == 0)
      return;
    // Looked up again: the store may have changed while the dialog was open.
    if (tessaro::ExperimentSensor* after = SensorOf(CurrentExperiment(), k)) {
      platform::StoreRelaxed(after->RangeMin, minimum);
      platform::StoreRelaxed(after->RangeMax, maximum);
    }
  } else if (index == 24) {
    if (CurrentExperiment() == nullptr || global_.MyChangeLanguage(Widget()) == 0) return;
    platform::Registry().WriteInt(QString::fromUtf16(CQuilletApp::kProfileKey), QStringLiteral("Language"),
                                  b.LanguageId);
    // The sensors are identified again, with names in the new language.
    if (platform::LoadAcquire(b.ExperimentCount) != 0) {
      const int state = platform::LoadAcquire(b.DeviceManagerState);
      // State 2 picks the USB slot and state 1 the first interface; in other states no sensor ids
      // are reset.
      tessaro::DeviceInfo* d = state == 2 ? DeviceOf(b, tessaro::kUsbSlot)
                               : state == 1 ? DeviceOf(b, tessaro::kInterfaceSlot0)
                                            : nullptr;
      if (d != nullptr) {
        // The device's reported count is capped by the array, so a larger count cannot run past
        // its end.
        const int channels = std::min(platform::LoadAcquire(d->ChannelCount), static_cast<int>(d->Channels.size()));
        for (int c = 0; c < channels; ++c) {
          if (d->Channels[static_cast<std::size_t>(c)] != nullptr)
            platform::StoreRelease(d->Channels[static_cast<std::size_t>(c)]->SensorId, 0);
        }
      }
    }
    if (frame_ != nullptr) frame_->RefreshState(5);
  } else if (index >= 26 && index <= 29) {
    const tessaro::ExperimentSensor* s = SensorOf(CurrentExperiment(), index - 26);
    if (s == nullptr) return;
    global_.MyMessageDialog(Widget(), 0, 0, Text16(s->Label, 64),
                            global_.MyGetResourceString(1, 5, 1, QStringLiteral("Please check the usage of this sensor.")),
                            QString());
  }
}

}  // namespace quillet
