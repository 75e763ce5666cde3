#pragma once
// The GPS viewer's browser: every event is passed on as the base class does, and no
// navigation is ever cancelled, whatever the parent answers.
#include "tessaro/dialogs/SimpleBrowser.h"

namespace tessaro {

class SimpleBrowser_Example : public SimpleBrowser {
 public:
  bool OnBeforeNavigate(const QString& url, const QString& frame) override;
  void OnDocumentComplete(const QString& url) override;
  void OnDownloadBegin() override;
  void OnProgressChange(int progress, int progressMax) override;
  void OnDownloadComplete() override;
  void OnNavigateComplete(const QString& url) override;
  void OnStatusTextChange(const QString& text) override;
  void OnTitleChange(const QString& text) override;
};

}  // namespace tessaro
