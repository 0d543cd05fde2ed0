#pragma once

#include <functional>
#include <string>

class QDialog;
class QWidget;

namespace corvina {

class TDBObjectFactory;
class TMDIPager;
class TSqlForm;

// The child windows of the main window.
class TFormManager {
 public:
  TFormManager() = default;
  virtual ~TFormManager() = default;
  TFormManager(const TFormManager&) = delete;
  TFormManager& operator=(const TFormManager&) = delete;

  virtual void ActivateChild(int index) = 0;
  virtual int ChildCount() const = 0;
  virtual void CloseAllChildren() = 0;
};

class TMDIFormManager : public TFormManager {
 public:
  TMDIFormManager(QWidget& mainWindow, TMDIPager& pager) : FMainWindow(mainWindow), FPager(pager) {}  // borrowed
  void ActivateChild(int index) override;
  int ChildCount() const override;
  void CloseAllChildren() override;

  QWidget& MainWindow() const { return FMainWindow; }
  TMDIPager& Pager() const { return FPager; }

 private:
  QWidget& FMainWindow;
  TMDIPager& FPager;
};

class TConvertFormManager : public TMDIFormManager {
 public:
  using TMDIFormManager::TMDIFormManager;
};

// The windows the main window opens: SQL windows come with the database workspace; the log
// window is here.
class TDBConvertFormManager final : public TConvertFormManager {
 public:
  using TConvertFormManager::TConvertFormManager;

  // The database SQL windows are bound to (borrowed; the application's destination database).
  void SetDBFactory(TDBObjectFactory* factory) { FDBFactory = factory; }

  // SQL windows: " Query"; " " + the file name; " " + the statement, run at once.
  TSqlForm* NewQueryWindow();
  TSqlForm* OpenSqlFileWindow(const std::string& path);
  TSqlForm* OpenTableDataWindow(const std::string& statement);
  // Modal "Log": the in-memory log, password literals masked.
  void ShowLogWindow();
  static QDialog* NewLogWindow(QWidget* parent);
  void ShowTaskList();

 private:
  TSqlForm* AddSqlWindow(const std::string& caption, const std::function<void(TSqlForm&)>& prepare);

  TDBObjectFactory* FDBFactory = nullptr;
};

// The main window's work area: holds the form manager.
class TWorkspace {
 public:
  explicit TWorkspace(TDBConvertFormManager& manager) : FFormManager(manager) {}  // borrowed
  TDBConvertFormManager& FormManager() const { return FFormManager; }

 private:
  TDBConvertFormManager& FFormManager;
};

}  // namespace corvina
