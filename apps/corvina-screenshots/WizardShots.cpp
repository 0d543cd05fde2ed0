/*
 * Builds the convert-wizard pages and dialogs from sample files the tool writes into its data
 * folder. WizardPicture creates a wizard of the given kind on a new factory and session manager. A
 * drive function then moves it to one page by filling fields and pressing buttons. PagePicture
 * grabs that page as a label while the wizard still lives. Target and summary shots hand the demo
 * database to the wizard, and the save-session shot builds its session without a wizard.
 */
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>

#include "Shots.h"
#include "app/PelloraSessionObjectFactory.h"
#include "app/WizardObjectFactory.h"
#include "model/ConvertSession.h"
#include "model/ConvertTypeOptions.h"
#include "model/SessionManager.h"
#include "platform/Paths.h"
#include "platform/UserPrompt.h"
#include "ui/wizard/OpenUrlDlg.h"
#include "ui/wizard/SessionSaveDlg.h"
#include "ui/wizard/SelectSourceFileTypeDlg.h"
#include "ui/wizard/WizardDlg.h"
#include "ui/wizard/logic/ConvertWizard.h"

namespace corvina::shots {

namespace {

// The sample files of the pictures, in the data folder the script gives the tool.
std::string SampleFolder() {
  // The files are written on the first call only; later calls just return the path. The three
  // monthly exports and a text file fill the folder page, and only the January export holds data
  // rows.
  static const std::string folder = [] {
    const std::string path = TPaths::UserDataFolder() + "shots";
    std::filesystem::create_directories(path + "/orders");
    std::ofstream(path + "/orders/orders_2024_01.csv")
        << "order_id,customer_name,order_date,amount,status\n"
           "10001,\"Miller, Anna\",2024-01-03,129.90,shipped\n"
           "10002,Bob Stone,2024-01-03,15.00,shipped\n"
           "10003,\"O'Neil, Kate\",2024-01-04,310.25,open\n"
           "10004,Chen Wei,2024-01-05,48.10,cancelled\n"
           "10005,Maria Rossi,2024-01-06,99.99,shipped\n"
           "10006,\"Schmidt, Jan\",2024-01-06,5.50,open\n"
           "10007,Luis Ortega,2024-01-07,1200.00,shipped\n";
    std::ofstream(path + "/orders/orders_2024_02.csv") << "order_id,customer_name,order_date,amount,status\n";
    std::ofstream(path + "/orders/orders_2024_03.csv") << "order_id,customer_name,order_date,amount,status\n";
    std::ofstream(path + "/orders/readme.txt") << "Monthly order exports\n";
    // Named like the demo table, so that the target page selects it.
    std::ofstream(path + "/orders.csv") << "order_id,order_date,customer,amount,note\n"
                                           "1001,03/01/2026,\"Miller & Sons\",\"1,234.50\",Rush\n"
                                           "1002,15/01/2026,Acme Corp,99.90,\n"
                                           "1003,31/01/2026,Nordwind AB,310.00,Split shipment\n";
    return path;
  }();
  return folder;
}

// The orders example as a session file over the demo schema, loaded by the summary picture.
std::string OrdersSession() {
  // Unlike SampleFolder, every call rewrites both the data file and the session file.
  const std::string folder = SampleFolder();
  std::ofstream(folder + "/orders_example.csv")
      << "order_id,order_date,customer,amount,note\n"
         "1001,03/01/2026,\"M\xC3\xBCller & S\xC3\xB6hne GmbH\",\"1,234.50\",\"Rush, deliver before noon\"\n"
         "1002,15/01/2026,Acme Corp,99.90,\n"
         "1003,31/01/2026,\"O'Brien \"\"The Builder\"\" Ltd\",\"12,000.00\",Split shipment\n"
         "1004,29/02/2026,Zeta Traders,45.00,Date does not exist\n"
         "1005,07/02/2026,\"Nordic Supply, AB\",-310.25,Credit note\n"
         "1006,12/02/2026,Caf\xC3\xA9 Lumi\xC3\xA8re,1.5E3,Amount in exponent notation\n"
         "1007,21/02/2026,Acme Corp,N/A,Amount not known\n";
  const std::string session = folder + "/orders_example.ldr";
  // The session names schema corvina_demo and table orders, matching DemoFactory's demo schema,
  // and holds the data file's full path.
  std::ofstream(session) << "[Load]\nConvertType=TxtToTable\nSourceType=Txt\nDestType=Table\n"
                            "SourceFile=" << folder << "/orders_example.csv\nSourceEncodingName=Auto Detect\n"
                            "TxtStartRow=1\nSourceDelimiter=,\nSourceQuotedBy=\"\nSourceHeader=-1\nSourceMultiLine=-1\n"
                            "SourceColumnCount=5\nDestSchema=corvina_demo\nDestTable=orders\nLoadType=1\n"
                            "DestFields=order_id#int##|order_date#date#dd/mm/yyyy#|customer#varchar(80)##|"
                            "amount#decimal(12,2)##N/A|note#varchar(200)##\n"
                            "LoadRowsType=All\nErrorsToAllow=50\nLogFile=" << folder << "/orders_example.log\n";
  return session;
}

// Lets the picture be taken of the opened wizard instead of waiting for it to close.
class TNoWaitLoop final : public TWizardEventLoop {
 public:
  // Returns at once, so LoadSession does not block on the wizard's loop and the summary page can
  // be grabbed.
  void RunUntil(const std::function<bool()>&) override {}
};

// The pages belong to their wizard: a picture is taken while it lives and shown as a label.
struct TWizardShot {
  TPelloraSessionObjectFactory Factory;
  // Built from Factory, which is declared above it and so is constructed first.
  TSessionWizardFactory WizardFactory{Factory};
  TSessionManager Manager;
  // Filled by the caller before the wizard is made from it.
  std::unique_ptr<TConvertTypeOptions> Type;
};

template <class TWizard, class F>
QWidget* WizardPicture(const char* convertType, const char* storeType, F&& drive,
                       TDBObjectFactory* database = nullptr) {
  TWizardShot shot;
  // Passes nullptr when no database is given.
  shot.WizardFactory.SetDestFactory(database);
  shot.Type = TConvertTypeOptions::CreateFromConvertType(convertType);
  shot.Type->SourceStoreType = storeType;
  TWizard wizard(*shot.Type, shot.WizardFactory, shot.Manager);
  wizard.Build();
  // drive runs after Build and returns the page to picture; the wizard is destroyed when this
  // function returns, which is why the page becomes a label first.
  return PagePicture(drive(wizard));
}

// Sets the text the way typing would: the modified flag and editingFinished let handlers that
// react to user edits run.
void Type(QWidget* page, const char* edit, const std::string& text) {
  auto* line = page->findChild<QLineEdit*>(edit);
  line->setText(QString::fromStdString(text));
  line->setModified(true);
  emit line->editingFinished();
}

}  // namespace

QWidget* PagePicture(QWidget* page) {
  page->show();
  // Twenty passes of up to 20 ms each let layout and queued paints settle before the grab.
  for (int i = 0; i < 20; ++i) QApplication::processEvents(QEventLoop::AllEvents, 20);
  auto* label = new QLabel;
  label->setPixmap(page->grab());
  // The label takes the page's size and title, so the saved picture matches the page.
  label->resize(page->size());
  label->setWindowTitle(page->windowTitle());
  return label;
}

void AddWizardShots(TShotList& shots) {
  shots.push_back({"select_convert_type", [] {
                     auto* dialog = new TSelectSourceFileTypeDlg;
                     dialog->findChild<QWidget*>("rgFormat")->hide();
                     return static_cast<QWidget*>(dialog);
                   }});
  shots.push_back({"wizard_file_page", [] {
                     return WizardPicture<T1To1Wizard>("TxtToTable", "File", [](T1To1Wizard& wizard) {
                       auto* page = dynamic_cast<QWidget*>(wizard.SourcePage());
                       wizard.SourcePage()->ShowPage(nullptr);
                       Type(page, "edtDataFile", SampleFolder() + "/orders/orders_2024_01.csv");
                       return page;
                     });
                   }});
  shots.push_back({"wizard_folder_page", [] {
                     return WizardPicture<TNTo1Wizard>("TxtSetToTable", "", [](TNTo1Wizard& wizard) {
                       auto* page = dynamic_cast<QWidget*>(wizard.SetPage());
                       wizard.SetPage()->ShowPage(nullptr);
                       page->findChild<QLineEdit*>("edtDataFolder")
                           ->setText(QString::fromStdString(SampleFolder() + "/orders"));
                       page->findChild<QComboBox*>("cbbFilter")->setCurrentText("*.csv");
                       // Clicking preview after the folder and filter are set fills the page from
                       // the orders folder, where *.csv matches three of the four files.
                       page->findChild<QPushButton*>("btnPreview")->click();
                       return page;
                     });
                   }});
  shots.push_back({"wizard_first_source_page", [] {
                     return WizardPicture<TNTo1Wizard>("TxtSetToTable", "", [](TNTo1Wizard& wizard) {
                       auto* set = dynamic_cast<QWidget*>(wizard.SetPage());
                       wizard.SetPage()->ShowPage(nullptr);
                       set->findChild<QLineEdit*>("edtDataFolder")
                           ->setText(QString::fromStdString(SampleFolder() + "/orders"));
                       set->findChild<QComboBox*>("cbbFilter")->setCurrentText("*.csv");
                       // Pressing Next on the set page moves the wizard to the first file's source
                       // page, and that page is returned instead of the set page.
                       dynamic_cast<TWizardDlg*>(wizard.SetPage())->NextButton()->click();
                       return dynamic_cast<QWidget*>(wizard.FirstSourcePage());
                     });
                   }});
  shots.push_back({"wizard_target_page", [] {
                     return WizardPicture<T1To1Wizard>(
                         "TxtToTable", "File",
                         [](T1To1Wizard& wizard) {
                           auto* source = dynamic_cast<QWidget*>(wizard.SourcePage());
                           wizard.SourcePage()->ShowPage(nullptr);
                           // orders.csv shares its name with the demo table, so the target page
                           // selects orders; the load type and the order_id key are then chosen on
                           // it.
                           Type(source, "edtDataFile", SampleFolder() + "/orders.csv");
                           dynamic_cast<TWizardDlg*>(wizard.SourcePage())->NextButton()->click();
                           auto* target = dynamic_cast<QWidget*>(wizard.TargetPage());
                           target->findChild<QComboBox*>("cbbLoadType")->setCurrentText("Upsert");
                           auto* key = target->findChild<QComboBox*>("cbbUpdateKey");
                           // findText gives -1 when order_id is not listed, for example without a
                           // demo connection, which clears the selection.
                           key->setCurrentIndex(key->findText("order_id"));
                           return target;
                         },
                         &DemoFactory());
                   }});
  shots.push_back({"wizard_summary_page", [] {
                     return WizardPicture<T1To1Wizard>(
                         "TxtToTable", "File",
                         [](T1To1Wizard& wizard) {
                           TNoWaitLoop loop;
                           wizard.LoadSession(OrdersSession(), loop);
                           return dynamic_cast<QWidget*>(wizard.SummaryPage());
                         },
                         &DemoFactory());
                   }});
  shots.push_back({"save_session", [] {
                     // Kept static so the session, and the factory it came from, outlive the
                     // returned dialog; each call replaces Type and the session.
                     static TWizardShot shot;
                     shot.Type = TConvertTypeOptions::CreateFromConvertType("TxtToTable");
                     static std::unique_ptr<TConvertSession> session;
                     session = shot.WizardFactory.CreateSession(shot.Type->Copy());
                     session->LoadFromFile(OrdersSession());
                     return static_cast<QWidget*>(new TSessionSaveDlg(*session));
                   }});
  shots.push_back({"wizard_url_page", [] {
                     return WizardPicture<T1To1Wizard>("TxtToTable", "Url", [](T1To1Wizard& wizard) {
                       auto* page = dynamic_cast<TOpenUrlDlg*>(wizard.UrlPage());
                       wizard.UrlPage()->ShowPage(nullptr);
                       // The local test server serves the sample when the script started it.
                       const char* base = std::getenv("CORVINA_TEST_HTTP_URL");
                       const char* root = std::getenv("CORVINA_TEST_HTTP_ROOT");
                       // Without both variables the page is pictured with empty fields and nothing
                       // is saved.
                       if (base != nullptr && root != nullptr) {
                         // The January sample is copied into the server root, replacing any
                         // earlier copy, so the URL below can serve it.
                         std::filesystem::copy_file(SampleFolder() + "/orders/orders_2024_01.csv",
                                                    std::string(root) + "/orders_2024_01.csv",
                                                    std::filesystem::copy_options::overwrite_existing);
                         const std::string url = std::string(base) + "/orders_2024_01.csv";
                         auto* edit = page->findChild<QLineEdit*>("edtUrl");
                         edit->setText(QString::fromStdString(url));
                         // setText does not emit textEdited, so it is emitted here so that the
                         // page reacts as it would to a typed URL.
                         emit edit->textEdited(edit->text());
                         page->findChild<QLineEdit*>("edtSaveTo")
                             ->setText(QString::fromStdString(SampleFolder() + "/orders_2024_01.txt"));
                         // SaveFile is called only after both the URL and the save path are set.
                         page->SaveFile();
                       }
                       return static_cast<QWidget*>(page);
                     });
                   }});
}

}  // namespace corvina::shots
