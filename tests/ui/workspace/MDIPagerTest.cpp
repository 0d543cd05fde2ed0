/*
 * Tests the tabbed MDI pager: the tab strip's visibility, which tab becomes active after a close,
 * renaming, failed child creation, and closing all children. The fixture routes prompts to a
 * scripted prompt and shows the pager before any child is added. Closing takes effect through the
 * event loop, so tests call Settle before checking. Rename answers are queued on a timer before
 * RenameTab opens its modal dialog.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QTimer>

#include "support/ScriptedPrompt.h"
#include "ui/workspace/MDIPager.h"

namespace corvina {
namespace {

class TMDIPagerTest : public ::testing::Test {
 protected:
  // Scope is built from Prompt, which is declared before it, so errors from the pager reach
  // Prompt.Errors.
  TMDIPagerTest() : Scope(Prompt) {
    Pager.resize(800, 600);
    Pager.show();
  }
  QWidget* Add(const QString& caption) {
    // AddChild takes a factory that creates the child widget, so a failing factory can be tested
    // as well.
    return Pager.AddChild([&] { return new QLabel(caption); }, caption);
  }
  QString ActiveCaption() const {
    QMdiSubWindow* active = Pager.Area()->activeSubWindow();
    // Empty when no sub-window is active.
    return active != nullptr ? active->widget()->windowTitle() : QString();
  }
  void Settle() {
    // A few event passes let the queued closes and tab updates finish.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }
  // Answers the rename dialog once it is open.
  void AnswerRename(const QString& text, bool ok) {
    // Fires inside the dialog's own loop, after RenameTab has opened it.
    QTimer::singleShot(0, [this, text, ok] {
      Pager.RenameDialog().NameEdit()->setText(text);
      ok ? Pager.RenameDialog().accept() : Pager.RenameDialog().reject();
    });
  }

  test::TScriptedPrompt Prompt;
  test::TPromptScope Scope;
  TMDIPager Pager;
};

TEST_F(TMDIPagerTest, TheStripShowsOnlyWhileAChildIsOpen) {
  EXPECT_TRUE(Pager.TabBar()->isHidden());
  Add(" Query");
  EXPECT_FALSE(Pager.TabBar()->isHidden());
  EXPECT_EQ(Pager.ChildCount(), 1);
  Pager.CloseTab(0);
  Settle();
  EXPECT_EQ(Pager.ChildCount(), 0);
  EXPECT_TRUE(Pager.TabBar()->isHidden());
}

TEST_F(TMDIPagerTest, ClosingTheFirstOfThreeActivatesTheLast) {
  Add("one");
  Add("two");
  Add("three");
  Pager.ActivateChild(0);
  // With tab 0 gone, the last remaining tab (index 1, "three") becomes active. Closing that next
  // activates the tab before it.
  Pager.CloseTab(0);
  Settle();
  ASSERT_EQ(Pager.ChildCount(), 2);
  EXPECT_EQ(Pager.TabBar()->currentIndex(), 1);
  EXPECT_EQ(ActiveCaption(), "three");
  Pager.CloseTab(1);
  Settle();
  EXPECT_EQ(ActiveCaption(), "two") << "the tab before the closed one";
}

TEST_F(TMDIPagerTest, AChildClosedByItselfTakesItsTabAlong) {
  Add("one");
  QWidget* second = Add("two");
  // The widget's parent is its MDI sub-window, and closing that removes the tab too.
  second->parentWidget()->close();
  Settle();
  ASSERT_EQ(Pager.ChildCount(), 1);
  EXPECT_EQ(Pager.TabBar()->tabText(0), "one");
}

TEST_F(TMDIPagerTest, RenameSetsTheNameAsTypedAndIgnoresBlanks) {
  QWidget* child = Add("Query");
  // Blank names are ignored. Cancel changes nothing. Spaces around a name are kept.
  AnswerRename("   ", true);
  Pager.RenameTab(0);
  EXPECT_EQ(Pager.TabBar()->tabText(0), "Query");
  AnswerRename("other", false);
  Pager.RenameTab(0);
  EXPECT_EQ(Pager.TabBar()->tabText(0), "Query") << "Cancel changes nothing";
  AnswerRename(" a ", true);
  Pager.RenameTab(0);
  EXPECT_EQ(Pager.TabBar()->tabText(0), " a ");
  EXPECT_EQ(child->windowTitle(), " a ");
  EXPECT_EQ(Pager.RenameDialog().windowTitle(), "Rename Tab Name");
  // The label shows the name the tab had when the dialog last opened.
  EXPECT_EQ(Pager.RenameDialog().CurrentLabel()->text(), "Current Tab name: Query");
}

TEST_F(TMDIPagerTest, AChildThatCannotBeMadeIsReportedAndGetsNoTab) {
  Pager.SetSupportAddress("support@example.org");
  // The factory throws, so no tab is added and one "System Error" is shown that contains the
  // address set with SetSupportAddress.
  QWidget* child = Pager.AddChild([]() -> QWidget* { throw std::runtime_error("no memory"); }, "broken");
  EXPECT_EQ(child, nullptr);
  EXPECT_EQ(Pager.ChildCount(), 0);
  ASSERT_EQ(Prompt.Errors.size(), 1u);
  EXPECT_EQ(Prompt.ErrorTitles[0], "System Error");
  EXPECT_NE(Prompt.Errors[0].find("support@example.org"), std::string::npos);
}

TEST_F(TMDIPagerTest, CloseAllClosesEveryChild) {
  Add("one");
  Add("two");
  Pager.CloseAllChildren();
  Settle();
  EXPECT_EQ(Pager.ChildCount(), 0);
  EXPECT_TRUE(Pager.Area()->subWindowList().isEmpty());
}

}  // namespace
}  // namespace corvina
