/*
 * Checks that the MySQL loading classes can be found once registered. TRttiUtil builds a
 * TMysqlWriter from its qualified name. TDBConvertObjectFactory, given a connection, hands out a
 * TMysqlWriter bound to that connection and, for the name "Mysql", a TMysqlDateFormatParser.
 */
#include <gtest/gtest.h>

#include "base/RttiUtil.h"
#include "db/DBObjectFactory.h"
#include "db/UniConnection.h"
#include "formats/DateFormatParser.h"
#include "load/DBConvertObjectFactory.h"
#include "load/LoadTestSupport.h"
#include "load/MysqlWriter.h"

namespace corvina {
namespace {

TEST(MysqlWriterClasses, TheWriterIsCreatedByNameWithItsConnection) {
  // Registration is guarded to run once per process, so every test may call it first.
  test::RegisterLoadClasses();
  const std::unique_ptr<TDataWriter> byName = TRttiUtil::CreateAs<TDataWriter>("UMysqlWriter.TMysqlWriter", "TDataWriter");
  EXPECT_EQ(byName->ClassName(), "TMysqlWriter");

  TUniConnection connection;  // provider "MySQL"; never opened here
  TDBConvertObjectFactory factory;
  factory.SetConnection(&connection);
  const std::unique_ptr<TDataWriter> writer = factory.CreateWriter();
  const auto* mysqlWriter = dynamic_cast<const TMysqlWriter*>(writer.get());
  ASSERT_NE(mysqlWriter, nullptr);
  // Only pointer identity is compared, so no server is needed.
  EXPECT_EQ(mysqlWriter->Connection(), &connection);
  EXPECT_FALSE(mysqlWriter->NeedsSourceStruct());

  const std::unique_ptr<TObject> parser = factory.CreateDateFormatParser("Mysql");
  EXPECT_EQ(parser->ClassName(), "TMysqlDateFormatParser");
}

}  // namespace
}  // namespace corvina
