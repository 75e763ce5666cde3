#pragma once
// Print preview: a small picture of the report page (frame, title, the saved window
// picture, the comment box), drawn once a second after the dialog opens, and the comment
// the user takes with the Comment button, which Print returns. The page is kept in an
// image that every paint shows, with the comment last taken painted over it, so that a
// repaint loses nothing and a second comment replaces the first.
#include <QFont>
#include <QImage>
#include <QString>

#include "platform/windows/Dialog.h"

namespace tessaro {

// The page area: the drawn page (none before the first tick) and the comment over it.
class CPreviewPage : public platform::CWnd {
 public:
  void SetPage(QImage page);
  void SetComment(QString comment, QFont font);
  const QImage& Page() const { return page_; }

  bool OnEraseBkgnd(QPainter&) override { return false; }
  void OnPaint(QPainter& painter) override;

  // Where the comment goes in a page area of `client` size.
  static QRect CommentRect(QSize client);

 private:
  QImage page_;
  QString comment_;
  QFont font_;
};

class CPreViewDlg : public platform::CDialog {
 public:
  enum : int {
    IDD = 138,
    IDC_PREVIEW_GROUP = 1007,
    IDC_PAGE = 1008,
    IDC_COMMENT_GROUP = 1009,
    IDC_COMMENT_EDIT = 1032,
    IDC_COMMENT = 1005,
  };
  static constexpr int kDrawTimer = 100;
  static const platform::DialogTemplate kTemplate;

  explicit CPreViewDlg(platform::CWnd* parent = nullptr);

  // Out: the comment last taken; empty until the Comment button took a text.
  QString Comment;
  // In: the picture shown on the page; empty draws no page.
  QString PicturePath;

  bool OnInitDialog() override;
  void OnTimer(int id) override;
  void OnOK() override;

  // The page of a page area of `client` size: white, the frame, the title, the picture
  // box with the picture stretched into it and the comment box. A picture that cannot be
  // read leaves its box empty.
  static QImage DrawPage(QSize client, const QString& picturePath, const QString& title, const QFont& font);

 private:
  void OnComment();

  QFont textFont_;
  CPreviewPage page_;
};

}  // namespace tessaro
