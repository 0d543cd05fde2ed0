/*
 * Turns a text file into an import plan: its absolute name, schema, table, load type, key,
 * proposed layout, and one unique field name per proposed column. The plan is then used as a table
 * design, fitted to an existing table's fields, or written as a text-to-table session file.
 * RunSniffPlan needs no database; it may print the design's SQL or save a session. RunImport
 * reuses or creates the table, writes a session (to a temporary file unless save= is given) and
 * runs it. FieldNames stays index-parallel to Proposal.Columns throughout.
 */
#include "app/ImportJob.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "app/CmdLineProcessor.h"
#include "app/SessionObjectFactory.h"
#include "base/Log.h"
#include "base/RttiUtil.h"
#include "base/SqlPasswordMask.h"
#include "base/CmdLineParams.h"
#include "base/Errors.h"
#include "base/TextUtil.h"
#include "db/DBDictionary.h"
#include "db/DBHelper.h"
#include "db/DBObjectFactory.h"
#include "db/LogonOption.h"
#include "db/SqlExecutor.h"
#include "load/SqlCreator.h"
#include "model/ConvertSession.h"
#include "model/ConvertTypeOptions.h"
#include "model/DestOptions.h"
#include "model/SessionFiles.h"
#include "model/SourceSetOptions.h"
#include "model/TableDestOptions.h"
#include "model/TxtSourceOptions.h"
#include "tables/TableCreator.h"
#include "text/SourceStream.h"

