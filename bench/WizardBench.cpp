// The wizard's source pages on large inputs: a file of gigabytes (sparse past its first lines),
// a folder of many files and a download from the local test server. Prints medians in
// milliseconds; run by hand, never by the tests.
//   corvina_bench_wizard WORK_DIR [files=10000] [download_mb=100]
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/ClassRegistration.h"
#include "app/PelloraSessionObjectFactory.h"
#include "app/WizardObjectFactory.h"
#include "model/ConvertTypeOptions.h"
#include "model/SessionManager.h"
#include "platform/EventPump.h"
#include "platform/UserPrompt.h"
#include "text/TxtFileLineCounter.h"
#include "ui/wizard/OpenUrlDlg.h"
#include "ui/wizard/logic/ConvertWizard.h"
#include "ui/workspace/QtServices.h"
#include "ui/workspace/UiClasses.h"

namespace corvina {
namespace {

using TClockType = std::chrono::steady_clock;

// Milliseconds elapsed on the steady clock since start.
double Ms(TClockType::time_point start) {
  return std::chrono::duration<double, std::milli>(TClockType::now() - start).count();
}

// Takes a copy, so the caller's order is untouched. With an even count it returns the upper
// middle: for {4, 1, 3, 2} it gives 3.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// ru_maxrss is the peak so far, never the current size, so a later reading can only be equal or
// larger.
long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Counts each Pump call that reaches it, and runs Qt's pending events so the pages stay live while
// they work.
class TCountingPump final : public TThrottledEventPump {
 public:
  int Pumps = 0;

