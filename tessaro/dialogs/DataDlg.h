#pragma once
// The Experiment Data Manager: the experiments of the store in a list, the settings and
// sensors each was recorded with, and Add, Delete, Clear, Title and Description. Made
// hidden when the host hands over its window, hidden (not closed) by OK, Cancel and
// Escape, destroyed by the library; the object deletes itself once its window is gone.
// Its own changes reach its list through library event code 8, which its 250 ms timer
// takes.
#include <QString>

#include <array>
#include <functional>

#include "platform/windows/Dialog.h"
#include "tessaro/Records.h"

namespace platform {
class CComboBox;
class CListCtrl;
}  // namespace platform

namespace tessaro {

class CDataDlg : public platform::CDialog {
 public:
  enum : int {
    IDD = 1001,
    IDC_ADD = 1010,
    IDC_LIST = 1014,
    IDC_SETTINGS = 1015,
    IDC_SENSORS = 1016,
    IDC_SETTING_GROUP = 1026,
    IDC_DESCRIPTION = 1028,
    IDC_TITLE = 1029,
    IDC_SENSOR_GROUP = 1037,
    IDC_ITEM_GROUP = 1051,
    IDC_ITEM_INFO = 1103,
    IDC_NAME = 1107,
    IDC_SELECTED_GROUP = 1124,
    IDC_DELETE = 9001,
    IDC_CLEAR = 9002,
    kTimerId = 1,
    kTimerMs = 250,
    kColumnCount = 6,
  };
  static const platform::DialogTemplate kTemplate;

  explicit CDataDlg(platform::CWnd* parent = nullptr);

  // The experiment selected in the list, -1 for none.
  int SelectedExperiment = -1;

  bool OnInitDialog() override;
  void ChangeLanguage();
  // Rebuilds the rows from the store and resets the selection.
  void RefreshList();
  // Static 1103: 0 the selected experiment, 1 its setting `index`, 2 its sensor `index`.
  void ShowItemInfo(int kind, int index);
  void OnTimer(int id) override;

  void OnNMClickList();
  void OnCbnSelendokSetting();
  void OnCbnSelendokSensor();
  void OnBnClickedAdd();
  void OnBnClickedDelete();
  void OnBnClickedClear();
  void OnBnClickedDescription();
  void OnBnClickedTitle();
  // OK, Cancel, Escape and the close box only hide the window.
  void OnOK() override;
  void OnCancel() override;
  // Stops the timer, then destroys the window (the object goes with it).
  bool DestroyWindow() override;

  // The store's change count the rows were made at.
  int ListMadeAt() const { return listMadeAt_; }

 protected:
  void PostNcDestroy() override;

 private:
  // The buffer when it, the live record and the store are all there; else null.
  LibraryBuffer* Records() const;
  // True when the rows were made before the store's last change: the list is then made
  // again and the caller does nothing else.
  bool RefreshIfStale();
  // After a modal dialog: true (the list made again) when the store changed, or the list
  // was made again or its selection reset, while the dialog was open.
  bool ListMovedDuring(int madeAt, int selected);
  void EnableWindowOf(int id, bool enable);
  void ResetSelection();
  // The six columns of an experiment's row.
  static std::array<QString, kColumnCount> RowTexts(int row, const Experiment& e);
  void WriteRow(int row, const Experiment& e);
  // The texts of a row the list holds, written again in place; nothing for a row it lacks.
  void RewriteRow(int row, const Experiment& e);
  void Refuse(int item, const QString& text, unsigned style);
  // Runs a handler that may run modal loops: a destruction meanwhile waits for its end.
  void Handle(const std::function<void()>& handler);

  platform::CListCtrl* list_ = nullptr;
  platform::CComboBox* settings_ = nullptr;
  platform::CComboBox* sensors_ = nullptr;
  int listMadeAt_ = 0;
};

}  // namespace tessaro
