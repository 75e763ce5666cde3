// The experiment title in its box on the skin: a title longer than the box is shortened to
// end in an ellipsis after a whole character, so no letter is cut at the box's right edge.
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QString>

#include "quillet/QuilletView.h"
#include "quillet/tests/StoreFixture.h"

namespace quillet_test {
namespace {

// The title's box in design units (the view scales it to the client).
const DesignRect kTitleBox{88, 75, 604, 111};

TEST(TitleCaption, ATitleTooLongForItsBoxIsNotCutThroughALetterAtTheEdge) {
  NullExports library;
  CMyGlobal global(library);
  CQuilletView view(global, nullptr);
  // The title's font as the view makes it: Arial with a 32-pixel cell.
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(28);
  const QFontMetrics metrics(font);
  const QString sentence = QStringLiteral(
      "Cooling of hot water in an open beaker WWWWMMMM measured every second with two probes");
  for (QSize client : {QSize(799, 599), QSize(1024, 768)}) {
    SCOPED_TRACE(testing::Message() << client.width() << " x " << client.height());
    const QRect box = CQuilletView::ScaleRect(kTitleBox, client);
    view.TitleCaption.clear();
    const QImage blank = view.Compose(client);
    int tooLong = 0;
    for (qsizetype length = 8; length <= sentence.size(); ++length) {
      view.TitleCaption = sentence.left(length);
      const QImage image = view.Compose(client);
      const QString folder = qEnvironmentVariable("VELTRIN_SHOTS");
      if (!folder.isEmpty() && (length == 31 || length == sentence.size())) {
        image.copy(box.adjusted(-20, -10, 20, 10))
            .save(QStringLiteral("%1/title-%2-%3.png").arg(folder).arg(client.width()).arg(length));
      }
      if (metrics.horizontalAdvance(view.TitleCaption) <= box.width()) continue;  // drawn whole
      ++tooLong;
      // Shortened before the edge: the last columns of the box show the skin alone.
      int ink = 0;
      for (int x = box.right() - 2; x <= box.right(); ++x) {
        for (int y = box.top(); y <= box.bottom(); ++y) ink += image.pixel(x, y) != blank.pixel(x, y) ? 1 : 0;
      }
      EXPECT_EQ(ink, 0) << length << " characters";
    }
    EXPECT_GT(tooLong, 10);
  }
}

}  // namespace
}  // namespace quillet_test
