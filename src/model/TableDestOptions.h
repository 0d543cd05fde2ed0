#pragma once

#include <memory>
#include <string>
#include <vector>

#include "formats/DateFormatMatcher.h"
#include "model/DestOptions.h"
#include "tables/DBTableStruct.h"

namespace corvina {

class TDBObjectFactory;
class TDataWriter;
class TUniConnection;

// The destination schema.
class TDestSchemaOptions final : public TDataConvertModel {
 public:
  std::string DestSchema;

  void SaveToFile(const std::string& fileName, const std::string& section) const override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
  std::string ClassName() const override { return "TDestSchemaOptions"; }
};

// The destination table, the load type and its key, and the SQL file written instead of loading.
class TDestTableOptions final : public TDataConvertModel {
 public:
  static constexpr const char* kAppend = "Append";
  static constexpr const char* kReplace = "Replace";
  static constexpr const char* kUpdate = "Update";
  static constexpr const char* kUpsert = "Upsert";

  std::string DestTable;
  std::string LoadType;  // "Append", "Replace", "Update" or "Upsert"
  std::string UpdateKey;
  bool SaveToSql = false;
  std::string SaveToSqlFile;  // may hold date placeholders
  std::string SqlToSqlEncoding;
  std::int32_t Connections = 1;  // connections that write at once

  static constexpr std::int32_t kMaxConnections = 16;

  void SaveToFile(const std::string& fileName, const std::string& section) const override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
  std::string ClassName() const override { return "TDestTableOptions"; }

  // The number saved for a load type (0 to 3); -1 for any other text. Empty saves as "Append".
  static int LoadTypeNumber(const std::string& loadType);
};

// A MySQL table as the destination: fills the table description from the database and loads
// through the database writer, or writes the statements into a SQL file.
class TTableDestOptions final : public TDestOptions {
 public:
  TTableDestOptions();
  ~TTableDestOptions() override;
  std::string ClassName() const override { return "TTableDestOptions"; }

  void SaveToFile(const std::string& fileName, const std::string& section) const override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
  // Builds the table description; reads the table only when a destination connection is there.
  void Changed() override;
  std::string Describe() const override;
  // Field names, date formats and NULL texts must not hold the separators of "DestFields".
  void CheckSavable() const override;

  void CreateWriters() override;
  void FreeWriters() override;
  void ChooseWriter() override;
  bool TransfersData() const override;
  std::string Title() const override;
  std::string ItemName() const override;
  void UseAllFields() override;
  // Also refuses "Update" without a key among the mapped fields: it would rewrite every row.
  void PrepareConvert() override;
  std::string Description() const override;

  // The destination database (borrowed), handed over by the session factory as the options are
  // made; a connected one proposes its default schema. Tests may give a connection instead.
  void SetDestFactory(TDBObjectFactory* factory) override;
  void SetDestConnection(TUniConnection* connection);
  TUniConnection* DestConnection() const;

  TDestSchemaOptions& SchemaOptions() { return FSchemaOptions; }
  const TDestSchemaOptions& SchemaOptions() const { return FSchemaOptions; }
  TDestTableOptions& TableOptions() { return FTableOptions; }
  const TDestTableOptions& TableOptions() const { return FTableOptions; }
  TDBTableStruct& TableStruct() { return FTableStruct; }
  const TDBTableStruct& TableStruct() const { return FTableStruct; }
  // Proposes formats for the date and time fields of the table description.
  const TTableDateFormatMatcher& DateFormatMatcher() const { return FDateFormatMatcher; }
  // The destination database; nullptr when none was handed over.
  TDBObjectFactory* DestFactory() const { return FFactory; }

  // The "DestFields" text of the mapping.
  std::string DestFieldsText() const;
  // Reads a "DestFields" (or older "Fields") text into the mapping; empty text leaves it.
  void ParseDestFields(const std::string& text);

 private:
  TDBObjectFactory* Factory() const;
  void BindTableStruct();
  void CheckUpdateKey() const;

  TDestSchemaOptions FSchemaOptions;
  TDestTableOptions FTableOptions;
  TDBTableStruct FTableStruct;
  TTableDateFormatMatcher FDateFormatMatcher;
  TDBObjectFactory* FFactory = nullptr;   // borrowed
  TUniConnection* FConnection = nullptr;  // borrowed
  std::unique_ptr<TDataWriter> FDBWriter;
  std::unique_ptr<TDataWriter> FSqlWriter;
};

}  // namespace corvina
