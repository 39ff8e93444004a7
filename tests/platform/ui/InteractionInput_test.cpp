/*
 * Exercises input from touch to text: gesture recognizers, actions sent along the responder chain,
 * views built from JSON layouts, alerts and action sheets, keyboard notifications, text fields and
 * the pasteboard. All but the pasteboard test share a fixture that lays a 320 by 460 pad over the
 * window. UIDriver plays the touches and key presses, while the test clock decides when timed
 * steps fall due, so a test can stop just before or after a limit. Results come back through
 * lambdas and small delegates that write to counters and lists.
 */
#include <gtest/gtest.h>

#include "InteractionTestSupport.h"
#include "foundation/NSNotificationCenter.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"

namespace {

class GesturesTest : public InteractionTest {
 protected:
  UIView::Ptr pad;
  void SetUp() override {
    InteractionTest::SetUp();
    pad = UIView::create(CGRectMake(0, 0, 320, 460));
    window->addSubview(pad);
  }
};

TEST_F(GesturesTest, SingleTapWaitingForDoubleTapFiresOnlyAfterTheWindow) {
  int singles = 0, doubles = 0;
  auto single = UITapGestureRecognizer::create(nullptr, [&](UIGestureRecognizer&) { ++singles; });
  auto dbl = UITapGestureRecognizer::create(nullptr, [&](UIGestureRecognizer&) { ++doubles; });
  dbl->setNumberOfTapsRequired(2);
  // The single tap may fire only after the double tap has failed, and that is known only when the
  // time for a second tap has run out.
  single->requireGestureRecognizerToFail(dbl);
  pad->addGestureRecognizer(single);
  pad->addGestureRecognizer(dbl);

  UIDriver::tap(pad);
  EXPECT_EQ(singles, 0);
  // The two steps straddle the limit: 0.05 before it nothing has fired, and 0.1 later, 0.05 past
  // it, the held single tap comes through.
  clock.advance(UITapGestureRecognizer::kMultiTapWindow - 0.05);
  EXPECT_EQ(singles, 0);
  clock.advance(0.1);
  EXPECT_EQ(singles, 1);

  UIDriver::doubleTap(pad);
  // A full second gives a wrongly held single tap time to fire, which would raise singles to 2.
  clock.advance(1.0);
  EXPECT_EQ(doubles, 1);
  EXPECT_EQ(singles, 1);  // the double tap took it
}

TEST_F(GesturesTest, SwipeFiresOnlyTheRecognizerOfItsDirection) {
  const std::vector<UISwipeGestureRecognizerDirection> dirs = {
      UISwipeGestureRecognizerDirectionLeft, UISwipeGestureRecognizerDirectionRight,
      UISwipeGestureRecognizerDirectionUp, UISwipeGestureRecognizerDirectionDown};
  std::map<unsigned, int> fired;
  for (auto d : dirs) {
    // d is captured by value because the loop variable is gone by the time a swipe calls the
    // lambda; fired outlives the recognizers' use of it and is shared by reference.
    auto r = UISwipeGestureRecognizer::create(nullptr, [&fired, d](UIGestureRecognizer&) { ++fired[d]; });
    r->setDirection(d);
    pad->addGestureRecognizer(r);
  }
  for (auto d : dirs) {
    fired.clear();
    UIDriver::swipe(pad, d);
    // The size is checked first, because fired[d] adds an entry when there is none. All four
    // recognizers stay attached, so a size of 1 means that the other three kept quiet.
    EXPECT_EQ(fired.size(), 1u) << "direction " << d;
    EXPECT_EQ(fired[d], 1) << "direction " << d;
  }
}

TEST_F(GesturesTest, PanPinchAndLongPressReportTheirValues) {
  CGPoint translation{};
  std::vector<UIGestureRecognizerState> panStates;
  auto pan = UIPanGestureRecognizer::create(nullptr, [&](UIGestureRecognizer& r) {
    panStates.push_back(r.state());
    translation = static_cast<UIPanGestureRecognizer&>(r).translationInView(pad);
  });
  pad->addGestureRecognizer(pan);
  UIDriver::pan(pad, {100, 100}, {170, 90});
  EXPECT_EQ(panStates.front(), UIGestureRecognizerStateBegan);
  EXPECT_EQ(panStates.back(), UIGestureRecognizerStateEnded);
  // The translation is the end minus the start: 170 - 100 = 70 across and 90 - 100 = -10 down,
  // negative because y grows downwards.
  EXPECT_NEAR(translation.x, 70, 1e-6);
  EXPECT_NEAR(translation.y, -10, 1e-6);
  // Taken off so that the touches of the pinch and the presses below do not reach it.
  pad->removeGestureRecognizer(pan);

  double scale = 0;
  auto pinch = UIPinchGestureRecognizer::create(nullptr, [&](UIGestureRecognizer& r) {
    scale = static_cast<UIPinchGestureRecognizer&>(r).scale();
  });
  pad->addGestureRecognizer(pinch);
  UIDriver::pinch(pad, {160, 200}, 100, 250);
  // The scale is the last distance between the fingers over the first: 250 / 100 = 2.5.
  EXPECT_NEAR(scale, 2.5, 1e-6);

  int began = 0;
  auto press = UILongPressGestureRecognizer::create(nullptr, [&](UIGestureRecognizer& r) {
    // Only the start is counted, since a long press goes through further states, such as its end,
    // and one press must count once.
    if (r.state() == UIGestureRecognizerStateBegan) ++began;
  });
  pad->addGestureRecognizer(press);
  // 0.4 and 0.6 seconds lie on either side of the default press time, so the first must not begin
  // and the second must.
  UIDriver::longPress(pad, std::nullopt, 0.4);
  EXPECT_EQ(began, 0);
  UIDriver::longPress(pad, std::nullopt, 0.6);
  EXPECT_EQ(began, 1);
}

TEST_F(GesturesTest, DelegateRefusingTouchesKeepsTheRecognizerOut) {
  struct Refuse : UIGestureRecognizerDelegate {
    bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer&, const UITouch&) override { return false; }
  };
  auto refuse = std::make_shared<Refuse>();
  int taps = 0;
  auto tap = UITapGestureRecognizer::create(nullptr, [&](UIGestureRecognizer&) { ++taps; });
  tap->setDelegate(refuse);
  pad->addGestureRecognizer(tap);
  UIDriver::tap(pad);
  EXPECT_EQ(taps, 0);
}

