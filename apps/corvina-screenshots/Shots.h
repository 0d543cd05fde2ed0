#pragma once

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace corvina {
class TDBObjectFactory;
}

namespace corvina::shots {

// One window to picture: Make builds it with realistic content and returns it unshown (the
// caller shows it, grabs it and deletes it). Name is the PNG's name without extension.
struct TShot {
  std::string Name;
  std::function<QWidget*()> Make;
};
using TShotList = std::vector<TShot>;

// Each area of the windows adds its own.
void AddWorkspaceShots(TShotList& shots);
void AddLogonShots(TShotList& shots);
void AddUpdateShots(TShotList& shots);
void AddWizardShots(TShotList& shots);
void AddSqlShots(TShotList& shots);
void AddTableShots(TShotList& shots);
void AddTaskShots(TShotList& shots);
void AddRunShots(TShotList& shots);

// A wizard page belongs to its wizard: its picture is taken while the wizard lives, shown as a label.
QWidget* PagePicture(QWidget* page);

// The demo schema of the examples on the test server, with a few orders; logged on at first use.
TDBObjectFactory& DemoFactory();

}  // namespace corvina::shots
