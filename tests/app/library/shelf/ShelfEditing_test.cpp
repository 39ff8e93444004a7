// Editing the shelf through the real touch path: long press, pick-up rules
// when logged out, drag swaps by overlap, deletion of local and server
// comics with the confirmation sheet, and entries that vanished from the
// store under the grid.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "ShelfGridTestSupport.h"
#include "ui/UIActionSheet.h"

namespace {

// Helpers that find covers by comic id and drive them by touch, because positions in the grid
// change with swaps, deletions and new comics.
class ShelfEditingTest : public ShelfGridTest {
 protected:
  BookCoverControl::Ptr coverOf(const std::string& comicId) const {
    for (const auto& cover : grid()->bookCovers())
      if (comicIdOf(cover->bookshelfItem()) == comicId) return cover;
    return nullptr;
  }
  // Reads the order indexes from the shelf and not from the grid, so a swap counts only once it is
  // recorded there. A failed query gives an empty map, and a later at() then throws.
  std::map<std::string, int> orders() {
    std::map<std::string, int> all;
    for (const auto& item : shelf()->queryAllItems().value_or(std::vector<BookshelfItem>{}))
      all[comicIdOf(item)] = item.orderIndex();
    return all;
  }
  // Presses a cover for `hold` seconds and reports whether it was picked up then.
  bool pressAndHold(const BookCoverControl::Ptr& cover, double hold = 0.6) {
    auto touches = UIDriver::touchDown(window, {UIDriver::toWindow(cover->coverButton(), UIDriver::centerOf(cover->coverButton()))});
    UIDriver::wait(hold);
    // Read before the finger lifts, since lifting it puts the cover down and clears the selection.
    const bool picked = cover->isSelected();
    UIDriver::touchUp(touches);
    UIDriver::finishAnimations();
    return picked;
  }
  // The ASSERT lines leave only this helper when they fail; the calling test goes on to its next
  // statement.
  void deleteThroughSheet(const BookCoverControl::Ptr& cover, bool confirm) {
    UIDriver::tap(cover->deleteButton());
    auto sheet = UIActionSheet::topVisibleSheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(UIDriver::pressActionSheetButton(confirm ? sheet->destructiveButtonIndex() : sheet->cancelButtonIndex()));
  }
  // The demo service keeps this answer until it is switched again, so a test with several cases
  // sets it before each removal that reaches the service; the fixture's SetUp clears it.
  void setRemoveAnswer(const std::string& sta) {
    ASSERT_TRUE(service_->get(DemoRole::Api, "/test/switch?name=shelf_remove_sta&value=" + sta).ok());
  }
};

TEST_F(ShelfEditingTest, LongPressStartsEditingAndLoggedOutOnlyLocalComicsTakePart) {
  for (const bool loggedIn : {false, true}) {
    SCOPED_TRACE(loggedIn ? "logged in" : "logged out");
    if (loggedIn) {
      logIn("61");
    } else {
      logOut();
    }
    shelf()->deleteAllItemsAndNotifyChanged(false);
    for (const auto& item : shelf()->queryAllItems().value_or(std::vector<BookshelfItem>{}))
      shelf()->deleteItemByComicId(comicIdOf(item));
    addServer("8001", "Server", "");
    addLocal(loggedIn ? "b.zip" : "a.zip");
    showPage();
    const std::string local = loggedIn ? "local_b.zip" : "local_a.zip";
    ASSERT_EQ(coverIds(), (std::vector<std::string>{local, "8001"}));

    // A long press on a server comic turns editing on; logged out it is not picked up.
    EXPECT_EQ(pressAndHold(coverOf("8001")), loggedIn);
    EXPECT_TRUE(grid()->isEditingMode());
    EXPECT_TRUE(BookshelfView::fakeInstance() == grid() && BookshelfView::fakeInstance()->isEditingMode());
    EXPECT_TRUE(channel->editSelected);
    EXPECT_FALSE(channel->refreshEnabled);
    EXPECT_EQ(coverOf("8001")->deleteButton()->isHidden(), !loggedIn);
    EXPECT_FALSE(coverOf(local)->deleteButton()->isHidden());
    // While editing a touch picks an allowed cover up at once.
    EXPECT_TRUE(pressAndHold(coverOf(local), 0.1));
    // 0.1 s is well short of the 0.6 s hold that starts editing elsewhere, so this checks the
    // quick pick-up of editing mode. The server comic is still refused when logged out.
    EXPECT_EQ(pressAndHold(coverOf("8001"), 0.1), loggedIn);
    grid()->onCancelEditingBookCoverButtonTapped();
    EXPECT_FALSE(grid()->isEditingMode());
    EXPECT_FALSE(channel->editSelected);
    EXPECT_TRUE(coverOf(local)->deleteButton()->isHidden());
    page.reset();
    window->setRootViewController(nullptr);
  }
}

// A touch on a cover shows it touched; when the touch becomes a drag of the
// grid or is cancelled, the cover looks as before at once.
TEST_F(ShelfEditingTest, ACoverTouchedThenDraggedOrCancelledIsNotLeftDimmed) {
  addLocal("a.zip", 1);
  addLocal("b.zip", 1);
  showPage();
  UIDriver::finishAnimations();
  struct Case {
    const char* name;
    CGPoint moveBy;
    bool cancel;
  };
  const Case cases[] = {
      {"dragged up", {0, -40}, false},
      {"dragged sideways", {40, 0}, false},
      {"cancelled", {0, 0}, true},
  };
  for (const auto& c : cases) {
    UIDriver::wait(1);  // a fresh touch, not the second of a double tap
    // An earlier drag may have scrolled the grid, so each case starts from the same offset with
    // the cover under the same point.
    grid()->bookCoverContainerVw()->setContentOffset(CGPointMake(0, 44), false);
    auto cover = grid()->bookCovers().front();
    auto button = cover->coverButton();
    const CGPoint start = UIDriver::toWindow(button, UIDriver::centerOf(button));
    auto touches = UIDriver::touchDown(window, {start});
    EXPECT_TRUE(button->isHighlighted()) << c.name << ": touched";
    if (!c.cancel) {
      // The finger travels in quarters: for {0, -40} it goes to 10, 20, 30 and 40 points above the
      // start. The highlight must go during these moves, not only when the finger lifts.
      for (int step = 1; step <= 4; ++step)
        UIDriver::touchMove(touches, {CGPointMake(start.x + c.moveBy.x * step / 4, start.y + c.moveBy.y * step / 4)});
      EXPECT_FALSE(button->isHighlighted()) << c.name << ": while the finger is still down";
    }
    UIDriver::touchUp(touches, c.cancel);
    UIDriver::finishAnimations();
    EXPECT_FALSE(button->isHighlighted()) << c.name;
    EXPECT_FALSE(cover->isSelected()) << c.name;
  }
}

TEST_F(ShelfEditingTest, DragSwapsExactlyTwoOrderIndexesOnlyPastTheOverlapThreshold) {
  logIn("62");
  // Each new server comic goes on top, so at first cover 0 is 705, its right neighbour 704 and,
  // with three to a row, the cover below it 702.
  for (int i = 0; i < 6; ++i) addServer("70" + std::to_string(i), "C", "");
  showPage();
  // Cover 0 (top left) moved by (dx, dy): its image overlaps the slot to the
  // right by dx - 11 points and the slot below by dy - 11.5.
  struct Case {
    double dx, dy;
    int swapsWith;  // index, or -1
  };
  // The limits lie between neighbouring cases: sideways an overlap of 42.5 points (53.5 - 11)
  // swaps nothing and 42.7 does, downwards 55.7 (67.2 - 11.5) does not and 55.9 does. {20, 20}
  // overlaps too little either way, and 103 is a full slot to the right.
  const Case cases[] = {{53.5, 0, -1}, {53.7, 0, 1}, {0, 67.2, -1}, {0, 67.4, 3}, {20, 20, -1}, {103, 0, 1}};
  for (const auto& c : cases) {
    // The case before moved a frame by hand and may have swapped, so the covers go back to their
    // slots first; the snapshots follow because swaps stay in the shelf from case to case.
    grid()->relayoutBookCoversAndDivides();
    const auto before = orders();
    const auto ids = coverIds();
    auto dragged = grid()->bookCovers()[0];
    CGRect f = dragged->frame();
    f.origin.x += c.dx;
    f.origin.y += c.dy;
    dragged->setFrame(f);
    // Calling the drag handler with a frame set by hand tests the threshold to a fraction of a
    // point, without touch handling in between.
    grid()->onBookCoverDragMoving(*dragged);
    UIDriver::finishAnimations();
    const auto after = orders();
    std::vector<std::string> changed;
    for (const auto& [id, order] : after)
      if (before.at(id) != order) changed.push_back(id);
    SCOPED_TRACE("dx " + std::to_string(c.dx) + " dy " + std::to_string(c.dy));
    if (c.swapsWith < 0) {
      EXPECT_TRUE(changed.empty());
      EXPECT_EQ(coverIds(), ids);
    } else {
      const std::string other = ids[static_cast<std::size_t>(c.swapsWith)];
      // The pair trades its indexes and the other four comics keep theirs. In the case that swaps
      // with index 3, a move that shifted the covers in between would change four entries.
      ASSERT_EQ(changed.size(), 2u);
      EXPECT_EQ(after.at(ids[0]), before.at(other));
      EXPECT_EQ(after.at(other), before.at(ids[0]));
      EXPECT_EQ(coverIds()[static_cast<std::size_t>(c.swapsWith)], ids[0]);
    }
  }
}

TEST_F(ShelfEditingTest, DraggingAPickedUpCoverWithTheFingerSwapsAndPutsItOnItsNewSlot) {
  logIn("63");
  for (int i = 0; i < 3; ++i) addServer("71" + std::to_string(i), "C", "");
  showPage();
  const auto ids = coverIds();
  const auto before = orders();
  auto first = grid()->bookCovers()[0];
  const CGPoint start = UIDriver::toWindow(first->coverButton(), UIDriver::centerOf(first->coverButton()));
  auto touches = UIDriver::touchDown(window, {start});
  UIDriver::wait(0.6);
  ASSERT_TRUE(first->isSelected());
  // Ten moves of 10.3 points add up to 103, the distance from one slot to the next, so the cover
  // ends right over slot 1.
  for (int step = 1; step <= 10; ++step) {
    UIDriver::wait(0.02);
    UIDriver::touchMove(touches, {{start.x + 10.3 * step, start.y}});
  }
  UIDriver::touchUp(touches);
  UIDriver::finishAnimations();
  EXPECT_EQ(coverIds(), (std::vector<std::string>{ids[1], ids[0], ids[2]}));
  EXPECT_EQ(orders().at(ids[0]), before.at(ids[1]));
  EXPECT_EQ(orders().at(ids[2]), before.at(ids[2]));
  EXPECT_FALSE(first->isSelected());
  EXPECT_DOUBLE_EQ(first->frame().origin.x, 99.5) << "put down on its new slot";
  EXPECT_EQ(first->layer()->opacity(), 1.0f);

  // A finger that moves before the long press fires drags nothing.
  grid()->cancelEditingMode();
  // Editing was ended just above, since in that mode a touch picks a cover up at once and this
  // drag would move it.
  auto second = grid()->bookCovers()[2];
  const CGPoint from = UIDriver::centerOf(second->coverButton());
  UIDriver::drag(second->coverButton(), {from}, {{from.x - 100, from.y}}, 10, 0.3);
  UIDriver::finishAnimations();
  EXPECT_FALSE(grid()->isEditingMode());
  EXPECT_EQ(coverIds(), (std::vector<std::string>{ids[1], ids[0], ids[2]}));
}

TEST_F(ShelfEditingTest, DeletingALocalComicRemovesItsArchiveAndTheLastCoverEndsEditing) {
  logOut();
  addLocal("keep.zip");
  addLocal("gone.zip");
  showPage();
  const auto archive = std::filesystem::path(NSStringAdditions::documentsPath()) / "gone.zip";
  ASSERT_TRUE(std::filesystem::exists(archive));
  pressAndHold(coverOf("local_gone.zip"));
  ASSERT_TRUE(grid()->isEditingMode());

  // Cancelling the sheet deletes nothing.
  deleteThroughSheet(coverOf("local_gone.zip"), false);
  EXPECT_TRUE(shelf()->queryItemByComicId("local_gone.zip"));
  EXPECT_TRUE(std::filesystem::exists(archive));

  deleteThroughSheet(coverOf("local_gone.zip"), true);
  UIDriver::wait(1);
  UIDriver::finishAnimations();
  EXPECT_FALSE(shelf()->queryItemByComicId("local_gone.zip"));
  EXPECT_FALSE(std::filesystem::exists(archive));
  EXPECT_EQ(coverIds(), (std::vector<std::string>{"local_keep.zip"}));
  ASSERT_FALSE(notices->notices.empty());
  EXPECT_EQ(notices->notices.back().text, NSLocalizedString("BookDeleteSucessed"));
  EXPECT_TRUE(grid()->isEditingMode());

  // Ending editing while the sheet shows deletes nothing.
  UIDriver::tap(coverOf("local_keep.zip")->deleteButton());
  // With the sheet up, leaving editing mode has to take it down as well, or a later tap on it
  // could still delete the comic.
  ASSERT_TRUE(UIActionSheet::topVisibleSheet());
  grid()->cancelEditingMode();
  UIDriver::finishAnimations();
  EXPECT_FALSE(UIActionSheet::topVisibleSheet());
  EXPECT_TRUE(shelf()->queryItemByComicId("local_keep.zip"));

  grid()->beginEditingMode();
  // Set by hand, so that the false found below must come from this deletion and not from the
  // recorder's starting value.
  channel->editEnabled = true;
  deleteThroughSheet(coverOf("local_keep.zip"), true);
  EXPECT_FALSE(grid()->isEditingMode());
  EXPECT_FALSE(channel->editEnabled) << "the delegate hears that no cover remains";
  EXPECT_TRUE(grid()->emptyImageView()->superview());
}

TEST_F(ShelfEditingTest, ServerComicIsHiddenThenRemovedOrBroughtBackByTheAnswer) {
  struct Case {
    const char* sta;  // "" with no network
    bool removed;
  };
  const Case cases[] = {{"2", true}, {"5", true}, {"0", false}, {"1", false}, {"", false}};
  logIn("64");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("sta ") + c.sta);
    // Each case gets an id of its own, 602 for sta 2 and 609 without network, so nothing left from
    // one case can pass for the comic of the next.
    const std::string id = std::string("60") + (*c.sta ? c.sta : "9");
    // A second comic stays on the shelf, because deleting the last cover would end editing and the
    // check further down expects it to go on.
    addServer("7777", "Other", "");
    addServer(id, "Going", "");
    if (*c.sta) {
      setRemoveAnswer(c.sta);
    } else {
      NSBundle::mainBundle().setSettingsOverrides(
          Json{{"KLApiHost", "127.0.0.1:" + std::to_string(closedLoopbackPort())}});
    }
    showPage();
    pressAndHold(coverOf(id));
    // Emptied right before the deletion, so that the wait below ends on this removal's notice and
    // not on an older one.
    notices->notices.clear();
    deleteThroughSheet(coverOf(id), true);
    ASSERT_TRUE(clock.runUntil([&] { return !notices->notices.empty(); }));
    UIDriver::finishAnimations();
    EXPECT_EQ(notices->notices.back().kind, c.removed ? "success" : "error");
    EXPECT_EQ(notices->notices.back().text, NSLocalizedString(c.removed ? "BookDeleteSucessed" : "BookDeleteFailed"));
    EXPECT_EQ(static_cast<bool>(shelf()->queryItemByComicId(id)), !c.removed);
    EXPECT_EQ(coverOf(id) != nullptr, !c.removed);
    EXPECT_TRUE(grid()->isEditingMode()) << "editing is kept";
    if (!c.removed) {
      EXPECT_FALSE(coverOf(id)->deleteButton()->isHidden());
    }
    service_->applySettings();
    page.reset();
    window->setRootViewController(nullptr);
    shelf()->deleteAllItemsAndNotifyChanged(false);
  }
}

