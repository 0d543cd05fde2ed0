#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "ui/update/logic/ServiceAddresses.h"
#include "ui/update/logic/UpdateCheck.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace corvina {

class THyperLink;

// Every modal window asked for by a queued call or timer goes through here: at once, or, while a
// run is active, after the run ends.
void ShowQueuedModal(std::function<void()> show);

// "Upgrade Notify" / "Check Update": cream, centred on the screen; two labels, a link, "Do not
// remind me again" (each click stores the choice) and "Close". The check runs on a worker; its
// result comes back through a queued call and fills and shows the window, or deletes it.
class TNotifyUpdateDlg final : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kNotifyCaption = "Upgrade Notify";
  static constexpr const char* kCheckCaption = "Check Update";

  // The automatic check at start: nothing when no version service is configured. Returns at once.
  static void NotifyUpdate(const TServiceAddresses& services, const std::string& registryFile = {});
  // The manual check: says so when no version service is configured. Returns at once.
  static void CheckUpdate(const TServiceAddresses& services, const std::string& registryFile = {});
  // Stops the checks still running and deletes their windows; the program's end calls it.
  static void CloseUpdateChecks();

  TNotifyUpdateDlg(bool automatic, TServiceAddresses services, std::string registryFile, QWidget* parent = nullptr);
  ~TNotifyUpdateDlg() override;

  // The program's full version by default.
  void SetRunningVersion(std::string fullVersion) { FFullVersion = std::move(fullVersion); }
  // Starts the worker; its result arrives through OnResult.
  void Start(const THttpOptions& http = {});
  // Fills the labels and the link; "Do not remind me again" as stored.
  void ShowTexts(const TUpdateTexts& texts, bool remindOff);

  QLabel* FirstLabel() const { return FFirstLabel; }
  QLabel* SecondLabel() const { return FSecondLabel; }
  THyperLink* Link() const { return FLink; }
  QCheckBox* RemindBox() const { return FRemindBox; }
  QPushButton* CloseButton() const { return FCloseButton; }

 private:
  void OnResult(const TUpdateCheckResult& result);
  void SaveRemind(bool remindOff);

  bool FAutomatic;
  TServiceAddresses FServices;
  std::string FRegistryFile;
  std::string FFullVersion;
  std::unique_ptr<TUpdateWorker> FWorker;
  QLabel* FFirstLabel = nullptr;
  QLabel* FSecondLabel = nullptr;
  THyperLink* FLink = nullptr;
  QCheckBox* FRemindBox = nullptr;
  QPushButton* FCloseButton = nullptr;
};

}  // namespace corvina