// An action without a target goes to the first responder that handles it.
TEST_F(GesturesTest, TargetlessActionReachesFirstResponderThatHandlesIt) {
  struct Handler : UIViewController {
    int shares = 0;
    bool performAction(const std::string& action, std::shared_ptr<UIResponder>) override {
      // Returning false leaves the action unhandled so that the search can go on to the next
      // responder. When none accepts, sendAction returns false, as the last check shows.
      if (action != "myShareBtnPress:") return false;
      ++shares;
      return true;
    }
  };
  struct Field : UIView {
    using UIView::UIView;
    bool canBecomeFirstResponder() const override { return true; }
  };
  auto handler = std::make_shared<Handler>();
  window->setRootViewController(handler);
  auto field = UIView::makeView<Field>(CGRectMake(0, 0, 10, 10));
  // The action starts at the field and climbs through its superviews to the controller, so the
  // field has to be inside the controller's view.
  handler->view()->addSubview(field);
  ASSERT_TRUE(field->becomeFirstResponder());
  EXPECT_TRUE(UIApplication::sharedApplication()->sendAction("myShareBtnPress:", nullptr, nullptr));
  EXPECT_EQ(handler->shares, 1);
  EXPECT_FALSE(UIApplication::sharedApplication()->sendAction("nobodyAnswers:", nullptr, nullptr));
}

// ---- Layout files ----

