/*
 * Checks the link widget's look, its click handling and when it asks the desktop to open a target,
 * with a scripted prompt catching the error reported for a missing local file. TextColor reads the
 * palette's WindowText colour, which is how the tests tell an unvisited link from a visited one.
 * Clicks are sent as press and release; each link is first resized to its size hint so the default
 * click point, the widget's centre, falls on the text.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFont>

#include "MouseClick.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "ui/update/HyperLink.h"

namespace corvina {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

QRgb TextColor(const QWidget& widget) { return widget.palette().color(QPalette::WindowText).rgba(); }

TEST(THyperLink, LooksLikeALink) {
  THyperLink link("support@example.com");
  EXPECT_EQ(TextColor(link), THyperLink::kLinkColor);
  EXPECT_TRUE(link.font().underline());
  EXPECT_EQ(link.font().pointSize(), 8);
  EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(link.toolTip(), "support@example.com");
}

TEST(THyperLink, ClickOpensTargetAndTurnsPurple) {
  test::TempDir dir;
  test::TScriptedPrompt prompt;
  test::TPromptScope scope(prompt);
  THyperLink link("Read me");
  // A path inside the temporary folder that was never written, so opening it fails with a known
  // error.
  link.SetTarget(dir.File("missing.txt"));
  link.resize(link.sizeHint());
  int clicks = 0;
  QObject::connect(&link, &THyperLink::clicked, [&] { ++clicks; });

  test::MouseClick(link);

  EXPECT_EQ(TextColor(link), THyperLink::kVisitedColor);
  EXPECT_TRUE(link.Visited());
  EXPECT_EQ(clicks, 1);
  // The desktop was asked: a missing local file is the one target it reports without a desktop.
  EXPECT_THAT(prompt.Errors, ElementsAre("The specified file was not found."));
}

TEST(THyperLink, ReleaseOutsideIsNoClick) {
  test::TScriptedPrompt prompt;
  test::TPromptScope scope(prompt);
  THyperLink link("Read me");
  link.SetTarget("/nonexistent/file.txt");
  link.resize(link.sizeHint());

  // Press and release both land outside the widget, so no click counts and the link stays
  // unvisited.
  test::MouseClick(link, QPoint(-5, -5));

  EXPECT_EQ(TextColor(link), THyperLink::kLinkColor);
  EXPECT_FALSE(link.Visited());
  EXPECT_THAT(prompt.Errors, IsEmpty());
}

TEST(THyperLink, WithoutTargetOnlyRaisesClicked) {
  test::TScriptedPrompt prompt;
  test::TPromptScope scope(prompt);
  THyperLink link("Report error and search the solution");
  link.resize(link.sizeHint());
  int clicks = 0;
  QObject::connect(&link, &THyperLink::clicked, [&] { ++clicks; });

  test::MouseClick(link);

  EXPECT_EQ(clicks, 1);
  // A click marks the link visited even when there is nothing to open.
  EXPECT_EQ(TextColor(link), THyperLink::kVisitedColor);
  EXPECT_THAT(prompt.Errors, IsEmpty());
}

}  // namespace
}  // namespace corvina
