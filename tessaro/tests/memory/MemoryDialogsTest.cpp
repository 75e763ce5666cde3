// The two logger-memory dialogs on their own: the Tarn list's rows as a table, a click
// choosing an item's packets, the refusals, the Mirel information with the decimal
// separator, and both rendered to pictures.
#include <QDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "platform/DialogCodes.h"
#include "platform/windows/Dialog.h"
#include "platform/windows/ListCtrl.h"
#include "platform/windows/MessageBox.h"
#include "platform/windows/TextFit.h"
#include "tessaro/Tessaro.h"
#include "tessaro/comm/dialogs/MirelLoadDlg.h"
#include "tessaro/comm/dialogs/TarnLoadDlg.h"

namespace tessaro {
namespace {

using platform::CDialog;
using platform::CListCtrl;
using platform::ScopedModalHook;

// Checks the two logger-memory dialogs without a device: a test fills a dialog's fields, installs
// a modal hook and calls DoModal. The hook runs while the dialog is open, so reading texts,
// clicking and ending the dialog all happen inside it, and the results are compared after DoModal
// returns. A hook that left the dialog open would keep DoModal from returning. The fixture starts
// the library on a fresh buffer for every test, and buffer_ outlives TearDown, so the library can
// use it until it is freed. Tests that depend on the decimal separator set it in that buffer
// before making the dialog.
class MemoryDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    MySetLibraryBuffer(&buffer_);
    ASSERT_EQ(MyInitialTessaro(QStringLiteral(VELTRIN_ROOT_DIR), 1033), 1);
  }
  void TearDown() override { MyFreeTessaro(); }

  // Where the pictures of the dialogs go.
  static QString PicturePath(const QString& name) {
    // mkpath also succeeds when the folder exists, so repeated runs overwrite the same pictures.
    // Its result is not looked at; a folder that could not be made shows up as a failed save in
    // the test.
    const QString folder = QDir::temp().filePath(QStringLiteral("veltrin-memory-dialogs"));
    QDir().mkpath(folder);
    return QDir(folder).filePath(name);
  }

  LibraryBuffer buffer_;
};

// Takes the high interval before the low one, while MemoryItem is filled low first, so the two
// swap places here. Item(1, 5, 0, ...) therefore has a high interval of 5 and a low one of 0.
MemoryItem Item(int number, int high, int low, int a, int b, int c, int samples) {
  return MemoryItem{number, low, high, a, b, c, samples};
}

// The list control is reached as its Qt widget because rows have to be clicked and headers
// inspected. The cast gives null if the control is built on another widget class, and the callers
// use the result unchecked.
QTreeWidget* View(CDialog& d) {
  return dynamic_cast<QTreeWidget*>(d.GetDlgItem<CListCtrl>(CTarnLoadDlg::IDC_LIST)->Widget());
}

// Item views take mouse events on their viewport, and visualItemRect answers in viewport
// coordinates, so the click has to go there and not to the tree widget itself. The row must exist,
// as topLevelItem gives null past the end.
void ClickRow(CDialog& d, int row) {
  QTreeWidget* view = View(d);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(view->topLevelItem(row)).center());
}

// A real mouse click, so the button's own handler decides what happens. When that handler opens a
// message box, the call returns only after the box has been answered.
void Press(CDialog& d, int id) { QTest::mouseClick(d.GetDlgItem(id)->Widget(), Qt::LeftButton); }