class Owner : public UIViewController {
 public:
  UILabel::Ptr titleLabel;
  UIButton::Ptr okButton;
  UIView::Ptr panel;
  int taps = 0;
  std::map<std::string, OutletSetter> outletBindings() override {
    // Starts from the base map and adds to it. The layout below also names the outlet "view",
    // which is not added here, so building a fresh map would lose it.
    auto b = UIViewController::outletBindings();
    b["titleLabel"] = bind(titleLabel);
    b["okButton"] = bind(okButton);
    b["panel"] = bind(panel);
    return b;
  }
  std::map<std::string, ActionCallback> actionBindings() override {
    // The owner holds the button and the button's action holds this callback, so a strong pointer
    // would form a cycle and keep both alive. weak_from_this needs an owner held by a shared_ptr;
    // without one the pointer is empty and the action does nothing.
    std::weak_ptr<UIResponder> weak = weak_from_this();
    return {{"onOk:", [weak](const UIView::Ptr&, const std::shared_ptr<UIEvent>&) {
               if (auto self = std::static_pointer_cast<Owner>(weak.lock())) ++self->taps;
             }}};
  }
};

TEST_F(GesturesTest, LayoutWithTwoTopLevelObjectsLoadsBothInOrderWithBindings) {
  const Json doc = Json::parse(R"({
    "objects": [
      {"class": "UIView", "outlet": "view", "frame": [0, 0, 320, 48], "tag": 7,
       "properties": {"backgroundColor": "#FF000080"},
       "subviews": [
         {"class": "UILabel", "outlet": "titleLabel", "frame": [10, 5, 200, 20], "tag": 100,
          "properties": {"text": "书架", "font": {"system": 15}}},
         {"class": "UIButton", "outlet": "okButton", "frame": [250, 4, 60, 40], "tag": 101,
          "actions": [{"event": "touchUpInside", "action": "onOk:"}]}
       ]},
      {"class": "UIView", "outlet": "panel", "frame": [0, 0, 100, 100], "tag": 200,
       "properties": {"hidden": true, "alpha": 0.5}}
    ]})");
  auto owner = std::make_shared<Owner>();
  auto loaded = LayoutLoader::loadFromJson(doc, owner.get());
  ASSERT_TRUE(loaded.ok()) << loaded.error().message;
  // Only the two top-level views are returned, in document order. The label and the button are
  // reached through their outlets or by tag.
  ASSERT_EQ(loaded.value().size(), 2u);
  EXPECT_EQ(loaded.value()[0]->tag(), 7);
  EXPECT_EQ(loaded.value()[1]->tag(), 200);
  EXPECT_EQ(owner->view(), loaded.value()[0]);
  EXPECT_EQ(owner->panel, loaded.value()[1]);
  EXPECT_TRUE(owner->panel->isHidden());
  ASSERT_TRUE(owner->titleLabel);
  EXPECT_EQ(owner->titleLabel->text(), "书架");
  ASSERT_TRUE(owner->okButton);
  EXPECT_EQ(owner->view()->viewWithTag(101), owner->okButton);
  // Sends the event straight to the button, with no touch involved, so this checks the binding
  // from "onOk:" to the owner alone.
  owner->okButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
  EXPECT_EQ(owner->taps, 1);
}

TEST_F(GesturesTest, LayoutErrorsAndCustomClasses) {
  // An unknown class, a document that is an array and a name with ".." all come back as a failed
  // result, not as an exception.
  EXPECT_FALSE(LayoutLoader::loadFromJson(Json::parse(R"({"objects": [{"class": "Nope"}]})"), nullptr).ok());
  EXPECT_FALSE(LayoutLoader::loadFromJson(Json::parse(R"([1, 2])"), nullptr).ok());
  EXPECT_FALSE(LayoutLoader::load("../etc/passwd", nullptr).ok());
  struct Themed : UIView {
    using UIView::UIView;
    std::string imageName;
  };
  // Registers a factory and a property setter under a layout class name. The setter takes
  // "imageName" and returns false for other keys, which leaves "alpha" to be applied as a UIView
  // property. Its cast relies on being given views from this factory only.
  LayoutLoader::registerClass("ThemeImageView", [] { return UIView::makeView<Themed>(); },
                              [](UIView& v, const std::string& key, const Json& value) {
                                if (key != "imageName") return false;
                                static_cast<Themed&>(v).imageName = value.get<std::string>();
                                return true;
                              });
  auto loaded = LayoutLoader::loadFromJson(
      Json::parse(R"({"objects": [{"class": "ThemeImageView", "properties": {"imageName": "bg", "alpha": 0.25}}]})"),
      nullptr);
  ASSERT_TRUE(loaded.ok());
  auto themed = std::dynamic_pointer_cast<Themed>(loaded.value()[0]);
  ASSERT_TRUE(themed);
  EXPECT_EQ(themed->imageName, "bg");
  EXPECT_NEAR(themed->alpha(), 0.25, 1e-9);  // inherited UIView property
}

