#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/Object.h"

namespace corvina {

enum class TFieldType : std::uint8_t;
class TNameValueList;
class TUniConnection;

// How one database type spells names, literals and a few statements, and what limits apply.
class TDBHelper : public TObject {
 public:
  static constexpr std::int32_t kCommitInterval = 1000;

  std::string ClassName() const override { return "TDBHelper"; }

  virtual std::string QuoteName(const std::string& name) const;
  // The text between the quotes of a string literal.
  virtual std::string EscapeLiteral(const std::string& text) const;
  virtual bool UsesTransactions() const { return true; }
  virtual std::int32_t CommitInterval() const { return kCommitInterval; }
  // Empty when the type has no upsert statement.
  virtual std::string UpsertSql(const std::string& schema, const std::string& table,
                                const std::vector<std::string>& valueExpressions,
                                const std::vector<std::string>& fieldNames, const std::string& keyField) const;
  virtual std::string ParamPlaceholder(const std::string& paramName, TFieldType columnType) const;
  virtual std::string LobParamPlaceholder(const std::string& paramName, TFieldType columnType) const;
  virtual std::string CurrentDateKeyword() const { return {}; }
  virtual bool NeedsStringToDateFunction() const { return false; }
  virtual std::string GetStringToDateFunction(TFieldType fieldType) const;
  // Empty when the type has none.
  virtual std::string LivenessQuery() const { return {}; }
  virtual std::string LimitQuery(const std::string& statement, std::int64_t n) const;
  virtual std::string QuoteSchemaName(const std::string& name) const { return QuoteName(name); }
  virtual std::string QuoteTableName(const std::string& name) const { return QuoteName(name); }
  virtual std::string BlobTypeName() const { return "BLOB"; }
  virtual std::string ClobTypeName() const { return "CLOB"; }
  virtual bool IsSingleSelect(const std::string& statement) const;
  // On a list of "name=type" entries.
  virtual void AdjustColumnTypes(std::vector<std::string>& nameTypes) const;
  virtual void AdjustColumnTypes(TNameValueList& nameTypes) const;

  // QuoteName(trimmed table), preceded by QuoteName(trimmed schema) + "." when the schema is not blank.
  std::string QualifiedName(const std::string& schema, const std::string& table) const;
  std::string QuoteNameList(const std::vector<std::string>& names) const;
  // The names exactly as the catalogue gives them, nothing trimmed: a name with an outer blank
  // must not reach the table without it. The schema part is left out only when it is empty.
  std::string ExactQualifiedName(const std::string& schema, const std::string& table) const;
  // "select count(*) from (" + statement + ") t", with the statement's trailing blanks and ";"
  // dropped and the closing parenthesis on a line of its own so that a trailing "--" comment
  // cannot swallow it.
  static std::string CountWrapperSql(const std::string& statement);

  // Literals are escaped on this connection (its character set and SQL mode) while it is open.
  void SetConnection(TUniConnection* connection) { FConnection = connection; }  // borrowed
  TUniConnection* Connection() const { return FConnection; }

 protected:
  TUniConnection* FConnection = nullptr;  // borrowed
};

class TMysqlDBHelper final : public TDBHelper {
 public:
  static constexpr std::int32_t kCommitInterval = 50;
  static constexpr std::int32_t kVarcharSumLimit = 20000;
  static constexpr std::int32_t kVarcharTextThreshold = 250;

  std::string ClassName() const override { return "TMysqlDBHelper"; }

  // Always in back quotes, a back quote inside doubled.
  std::string QuoteName(const std::string& name) const override;
  // On an open connection mysql_real_escape_string; without one "\" doubled, then "'" as "\'"
  // (which needs a SQL mode without NO_BACKSLASH_ESCAPES).
  std::string EscapeLiteral(const std::string& text) const override;
  std::int32_t CommitInterval() const override { return kCommitInterval; }
  std::string UpsertSql(const std::string& schema, const std::string& table,
                        const std::vector<std::string>& valueExpressions, const std::vector<std::string>& fieldNames,
                        const std::string& keyField) const override;
  bool NeedsStringToDateFunction() const override { return true; }
  std::string GetStringToDateFunction(TFieldType fieldType) const override;
  std::string LivenessQuery() const override { return "select now()"; }
  std::string LimitQuery(const std::string& statement, std::int64_t n) const override;
  std::string ClobTypeName() const override { return "TEXT"; }
  bool IsSingleSelect(const std::string& statement) const override;
  void AdjustColumnTypes(std::vector<std::string>& nameTypes) const override;
  void AdjustColumnTypes(TNameValueList& nameTypes) const override;
};

}  // namespace corvina
