/*
 * Checks that the database information dialog fills its read-only memo on each show from the text
 * the callback returns, and that Copy puts the whole text on the clipboard.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>

#include "ui/workspace/DBInfoDlg.h"

namespace corvina {
namespace {

TEST(DBInfoDlgTest, ShowsTheTargetWhenConnectedAndCopiesTheWholeText) {
  std::string info = "DB Type: Mysql\r\nVersion: 10.11.6-MariaDB";
  TDBInfoDlg dialog([&info] { return info; });
  EXPECT_EQ(dialog.windowTitle(), "Database Information");
  dialog.show();
  // The "\r\n" breaks come out as "\n", with a "[Target DB]" heading and a trailing newline.
  EXPECT_EQ(dialog.Memo()->toPlainText(), "[Target DB]\nDB Type: Mysql\nVersion: 10.11.6-MariaDB\n");
  EXPECT_TRUE(dialog.Memo()->isReadOnly());
  dialog.Copy();
  EXPECT_EQ(QApplication::clipboard()->text(), dialog.Memo()->toPlainText());
  dialog.hide();
  info.clear();
  dialog.show();
  // An empty text leaves the memo empty, so the earlier text is not kept.
  EXPECT_TRUE(dialog.Memo()->toPlainText().isEmpty()) << "cleared on every show";
}

}  // namespace
}  // namespace corvina