namespace corvina {

namespace {

// Passed to MakeUniqueName as the suffix width when a cleaned field name clashes with one already
// taken.
constexpr std::int32_t kUniqueSuffixWidth = 4;

std::string LoadTypeOfArgument(const std::string& text) {
  // The text is trimmed and compared without case, and the constant's own spelling is returned, so
  // " UPSERT " yields kUpsert; anything else raises the error listing the four.
  const std::string lower = LowerAscii(TrimView(text));
  for (const char* type : {TDestTableOptions::kAppend, TDestTableOptions::kReplace, TDestTableOptions::kUpdate,
                           TDestTableOptions::kUpsert}) {
    if (lower == LowerAscii(type)) return type;
  }
  throw Error("load_type=" + text + " is not known: append, replace, update or upsert.");
}

std::string FileStem(const std::string& fileName) {
  // WithoutCompressionSuffix runs before stem, so stem removes the extension left under that
  // suffix, not the compression suffix itself.
  return std::filesystem::path(WithoutCompressionSuffix(fileName)).stem().string();
}

}  // namespace

TImportPlan PlanImport(const TCmdLineParams& params, const std::string& fileName, const TTableCreator& creator) {
  TImportPlan plan;
  const bool stdinSource = fileName == "-";
  // "-" names standard input and is kept as is; any other name is made absolute against the
  // current directory, so the session records a path that does not depend on where it is run.
  plan.FileName = stdinSource ? fileName : std::filesystem::absolute(fileName).string();
  plan.Schema = params.Value("database");
  const std::string table = params.Value("table");
  // Checked before any name is derived, since "-" has no usable stem.
  if (stdinSource && table.empty()) throw Error("Standard input has no name to make a table name of: give table=NAME.");
  plan.Table = table.empty() ? creator.CleanTableName(FileStem(fileName)) : table;
  // Without load_type= the plan keeps its own default load type.
  if (!params.Value("load_type").empty()) plan.LoadType = LoadTypeOfArgument(params.Value("load_type"));
  plan.UpdateKey = params.Value("key");
  // Update and upsert find rows by the key, so either one without key= is refused before the file
  // is read.
  if ((plan.LoadType == TDestTableOptions::kUpdate || plan.LoadType == TDestTableOptions::kUpsert) &&
      plan.UpdateKey.empty())
    throw Error("load_type=" + LowerAscii(plan.LoadType) + " needs key=FIELD, the field that finds the row to change.");
  // Reached when the cleaned file stem comes out empty.
  if (plan.Table.empty()) throw Error("No table name: give table=NAME.");

  plan.Proposal = ProposeFileLayout(fileName);
  // A table made of garbled text or of no columns would be a wrong table: say why instead.
  if (!plan.Proposal.Layout.CharsetWarning.empty())
    throw Error("No table is proposed for " + fileName + ": " + plan.Proposal.Layout.CharsetWarning + ".");
  if (plan.Proposal.Columns.empty()) throw Error("No table is proposed for " + fileName + ": it has no columns.");
  const auto maxLength = creator.MaxFieldNameLength();
  // Each column gets a cleaned name, or "column_N" with N its 1-based position when cleaning
  // leaves nothing. A name that equals one already taken, ignoring case, goes through
  // MakeUniqueName with the creator's length limit until it is free, so FieldNames[c] always
  // belongs to Columns[c].
  for (std::size_t c = 0; c < plan.Proposal.Columns.size(); ++c) {
    std::string name = creator.CleanFieldName(plan.Proposal.Columns[c].Name);
    if (name.empty()) name = "column_" + std::to_string(c + 1);
    const auto taken = [&](const std::string& n) {
      for (const std::string& used : plan.FieldNames)
        if (SameTextAscii(used, n)) return true;
      return false;
    };
    while (taken(name)) name = TSqlCreator::MakeUniqueName(name, maxLength, kUniqueSuffixWidth);
    plan.FieldNames.push_back(name);
  }
  return plan;
}

// Only the field matching the key (ignoring case) becomes primary key and NOT NULL; with no key,
// or no matching field, the design has no primary key, and no field is auto-increment.
TTableInfo DesignOfPlan(const TImportPlan& plan) {
  TTableInfo design;
  design.SchemaName = plan.Schema;
  design.TableName = plan.Table;
  for (std::size_t c = 0; c < plan.FieldNames.size(); ++c) {
    const std::string& name = plan.FieldNames[c];
    design.Fields.push_back(name);
    // Types come from the proposal at the same index, which relies on FieldNames and Columns being
    // parallel.
    design.ColumnTypes.Set(name, plan.Proposal.Columns[c].ProposedType);
    const bool key = SameTextAscii(name, plan.UpdateKey);
    design.PrimaryKeyFlags.Set(name, key ? TTableInfo::kTrue : TTableInfo::kFalse);
    design.NotNullFlags.Set(name, key ? TTableInfo::kTrue : TTableInfo::kFalse);
    design.AutoIncrementFlags.Set(name, TTableInfo::kFalse);
  }
  return design;
}

// Each plan name is replaced by the table's own spelling of the field that matches it ignoring
// case, so "orderid" becomes "OrderId". Table fields without a column are allowed, but a column
// without a field raises an error naming both.
void FitPlanToTable(TImportPlan& plan, const std::vector<std::string>& tableFields) {
  for (std::size_t c = 0; c < plan.FieldNames.size(); ++c) {
    std::string& name = plan.FieldNames[c];
    bool found = false;
    for (const std::string& field : tableFields) {
      if (!SameTextAscii(field, name)) continue;
      name = field;
      found = true;
      break;
    }
    if (!found)
      throw Error("The table " + plan.Table + " has no field \"" + name + "\" for the column \"" +
                  plan.Proposal.Columns[c].Name + "\" (column " + std::to_string(c + 1) +
                  ") of the file: import= loads only into a table that has a field for every column.");
  }
}

void WritePlanSession(const TImportPlan& plan, TConvertSessionObjectFactory& factory, const std::string& sessionFile,
                      const TDBLogonOption* logon) {
  // "TxtToTable" selects the session type whose source and destination options are cast below; a
  // session of any other shape is refused.
  const std::unique_ptr<TConvertSession> session =
      factory.CreateSession(TConvertTypeOptions::CreateFromConvertType("TxtToTable"));
  auto* source = dynamic_cast<TTxtSourceOptions*>(&session->SourceSetOptions().SourceOptions());
  auto* dest = dynamic_cast<TTableDestOptions*>(&session->DestSetOptions().DestOptions());
  if (source == nullptr || dest == nullptr) throw Error("The session of a text file into a table cannot be made.");

  source->SetFile(plan.FileName);
  TTxtParseOptions& parse = source->ParseOptions();
  const TTextLayout& layout = plan.Proposal.Layout;
  // An empty detected charset leaves the session's own encoding setting as it was.
  if (!layout.Charset.empty()) parse.EncodingName = layout.Charset;
  parse.StartRow = layout.StartRow;
  parse.Delimiter = layout.Delimiter;
  parse.QuotedBy = layout.Quote;
  parse.Header = layout.Header;
  parse.MultiLine = layout.MultiLine;
  parse.ColumnCount = layout.ColumnCount;

  dest->SchemaOptions().DestSchema = plan.Schema;
  dest->TableOptions().DestTable = plan.Table;
  dest->TableOptions().LoadType = plan.LoadType;
  dest->TableOptions().UpdateKey = plan.UpdateKey;
  // The mapped fields follow the file's column order, index by index.
  dest->MappedFields = plan.FieldNames;
  for (std::size_t c = 0; c < plan.FieldNames.size(); ++c) {
    const TColumnProposal& column = plan.Proposal.Columns[c];
    // Date formats are stored only for columns where one was detected.
    if (!column.DateFormat.empty()) dest->DateFormats.Set(plan.FieldNames[c], column.DateFormat);
    // A text holding a separator of "DestFields" could not be saved: such a column gets no NULL text.
    if (!column.NullText.empty() && column.NullText.find_first_of("|#,") == std::string::npos)
      dest->NullIfValues.Set(plan.FieldNames[c], column.NullText);
  }

  // The session is saved before the logon section is added to the same file; with no logon, the
  // file holds no connection settings.
  session->SaveToFile(sessionFile);
  // Made readable by its owner only before the password is written.
  if (logon != nullptr) logon->SaveToIni(sessionFile, kTargetDBSectionName);
}

// ---- the command-line jobs over a plan ----

namespace {

std::unique_ptr<TTableCreator> NewTableCreator(const TDBObjectFactory* factory) {
  // Without a target factory the "Mysql" creator is used, so sniffing can clean names and design a
  // table with no database.
  return TRttiUtil::CastTo<TTableCreator>(
      TDBObjectFactory::CreateTableCreator(factory != nullptr ? factory->KindText() : "Mysql"), "TTableCreator");
}

// The logon of the arguments for a saved session; the password only when it was an argument, so
// that one kept in a file or the environment stays there.
std::unique_ptr<TDBLogonOption> LogonOfArguments(const TCmdLineParams& params, const TDBObjectFactory* factory) {
  // No connection arguments means no logon section at all.
  if (!params.HasConnectionParams()) return nullptr;
  std::unique_ptr<TDBLogonOption> option =
      TDBObjectFactory::CreateLogonOption(factory != nullptr ? factory->KindText() : "Mysql");
  option->LoadFromParams(params.Args());
  if (!params.HasConnectionValue("password")) option->Password.clear();
  option->SavePassword = !option->Password.empty();
  return option;
}

// A session file of our own for a run that keeps none; removed with this object.
class TTemporarySessionFile {
 public:
  TTemporarySessionFile() {
    std::string path = (std::filesystem::temp_directory_path() / "corvina-import-XXXXXX.ldr").string();
    // mkstemps replaces the six X's, keeps the last 4 characters ".ldr" and creates the file
    // exclusively; the descriptor is closed at once because only the path is needed.
    const int fd = mkstemps(path.data(), 4);
    if (fd < 0) throw Error("Cannot make a temporary session file in " + path + ": " + std::strerror(errno));
    close(fd);
    FPath = path;
  }
  ~TTemporarySessionFile() {
    std::error_code ec;
    // Removal errors go to ec, so the destructor never throws and a file that is already gone is
    // ignored.
    std::filesystem::remove(FPath, ec);
  }
  TTemporarySessionFile(const TTemporarySessionFile&) = delete;
  TTemporarySessionFile& operator=(const TTemporarySessionFile&) = delete;
  const std::string& Path() const { return FPath; }