TEST_F(MemoryDialogs, TheTarnListShowsOneRowPerItem) {
  struct Case {
    MemoryItem item;
    const char* separator;
    QStringList row;  // columns 1 to 6
  };
  // A high interval counts in units of 0.0001 s, so 5 reads 0.0005, and a low one in milliseconds,
  // so 250 reads 0.2500. The row is High when the high interval is not 0. A sensor id of 0 leaves
  // its column blank.
  const Case cases[] = {
      {Item(1, 5, 0, 1, 0, 0, 500), ".", {"High", "0.0005(s)", "V", "", "", "500"}},
      {Item(2, 5, 0, 1, 0, 0, 500), ",", {"High", "0,0005(s)", "V", "", "", "500"}},
      {Item(3, 0, 250, 5, 2, 1, 3126), ".", {"Low", "0.2500(s)", "℃", "A", "V", "3126"}},
      {Item(4, 0, 60000, 0, 0, 0, 1), ",", {"Low", "60,0000(s)", "", "", "", "1"}},
      {Item(16, 49, 0, 200, 256, 0, 50000), ".", {"High", "0.0049(s)", "", "", "", "50000"}},  // unknown ids
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row.join(' ').toStdString());
    buffer_.DecimalSeparator = QString::fromLatin1(c.separator);
    CTarnLoadDlg dialog;
    dialog.Memory.ItemCount = 2;
    // A different first item puts the case on the second row. The index column then reads "02"
    // whatever the item's number is, which shows that it counts rows and does not repeat Number.
    dialog.Memory.Items[0] = Item(9, 0, 10, 0, 0, 0, 1);
    dialog.Memory.Items[1] = c.item;
    std::vector<QStringList> rows;
    ScopedModalHook hook([&](CDialog& d) {
      auto* list = d.GetDlgItem<CListCtrl>(CTarnLoadDlg::IDC_LIST);
      for (int r = 0; r < list->GetItemCount(); ++r) {
        QStringList row;
        for (int col = 0; col < 7; ++col) row << list->GetItemText(r, col);
        rows.push_back(row);
      }
      d.EndDialog(platform::IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), platform::IDCANCEL);
    // Fatal, because rows[1] below would read past the end if the hook had collected fewer rows.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1], QStringList{"02"} + c.row);
    EXPECT_EQ(dialog.Memory.Action, kMemoryNothing);
  }
}