// ---- Alerts ----

struct AlertLog : UIAlertViewDelegate {
  std::vector<std::string> events;
  void clickedButtonAtIndex(UIAlertView&, int i) override { events.push_back("clicked" + std::to_string(i)); }
  void willDismissWithButtonIndex(UIAlertView&, int i) override { events.push_back("will" + std::to_string(i)); }
  void didDismissWithButtonIndex(UIAlertView&, int i) override { events.push_back("did" + std::to_string(i)); }
};

TEST_F(GesturesTest, AlertDeliversThePressedIndexAndCanDismissSilently) {
  auto delegate = std::make_shared<AlertLog>();
  auto alert = UIAlertView::create("Tips", "ReachNotConnectWIFI", delegate, "YES", {"NO"});
  // Here the cancel button comes first: "YES" is 0 and "NO" is 1.
  EXPECT_EQ(alert->cancelButtonIndex(), 0);
  EXPECT_EQ(alert->firstOtherButtonIndex(), 1);
  alert->show();
  EXPECT_EQ(alert->superview(), window);
  ASSERT_TRUE(UIDriver::pressAlertButton(1));
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"clicked1", "will1", "did1"}));
  EXPECT_EQ(alert->superview(), nullptr);
  // The alert has left the window, so there is no button to press.
  EXPECT_FALSE(UIDriver::pressAlertButton(0));

  delegate->events.clear();
  // Starts at -2 so that a call with a real index, or with -1, would show.
  int blockIndex = -2;
  auto second = UIAlertView::create("T", "M", delegate, "Cancel");
  second->setClickedButtonBlock([&](UIAlertView&, int i) { blockIndex = i; });
  second->show();
  second->dismissAnimated(false);
  // Dismissing from code is not a press: neither the delegate nor the block hears of it.
  EXPECT_TRUE(delegate->events.empty());
  EXPECT_EQ(blockIndex, -2);
  EXPECT_FALSE(second->isVisible());
}

TEST_F(GesturesTest, ActionSheetNumbersDestructiveFirstAndCancelLast) {
  auto sheet = UIActionSheet::create("DeleteConfirm", {}, "Cancel", "Delete", {"Other"});
  // Indexes do not follow the argument order: "Delete" is 0, "Other" 1 and "Cancel" 2. Unlike the
  // alert above, 0 is not the cancel button, so callers should compare with cancelButtonIndex.
  EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
  EXPECT_EQ(sheet->firstOtherButtonIndex(), 1);
  EXPECT_EQ(sheet->cancelButtonIndex(), 2);
  int pressed = -1;
  sheet->setClickedButtonBlock([&](UIActionSheet&, int i) { pressed = i; });
  sheet->showInView(window);
  ASSERT_TRUE(UIDriver::pressActionSheetButton(2));
  EXPECT_EQ(pressed, 2);
}

// ---- Text input and keyboard ----

