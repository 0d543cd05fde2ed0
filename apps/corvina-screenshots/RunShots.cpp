// The convert pages: a file run paused at a row and after it, and a folder run with its item bar.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QTimer>

#include "Shots.h"
#include "app/PelloraSessionObjectFactory.h"
#include "app/WizardObjectFactory.h"
#include "db/DBObjectFactory.h"
#include "db/UniConnection.h"
#include "model/ConvertSession.h"
#include "model/ConvertTypeOptions.h"
#include "model/SessionManager.h"
#include "platform/EventPump.h"
#include "platform/Paths.h"
#include "ui/wizard/OutputDlg.h"
#include "ui/wizard/logic/ConvertWizard.h"
#include "ui/wizard/logic/ViewConfiguration.h"
#include "ui/workspace/QtServices.h"

namespace corvina::shots {

namespace {

// Rows written to orders_big.csv; this is enough rows that the bar passes kPauseRow while the run
// is still going.
constexpr int kFileRows = 200'000;
constexpr int kPauseRow = 80'000;  // the running picture shows the run at this row or just past it

// Writes the sample files on the first call only, because the static lambda runs once per process;
// later calls return the same folder. The big file has a header and kFileRows data rows, and
// customer numbers cycle through i % 977, so row 978 reads Customer 1.
std::string RunFolder() {
  static const std::string folder = [] {
    const std::string path = TPaths::UserDataFolder() + "run_shots";
    std::filesystem::create_directories(path + "/branches");
    std::ofstream big(path + "/orders_big.csv");
    big << "order_id,customer\n";
    for (int i = 1; i <= kFileRows; ++i) big << i << ",Customer " << i % 977 << "\n";
    std::ofstream(path + "/branches/berlin.csv") << "order_id,customer\n1,Anna\n2,Bernd\n3,Clara\n";
    std::ofstream(path + "/branches/madrid.csv") << "order_id,customer\n4,Diego\n5,Elena\n";
    std::ofstream(path + "/branches/oslo.csv") << "";  // an empty export: the item fails
    std::ofstream(path + "/branches/paris.csv") << "order_id,customer\n6,Fleur\n";
    return path;
  }();
  return folder;
}

// Builds a [Load] session. source supplies the type and source lines, each ending in \r\n, and the
// rest fixes a comma-delimited, quoted, header-row text source loaded into table in the connected
// schema. Calling DemoFactory here logs on at first use.
std::string SessionText(const std::string& source, const std::string& table) {
  return "[Load]\r\n" + source +
         "SourceEncodingName=Auto Detect\r\nTxtStartRow=1\r\nSourceDelimiter=,\r\nSourceQuotedBy=\"\r\n"
         "SourceHeader=-1\r\nSourceMultiLine=0\r\nDestSchema=" + DemoFactory().Connection()->Database() +
         "\r\nDestTable=" + table +
         "\r\nLoadType=1\r\nDestFields=order_id#int##|customer#varchar(80)##\r\nLoadRowsType=All\r\n"
         "ErrorsToAllow=50\r\nLogFile=" + RunFolder() + "/run.log\r\n";
}

// Runs a loaded session from its convert page, as the summary page's "Next" does, and keeps
// pictures of the page: "running" when the bar reaches kPauseRow (taken inside the run's pump,
// so the run waits for it), "done" after the run.
template <class TWizard>
std::map<std::string, QPixmap> RunPictures(const char* convertType, const std::string& session, const char* table,
                                           bool pause = false) {
  // The table is recreated empty before each run, so rows from an earlier run cannot clash with
  // the primary key on order_id.
  TDBObjectFactory& database = DemoFactory();
  database.Connection()->ExecSQL(std::string("create or replace table `") + table +
                                 "` (order_id int primary key, customer varchar(80))");
  TPelloraSessionObjectFactory factory;
  TSessionWizardFactory wizardFactory{factory};
  wizardFactory.SetDestFactory(&database);
  TSessionManager manager;
  auto type = TConvertTypeOptions::CreateFromConvertType(convertType);
  type->SourceStoreType = "File";
  TWizard wizard(*type, wizardFactory, manager);
  wizard.Build();
  // The session is saved next to the samples, with the convert type as its extension, and loaded
  // as a saved session would be.
  const std::string file = RunFolder() + "/session." + std::string(convertType);
  std::ofstream(file) << session;
  wizard.Configuration().LoadSessionFile(file);
  auto* page = dynamic_cast<TOutputDlg*>(wizard.ConvertPage());
  std::map<std::string, QPixmap> pictures;
  // The pump is current only while SummaryNext runs, so the timer can fire inside the run; it is
  // cleared as soon as the run returns.
  TQtEventPump pump;
  SetCurrentEventPump(&pump);
  QTimer pauseTimer;
  // Polls every 5 ms. The first tick that finds the bar at or past kPauseRow grabs the page and
  // stops the timer, so only one running picture is kept.
  QObject::connect(&pauseTimer, &QTimer::timeout, [&] {
    if (page->findChild<QProgressBar*>("pbConvert")->value() < kPauseRow) return;
    pictures["running"] = page->grab();
    pauseTimer.stop();
  });
  if (pause) pauseTimer.start(5);
  wizard.SummaryNext(nullptr);
  SetCurrentEventPump(nullptr);
  // Ten passes of up to 20 ms let queued repaints reach the page before the final grab.
  for (int i = 0; i < 10; ++i) QApplication::processEvents(QEventLoop::AllEvents, 20);
  pictures["done"] = page->grab();
  // If the run ended or failed before kPauseRow, its output is printed and the done picture is
  // stored under running as well, so the at() lookups below still find both keys.
  if (pause && pictures.count("running") == 0) {
    std::fprintf(stderr, "screenshots: the run did not reach row %d:\n%s\n", kPauseRow,
                 page->OutputMemo()->toPlainText().toStdString().c_str());
    pictures["running"] = pictures["done"];
  }
  page->hide();
  return pictures;
}

QWidget* Label(const QPixmap& picture, const char* title) {
  auto* label = new QLabel;
  label->setPixmap(picture);
  label->resize(picture.size());
  label->setWindowTitle(title);
  return label;
}

// Runs the file session once and caches both pictures, so the running and done shots share a
// single run.
const std::map<std::string, QPixmap>& FilePictures() {
  static const std::map<std::string, QPixmap> pictures = RunPictures<T1To1Wizard>(
      "TxtToTable", SessionText("ConvertType=TxtToTable\r\nSourceType=Txt\r\nDestType=Table\r\nSourceFile=" +
                                    RunFolder() + "/orders_big.csv\r\n",
                                "run_orders"),
      "run_orders", true);
  return pictures;
}

}  // namespace

void AddRunShots(TShotList& shots) {
  shots.push_back({"wizard_convert_running", [] { return Label(FilePictures().at("running"), "Convert"); }});
  shots.push_back({"wizard_convert_done", [] { return Label(FilePictures().at("done"), "Convert"); }});
  // Each time this shot is made, a new folder run happens with no pause timer, and only its done
  // picture is used.
  shots.push_back({"wizard_convert_folder", [] {
                     const auto pictures = RunPictures<TNTo1Wizard>(
                         "TxtSetToTable",
                         SessionText("ConvertType=TxtSetToTable\r\nSourceType=TxtSet\r\nDestType=Table\r\nDataFolder=" +
                                         RunFolder() + "/branches\r\nFilter=*.csv\r\nRecursive=0\r\n",
                                     "run_branches"),
                         "run_branches");
                     return Label(pictures.at("done"), "Convert");
                   }});
}

}  // namespace corvina::shots