 protected:
  void Pump() override {
    ++Pumps;
    QApplication::processEvents();
  }
};

// WizardFactory takes Factory in its initializer, so Factory must stay declared above it to be
// constructed first.
struct TWizardSet {
  TPelloraSessionObjectFactory Factory;
  TSessionWizardFactory WizardFactory{Factory};
  TSessionManager Manager;
};

// 8 MB of orders, then a sparse tail up to the size.
std::string BigFile(const std::string& dir, std::int64_t size) {
  // Rows are written until the stream passes 8 MiB, checked after each row. truncate then extends
  // the file to size, and the extension reads back as zero bytes. On failure the error is printed
  // and the shorter file is still used.
  const std::string path = dir + "/big.csv";
  {
    std::ofstream out(path, std::ios::binary);
    out << "order_id,customer,order_date,amount\n";
    for (int i = 0; out.tellp() < 8 * 1024 * 1024; ++i) {
      out << i << ",customer " << i % 977 << ",2024-01-" << (i % 28 + 1) << "," << i % 1000 << ".25\n";
    }
  }
  if (::truncate(path.c_str(), size) != 0) std::perror("truncate");
  return path;
}

void FilePage(const std::string& dir) {
  // 3 GiB, so the file is mostly the sparse tail.
  const std::int64_t size = std::int64_t{3} << 30;
  const std::string path = BigFile(dir, size);
  TWizardSet set;
  auto type = TConvertTypeOptions::CreateFromConvertType("TxtToTable");
  std::vector<double> times;
  for (int run = 0; run < 5; ++run) {
    // Each run clears the line-count cache and builds a new wizard, so no run reuses an earlier
    // run's count.
    TFileLineCountCache::Clear();
    T1To1Wizard wizard(*type, set.WizardFactory, set.Manager);
    wizard.Build();
    auto* page = dynamic_cast<QWidget*>(wizard.SourcePage());
    auto* edit = page->findChild<QLineEdit*>("edtDataFile");
    // The timing spans from setting the path to the handlers run by editingFinished, as when a
    // user types the path and leaves the field.
    const auto start = TClockType::now();
    edit->setText(QString::fromStdString(path));
    edit->setModified(true);
    emit edit->editingFinished();
    times.push_back(Ms(start));
    // The labels and the cache size are printed once, from the first run.
    if (run == 0) {
      std::printf("file page: %s, delimiter \"%s\", %d preview lines, line-count cache entries %zu\n",
                  page->findChild<QLabel*>("lblFileSize")->text().toUtf8().constData(),
                  page->findChild<QComboBox*>("cbbDelimiter")->currentText().toUtf8().constData(),
                  page->findChild<QPlainTextEdit*>("edtFileData")->document()->blockCount(),
                  TFileLineCountCache::Size());
    }
  }
  std::printf("file page on a %.1f GB file: size, preview and layout, median %.1f ms of 5\n",
              static_cast<double>(size) / (1 << 30), Median(times));
  // What choosing the file cost when the reader counted every line on opening.
  const auto start = TClockType::now();
  // Reads the whole file, zero tail included, to show the cost that opening the file no longer
  // pays.
  const std::int32_t lines = TTxtFileLineCounter::CountLines(path);
  std::printf("baseline: counting its %d lines takes %.1f ms\n", lines, Ms(start));
  std::filesystem::remove(path);
}

void FolderPage(const std::string& dir, int files) {
  const std::string folder = dir + "/many";
  std::filesystem::create_directories(folder);
  // Each file holds a header and one row.
  for (int i = 0; i < files; ++i) std::ofstream(folder + "/f" + std::to_string(i) + ".csv") << "id\n1\n";
  TWizardSet set;
  auto type = TConvertTypeOptions::CreateFromConvertType("TxtSetToTable");
  TNTo1Wizard wizard(*type, set.WizardFactory, set.Manager);
  wizard.Build();
  auto* page = dynamic_cast<QWidget*>(wizard.SetPage());
  // Folder and filter are set before the pump is installed, so only the preview clicks are
  // counted.
  page->findChild<QLineEdit*>("edtDataFolder")->setText(QString::fromStdString(folder));
  page->findChild<QComboBox*>("cbbFilter")->setCurrentText("*.csv");
  // The counter runs across all five previews, so the printed count is their total.
  TCountingPump pump;
  SetCurrentEventPump(&pump);
  std::vector<double> times;
  for (int run = 0; run < 5; ++run) {
    const auto start = TClockType::now();
    page->findChild<QPushButton*>("btnPreview")->click();
    times.push_back(Ms(start));
  }
  // Reset before pump is destroyed at the end of the function.
  SetCurrentEventPump(nullptr);
  std::printf("folder page, %d files: \"%s\", preview median %.1f ms of 5, %d pumps in all\n", files,
              page->findChild<QLabel*>("lblFileCount")->text().toUtf8().constData(), Median(times), pump.Pumps);
  std::filesystem::remove_all(folder);
}

void UrlPage(const std::string& dir, int megabytes) {
  // Without the test server's address the page is skipped, and the other results still print.
  const char* base = std::getenv("CORVINA_TEST_HTTP_URL");
  if (base == nullptr) {
    std::printf("URL page: skipped, no CORVINA_TEST_HTTP_URL (start scripts/services/http.sh)\n");
    return;
  }
  TWizardSet set;
  auto type = TConvertTypeOptions::CreateFromConvertType("TxtToTable");
  type->SourceStoreType = "Url";
  T1To1Wizard wizard(*type, set.WizardFactory, set.Manager);
  wizard.Build();
  auto* page = dynamic_cast<TOpenUrlDlg*>(wizard.UrlPage());
  TCountingPump pump;
  SetCurrentEventPump(&pump);
  // Decimal megabytes: 100 gives 100,000,000 bytes.
  const std::int64_t bytes = std::int64_t{megabytes} * 1000 * 1000;
  page->findChild<QLineEdit*>("edtUrl")->setText(QString(base) + "/bytes?announce=1&count=" + QString::number(bytes));
  page->findChild<QLineEdit*>("edtSaveTo")->setText(QString::fromStdString(dir + "/download.bin"));
  // Because ru_maxrss only grows, the before and after readings show how much the download raised
  // the peak.
  const long rssBefore = PeakRssKb();
  const auto start = TClockType::now();
  // The download is timed, and the pump count is set against that time to give pumps per second.
  page->SaveFile();
  const double ms = Ms(start);
  SetCurrentEventPump(nullptr);
  std::printf("URL page, %d MB: %s in %.0f ms, %d pumps (%.0f per second), peak RSS %ld -> %ld KB\n", megabytes,
              page->findChild<QLabel*>("lblNotice")->text().toUtf8().constData(), ms, pump.Pumps,
              pump.Pumps * 1000.0 / ms, rssBefore, PeakRssKb());
  std::filesystem::remove(dir + "/download.bin");
}

}  // namespace
}  // namespace corvina

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: corvina_bench_wizard WORK_DIR [files] [download_mb]\n");
    return 2;
  }
  QApplication app(argc, argv);
  corvina::RegisterStartupClasses();
  corvina::RegisterUiClasses();
  corvina::TQtUserPrompt prompt;
  corvina::SetCurrentUserPrompt(&prompt);
  // The pages run in a fixed order (file, folder, URL), each cleaning up what it wrote into dir.
  const std::string dir = argv[1];
  std::filesystem::create_directories(dir);
  corvina::FilePage(dir);
  // A non-numeric argument gives 0 files.
  corvina::FolderPage(dir, argc > 2 ? std::atoi(argv[2]) : 10000);
  corvina::UrlPage(dir, argc > 3 ? std::atoi(argv[3]) : 100);
  corvina::SetCurrentUserPrompt(nullptr);
  return 0;
}
