// Test binaries also run at build time (test discovery), where no display may exist:
// they default to the offscreen platform on their own.
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#if defined(__SANITIZE_ADDRESS__)
  // Programs that a test starts (the logger, the announcer, the tools) load the display's and
  // the system's libraries, built without frame pointers: the leak checker's fast unwinder
  // stops in them, and the suppressions, which name those libraries, would not match. Their
  // allocations are traced by the full unwinder; this process has parsed its options already
  // and keeps the fast one. Options given outside come last and win.
  qputenv("LSAN_OPTIONS", "suppressions=" VELTRIN_SOURCE_DIR "/cmake/lsan.supp:fast_unwind_on_malloc=0:" +
                              qgetenv("LSAN_OPTIONS"));
#endif
  ::testing::InitGoogleTest(&argc, argv);
  // The application object also switches the C library's locale, as it does in the
  // programs: code that depends on the locale shows it here.
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