TEST_F(ShelfEditingTest, AServerComicsRemovalEndsAsIfThePageHadStayedWhenItGoesBeforeTheAnswer) {
  logIn("64");
  for (const bool removed : {true, false}) {
    SCOPED_TRACE(removed ? "removed" : "refused");
    const std::string id = removed ? "6102" : "6100";
    addServer("7777", "Other", "");
    addServer(id, "Going", "");
    setRemoveAnswer(removed ? "2" : "0");
    showPage();
    pressAndHold(coverOf(id));
    notices->notices.clear();
    deleteThroughSheet(coverOf(id), true);
    // My Shelf goes before the answer is handled.
    std::weak_ptr<MyBookshelfViewController> gone = page;
    window->setRootViewController(nullptr);
    page.reset();
    UIDriver::finishAnimations();
    // The pending removal must not own the page. Only then does the notice below show that the
    // answer is handled without it.
    ASSERT_TRUE(gone.expired());
    ASSERT_TRUE(clock.runUntil([&] { return !notices->notices.empty(); }));
    EXPECT_EQ(notices->notices.back().text, NSLocalizedString(removed ? "BookDeleteSucessed" : "BookDeleteFailed"));
    auto item = shelf()->queryItemByComicId(id);
    EXPECT_EQ(static_cast<bool>(item), !removed);
    if (item) {
      EXPECT_FALSE(item.isHidden()) << "a refused removal shows the comic again";
    }
    // A new My Shelf shows the same.
    showPage();
    // The first page may have hidden the cover in its own grid; a page built afresh from the shelf
    // shows what was really stored.
    EXPECT_EQ(coverOf(id) != nullptr, !removed);
    page.reset();
    window->setRootViewController(nullptr);
    shelf()->deleteAllItemsAndNotifyChanged(false);
  }
}

