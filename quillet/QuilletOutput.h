#pragma once
// How the spreadsheet export hands its new workbook to the desktop: by default the
// desktop's program for the file's URL (QDesktopServices::openUrl). Tests put their own
// opener in.
#include <QUrl>

#include <functional>

namespace quillet {

using WorkbookOpener = std::function<bool(const QUrl&)>;

// Sets the opener and returns the one before; an empty opener restores the desktop's.
WorkbookOpener SetWorkbookOpener(WorkbookOpener opener);

}  // namespace quillet
