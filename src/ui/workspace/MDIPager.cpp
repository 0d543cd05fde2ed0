/*
 * Keeps a QTabBar in step with the sub-windows of a QMdiArea. Each tab's data holds its
 * QMdiSubWindow, and a close watcher on every sub-window reports its closing, so the matching tab
 * is removed and the tab chosen by TPagerRules is activated. Tabs drive activation through
 * currentChanged, and the tab context menu closes or renames the tab under the pointer. Closing
 * always goes through the sub-window, so CloseTab, CloseAllChildren and a window closed by the
 * user all reach ChildClosed the same way.
 */
#include "ui/workspace/MDIPager.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include "platform/UserPrompt.h"
#include "ui/workspace/logic/PagerRules.h"

namespace corvina {

namespace {

// Tells the pager when a child's sub-window closes, whoever closes it.
class TCloseWatcher final : public QObject {
 public:
  // Parented to the sub-window, so the watcher is deleted together with it and watches it for its
  // whole life.
  TCloseWatcher(QMdiSubWindow* window, std::function<void(QMdiSubWindow*)> closed)
      : QObject(window), FWindow(window), FClosed(std::move(closed)) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == FWindow && event->type() == QEvent::Close) FClosed(FWindow);
    // Returning false lets the close go on; the watcher only observes it.
    return false;
  }

 private:
  QMdiSubWindow* FWindow;
  std::function<void(QMdiSubWindow*)> FClosed;
};

constexpr const char* kWindowProperty = "corvinaSubWindow";

}  // namespace

TTabRenameDlg::TTabRenameDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Rename Tab Name");
  FCurrent = new QLabel(this);
  FName = new QLineEdit(this);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText("OK");
  buttons->button(QDialogButtonBox::Cancel)->setText("Cancel");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* form = new QFormLayout;
  form->addRow(FCurrent);
  form->addRow("New Tab name: ", FName);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  setMinimumWidth(360);
}

bool TTabRenameDlg::Execute(const QString& current, QString& renamed) {
  FCurrent->setText("Current Tab name: " + current);
  FName->setText(current);
  // Selected so that typing replaces the old caption.
  FName->selectAll();
  if (exec() != QDialog::Accepted) return false;
  // The rules decide what is acceptable; an empty result, such as for a blank name, counts as no
  // rename.
  const auto caption = TPagerRules::RenamedCaption(FName->text().toStdString());
  if (!caption) return false;
  renamed = QString::fromStdString(*caption);
  return true;
}

TMDIPager::TMDIPager(QWidget* parent) : QWidget(parent) {
  FTabs = new QTabBar(this);
  FTabs->setExpanding(false);
  FTabs->setDocumentMode(true);
  FTabs->setContextMenuPolicy(Qt::CustomContextMenu);
  // Hidden until the first child is added, and hidden again when the last one closes.
  FTabs->hide();
  FArea = new QMdiArea(this);
  FArea->setViewMode(QMdiArea::SubWindowView);
  FArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  FArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  FRenameDlg = new TTabRenameDlg(this);
  FTabMenu = new QMenu(this);
  FTabMenu->addAction("Close", this, [this] { CloseTab(FMenuTab); });
  FTabMenu->addAction("Rename", this, [this] { RenameTab(FMenuTab); });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(FTabs);
  layout->addWidget(FArea, 1);

  connect(FTabs, &QTabBar::currentChanged, this, [this](int index) {
    // currentChanged sends -1 when the last tab goes, and there is nothing to activate then.
    if (index < 0) return;
    if (auto* window = FTabs->tabData(index).value<QMdiSubWindow*>()) FArea->setActiveSubWindow(window);
  });
  connect(FTabs, &QTabBar::customContextMenuRequested, this, [this](const QPoint& at) {
    const int index = FTabs->tabAt(at);
    if (index < 0) return;
    // Remembered for the menu's actions, which run after the popup closes; the tab is activated
    // first so the user sees which child the action will affect.
    FMenuTab = index;
    ActivateChild(index);
    FTabMenu->popup(FTabs->mapToGlobal(at));
  });
}

