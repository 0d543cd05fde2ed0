#pragma once

#include "ui/wizard/WizardDlg.h"

namespace corvina {

// The target page: schema, table, load type and update key, the SQL file, and the column map,
// found by name by the destination and field-map packages.
class TSetTableDlg final : public TWizardDlg {
  Q_OBJECT

 public:
  static constexpr const char* kSqlFileFilter = "SQL files (*.sql)|*.sql";
  static constexpr const char* kSqlFileExt = "sql";

  explicit TSetTableDlg(TObject* owner = nullptr);
  std::string ClassName() const override { return "TSetTableDlg"; }
};

}  // namespace corvina
