/*
 * Forwards the browser's events to SimpleBrowser, which sends the notifications to the parent;
 * only the result of OnBeforeNavigate differs.
 */
#include "tessaro/dialogs/SimpleBrowser_Example.h"

namespace tessaro {

bool SimpleBrowser_Example::OnBeforeNavigate(const QString& url, const QString& frame) {
  // The call is still needed so that the parent hears of the navigation. Its answer is dropped: a
  // parent returning 1 would cancel the load in the base class, but not here.
  SimpleBrowser::OnBeforeNavigate(url, frame);
  return false;
}

void SimpleBrowser_Example::OnDocumentComplete(const QString& url) { SimpleBrowser::OnDocumentComplete(url); }
void SimpleBrowser_Example::OnDownloadBegin() { SimpleBrowser::OnDownloadBegin(); }
void SimpleBrowser_Example::OnProgressChange(int progress, int progressMax) {
  SimpleBrowser::OnProgressChange(progress, progressMax);
}
void SimpleBrowser_Example::OnDownloadComplete() { SimpleBrowser::OnDownloadComplete(); }
void SimpleBrowser_Example::OnNavigateComplete(const QString& url) { SimpleBrowser::OnNavigateComplete(url); }
void SimpleBrowser_Example::OnStatusTextChange(const QString& text) { SimpleBrowser::OnStatusTextChange(text); }
void SimpleBrowser_Example::OnTitleChange(const QString& text) { SimpleBrowser::OnTitleChange(text); }

}  // namespace tessaro
