// Loading model files.

#include "StoreTestSupport.h"

// Loads the model files that the application ships and checks the parts that other code depends
// on: entity names, integer widths, inverses, delete rules and defaults.
TEST(NSManagedObjectModelFile, BundleModelsDescribeTheEntitiesTheApplicationUses) {
  auto shelf = bundleModel("BookshelfModels");
  ASSERT_TRUE(shelf);
  for (const char* name : {"BookshelfItem", "BookItem", "BookAuthorItem", "BookRecentRead", "LocalBookItem",
                           "LocalBookPictureItem", "ScanedItem", "BookDownloadItem", "ChapterDownloadItem"})
    EXPECT_TRUE(shelf->entityNamed(name)) << name;

  const auto* chapter = shelf->entityNamed("ChapterDownloadItem");
  EXPECT_EQ(chapter->attributeNamed("totalPageSize")->type, AttributeType::Int64);
  EXPECT_EQ(chapter->attributeNamed("chapterIndex")->type, AttributeType::Int32);
  const auto* owner = chapter->relationshipNamed("inBookDownloadItem");
  ASSERT_TRUE(owner);
  EXPECT_FALSE(owner->toMany);
  // The inverse is a pointer to the description at the other end, so loading must have resolved
  // the names in the file and linked the pair.
  EXPECT_EQ(owner->inverse->name, "chapterDownloadItems");
  EXPECT_TRUE(owner->inverse->toMany);
  const auto* bookshelf = shelf->entityNamed("BookshelfItem");
  EXPECT_EQ(bookshelf->relationshipNamed("bookItem")->deleteRule, DeleteRule::Cascade);
  // A to-one relationship may do without an inverse, and the pointer is then null, so code that
  // follows it has to check. A to-many without one is refused, as a case below shows.
  EXPECT_EQ(bookshelf->relationshipNamed("bookDownloadItem")->inverse, nullptr);
  // std::get throws if the variant holds another type, so this checks that the default was stored
  // as a boolean as well as its value.
  EXPECT_TRUE(std::get<bool>(bookshelf->attributeNamed("isHidden")->defaultValue) == false);

  auto search = bundleModel("SearchModels");
  ASSERT_TRUE(search);
  EXPECT_EQ(search->entityNamed("SearchHotKeyItem")->attributeNamed("key")->type, AttributeType::String);
  EXPECT_EQ(search->entityNamed("SearchHistoryKeyItem")->attributeNamed("createTime")->type, AttributeType::Date);
}

// Each text is well-formed JSON, so parsing succeeds and the refusal has to come from the model's
// own checks.
TEST(NSManagedObjectModelFile, MalformedModelsAreRefused) {
  // The cases cover wrong container types, names with a space or a quote, a reserved table name,
  // duplicates, unknown types and rules, a default of the wrong kind, a missing destination and a
  // to-many without inverse. In the last one A.b names a as its inverse, but B.a names something
  // else.
  const std::vector<const char*> cases = {
      R"([])",
      R"({"entities": {}})",
      R"({"entities": [{"name": "Bad Name"}]})",
      R"({"entities": [{"name": "Z_PRIMARYKEY"}]})",
      R"({"entities": [{"name": "A"}, {"name": "A"}]})",
      R"({"entities": [{"name": "A", "attributes": [{"name": "x", "type": "float"}]}]})",
      R"({"entities": [{"name": "A", "attributes": [{"name": "x", "type": "int16"}, {"name": "x", "type": "string"}]}]})",
      R"({"entities": [{"name": "A", "attributes": [{"name": "x\"y", "type": "string"}]}]})",
      R"({"entities": [{"name": "A", "attributes": [{"name": "x", "type": "int32", "default": "one"}]}]})",
      R"({"entities": [{"name": "A", "relationships": [{"name": "b", "destination": "B"}]}]})",
      R"({"entities": [{"name": "A", "relationships": [{"name": "bs", "destination": "A", "toMany": true}]}]})",
      R"({"entities": [{"name": "A", "relationships": [{"name": "b", "destination": "A", "deleteRule": "explode"}]}]})",
      R"({"entities": [{"name": "A", "relationships": [{"name": "b", "destination": "B", "inverse": "a"}]},
                       {"name": "B", "relationships": [{"name": "a", "destination": "A", "inverse": "other"}]}]})",
  };
  for (const char* text : cases) EXPECT_FALSE(NSManagedObjectModel::modelFromJson(Json::parse(text)).ok()) << text;
  EXPECT_FALSE(NSManagedObjectModel::modelFromFile("/nonexistent/model.json").ok());
}
