/*
 * Tests how database kinds are normalized and turned into provider names and class names such as
 * UMysqlWriter.TMysqlWriter. It also tests how TDBObjectFactory builds a logon, dictionary and SQL
 * executor that share the logon's connection. The database layer is replaced through the factory's
 * Hooks: the fixture installs test hooks in SetUp and restores the defaults in TearDown, so tests
 * written with plain TEST see a factory with no parts. Classes created by name are TProbe or
 * TProbeWriter registered under the expected names, and they record the connection they are given.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/DBObjectFactory.h"
#include "app/Errors.h"
#include "app/RttiUtil.h"
#include "db/UniConnection.h"
#include "engine/DataReader.h"
#include "engine/DataWriter.h"

namespace corvina {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

// Stands for any class created by name; remembers the connection it was given.
class TProbe : public TObject {
 public:
  // Set by the SetConnection hook, so a test can check which connection the factory handed over.
  TUniConnection* Connection = nullptr;
  std::string ClassName() const override { return "TProbe"; }
};

class TProbeWriter final : public TDataWriter {
 public:
  TUniConnection* Connection = nullptr;
  std::vector<std::string> FieldNames() const override { return {}; }
  std::string ClassName() const override { return "TProbeWriter"; }
};

// What the NewLogon hook creates; the other hooks static_cast every logon back to this type.
class TTestLogon final : public TObject {
 public:
  TUniConnection Connection;
  TProbe Option;
};

class TDBObjectFactoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& hooks = TDBObjectFactory::Hooks();
    hooks.NewLogon = [](const std::string& kind) {
      auto logon = std::make_unique<TTestLogon>();
      // The connection's provider name is derived from the kind, so kind Mysql gives provider
      // MySQL.
      logon->Connection.SetProviderName(TDBKinds::ProviderName(kind));
      return logon;
    };
    hooks.LogonConnection = [](TObject& logon) { return &static_cast<TTestLogon&>(logon).Connection; };
    hooks.LogonOption = [](TObject& logon) -> TObject* { return &static_cast<TTestLogon&>(logon).Option; };
    hooks.NewSqlExecutor = [](TUniConnection& connection) {
      auto executor = std::make_unique<TProbe>();
      executor->Connection = &connection;
      return executor;
    };
    // Only probes and probe writers record the connection; any other object is left untouched.
    hooks.SetConnection = [](TObject& object, TUniConnection* connection) {
      if (auto* probe = dynamic_cast<TProbe*>(&object)) probe->Connection = connection;
      if (auto* writer = dynamic_cast<TProbeWriter*>(&object)) writer->Connection = connection;
    };
  }
  // Restoring the default hooks keeps these test doubles from leaking into later tests.
  void TearDown() override { TDBObjectFactory::Hooks() = {}; }
};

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
    // Both provider names and kind words map onto one kind; text naming two kinds, postgres over
    // mysql, yields Postgres, and empty text yields an empty kind.
    EXPECT_EQ(TDBKinds::Normalize(c.text), c.kind);
  }
}

TEST(TDBKinds, ProviderNamesAndClassNames) {
  const struct {
    const char* kind;
    const char* provider;
  } cases[] = {{"MsSql", "SQL Server"}, {"Mysql", "MySQL"},   {"Postgres", "PostgreSQL"},
               {"Sqlite", "SQLite"},    {"Oracle", "Oracle"}, {"mysql", "mysql"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // Lookup is case-sensitive: lowercase mysql has no entry and comes back unchanged.
    EXPECT_EQ(TDBKinds::ProviderName(c.kind), c.provider);
  }
  // The kind is normalized before the name is built, so MySQL and Mysql produce the same class
  // name.
  EXPECT_EQ(TDBKinds::ClassName("MySQL", TDBKinds::kWriter), "UMysqlWriter.TMysqlWriter");
  EXPECT_EQ(TDBKinds::ClassName("Mysql", TDBKinds::kDBLogonOption), "UMysqlDBLogonOption.TMysqlDBLogonOption");
}

TEST_F(TDBObjectFactoryTest, BuildsLogonDictionaryAndExecutorOnOneConnection) {
  // The probe stands in for the MySQL dictionary so construction can finish and the test can see
  // which connection it received.
  TRttiUtil::RegisterClass<TProbe>("UMysqlDBDictionary.TMysqlDBDictionary");
  TDBObjectFactory factory("Mysql");
  EXPECT_EQ(factory.KindText(), "Mysql");
  ASSERT_NE(factory.Connection(), nullptr);
  EXPECT_EQ(factory.Connection()->ProviderName(), "MySQL");
  EXPECT_EQ(&static_cast<TTestLogon*>(factory.Logon())->Option, factory.LogonOption());
  auto* dictionary = dynamic_cast<TProbe*>(factory.Dictionary());
  ASSERT_NE(dictionary, nullptr);
  EXPECT_EQ(dictionary->Connection, factory.Connection());
  // The executor gets the logon's connection too, so all three parts share one connection.
  EXPECT_EQ(static_cast<TProbe*>(factory.SqlExecutor())->Connection, factory.Connection());
}

TEST_F(TDBObjectFactoryTest, UnknownProviderHasNoDictionaryClass) {
  TDBObjectFactory::Hooks().NewLogon = [](const std::string&) {
    auto logon = std::make_unique<TTestLogon>();
    logon->Connection.SetProviderName("Informix");
    return logon;
  };
  // Informix has a provider name but no registered dictionary, so construction throws with the
  // class name it looked for.
  EXPECT_THAT([] { TDBObjectFactory factory("Informix"); },
              ThrowsMessage<Error>(StrEq("Can not find class type: UInformixDBDictionary.TInformixDBDictionary")));
}

TEST(TDBObjectFactory, WithoutTheDatabaseLayerHoldsNoParts) {
  // Plain TEST, so the hooks are at their defaults and the factory builds nothing, leaving every
  // part null.
  TDBObjectFactory factory("Mysql");
  EXPECT_EQ(factory.Logon(), nullptr);
  EXPECT_EQ(factory.Connection(), nullptr);
  EXPECT_EQ(factory.Dictionary(), nullptr);
  EXPECT_EQ(factory.SqlExecutor(), nullptr);
}

TEST(TDBObjectFactory, ClassLevelConstructorsUseTheNamingRule) {
  for (const char* role : {TDBKinds::kDBHelper, TDBKinds::kDBLogonOption, TDBKinds::kTableCreator}) {
    TRttiUtil::RegisterClass<TProbe>(TDBKinds::ClassName("Mysql", role));
  }
  EXPECT_EQ(TDBObjectFactory::CreateDBHelper("MySQL")->ClassName(), "TProbe");
  EXPECT_EQ(TDBObjectFactory::CreateLogonOption("Mysql")->ClassName(), "TProbe");
  EXPECT_EQ(TDBObjectFactory::CreateTableCreator("Mysql")->ClassName(), "TProbe");
  // The logon form class is not registered, and the error names the class the naming rule
  // produced.
  EXPECT_THAT([] { TDBObjectFactory::CreateLogonForm("Mysql"); },
              ThrowsMessage<Error>(StrEq("Can not find class type: UMysqlLogonForm.TMysqlLogonForm")));
  EXPECT_EQ(TDBObjectFactory::CreateConnection("Mysql")->ProviderName(), "MySQL");
}

TEST_F(TDBObjectFactoryTest, ConvertFactoryCreatesWritersForItsConnection) {
  TRttiUtil::RegisterClass<TProbeWriter>("UMysqlWriter.TMysqlWriter");
  TUniConnection connection;
  TDBConvertObjectFactory factory;
  // The connection's provider name is never set, yet writer and reader names come out under Mysql.
  factory.SetConnection(&connection);
  const auto writer = factory.CreateWriter();
  EXPECT_EQ(writer->ClassName(), "TProbeWriter");
  EXPECT_EQ(static_cast<TProbeWriter&>(*writer).Connection, &connection);
  EXPECT_THAT([&] { factory.CreateReader(); },
              ThrowsMessage<Error>(StrEq("Can not find class type: UMysqlReader.TMysqlReader")));
  TRttiUtil::RegisterClass<TProbe>("UMysqlDateFormatParser.TMysqlDateFormatParser");
  EXPECT_EQ(factory.CreateDateFormatParser("Mysql")->ClassName(), "TProbe");
}

TEST(TDBConvertObjectFactory, AWriterOfTheWrongFamilyIsACastError) {
  TRttiUtil::RegisterClass<TProbe>("USybaseWriter.TSybaseWriter");
  TUniConnection connection;
  connection.SetProviderName("Sybase");
  TDBConvertObjectFactory factory;
  factory.SetConnection(&connection);
  // A class found under the writer's name but not derived from TDataWriter is rejected by the
  // cast, with its real type in the message.
  EXPECT_THAT([&] { factory.CreateWriter(); },
              ThrowsMessage<Error>(StrEq("Cast Error: TObject to TDataWriter, Real type: TProbe")));
}

}  // namespace
}  // namespace corvina
