/*
 * Wraps the create-table dialog for the destination database. TCreateTableCommand pairs a table
 * creator of the destination's kind with the dialog and runs it with a schema, a name and proposed
 * columns. TDestTableCreator builds the proposal from a source's sample rows, and TNewTableCreator
 * opens the dialog empty. Both make their command on the first Run and keep it, so the names
 * remain readable after the dialog closes.
 */
#include "ui/workspace/logic/TableCreators.h"

#include "base/Errors.h"
#include "base/RttiUtil.h"
#include "db/DBHelper.h"
#include "db/DBObjectFactory.h"
#include "db/SqlExecutor.h"
#include "formats/DateFormatDetector.h"
#include "model/SourceOptions.h"
#include "tables/ColumnTypeProposal.h"
#include "tables/TableCreator.h"

namespace corvina {

TCreateTableCommand::TCreateTableCommand(TDBObjectFactory& destFactory) : FDestFactory(destFactory) {
  // The creator is picked by the destination's kind text and must be a TTableCreator; it runs its
  // SQL through the destination factory's executor.
  FCreator = TRttiUtil::CastTo<TTableCreator>(TDBObjectFactory::CreateTableCreator(FDestFactory.KindText()),
                                              "TTableCreator");
  FCreator->SetExecutor(FDestFactory.SqlExecutor());
  FDialog = TRttiUtil::CreateAs<TCreateTableDialog>(TCreateTableDialog::kClassName, "TCreateTableDialog");
  FDialog->SetTypeObject(FCreator.get());
  FDialog->SetDictionary(FDestFactory.Dictionary());
}

TCreateTableCommand::~TCreateTableCommand() = default;

bool TCreateTableCommand::Run(const std::string& schema, const std::string& tableName,
                              const std::vector<std::string>& nameTypes) {
  FDialog->SetSchema(schema);
  // The dialog shows the name only after the creator's CleanTableName has passed over it.
  FDialog->SetTableName(FCreator->CleanTableName(tableName));
  FDialog->SetProposedColumns(nameTypes);
  // The proposal is set before the dialog fills from it, and ShowModal's result becomes Run's
  // result.
  FDialog->FillFromProposal();
  return FDialog->ShowModal();
}

std::string TCreateTableCommand::NewTableName() const { return FDialog->TableName(); }

TDestTableCreator::TDestTableCreator(TDBObjectFactory& destFactory) : FDestFactory(destFactory) {}

TDestTableCreator::~TDestTableCreator() = default;

bool TDestTableCreator::Run() {
  // A source must be set before Run; without one it throws instead of opening the dialog.
  if (FSource == nullptr) throw Error("No source to create a table for");
  // The command, and with it the dialog, is made once and reused by later runs.
  if (!FCommand) FCommand = std::make_unique<TCreateTableCommand>(FDestFactory);
  // The same proposal as the command line's, over the rows the source page has read already.
  TDateFormatDetector dates;
  std::vector<std::string> nameTypes;
  for (std::size_t c = 0; c < FSource->SourceColumns.size(); ++c)
    nameTypes.push_back(FSource->SourceColumns[c] + "=" + ProposeColumnType(FSource->SampleRows(), c, dates).ColumnType);
  // The destination's helper may change these types before the dialog sees them.
  FCommand->Creator().Helper().AdjustColumnTypes(nameTypes);
  return FCommand->Run(FSchema, FSource->SourceName, nameTypes);
}

// Empty until the first Run has made the command.
std::string TDestTableCreator::NewTableName() const { return FCommand ? FCommand->NewTableName() : std::string(); }

std::string TDestTableCreator::NewSchemaName() const {
  return FCommand ? FCommand->Dialog().SchemaName() : std::string();
}

TNewTableCreator::TNewTableCreator(TDBObjectFactory& destFactory) : FDestFactory(destFactory) {}

TNewTableCreator::~TNewTableCreator() = default;

bool TNewTableCreator::Run() {
  if (!FCommand) FCommand = std::make_unique<TCreateTableCommand>(FDestFactory);
  // No table name and no columns: the dialog opens blank under FSchema.
  return FCommand->Run(FSchema, {}, {});
}

std::string TNewTableCreator::NewTableName() const { return FCommand ? FCommand->NewTableName() : std::string(); }

}  // namespace corvina