TEST_F(MemoryDialogs, TheTarnListHasItsSevenCentredColumns) {
  CTarnLoadDlg dialog;
  QStringList headings;
  ScopedModalHook hook([&](CDialog& d) {
    QTreeWidget* view = View(d);
    for (int c = 0; c < view->columnCount(); ++c) {
      headings << view->headerItem()->text(c);
      // The mask drops the vertical part of the alignment, so only the centring across the column
      // is compared.
      EXPECT_EQ(view->headerItem()->textAlignment(c) & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    }
    EXPECT_EQ(view->columnWidth(6), 60);
    EXPECT_EQ(d.GetDlgItemText(CTarnLoadDlg::IDC_CLEAR), "Clear");
    d.EndDialog(platform::IDCANCEL);
  });
  dialog.DoModal();
  EXPECT_EQ(headings, (QStringList{"Index", "Type", "Interval(s)", "CH [A]", "CH [B]", "CH [C]", "Count"}));
}

TEST_F(MemoryDialogs, AClickedItemGivesItsPacketsAndLoadingEndsWithOk) {
  CTarnLoadDlg dialog;
  dialog.Memory.ItemCount = 2;
  dialog.Memory.Items[0] = Item(1, 0, 10, 1, 0, 0, 20);
  dialog.Memory.Items[1] = Item(3, 0, 10, 1, 0, 0, 500);
  // What an earlier transfer left must not count as a choice.
  dialog.Memory.FirstPacket = 0;
  dialog.Memory.EndPacket = 100;
  ScopedModalHook hook([&](CDialog& d) {
    // Row 1 holds item number 3, so the choice must come from the item's Number and not from its
    // row.
    ClickRow(d, 1);
    Press(d, platform::IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), platform::IDOK);
  EXPECT_EQ(dialog.Memory.Action, kMemoryLoad);
  EXPECT_EQ(dialog.Memory.SelectedItem, 3);
  // A slot spans 3126 packets and numbers start at 1: item 3 begins at (3 - 1) * 3126 = 6252, and
  // its 500 samples end at 6752, one past the last packet.
  EXPECT_EQ(dialog.Memory.FirstPacket, 6252);
  EXPECT_EQ(dialog.Memory.EndPacket, 6752);
}

TEST_F(MemoryDialogs, RefusalsLeaveTheDialogOpenAndChooseNothing) {
  struct Case {
    const char* name;
    int measuring;
    int items;
    int button;
    QString message;
  };
  const Case cases[] = {
      {"loading without a choice", 0, 0, platform::IDOK,
       "No selected experiment data item. Select experiment data first"},
      {"delete without a choice", 0, 1, CTarnLoadDlg::IDC_DELETE, "Select Experiment to delete first."},
      {"delete while measuring", 1, 1, CTarnLoadDlg::IDC_DELETE, "On experiment, Delete data after stop Experiment."},
      {"clear while measuring", 1, 1, CTarnLoadDlg::IDC_CLEAR, "On experiment, Delete data after stop Experiment."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTarnLoadDlg dialog;
    dialog.Memory.ItemCount = c.items;
    dialog.Memory.Items[0] = Item(2, 0, 10, 1, 0, 0, 20);
    dialog.Memory.Measuring = c.measuring;
    QStringList boxes;
    ScopedModalHook hook([&](CDialog& d) {
      // The hook is called for the message box as well, nested inside the Press below, so it has
      // to tell the box from the dialog first. Without the return the box would be treated as the
      // Tarn dialog.
      if (auto* box = dynamic_cast<platform::CMessageBox*>(&d)) {
        boxes << box->Text() + " / " + box->Caption();
        box->Answer(platform::IDOK);
        return;
      }
      // The measuring cases choose a row first, so that measuring is the sole reason left for the
      // refusal. The other cases must stay without a choice.
      if (c.measuring == 1 && c.items > 0) ClickRow(d, 0);
      Press(d, c.button);
      EXPECT_TRUE(d.IsWindowVisible());
      Press(d, platform::IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), platform::IDCANCEL);
    EXPECT_EQ(boxes, QStringList{c.message + " / Tessaro"});
    EXPECT_EQ(dialog.Memory.Action, kMemoryNothing);
  }
}

TEST_F(MemoryDialogs, DeleteAndClearEndWithCancelAndTheirChoice) {
  // Both buttons end the dialog with IDCANCEL just as Cancel does, so a caller can tell them apart
  // only by Action. SelectedItem is the item's number, 7, and not its row, 0.
  for (int button : {int(CTarnLoadDlg::IDC_DELETE), int(CTarnLoadDlg::IDC_CLEAR)}) {
    CTarnLoadDlg dialog;
    dialog.Memory.ItemCount = 1;
    dialog.Memory.Items[0] = Item(7, 0, 10, 1, 0, 0, 20);
    ScopedModalHook hook([&](CDialog& d) {
      ClickRow(d, 0);
      Press(d, button);
    });
    EXPECT_EQ(dialog.DoModal(), platform::IDCANCEL);
    EXPECT_EQ(dialog.Memory.Action, button == CTarnLoadDlg::IDC_DELETE ? kMemoryDelete : kMemoryClear);
    EXPECT_EQ(dialog.Memory.SelectedItem, 7);
  }
}

// Each name shown whole on one line; the value column and the window widen as far as the
// longest needs, and the two buttons keep spanning the window.
TEST_F(MemoryDialogs, TheMirelDialogShowsEverySensorNameWhole) {
  struct Case {
    const char* name;
    QString names[3];
    bool wider;
  };
  const Case cases[] = {
      {"short names keep the template's size", {QStringLiteral("Voltage"), QStringLiteral("Sound"), QString()}, false},
      {"names of the sensor list",
       {QStringLiteral("Temperature (Early)"), QStringLiteral("Heart Rate (Early)"), QStringLiteral("Strong Mag. Field")},
       true},
      {"a long name of 50 characters",
       {QStringLiteral("Stainless Steel Temperature Probe (-40 to 135 \u2103)"), QStringLiteral("Voltage"), QString()},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMirelLoadDlg mirel;
    mirel.Interval = 0.02f;
    for (int k = 0; k < 3; ++k) mirel.ChannelNames[k] = c.names[k];
    mirel.PacketCount = 3126;
    ScopedModalHook hook([&](CDialog& d) {
      QStringList misfits;
      for (const platform::TextMisfit& m : platform::TextsThatDoNotFit(d)) misfits << platform::Describe(m);
      EXPECT_TRUE(misfits.isEmpty()) << misfits.join('\n').toStdString();
      // Relies on the three channel controls having consecutive ids from IDC_CHANNEL_A on.
      for (int k = 0; k < 3; ++k) EXPECT_EQ(d.GetDlgItemText(CMirelLoadDlg::IDC_CHANNEL_A + k), c.names[k]);
      const QWidget* window = d.Widget();
      EXPECT_EQ(window->height(), 111);
      // 195 is the template's width in pixels; only the width may grow, the height stays at 111 in
      // every case.
      EXPECT_EQ(window->width() > 195, c.wider) << window->width();
      EXPECT_EQ(d.GetDlgItem(platform::IDOK)->Widget()->x(), 0);
      // QRect::right() is x + width - 1, so a button touching the edge would give width - 1; here
      // one pixel column stays free beside it.
      EXPECT_EQ(d.GetDlgItem(platform::IDCANCEL)->Widget()->geometry().right(), window->width() - 2);
      d.EndDialog(platform::IDCANCEL);
    });
    EXPECT_EQ(mirel.DoModal(), platform::IDCANCEL);
  }
}

TEST_F(MemoryDialogs, BothDialogsArePicturedAsTheyOpen) {
  buffer_.DecimalSeparator = QStringLiteral(".");
  CMirelLoadDlg mirel;
  mirel.Interval = 0.0005f;
  mirel.ChannelNames[0] = QStringLiteral("Voltage");
  mirel.ChannelNames[1] = QStringLiteral("Sound");
  mirel.PacketCount = 1667;
  QSize mirelSize;
  {
    // The enclosing block ends this hook before the one for the Tarn dialog is made.
    ScopedModalHook hook([&](CDialog& d) {
      EXPECT_EQ(d.GetDlgItemText(CMirelLoadDlg::IDC_INTERVAL), "0.0005");
      EXPECT_EQ(d.GetDlgItemText(CMirelLoadDlg::IDC_PACKET_LABEL), "Packet Count");
      EXPECT_EQ(d.GetDlgItemText(CMirelLoadDlg::IDC_PACKET_COUNT), "1667");
      const QImage picture = d.Widget()->grab().toImage();
      mirelSize = picture.size();
      EXPECT_TRUE(picture.save(PicturePath(QStringLiteral("mirel-load-9000.png"))));
      d.EndDialog(platform::IDCANCEL);
    });
    EXPECT_EQ(mirel.DoModal(), platform::IDCANCEL);
  }
  // A horizontal unit is 6/4 pixel and a vertical one 13/8: 130 * 6 / 4 = 195, and 68 * 13 / 8 =
  // 110.5, rounded to 111. A grabbed picture is measured in device pixels, so this holds at a
  // scale factor of 1.
  EXPECT_EQ(mirelSize, QSize(195, 111));  // 130 by 68 dialog units

  CTarnLoadDlg tarn;
  tarn.Memory.ItemCount = 3;
  tarn.Memory.Items[0] = Item(1, 0, 100, 1, 2, 0, 1200);
  tarn.Memory.Items[1] = Item(2, 5, 0, 5, 0, 0, 3126);
  tarn.Memory.Items[2] = Item(5, 0, 1000, 8, 9, 1, 300);
  QSize tarnSize;
  ScopedModalHook hook([&](CDialog& d) {
    // The picture is taken with the second row chosen, so it also shows the selection.
    ClickRow(d, 1);
    const QImage picture = d.Widget()->grab().toImage();
    tarnSize = picture.size();
    EXPECT_TRUE(picture.save(PicturePath(QStringLiteral("tarn-load-9001.png"))));
    d.EndDialog(platform::IDCANCEL);
  });
  tarn.DoModal();
  // By the same units 404 * 6 / 4 = 606, and 122 * 13 / 8 = 198.25, rounded to 198.
  EXPECT_EQ(tarnSize, QSize(606, 198));  // 404 by 122 dialog units
}

}  // namespace
}  // namespace tessaro