QWidget* TMDIPager::AddChild(const std::function<QWidget*()>& make, const QString& caption) {
  QWidget* child = nullptr;
  try {
    // A throw from make() is reported here and leaves no tab and no sub-window behind.
    child = make();
  } catch (const std::exception& e) {
    const std::string address = FSupportAddress.empty() ? std::string("the support of Corvina") : FSupportAddress;
    CurrentUserPrompt().ShowError(
        std::string("The window could not be created: ") + e.what() + "\nPlease report this to " + address + ".",
        "System Error");
    return nullptr;
  }
  // Both the child and its sub-window are deleted when closed, so closing a tab frees everything
  // it showed.
  child->setAttribute(Qt::WA_DeleteOnClose);
  child->setWindowTitle(caption);
  QMdiSubWindow* window = FArea->addSubWindow(child);
  window->setAttribute(Qt::WA_DeleteOnClose);
  child->setProperty(kWindowProperty, QVariant::fromValue(static_cast<QObject*>(window)));
  new TCloseWatcher(window, [this](QMdiSubWindow* closed) { ChildClosed(closed); });
  const int index = FTabs->addTab(caption);
  // The tab data is the only link from a tab back to its window; IndexOf, Child and the activation
  // code all read it.
  FTabs->setTabData(index, QVariant::fromValue(window));
  window->showMaximized();
  FTabs->show();
  FTabs->setCurrentIndex(index);
  // Needed besides setCurrentIndex. For the first tab, addTab already makes index 0 current while
  // its data is still unset, so setCurrentIndex(0) emits nothing and the window would stay
  // inactive.
  FArea->setActiveSubWindow(window);
  return child;
}

void TMDIPager::ActivateChild(int index) {
  if (index < 0 || index >= FTabs->count()) return;
  FTabs->setCurrentIndex(index);
  if (auto* window = FTabs->tabData(index).value<QMdiSubWindow*>()) FArea->setActiveSubWindow(window);
}

int TMDIPager::ChildCount() const { return FTabs->count(); }

QWidget* TMDIPager::Child(int index) const {
  if (index < 0 || index >= FTabs->count()) return nullptr;
  auto* window = FTabs->tabData(index).value<QMdiSubWindow*>();
  return window != nullptr ? window->widget() : nullptr;
}

void TMDIPager::CloseAllChildren() {
  // Runs backwards because each close removes its tab at once through ChildClosed: with three
  // tabs, indexes 2, 1 and 0 each stay valid as the strip shrinks.
  for (int i = FTabs->count() - 1; i >= 0; --i) CloseTab(i);
}

void TMDIPager::CloseTab(int index) {
  if (index < 0 || index >= FTabs->count()) return;
  // The tab is not removed here; the close event reaches the watcher, and ChildClosed removes it.
  if (auto* window = FTabs->tabData(index).value<QMdiSubWindow*>()) window->close();
}

void TMDIPager::RenameTab(int index) {
  if (index < 0 || index >= FTabs->count()) return;
  QString renamed;
  if (!FRenameDlg->Execute(FTabs->tabText(index), renamed)) return;
  FTabs->setTabText(index, renamed);
  // Keeps the child's window title equal to the tab text.
  if (QWidget* child = Child(index)) child->setWindowTitle(renamed);
}

int TMDIPager::IndexOf(QMdiSubWindow* window) const {
  for (int i = 0; i < FTabs->count(); ++i) {
    if (FTabs->tabData(i).value<QMdiSubWindow*>() == window) return i;
  }
  return -1;
}

void TMDIPager::ChildClosed(QMdiSubWindow* window) {
  const int removed = IndexOf(window);
  // Nothing to do when the window has no tab, for example when its close was already handled.
  if (removed < 0) return;
  // Blocks currentChanged for the rest of the method, so QTabBar's own pick after removeTab
  // activates no window; for the same reason the chosen window is activated explicitly below.
  const QSignalBlocker blocker(FTabs);
  FTabs->removeTab(removed);
  // Asks the rules for the tab to show, given the removed index and the count left; no value means
  // no tabs remain.
  const auto next = TPagerRules::TabAfterClose(removed, FTabs->count());
  if (!next) {
    FTabs->hide();
    return;
  }
  FTabs->setCurrentIndex(*next);
  if (auto* active = FTabs->tabData(*next).value<QMdiSubWindow*>()) FArea->setActiveSubWindow(active);
}

}  // namespace corvina
