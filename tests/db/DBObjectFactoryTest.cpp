/*
 * Covers how a database kind word becomes class names, and how the object factory builds its parts
 * from those names. TDBKinds normalizes free text to a kind, maps a kind to a provider name, and
 * builds a class name from a kind and a role. The factory looks these names up in the class
 * registry, so the factory tests register the logon and MySQL classes first.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/Errors.h"
#include "base/RttiUtil.h"
#include "db/DBDictionary.h"
#include "db/DBHelper.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/MysqlDbClasses.h"
#include "db/SqlExecutor.h"
#include "db/UniConnection.h"

namespace corvina {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

// Stands for a class of a higher layer created by name.
class TProbe : public TObject {
 public:
  std::string ClassName() const override { return "TProbe"; }
};

void RegisterDBClasses() {
  RegisterDBLogonClasses();
  RegisterMysqlDbClasses();
}

// Provider names and kind words both normalize to one kind. Text naming two kinds yields Postgres
// here, and empty text yields an empty kind.
TEST(TDBKinds, NormalizesKindWordsAndProviderNames) {
  const struct {
    const char* text;
    const char* kind;
  } cases[] = {{"MySQL", "Mysql"},
               {"Mysql", "Mysql"},
               {"SQL Server", "MsSql"},
               {"PostgreSQL", "Postgres"},
               {"SQLite", "Sqlite"},
               {"dBASE DBF", "DBF"},
               {"Oracle", "Oracle"},
               {"postgres over mysql", "Postgres"},
               {"", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TDBKinds::Normalize(c.text), c.kind);
  }
}

TEST(TDBKinds, ProviderNamesAndClassNames) {
  const struct {
    const char* kind;
    const char* provider;
  } cases[] = {{"MsSql", "SQL Server"}, {"Mysql", "MySQL"},   {"Postgres", "PostgreSQL"},
               {"Sqlite", "SQLite"},    {"Oracle", "Oracle"}, {"mysql", "mysql"}};
  // A known kind maps to its provider name, and an unknown kind, including one in the wrong case,
  // passes through unchanged.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(TDBKinds::ProviderName(c.kind), c.provider);
  }
  // Class names follow U<Kind><Role>.T<Kind><Role> after the kind is normalized, so "MySQL" gives
  // UMysqlWriter.TMysqlWriter.
  EXPECT_EQ(TDBKinds::ClassName("MySQL", TDBKinds::kWriter), "UMysqlWriter.TMysqlWriter");
  EXPECT_EQ(TDBKinds::ClassName("Mysql", TDBKinds::kDBLogonOption), "UMysqlDBLogonOption.TMysqlDBLogonOption");
}

// One closed connection is shared by the factory, its logon and its SQL executor.
TEST(TDBObjectFactory, BuildsLogonDictionaryAndExecutorOnOneClosedConnection) {
  RegisterDBClasses();
  const TDBObjectFactory factory("Mysql");
  EXPECT_EQ(factory.KindText(), "Mysql");
  ASSERT_NE(factory.Connection(), nullptr);
  EXPECT_EQ(factory.Connection()->ProviderName(), "MySQL");
  EXPECT_FALSE(factory.Connection()->Connected());
  EXPECT_EQ(factory.Connection(), &factory.Logon()->Connection());
  EXPECT_EQ(factory.LogonOption(), &factory.Logon()->LogonOption());
  EXPECT_EQ(factory.Dictionary()->ClassName(), "TMysqlDBDictionary");
  EXPECT_EQ(factory.SqlExecutor()->Connection(), factory.Connection());
}

TEST(TDBObjectFactory, KindWithoutClassesRaisesTheRegistryMessage) {
  RegisterDBClasses();
  // With no classes registered for the kind, the registry's lookup error surfaces unchanged. It
  // names the logon option class, the first one the factory asks for.
  EXPECT_THAT([] { TDBObjectFactory factory("Informix"); },
              ThrowsMessage<Error>(StrEq("Can not find class type: UInformixDBLogonOption.TInformixDBLogonOption")));
}

TEST(TDBObjectFactory, ClassLevelConstructorsUseTheNamingRule) {
  RegisterDBClasses();
  // The factory creates whatever class is registered under the table creator name, here TProbe.
  TRttiUtil::RegisterClass<TProbe>(TDBKinds::ClassName("Mysql", TDBKinds::kTableCreator));
  EXPECT_EQ(TDBObjectFactory::CreateDBHelper("MySQL")->ClassName(), "TMysqlDBHelper");
  EXPECT_EQ(TDBObjectFactory::CreateLogonOption("Mysql")->ClassName(), "TMysqlDBLogonOption");
  EXPECT_EQ(TDBObjectFactory::CreateTableCreator("Mysql")->ClassName(), "TProbe");
  // The logon form follows the same naming rule, but no class is registered under that name.
  EXPECT_THAT([] { TDBObjectFactory::CreateLogonForm("Mysql"); },
              ThrowsMessage<Error>(StrEq("Can not find class type: UMysqlLogonForm.TMysqlLogonForm")));
  EXPECT_EQ(TDBObjectFactory::CreateConnection("Mysql")->ProviderName(), "MySQL");
}

TEST(TDBObjectFactory, AClassOfTheWrongTypeRaisesTheCastError) {
  // TProbe registered under the helper's name is found but fails the cast to TDBHelper, and the
  // message reports its real type.
  TRttiUtil::RegisterClass<TProbe>(TDBKinds::ClassName("Mysql", TDBKinds::kDBHelper));
  EXPECT_THAT([] { TDBObjectFactory::CreateDBHelper("Mysql"); },
              ThrowsMessage<Error>(StrEq("Cast Error: TObject to TDBHelper, Real type: TProbe")));
}

}  // namespace
}  // namespace corvina
