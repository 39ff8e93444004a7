// The tolerant array and dictionary: the calls that would fail on a plain
// container (missing objects and keys, indexes out of range) do nothing or
// answer nullptr, and a dictionary survives keyed archiving as itself.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "QuoralSDK/LXMutableArray.h"
#include "QuoralSDK/LXMutableDictionary.h"
#include "foundation/PropertyList.h"

namespace {

// The array's values, for comparing with a table's expectation.
std::vector<Json> values(const LXMutableArray& array) {
  std::vector<Json> out;
  // Each element is dereferenced without a null check, which relies on the array refusing nullptr
  // on every way in; the nil rows for add, insert and replace below hold it to that.
  for (const auto& object : array) out.push_back(*object);
  return out;
}

// Each row is one action and the values it must leave. Values are compared as Json, not as
// pointers, so a row may name an object by an equal one: removeObject is given a newly made "a"
// and must still find the one held.
TEST(TolerantContainersTest, ArrayEdgeCases) {
  struct Case {
    std::string name;
    std::function<void(LXMutableArray&)> act;
    std::vector<Json> expected;
  };
  // Every case starts from ["a", "b", "a"].
  const std::vector<Case> cases = {
      {"add appends", [](auto& a) { a.addObject(lxObject("c")); }, {"a", "b", "a", "c"}},
      {"add nil is ignored", [](auto& a) { a.addObject(nullptr); }, {"a", "b", "a"}},
      {"insert in the middle", [](auto& a) { a.insertObject(lxObject("c"), 1); }, {"a", "c", "b", "a"}},
      {"insert at the count appends", [](auto& a) { a.insertObject(lxObject("c"), 3); }, {"a", "b", "a", "c"}},
      {"insert far past the end appends", [](auto& a) { a.insertObject(lxObject("c"), 1000); }, {"a", "b", "a", "c"}},
      {"insert nil is ignored", [](auto& a) { a.insertObject(nullptr, 0); }, {"a", "b", "a"}},
      {"remove last", [](auto& a) { a.removeLastObject(); }, {"a", "b"}},
      {"remove an object held twice removes the first only", [](auto& a) { a.removeObject(lxObject("a")); },
       {"b", "a"}},
      {"remove a missing object", [](auto& a) { a.removeObject(lxObject("z")); }, {"a", "b", "a"}},
      {"remove nil", [](auto& a) { a.removeObject(nullptr); }, {"a", "b", "a"}},
      {"remove at an index", [](auto& a) { a.removeObjectAtIndex(1); }, {"a", "a"}},
      {"remove at the count is ignored", [](auto& a) { a.removeObjectAtIndex(3); }, {"a", "b", "a"}},
      {"replace", [](auto& a) { a.replaceObjectAtIndex(2, lxObject(7)); }, {"a", "b", 7}},
      {"replace at the count is ignored", [](auto& a) { a.replaceObjectAtIndex(3, lxObject(7)); }, {"a", "b", "a"}},
      {"replace with nil is ignored", [](auto& a) { a.replaceObjectAtIndex(0, nullptr); }, {"a", "b", "a"}},
      {"remove all", [](auto& a) { a.removeAllObjects(); }, {}},
      {"remove last of an empty array", [](auto& a) { a.removeAllObjects(); a.removeLastObject(); }, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new array for each row keeps an action from leaking into the next, so rows can be added or
    // reordered freely.
    auto array = LXMutableArray::create();
    for (const char* v : {"a", "b", "a"}) array->addObject(lxObject(v));
    c.act(*array);
    EXPECT_EQ(values(*array), c.expected);
    // The count is checked apart from the values because values() only walks the iterators; this
    // makes count() agree with what iteration yields.
    EXPECT_EQ(array->count(), c.expected.size());
  }
}

TEST(TolerantContainersTest, ArrayAnswersNilOutOfRangeAndHoldsReferences) {
  auto array = LXMutableArray::createWithCapacity(4);
  ASSERT_NE(array, nullptr);
  // Capacity is room, not content: an array made with space for 4 still has no object at index 0.
  EXPECT_EQ(array->objectAtIndex(0), nullptr);
  auto shared = lxObject(Json::object({{"n", 1}}));
  array->addObject(shared);
  EXPECT_EQ(array->objectAtIndex(0), shared);  // the same object, not a copy
  EXPECT_EQ(array->objectAtIndex(1), nullptr);  // the count itself
  // The largest possible index. A bounds check written as index + 1 <= count would wrap to 0 here
  // and let it through, so the comparison has to be made on the index itself.
  EXPECT_EQ(array->objectAtIndex(size_t(-1)), nullptr);
  // Half the range of size_t is far more elements than memory can hold. The caller is to get
  // nullptr back, not an exception, so the result of createWithCapacity has to be checked before
  // use.
  EXPECT_EQ(LXMutableArray::createWithCapacity(size_t(-1) / 2), nullptr);  // storage that cannot be made
}

TEST(TolerantContainersTest, DictionaryEdgeCases) {
  auto dictionary = LXMutableDictionary::create();
  dictionary->setObject(lxObject(1), lxObject("one"));
  // The object comes first and the key second. A nil in either place drops the whole pair, so
  // after these two calls only "one" is counted.
  dictionary->setObject(nullptr, lxObject("nil object"));
  dictionary->setObject(lxObject(2), nullptr);
  EXPECT_EQ(dictionary->count(), 1u);
  EXPECT_EQ(dictionary->objectForKey(nullptr), nullptr);
  EXPECT_EQ(dictionary->objectForKey(lxObject("missing")), nullptr);
  EXPECT_EQ(*dictionary->objectForKey(lxObject("one")), 1);  // found by an equal key
  // Setting under an equal key replaces the object and adds no second entry: the count stays 1
  // while the value goes from 1 to 11.
  dictionary->setObject(lxObject(11), lxObject("one"));
  EXPECT_EQ(dictionary->count(), 1u);
  EXPECT_EQ(*dictionary->objectForKey(lxObject("one")), 11);
  dictionary->removeObjectForKey(nullptr);
  dictionary->removeObjectForKey(lxObject("missing"));
  EXPECT_EQ(dictionary->count(), 1u);
  dictionary->removeObjectForKey(lxObject("one"));
  EXPECT_EQ(dictionary->count(), 0u);

  // Keys are held, not copied: a key changed after insertion is still the
  // very object in the dictionary, changed.
  auto key = lxObject(Json::array({1, 2}));
  dictionary->setObject(lxObject("list"), key);
  // This changes the key's value while it is in use as a key. The checks that follow therefore
  // reach it through keyEnumerator and not through objectForKey.
  key->push_back(3);
  ASSERT_EQ(dictionary->keyEnumerator().size(), 1u);
  EXPECT_EQ(dictionary->keyEnumerator().front(), key);
  EXPECT_EQ(*dictionary->keyEnumerator().front(), Json::array({1, 2, 3}));

  // The copy has entries of its own but shares the key objects. Emptying the original leaves the
  // copy's count at 1, and its first key is still the same pointer.
  auto copy = dictionary->copy();
  dictionary->removeAllObjects();
  EXPECT_EQ(copy->count(), 1u);
  EXPECT_EQ(copy->keyEnumerator().front(), key);
  EXPECT_NE(copy->debugDescription().find("[1,2,3] = \"list\""), std::string::npos);
}

TEST(TolerantContainersTest, AnArchivedDictionaryComesBackAsItself) {
  auto dictionary = LXMutableDictionary::create();
  dictionary->setObject(lxObject("漫画"), lxObject("title"));
  // The values are chosen to strain the archive: a null inside a nested dictionary, a number as a
  // key, and below a bool beside a fraction and an array as a key. Each must come back equal, with
  // its type kept.
  dictionary->setObject(lxObject(Json::object({{"pages", 12}, {"none", nullptr}})), lxObject(42));
  dictionary->setObject(lxObject(Json::array({true, 1.5})), lxObject(Json::array({"composite", "key"})));
  dictionary->encodeObject(lxObject(1), "ignored");  // logs and stores nothing

  auto archive = NSKeyedArchiver::archivedDataWithRootObject(*dictionary);
  ASSERT_TRUE(archive.ok());
  auto plist = PropertyList::parse(*archive);
  ASSERT_TRUE(plist.ok());
  EXPECT_EQ(plist->find("$class")->stringValue(), "LXMutableDictionary");

  // The unarchiver's result is cast down, so an archive that came back as some other kind of
  // object gives nullptr and stops the test at the next line.
  auto restored = std::dynamic_pointer_cast<LXMutableDictionary>(NSKeyedUnarchiver::unarchiveObjectWithData(*archive));
  ASSERT_NE(restored, nullptr);
  // This has to be an ASSERT: the loop below advances a second iterator over the original with no
  // end check, and unequal counts could run it past the end.
  ASSERT_EQ(restored->count(), dictionary->count());
  // Both dictionaries are walked in step, so the test fails on a changed order as well as on a
  // changed key or object.
  auto original = dictionary->begin();
  for (const auto& [key, object] : *restored) {
    EXPECT_EQ(*key, *original->first);
    EXPECT_EQ(*object, *original->second);
    ++original;
  }
  // The two bytes "no" are not an archive; bad input is answered with nullptr.
  EXPECT_EQ(NSKeyedUnarchiver::unarchiveObjectWithData(Data{'n', 'o'}), nullptr);
}

}  // namespace
