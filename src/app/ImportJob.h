#pragma once

#include <string>
#include <vector>

#include "db/TableInfo.h"
#include "model/FileProposal.h"

namespace corvina {

class TCmdLineParams;
class TConvertSessionObjectFactory;
class TDBLogonOption;
class TTableCreator;

// What a proposal becomes: a table design and a session that loads the file into it.
struct TImportPlan {
  std::string FileName;
  std::string Schema;
  std::string Table;
  std::string LoadType = "Append";  // "Append", "Replace", "Update" or "Upsert"
  std::string UpdateKey;
  TFileProposal Proposal;
  // One per column of the file, in its order: the field it loads into.
  std::vector<std::string> FieldNames;
};

// The plan of the arguments "sniff"/"import", "table", "database", "load_type" and "key": the
// table is "table=" or the file's name cleaned by the creator. Raises on a bad load type.
TImportPlan PlanImport(const TCmdLineParams& params, const std::string& fileName, const TTableCreator& creator);

// The new table's design: every field nullable, its type the proposal's.
TTableInfo DesignOfPlan(const TImportPlan& plan);

// Into an existing table only when every planned field is one of its fields (the plan then takes
// the table's spelling); raises naming the first column that does not fit.
void FitPlanToTable(TImportPlan& plan, const std::vector<std::string>& tableFields);

// Writes the session file of the plan (mode 0600 when it holds a logon); the logon option, when
// given, goes into its "TargetDB" section.
void WritePlanSession(const TImportPlan& plan, TConvertSessionObjectFactory& factory, const std::string& sessionFile,
                      const TDBLogonOption* logon);

}  // namespace corvina