 private:
  std::string FPath;
};

}  // namespace

bool TDBConvertCmdLineProcessor::RunSniffPlan() {
  try {
    // This creator has no executor; it only cleans names and builds SQL text.
    const std::unique_ptr<TTableCreator> creator = NewTableCreator(FDestDBFactory);
    const std::string file = CmdParams().Value("sniff");
    if (!SourceExists(file)) throw Error("sniff file: " + file + " not exists.");
    const TImportPlan plan = PlanImport(CmdParams(), file, *creator);
    // format=sql prints the SQL the creator builds for the planned design and flushes it before
    // any later output.
    if (CmdParams().Value("format") == "sql") {
      const TTableInfo design = DesignOfPlan(plan);
      creator->SetTableInfo(&design);
      creator->BuildSql();
      std::fputs((creator->FullSqlText() + "\n").c_str(), stdout);
      std::fflush(stdout);
    }
    const std::string save = CmdParams().Value("save");
    if (!save.empty()) {
      auto* factory = dynamic_cast<TConvertSessionObjectFactory*>(SessionObjectFactory());
      if (factory == nullptr) throw Error("This program cannot write session files.");
      const std::unique_ptr<TDBLogonOption> logon = LogonOfArguments(CmdParams(), FDestDBFactory);
      WritePlanSession(plan, *factory, save, logon.get());
      Logger().Info("Session written: " + save);
    }
    return true;
  } catch (const std::exception& e) {
    Logger().Error(e.what());
    return false;
  }
}

void TDBConvertCmdLineProcessor::RunImport() {
  try {
    // Unlike sniffing, importing needs a target database, with its executor and dictionary.
    if (FDestDBFactory == nullptr) throw Error("import= needs a target database.");
    auto* factory = dynamic_cast<TConvertSessionObjectFactory*>(SessionObjectFactory());
    if (factory == nullptr) throw Error("This program cannot write session files.");
    const std::string file = CmdParams().Value("import");
    if (!SourceExists(file)) throw Error("import file: " + file + " not exists.");
    const std::unique_ptr<TTableCreator> creator = NewTableCreator(FDestDBFactory);
    creator->SetExecutor(FDestDBFactory->SqlExecutor());
    TImportPlan plan = PlanImport(CmdParams(), file, *creator);
    TDBDictionary& dictionary = *FDestDBFactory->Dictionary();
    // Without database= the dictionary's default schema is used, so the lookup, the table creation
    // and the session all name the same schema.
    if (plan.Schema.empty()) plan.Schema = dictionary.DefaultSchema();

    std::string existing;
    // Tables are matched ignoring case, and the table's own spelling replaces the planned name; if
    // several differ only in case, the last match is kept.
    for (const std::string& table : dictionary.GetTables(plan.Schema))
      if (SameTextAscii(table, plan.Table)) existing = table;
    if (!existing.empty()) {
      plan.Table = existing;
      FitPlanToTable(plan, dictionary.GetFieldNames(plan.Schema, existing));
      Logger().Info("Loading into the existing table " + creator->Helper().QualifiedName(plan.Schema, plan.Table));
    } else {
      const TTableInfo design = DesignOfPlan(plan);
      creator->SetTableInfo(&design);
      // A new table follows DesignOfPlan, so its field names are exactly the plan's.
      if (!creator->CreateTable()) throw Error("Table create failed.");
      Logger().Info("Table created: " + creator->Helper().QualifiedName(plan.Schema, plan.Table));
    }

    const std::string save = CmdParams().Value("save");
    std::unique_ptr<TTemporarySessionFile> temporary;
    // Without save= the session goes to a temporary file that lives until the end of this try
    // block, past RunSession, and is removed even when an error is thrown.
    if (save.empty()) temporary = std::make_unique<TTemporarySessionFile>();
    FSessionFile = save.empty() ? temporary->Path() : save;
    // Only a session kept by save= gets the logon from the arguments written into it.
    const std::unique_ptr<TDBLogonOption> logon = save.empty() ? nullptr : LogonOfArguments(CmdParams(), FDestDBFactory);
    WritePlanSession(plan, *factory, FSessionFile, logon.get());
    RunSession();
  } catch (const std::exception& e) {
    // The message is masked before logging because it can come from SQL run on the target; the
    // run's result is marked failed instead of being returned.
    Logger().Error(MaskSqlPasswords(e.what()));
    Result().Fail();
  }
}

}  // namespace corvina