TEST_F(ShelfEditingTest, EntriesGoneFromTheStoreAreNeitherOpenedDeletedNorSwapped) {
  logIn("65");
  addServer("7201", "A", "");
  // Added last, the local comic takes slot 0 and 7201 slot 1, so the drag below heads for 7201.
  addLocal("v.zip");
  showPage();
  auto gone = coverOf("local_v.zip");
  ASSERT_TRUE(gone);
  const auto before = orders();
  {
    // Deleted by another context: the grid's entry object is no longer valid.
    auto other = shelf()->generateMOC();
    // The entry has to be fetched through the second context, which then deletes its own object;
    // saving carries the deletion to the store, behind the back of the grid's context.
    auto stale = shelf()->queryItemByComicId("local_v.zip", other);
    ASSERT_TRUE(stale);
    ASSERT_TRUE(other->deleteObject(stale.object()).ok());
    ASSERT_TRUE(other->save().ok());
  }
  ASSERT_FALSE(gone->bookshelfItem().isValid());
  UIDriver::tap(gone->coverButton());
  EXPECT_TRUE(reader->opened.empty());
  grid()->beginEditingMode();
  CGRect f = gone->frame();
  // A full slot to the right, a distance that swaps two valid entries, so only the stale entry can
  // be what prevents the swap.
  f.origin.x += 103;
  gone->setFrame(f);
  grid()->onBookCoverDragMoving(*gone);
  EXPECT_EQ(orders().at("7201"), before.at("7201"));
  grid()->calculateAndSetCoverFrame(*gone);
  deleteThroughSheet(gone, true);
  EXPECT_EQ(grid()->bookCovers().size(), 2u) << "the stale cover is not deleted again";
  gone->hideCover();
  gone->displayCover();
  EXPECT_FALSE(gone->isCoverDisplayed());
}

}  // namespace
