// A typed entity class over the generic managed object.

#include "StoreTestSupport.h"
#include "store/ManagedEntity.h"

namespace {

// A typed view over one managed object: the accessors hold no values themselves but forward to
// object_ under a fixed string key. Two views of the same object therefore see each other's
// changes.
class ExampleScanedItem : public ManagedEntity {
 public:
  // The insert and fetch calls below name only the type, so the entity's name has to come from
  // this constant.
  static constexpr const char* kEntityName = "ScanedItem";
  using ManagedEntity::ManagedEntity;

  std::optional<std::string> localPath() const { return object_->stringForKey("localPath"); }
  // The result of the set is dropped, so a caller who needs to know about a refusal has to set the
  // value on the object itself.
  void setLocalPath(std::optional<std::string> value) { (void)object_->setString("localPath", std::move(value)); }
  std::optional<std::int64_t> changeTime() const { return object_->integerForKey("changeTime"); }
  void setChangeTime(std::optional<std::int64_t> value) { (void)object_->setInteger("changeTime", value); }
};

// Declared before Comic, which uses it as the element type of chapters().
struct Chapter : ManagedEntity {
  static constexpr const char* kEntityName = "ChapterDownloadItem";
  using ManagedEntity::ManagedEntity;
};

struct Comic : ManagedEntity {
  static constexpr const char* kEntityName = "BookDownloadItem";
  using ManagedEntity::ManagedEntity;
  std::vector<Chapter> chapters() const { return toManyAs<Chapter>("chapterDownloadItems"); }
};

}  // namespace

TEST_F(StoreTest, TypedEntityViewsInsertFetchAndCompare) {
  auto item = ManagedEntity::insert<ExampleScanedItem>(context);
  ASSERT_TRUE(item);
  item.setLocalPath("comics/Tale.zip");
  item.setChangeTime(42);
  ASSERT_TRUE(context->save().ok());

  auto request = ManagedEntity::fetchRequest<ExampleScanedItem>();
  request.setPredicate(NSPredicate::predicateWithFormat("localPath==%@", {"comics/Tale.zip"}));
  auto found = ManagedEntity::fetch<ExampleScanedItem>(context, request);
  ASSERT_TRUE(found.ok());
  ASSERT_EQ(found->size(), 1u);
  // The two views were made separately, one by insert and one by fetch, and are equal because they
  // stand for the same object.
  EXPECT_EQ((*found)[0], item);
  EXPECT_EQ((*found)[0].changeTime(), 42);
  // A view is a predicate argument like its object.
  auto same = NSPredicate::predicateWithFormat("SELF.localPath == %@", {*item.localPath()});
  EXPECT_TRUE(*same.evaluateWithObject(item.object()));

  // Without a context there is nothing to insert into: the answer is a view that tests false,
  // while a fetch reports an error.
  EXPECT_FALSE(ManagedEntity::insert<ExampleScanedItem>(nullptr));
  EXPECT_FALSE(ManagedEntity::fetch<ExampleScanedItem>(nullptr, request).ok());
}

TEST_F(StoreTest, TypedViewsOfRelatedObjects) {
  auto comic = ManagedEntity::insert<Comic>(context);
  auto chapter = ManagedEntity::insert<Chapter>(context);
  ASSERT_TRUE(comic.object()->addToMany("chapterDownloadItems", chapter.object()).ok());
  // The view is passed as the argument directly. Nothing has been saved, so the predicate must
  // compare the objects in memory.
  auto inComic = NSPredicate::predicateWithFormat("inBookDownloadItem == %@", {comic});
  EXPECT_TRUE(*inComic.evaluateWithObject(chapter.object()));
  ASSERT_EQ(comic.chapters().size(), 1u);
  EXPECT_EQ(comic.chapters()[0], chapter);
}
