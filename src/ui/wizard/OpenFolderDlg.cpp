/*
 * Builds the folder-source page and the view that the wizard logic drives it through.
 * TOpenFolderDlg lays out named controls. The package's Attach looks them up and keeps the page,
 * and CreateView looks them up again into a TFolderControls for a new TQtFolderChoiceView.
 * Changing the folder, filter or recursive box fires an OnChange event that clears the last scan
 * and shows a timed hint. Preview runs the scan through OnScan and shows its count and first file.
 */
#include "ui/wizard/OpenFolderDlg.h"

#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "platform/UserPrompt.h"
#include "ui/wizard/PageControls.h"
#include "ui/wizard/logic/SourcePageRules.h"
#include "ui/workspace/logic/UnhandledErrors.h"

namespace corvina {

namespace {

bool FolderExists(const std::string& folder) {
  // stat follows links. The function returns true only for an existing directory and false on any
  // stat error.
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void BrowseFolder(QWidget* parent, QLineEdit* edit) {
  // The dialog starts at the edit's current text. An empty result means the user cancelled, and
  // the edit is left alone.
  const QString folder = QFileDialog::getExistingDirectory(parent, "Select Folder", edit->text());
  if (folder.isEmpty()) return;
  edit->setText(folder);
  // setText has already fired textChanged. The emit makes a browse also look like a finished
  // manual edit to anything connected to editingFinished.
  emit edit->editingFinished();
}

// Pointers to the page's controls, looked up by object name in CreateView.
struct TFolderControls {
  QLineEdit* DataFolder = nullptr;
  QComboBox* Filter = nullptr;
  QCheckBox* Recursive = nullptr;
  QLabel* FileCount = nullptr;
  QPushButton* Preview = nullptr;
  QLabel* HintPreview = nullptr;
  QCheckBox* MoveFiles = nullptr;
  QLineEdit* MoveToFolder = nullptr;
  QLabel* MoveToLabel = nullptr;
  QCheckBox* FileNameAsColumn = nullptr;
  QCheckBox* WithoutExt = nullptr;
  QLabel* FirstFile = nullptr;  // optional
};

class TQtFolderChoiceView final : public TFolderChoiceView {
 public:
  explicit TQtFolderChoiceView(const TFolderControls& c) : FC(c) {
    // Single-shot, so the hint hides once, kPreviewHintMs after the last scan reset. Each new
    // reset restarts the timer.
    FHintTimer.setSingleShot(true);
    // Each connection uses a control as its context object, so Qt drops the connection when that
    // control is destroyed.
    QObject::connect(&FHintTimer, &QTimer::timeout, FC.HintPreview, [this] { FC.HintPreview->hide(); });
    QObject::connect(FC.DataFolder, &QLineEdit::textChanged, FC.DataFolder, [this] { On("edtDataFolder"); });
    QObject::connect(FC.Filter, &QComboBox::currentTextChanged, FC.Filter, [this] { On("cbbFilter"); });
    QObject::connect(FC.Recursive, &QCheckBox::toggled, FC.Recursive, [this] { On("chkRecursive"); });
    QObject::connect(FC.Preview, &QPushButton::clicked, FC.Preview, [this] { Guarded([this] { Preview(); }); });
    // These toggles enable their dependent controls directly, with no wizard event.
    QObject::connect(FC.FileNameAsColumn, &QCheckBox::toggled, FC.WithoutExt,
                     [this](bool on) { FC.WithoutExt->setEnabled(on); });
    QObject::connect(FC.MoveFiles, &QCheckBox::toggled, FC.MoveToFolder, [this](bool on) {
      FC.MoveToFolder->setEnabled(on);
      FC.MoveToLabel->setEnabled(on);
    });
    // A change to any of the three scan inputs makes the shown scan stale.
    for (const char* name : {"edtDataFolder", "cbbFilter", "chkRecursive"}) {
      RegisterEvent(name, "OnChange", [this] { ScanVoid(); });
    }
  }

  TFolderChoiceValues Values() const override {
    TFolderChoiceValues v;
    v.DataFolder = Ss(FC.DataFolder->text().trimmed());
    v.Filter = Ss(FC.Filter->currentText());
    v.Recursive = FC.Recursive->isChecked();
    v.FileNameAsColumn = FC.FileNameAsColumn->isChecked();
    v.WithoutFileExt = FC.WithoutExt->isChecked();
    v.MoveFiles = FC.MoveFiles->isChecked();
    v.MoveToFolder = Ss(FC.MoveToFolder->text().trimmed());
    return v;
  }

  void SetValues(const TFolderChoiceValues& v) override {
    const TMutedEvents muted(this);
    FC.DataFolder->setText(Qs(v.DataFolder));
    FC.Filter->setCurrentText(Qs(v.Filter));
    FC.Recursive->setChecked(v.Recursive);
    FC.FileNameAsColumn->setChecked(v.FileNameAsColumn);
    FC.WithoutExt->setChecked(v.WithoutFileExt);
    FC.MoveFiles->setChecked(v.MoveFiles);
    FC.MoveToFolder->setText(Qs(v.MoveToFolder));
  }

  void ShowScan(const TFolderScanResult& scan) override {
    FC.FileCount->setText(Qs(FileCountText(scan.FileCount)));
    if (FC.FirstFile != nullptr) FC.FirstFile->setText(Qs(FirstFileText(scan.FirstFile)));
  }

  void FocusFolder() override { FC.DataFolder->setFocus(); }

  void ReportBlankFolder() override {
    CurrentUserPrompt().ShowMessage("Please select a data folder.");
    FocusFolder();
  }

  // CheckFolderChoice gets FolderExists as its folder test, and an empty result means the values
  // are valid. The problem's Control is an object name searched across the whole window, so the
  // focus can land on any named control.
  bool Validate() override {
    const auto problem = CheckFolderChoice(Values(), &FolderExists);
    if (!problem) return true;
    CurrentUserPrompt().ShowMessage(problem->Message);
    if (auto* control = FC.DataFolder->window()->findChild<QWidget*>(Qs(problem->Control))) control->setFocus();
    return false;
  }

 private:
  // Routes a Qt signal through the event registered for this control name, inside Guarded.
  void On(const char* control) {
    Guarded([&] { Fire(control, "OnChange"); });
  }

  // Tells the logic through OnScanCleared, puts the labels back to bare captions, and shows the
  // preview hint, so a count from older inputs is never left on screen.
  void ScanVoid() {
    if (OnScanCleared) OnScanCleared();
    FC.FileCount->setText("Files :");
    if (FC.FirstFile != nullptr) FC.FirstFile->setText("First File :");
    FC.HintPreview->setText(Qs(PreviewHintText()));
    FC.HintPreview->show();
    FHintTimer.start(kPreviewHintMs);
  }

  // Preview hides the hint. Without OnScan nothing happens. A scan that finds files calls Changed.
  // Zero files shows NoFileText for the current filter and does not call Changed.
  void Preview() {
    FHintTimer.stop();
    FC.HintPreview->hide();
    if (!OnScan) return;
    const TFolderScanResult scan = OnScan();
    ShowScan(scan);
    if (scan.FileCount > 0) {
      Changed(nullptr);
    } else {
      CurrentUserPrompt().ShowMessage(NoFileText(Ss(FC.Filter->currentText())));
    }
  }

  TFolderControls FC;
  QTimer FHintTimer;
};

}  // namespace

// The object names given here are how the package, the events and Validate find the controls, so
// renaming one breaks those lookups.
TOpenFolderDlg::TOpenFolderDlg(TObject* owner) : TWizardDlg(owner) {
  setObjectName("OpenFolderDlg");
  QWidget* area = WorkArea();
  auto* grid = new QGridLayout(area);
  grid->addWidget(new QLabel("Data Folder", area), 0, 0);
  auto* folder = Named(new QLineEdit(area), "edtDataFolder");
  grid->addWidget(folder, 0, 1, 1, 2);
  auto* browse = Named(new QPushButton("...", area), "btnDataFolder");
  grid->addWidget(browse, 0, 3);
  connect(browse, &QPushButton::clicked, this, [this, folder] { BrowseFolder(this, folder); });
  grid->addWidget(new QLabel("Filter", area), 1, 0);
  auto* filter = Named(new QComboBox(area), "cbbFilter");
  filter->setEditable(true);
  grid->addWidget(filter, 1, 1);
  grid->addWidget(Named(new QCheckBox("Recursive Folders", area), "chkRecursive"), 1, 2);
  grid->addWidget(Named(new QPushButton("Preview", area), "btnPreview"), 2, 0);
  grid->addWidget(Named(new QLabel("Files:", area), "lblFileCount"), 2, 1, 1, 3);
  auto* hint = Named(new QLabel(area), "hintPreview");
  hint->setStyleSheet("QLabel { background: #FFFFE1; border: 1px solid #767676; padding: 4px; }");
  hint->hide();
  grid->addWidget(hint, 3, 0, 1, 4);
  grid->addWidget(Named(new QLabel("First File: ", area), "lblFirstFile"), 4, 0, 1, 4);
  grid->addWidget(Named(new QCheckBox("FileName As Column", area), "chkFileNameAsColumn"), 5, 0, 1, 2);
  auto* withoutExt = Named(new QCheckBox("Without File Ext", area), "chkWithoutExt");
  // WithoutExt, MoveToLabel and MoveToFolder start disabled. The view's toggled handlers enable
  // them along with their check boxes.
  withoutExt->setEnabled(false);
  grid->addWidget(withoutExt, 5, 2, 1, 2);
  grid->addWidget(
      Named(new QCheckBox("After Converting, move successful files to another folder", area), "chkMoveFiles"), 6, 0,
      1, 4);
  auto* moveLabel = Named(new QLabel("Move To Folder", area), "lblMoveToFolder");
  moveLabel->setEnabled(false);
  grid->addWidget(moveLabel, 7, 0);
  auto* moveTo = Named(new QLineEdit(area), "edtMoveToFolder");
  moveTo->setEnabled(false);
  grid->addWidget(moveTo, 7, 1, 1, 2);
  auto* browseMove = Named(new QPushButton("...", area), "btnMoveToFolder");
  grid->addWidget(browseMove, 7, 3);
  connect(browseMove, &QPushButton::clicked, this, [this, moveTo] { BrowseFolder(this, moveTo); });
  grid->setColumnStretch(1, 1);
  // Row 8 is empty and takes the spare height, so the rows above stay at the top.
  grid->setRowStretch(8, 1);
}

// The blocker stops clear and the new items from firing cbbFilter's change signals. Afterwards the
// first filter item is current.
void TOpenFolderDlg::SetFileMask(const std::string& mask) {
  auto* filter = findChild<QComboBox*>("cbbFilter");
  const QSignalBlocker blocker(filter);
  filter->clear();
  for (const std::string& item : FilterItems(mask)) filter->addItem(Qs(item));
  filter->setCurrentIndex(0);
}

void TQtFolderChoiceUIPackage::Attach(TObject* page) {
  // Looks up each control that CreateView will need but keeps only the page. CreateView looks the
  // controls up again from FPage.
  for (const char* name : {"edtDataFolder", "edtMoveToFolder"}) FindControl<QLineEdit>(page, name);
  FindControl<QComboBox>(page, "cbbFilter");
  for (const char* name : {"chkRecursive", "chkMoveFiles", "chkFileNameAsColumn", "chkWithoutExt"}) {
    FindControl<QCheckBox>(page, name);
  }
  for (const char* name : {"lblFileCount", "hintPreview", "lblMoveToFolder"}) FindControl<QLabel>(page, name);
  FindControl<QPushButton>(page, "btnPreview");
  FPage = page;
}

std::unique_ptr<TFolderChoiceView> TQtFolderChoiceUIPackage::CreateView() {
  TFolderControls c;
  c.DataFolder = FindControl<QLineEdit>(FPage, "edtDataFolder");
  c.Filter = FindControl<QComboBox>(FPage, "cbbFilter");
  c.Recursive = FindControl<QCheckBox>(FPage, "chkRecursive");
  c.FileCount = FindControl<QLabel>(FPage, "lblFileCount");
  c.Preview = FindControl<QPushButton>(FPage, "btnPreview");
  c.HintPreview = FindControl<QLabel>(FPage, "hintPreview");
  c.MoveFiles = FindControl<QCheckBox>(FPage, "chkMoveFiles");
  c.MoveToFolder = FindControl<QLineEdit>(FPage, "edtMoveToFolder");
  c.MoveToLabel = FindControl<QLabel>(FPage, "lblMoveToFolder");
  c.FileNameAsColumn = FindControl<QCheckBox>(FPage, "chkFileNameAsColumn");
  c.WithoutExt = FindControl<QCheckBox>(FPage, "chkWithoutExt");
  // lblFirstFile is looked up with false, so FirstFile may be null.
  c.FirstFile = FindControl<QLabel>(FPage, "lblFirstFile", false);
  return std::make_unique<TQtFolderChoiceView>(c);
}

}  // namespace corvina