TEST_F(GesturesTest, KeyboardNotificationsCarryTheFixedFrames) {
  std::vector<std::pair<std::string, Json>> seen;
  std::vector<ObserverToken> tokens;
  for (const char* name : {UIKeyboardWillShowNotification, UIKeyboardDidShowNotification,
                           UIKeyboardWillHideNotification, UIKeyboardDidHideNotification})
    tokens.push_back(NSNotificationCenter::defaultCenter().addObserver(
        name, [&seen](const NSNotification& n) { seen.push_back({n.name, n.userInfo}); }));

  auto field = UITextField::create(CGRectMake(10, 10, 200, 30));
  window->addSubview(field);
  UIDriver::tap(field);
  EXPECT_TRUE(field->isFirstResponder());
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].first, UIKeyboardWillShowNotification);
  // The screen is 480 high, so the keyboard ends at 480 - 216 = 264 and begins at 480, just below
  // the edge, with the same size.
  EXPECT_EQ(UIKeyboard::frameFromUserInfo(seen[0].second, UIKeyboardFrameEndUserInfoKey), CGRectMake(0, 264, 320, 216));
  EXPECT_EQ(UIKeyboard::frameFromUserInfo(seen[0].second, UIKeyboardFrameBeginUserInfoKey), CGRectMake(0, 480, 320, 216));
  EXPECT_EQ(seen[0].second[UIKeyboardAnimationDurationUserInfoKey].get<double>(), 0.25);
  // The "will" notification comes at once and the "did" one when the 0.25 second animation is
  // over.
  clock.advance(0.25);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].first, UIKeyboardDidShowNotification);

  // Moving to another field keeps the keyboard up.
  auto other = UITextField::create(CGRectMake(10, 50, 200, 30));
  window->addSubview(other);
  EXPECT_TRUE(other->becomeFirstResponder());
  EXPECT_EQ(seen.size(), 2u);

  other->resignFirstResponder();
  clock.advance(0.25);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[2].first, UIKeyboardWillHideNotification);
  EXPECT_EQ(seen[3].first, UIKeyboardDidHideNotification);

  UIApplication::sharedApplication()->setStatusBarOrientation(UIInterfaceOrientationLandscapeRight);
  // In landscape the screen is 480 by 320 and the keyboard 162 high, so its top is at 320 - 162 =
  // 158.
  EXPECT_EQ(UIKeyboard::shownFrame(), CGRectMake(0, 158, 480, 162));
}

TEST_F(GesturesTest, TextFieldAsksTheDelegateInUtf16Ranges) {
  struct Limit : UITextFieldDelegate {
    std::vector<UITextRange16> ranges;
    bool returned = false;
    bool shouldChangeCharactersInRange(UITextField& f, UITextRange16 r, const std::string& s) override {
      // Stored before the answer, so the range of a refused edit would be kept as well. Ranges
      // count UTF-16 units while the limit counts bytes: "a" and the emoji are 3 units but 5
      // bytes.
      ranges.push_back(r);
      return f.text().size() + s.size() <= 12;  // bytes, enough to refuse a third emoji
    }
    bool textFieldShouldReturn(UITextField&) override {
      returned = true;
      return true;
    }
  };
  auto delegate = std::make_shared<Limit>();
  auto field = UITextField::create(CGRectMake(0, 0, 100, 30));
  field->setDelegate(delegate);
  window->addSubview(field);
  ASSERT_TRUE(field->becomeFirstResponder());
  UIDriver::typeText("a\xF0\x9F\x98\x80");  // "a" + one character outside the basic plane
  EXPECT_EQ(field->text(), "a\xF0\x9F\x98\x80");
  UIDriver::typeText("b");
  EXPECT_EQ(delegate->ranges.back(), (UITextRange16{3, 0}));  // 1 + 2 units
  field->deleteBackward();
  // A delete asks with the range it would remove: first "b" at 3, then both units of the emoji
  // from 1.
  EXPECT_EQ(delegate->ranges.back(), (UITextRange16{3, 1}));
  field->deleteBackward();
  EXPECT_EQ(delegate->ranges.back(), (UITextRange16{1, 2}));  // the pair goes whole
  EXPECT_EQ(field->text(), "a");
  UIDriver::pressReturn();
  // In a field the return key asks textFieldShouldReturn, where a text view treats it as text.
  EXPECT_TRUE(delegate->returned);
}

TEST(Pasteboard, HoldsTheLastStringOrImage) {
  auto& board = UIPasteboard::generalPasteboard();
  board.setString("漫画");
  EXPECT_EQ(board.string(), "漫画");
  board.setImageData({1, 2, 3});
  // The board holds one item at a time: storing an image leaves no string, not even an empty one.
  EXPECT_FALSE(board.string());
  EXPECT_EQ(board.imageData()->size(), 3u);
}

}  // namespace
