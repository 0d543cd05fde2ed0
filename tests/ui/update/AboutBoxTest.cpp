/*
 * Checks the about box built by NewAboutBox: its title, product and version labels, icon and
 * default OK button, that support mail and homepage become links only when set, and that
 * ShowAboutBox runs it modally and returns once OK is clicked.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "ui/update/AboutBox.h"
#include "ui/update/ErrorReport.h"
#include "ui/update/HyperLink.h"
#include "ui/update/logic/VersionText.h"

namespace corvina {
namespace {

TEST(AboutBox, ShowsProductVersionAndIcon) {
  const std::unique_ptr<QDialog> box(NewAboutBox(nullptr, {}));
  EXPECT_EQ(box->windowTitle(), "About");
  EXPECT_EQ(box->findChild<QLabel*>("lblProduct")->text().toStdString(),
            "Corvina (" + TVersionText::Architecture() + ")");
  // The expected line uses the same TVersionText calls, so the test follows the version without
  // fixing it.
  EXPECT_EQ(box->findChild<QLabel*>("lblVersion")->text().toStdString(), TVersionText::AboutLine(TVersionText::Full()));
  EXPECT_FALSE(box->findChild<QLabel*>("imgIcon")->pixmap().isNull());
  EXPECT_TRUE(box->findChild<QPushButton*>("btnOK")->isDefault());
}

TEST(AboutBox, AddressesAreLinksWhenConfigured) {
  struct Case {
    const char* name;
    const char* mail;
    const char* homepage;
    const char* label;  // object name
    const char* text;
    const char* target;  // nullptr: a plain label, not a link
  };
  const Case cases[] = {
      {"SupportMail", "support@example.com", "", "lnkSupport", "support@example.com", "mailto:support@example.com"},
      {"Homepage", "", "https://example.com/corvina", "lnkHomepage", "https://example.com/corvina",
       "https://example.com/corvina"},
      {"NoSupportMail", "", "https://example.com", "lnkSupport", "(not configured)", nullptr},
      {"NoHomepage", "support@example.com", "", "lnkHomepage", "(not configured)", nullptr},
  };
  // A mail address gets a mailto: target; an empty value leaves a plain QLabel, which qobject_cast
  // to THyperLink turns into nullptr.
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    TServiceAddresses services;
    services.SupportMail = row.mail;
    services.Homepage = row.homepage;
    const std::unique_ptr<QDialog> box(NewAboutBox(nullptr, services));
    const auto* label = box->findChild<QLabel*>(row.label);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), row.text);
    const auto* link = qobject_cast<const THyperLink*>(label);
    if (row.target == nullptr) {
      EXPECT_EQ(link, nullptr);
    } else {
      ASSERT_NE(link, nullptr);
      EXPECT_EQ(link->Target(), row.target);
    }
  }
}

TEST(AboutBox, ShowAboutBoxReturnsOnOk) {
  QTimer clicker;
  // ShowAboutBox blocks in its own event loop, so a timer polls every 20 ms for the modal dialog
  // named AboutBox, clicks OK and stops.
  clicker.callOnTimeout([&] {
    auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (box == nullptr || box->objectName() != "AboutBox") return;
    box->findChild<QPushButton*>("btnOK")->click();
    clicker.stop();
  });
  clicker.start(20);
  ShowAboutBox(nullptr, {});
  // A stopped timer shows that the box was closed by that click.
  EXPECT_FALSE(clicker.isActive());
}

}  // namespace
}  // namespace corvina
