#pragma once

#include <functional>
#include <string>

#include <QDialog>
#include <QWidget>

class QLabel;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTabBar;

namespace corvina {

// "Rename Tab Name": the current caption and an edit pre-filled with it.
class TTabRenameDlg final : public QDialog {
  Q_OBJECT

 public:
  explicit TTabRenameDlg(QWidget* parent = nullptr);
  // The new caption, or nothing when cancelled or blank once trimmed.
  bool Execute(const QString& current, QString& renamed);
  QLineEdit* NameEdit() const { return FName; }
  QLabel* CurrentLabel() const { return FCurrent; }

 private:
  QLabel* FCurrent;
  QLineEdit* FName;
};

// The child windows of the main window with a tab strip of our own over them: a tab per child,
// the strip hidden while there is none. (Qt's tabbed mode activates the wrong tab on close and
// keeps an empty strip.) A child and its tab are linked by the sub-window.
class TMDIPager final : public QWidget {
  Q_OBJECT

 public:
  explicit TMDIPager(QWidget* parent = nullptr);

  // Makes the child with make() and shows it maximised under a new tab; when making it fails, a
  // "System Error" box names the support address and no tab is added. Returns the child or null.
  QWidget* AddChild(const std::function<QWidget*()>& make, const QString& caption);
  void ActivateChild(int index);
  int ChildCount() const;
  void CloseAllChildren();
  // Closes the child under the tab; renames a tab and its child (through the rename dialog).
  void CloseTab(int index);
  void RenameTab(int index);

  QTabBar* TabBar() const { return FTabs; }
  QMdiArea* Area() const { return FArea; }
  QMenu* TabMenu() const { return FTabMenu; }
  TTabRenameDlg& RenameDialog() const { return *FRenameDlg; }
  QWidget* Child(int index) const;
  void SetSupportAddress(const std::string& address) { FSupportAddress = address; }

 private:
  void ChildClosed(QMdiSubWindow* window);
  int IndexOf(QMdiSubWindow* window) const;

  QTabBar* FTabs;
  QMdiArea* FArea;
  QMenu* FTabMenu;
  TTabRenameDlg* FRenameDlg;
  int FMenuTab = -1;
  std::string FSupportAddress;
};

}  // namespace corvina
