/*
 * Covers TRttiUtil, a registry that creates TObject subclasses by "Unit.Class" name. CreateAs
 * picks the constructor by the number of string arguments, then casts to the asked type, or throws
 * a cast error naming the real type. CreateComponent passes an owner instead. Unknown names are
 * logged and thrown. QualifiedName and QualifiedNameOfClass build such names from a bare one.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/Errors.h"
#include "base/Log.h"
#include "base/RttiUtil.h"

namespace corvina {
namespace {

using ::testing::HasSubstr;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

class TShape : public TObject {
 public:
  // ClassName gives the name reported for the object; a wrong cast shows TOther's here as the real
  // type.
  std::string ClassName() const override { return "TShape"; }
};

class TSquare final : public TShape {
 public:
  // The 0-, 1- and 2-argument constructors are the ones CreateAs picks by the length of its
  // argument list.
  TSquare() = default;
  explicit TSquare(const std::string& name) : Name(name) {}
  TSquare(const std::string& name, const std::string& colour) : Name(name), Colour(colour) {}
  std::string ClassName() const override { return "TSquare"; }
  std::string Name, Colour;
};

class TPanel final : public TObject {
 public:
  // The only constructor takes an owner, so only CreateComponent can build TPanel; CreateObject
  // throws.
  explicit TPanel(TObject* owner) : Owner(owner) {}
  std::string ClassName() const override { return "TPanel"; }
  TObject* Owner;
};

class TOther final : public TObject {
 public:
  std::string ClassName() const override { return "TOther"; }
};

class TRttiUtilTest : public ::testing::Test {
 protected:
  // Registers once for the whole suite; the registry is shared, so every test here sees all three
  // classes.
  static void SetUpTestSuite() {
    TRttiUtil::RegisterClass<TSquare>("USquare.TSquare");
    TRttiUtil::RegisterClass<TPanel>("UPanel.TPanel");
    TRttiUtil::RegisterClass<TOther>("UOther.TOther");
  }
};

TEST_F(TRttiUtilTest, CreatesByQualifiedNameWithTheMatchingConstructor) {
  auto plain = TRttiUtil::CreateAs<TSquare>("USquare.TSquare", "TSquare");
  EXPECT_EQ(plain->Name, "");
  auto one = TRttiUtil::CreateAs<TSquare>("USquare.TSquare", "TSquare", {"s1"});
  EXPECT_EQ(one->Name, "s1");
  // Created as TSquare through the two-argument constructor, then handed back as TShape.
  auto two = TRttiUtil::CreateAs<TShape>("USquare.TSquare", "TShape", {"s2", "red"});
  EXPECT_EQ(two->ClassName(), "TSquare");
  EXPECT_EQ(static_cast<TSquare&>(*two).Colour, "red");
}

TEST_F(TRttiUtilTest, CreatesComponentsWithTheirOwner) {
  TOther owner;
  auto panel = TRttiUtil::CreateComponent("UPanel.TPanel", &owner);
  EXPECT_EQ(static_cast<TPanel&>(*panel).Owner, &owner);
  EXPECT_THROW(TRttiUtil::CreateObject("UPanel.TPanel"), Error);
}

TEST_F(TRttiUtilTest, UnknownNameIsLoggedAndRaised) {
  EXPECT_THAT([] { TRttiUtil::CreateObject("UMysqlReader.TMysqlReader"); },
              ThrowsMessage<Error>(StrEq("Can not find class type: UMysqlReader.TMysqlReader")));
  // Lookup is case-sensitive: the lower-case name of a registered class is not found.
  EXPECT_THAT([] { TRttiUtil::CreateComponent("usquare.tsquare", nullptr); },
              ThrowsMessage<Error>(StrEq("Can not find class type: usquare.tsquare")));
  // The same message also goes to the debug log with an [error] tag.
  EXPECT_THAT(TDebugHelper::GetLogText(), HasSubstr("[error]\tCan not find class type: UMysqlReader.TMysqlReader"));
}

TEST_F(TRttiUtilTest, WrongFamilyRaisesTheCastError) {
  // TOther is not a TShape; the message names the asked type and the real one.
  EXPECT_THAT([] { TRttiUtil::CreateAs<TShape>("UOther.TOther", "TShape"); },
              ThrowsMessage<Error>(StrEq("Cast Error: TObject to TShape, Real type: TOther")));
}

TEST(TRttiUtil, QualifiedNames) {
  // A bare name gets "U" for the unit part and "T" for the class part; given a class name, only
  // the leading T is dropped for the unit part.
  EXPECT_EQ(TRttiUtil::QualifiedName("TxtSourceOptions"), "UTxtSourceOptions.TTxtSourceOptions");
  EXPECT_EQ(TRttiUtil::QualifiedNameOfClass("TNullItemMapController"), "UNullItemMapController.TNullItemMapController");
}

}  // namespace
}  // namespace corvina
