#pragma once

#include <string>
#include <vector>

#include "load/UniDBWriter.h"

namespace corvina {

// The MySQL table writer: appends and replacements in batches, updates, upserts, blob mappings
// and tables of engines without transactions row by row.
class TMysqlWriter final : public TUniDBWriter {
 public:
  static constexpr const char* kQualifiedName = "UMysqlWriter.TMysqlWriter";

  std::string ClassName() const override { return "TMysqlWriter"; }
  void ChooseStrategy() override;

  // The destination table's engine keeps transactions (InnoDB: yes; MyISAM, Aria, MEMORY: no).
  // A table the catalogue does not list counts as transactional.
  bool TableIsTransactional() const;

 private:
  // Why an update or upsert must run row by row (empty: it runs in batches).
  std::string WhyKeyedRowByRow(const std::string& loadType) const;
  // The columns of each unique key of the table (primary key included), comma-separated.
  std::vector<std::string> UniqueKeys() const;
  void OpenCatalogQuery(TUniQuery& query, const std::string& sql) const;
};

// Makes TMysqlWriter (and the MySQL date parser it relies on) reachable by qualified name, and
// lets the convert factory hand a connection to a writer it creates. Called once at start-up,
// after the database layer registered its classes.
void RegisterMysqlWriterClasses();

}  // namespace corvina
