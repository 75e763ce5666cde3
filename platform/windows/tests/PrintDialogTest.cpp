// The print dialog: its options, answers through the test hook, and the printer the hook
// set up kept over OK.
#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/windows/PrintDialog.h"
#include "platform/windows/tests/WindowsFixture.h"

namespace windows_test {
namespace {

TEST(PrintDialogTest, AllPagesOnlyAndPrintToFileKept) {
  CWnd owner;
  ASSERT_TRUE(owner.Create(nullptr, CRect(0, 0, 200, 100), 0));
  int calls = 0;
  ScopedPrintDialogHook hook([&](CPrintDialog& d) {
    ++calls;
    EXPECT_EQ(d.Parent(), &owner);
    ASSERT_NE(d.Dialog(), nullptr);
    EXPECT_TRUE(d.Dialog()->isVisible());
    EXPECT_TRUE(d.Dialog()->isModal());
    EXPECT_EQ(d.Dialog()->printRange(), QAbstractPrintDialog::AllPages);
    EXPECT_TRUE(d.Dialog()->testOption(QAbstractPrintDialog::PrintToFile));
    for (auto option : {QAbstractPrintDialog::PrintSelection, QAbstractPrintDialog::PrintPageRange,
                        QAbstractPrintDialog::PrintCurrentPage, QAbstractPrintDialog::PrintCollateCopies}) {
      EXPECT_FALSE(d.Dialog()->testOption(option)) << option;
    }
    EXPECT_EQ(d.Dialog()->printer(), &d.Printer());
    d.Answer(IDCANCEL);
  });
  CPrintDialog dialog(&owner);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(dialog.Dialog(), nullptr);
}

TEST(PrintDialogTest, OkKeepsThePrinterAsTheHookSetIt) {
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
  ScopedPrintDialogHook hook([&](CPrintDialog& d) {
    QPrinter& p = d.Printer();
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(pdf);
    p.setPageSize(QPageSize(QPageSize::Letter));
    p.setPageMargins(QMarginsF(5, 6, 7, 8), QPageLayout::Millimeter);
    d.Answer(IDOK);
  });
  CPrintDialog dialog;
  ASSERT_EQ(dialog.DoModal(), IDOK);
  QPrinter& p = dialog.Printer();
  EXPECT_EQ(p.outputFormat(), QPrinter::PdfFormat);
  EXPECT_EQ(p.outputFileName(), pdf);
  EXPECT_EQ(p.pageLayout().pageSize().id(), QPageSize::Letter);
  EXPECT_EQ(p.pageLayout().margins(QPageLayout::Millimeter), QMarginsF(5, 6, 7, 8));
  {
    QPainter painter(&p);
    ASSERT_TRUE(painter.isActive());
    painter.drawRect(10, 10, 100, 100);
  }
  QFile file(pdf);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.read(5).startsWith("%PDF"));
}

TEST(PrintDialogTest, WithoutHookTheDialogRunsUntilClosed) {
  // The hook leaves it open; the loop ends when the window is rejected from outside.
  ScopedPrintDialogHook hook([](CPrintDialog& d) {
    QTimer::singleShot(0, d.Dialog(), [dialog = d.Dialog()] { dialog->reject(); });
  });
  CPrintDialog dialog;
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

}  // namespace
}  // namespace windows_test
