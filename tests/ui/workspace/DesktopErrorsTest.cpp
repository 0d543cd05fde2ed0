/*
 * Runs the desktop program's windowed start with its hooks replaced, to check that unhandled
 * errors are logged and reported once each. SetErrorReporter records each report, and the
 * unhandled-error handler forwards to TApp. The windowed runner then throws from a guarded slot, a
 * timer and a modal dialog's loop. The test checks the reports, their database flags and the
 * exception log file, and that the event loop still runs afterwards.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>

#include "app/Corvina.h"
#include "db/UniConnection.h"
#include "platform/Paths.h"
#include "support/TempDir.h"
#include "ui/workspace/logic/UnhandledErrors.h"

namespace corvina {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Returns the whole file, or an empty string when nothing can be read.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The windowed run as the desktop program sets it up, with a recording error reporter instead of
// the report dialog: errors thrown from a slot, a timer and inside a modal dialog's loop.
TEST(DesktopErrors, AreLoggedAndShownOnceEachAndTheProgramGoesOn) {
  test::TempDir dir;  // points the per-user folders at itself
  const char* argv[] = {"corvina"};
  // Only the program name is given, so the run starts with no command-line options.
  TApp::SetCommandLine(1, argv);
  std::vector<std::string> reports;
  std::vector<bool> databaseFlags;
  TApp::SetErrorReporter([&](const std::string& text, bool fromDatabase) {
    reports.push_back(text);
    databaseFlags.push_back(fromDatabase);
  });
  SetUnhandledErrorHandler([](const std::string& message, bool fromDatabase) {
    TApp::Instance().OnUnhandledException(message, fromDatabase);
  });
  bool stillAnswers = false;
  TPellora::SetWindowedRunner([&](TPellora&) {
    QPushButton button("throw");
    // The slot throws inside Guarded, so this error goes through the handler rather than out of
    // click().
    QObject::connect(&button, &QPushButton::clicked, [] { Guarded([] { throw std::runtime_error("from a slot"); }); });
    button.click();
    // A TDBError is the one report expected with its database flag set.
    QTimer::singleShot(0, [] { throw TDBError("from a timer", 2013); });
    QApplication::processEvents();
    QDialog dialog;
    QTimer::singleShot(0, &dialog, [] { throw std::runtime_error("inside a modal loop"); });
    // Accepting after 20 ms ends exec(), so the test goes on after the error thrown inside the
    // dialog.
    QTimer::singleShot(20, &dialog, &QDialog::accept);
    dialog.exec();
    // Runs only if the event loop still dispatches after the three errors.
    QTimer::singleShot(0, [&] { stillAnswers = true; });
    QApplication::processEvents();
    return kExitSuccess;
  });
  EXPECT_EQ(TCorvina::Instance().Run(), kExitSuccess);
  // The hooks capture locals by reference, so they are cleared before those locals go out of
  // scope.
  TPellora::SetWindowedRunner(nullptr);
  TApp::SetErrorReporter(nullptr);
  SetUnhandledErrorHandler(nullptr);

  EXPECT_THAT(reports, ElementsAre("from a slot", "from a timer", "inside a modal loop"));
  EXPECT_THAT(databaseFlags, ElementsAre(false, true, false));
  EXPECT_TRUE(stillAnswers);
  const std::string log = ReadFile(TPaths::ExceptionLogFile());
  EXPECT_THAT(log, HasSubstr("from a slot"));
  EXPECT_THAT(log, HasSubstr("from a timer"));
  EXPECT_THAT(log, HasSubstr("inside a modal loop"));
}

}  // namespace
}  // namespace corvina
