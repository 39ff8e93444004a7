#pragma once
// UIViewController: manages one screen's view. The view is made on first
// access, from the layout file resources/layouts/<nibName>.json (loaded with
// the controller as owner; the "view" outlet, else the first top-level view,
// becomes the view) or by loadView(); then viewDidLoad runs.
//
// Appearance callbacks (viewWillAppear...) reach a controller exactly once per
// transition: as the window's root, on navigation push and pop, and on modal
// present and dismiss (both sides). Containers forward them to the child
// they show. A controller whose view is merely added as a subview gets none.
// Subclasses override the callbacks without calling the base.
//
// Modal presentation: the presented view covers the window; animated
// transitions run as view animations (virtual time in tests) and the
// completion runs after the did-appear / did-disappear callbacks.
//
// Create controllers with std::make_shared (they use shared_from_this).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/LayoutOwner.h"
#include "ui/UIOrientation.h"
#include "ui/UIResponder.h"
#include "ui/UIView.h"

class UINavigationController;
class UINavigationItem;
class UIWindow;

class UIViewController : public UIResponder, public LayoutOwner {
 public:
  using Ptr = std::shared_ptr<UIViewController>;
  using Completion = std::function<void()>;

  static constexpr double kModalTransitionDuration = 0.3;

  explicit UIViewController(std::string nibName = "");
  ~UIViewController() override;

  Ptr sharedController() { return std::static_pointer_cast<UIViewController>(shared_from_this()); }

  // ---- View ----
  // Loads the view when needed.
  UIView::Ptr view();
  bool isViewLoaded() const { return view_ != nullptr; }
  void setView(UIView::Ptr view);
  const std::string& nibName() const { return nibName_; }
  // Makes the view when there is no layout file: a plain view with the
  // screen's application frame. Overrides call setView.
  virtual void loadView();
  virtual void viewDidLoad() {}
  virtual void viewDidUnload() {}
  // Releases the view (memory warnings); viewDidUnload follows. Ignored while
  // the view is in a window.
  void unloadViewIfHidden();

  // ---- Appearance ----
  virtual void viewWillAppear(bool animated) { (void)animated; }
  virtual void viewDidAppear(bool animated) { (void)animated; }
  virtual void viewWillDisappear(bool animated) { (void)animated; }
  virtual void viewDidDisappear(bool animated) { (void)animated; }
  virtual void viewWillLayoutSubviews() {}
  virtual void viewDidLayoutSubviews() {}
  // Whether the view is on screen (appeared, or appearing).
  bool isVisible() const { return appearance_ == Appearance::Appearing || appearance_ == Appearance::Appeared; }

  // Sends the callbacks once per transition, then to the children shown.
  void beginAppearanceTransition(bool appearing, bool animated);
  void endAppearanceTransition();

  // ---- Rotation ----
  virtual bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    return orientation == UIInterfaceOrientationPortrait;
  }
  virtual unsigned supportedInterfaceOrientations() { return UIInterfaceOrientationMaskAllButUpsideDown; }
  virtual bool shouldAutorotate() { return true; }
  virtual void willRotateToInterfaceOrientation(UIInterfaceOrientation to, double duration) { (void)to; (void)duration; }
  virtual void willAnimateRotationToInterfaceOrientation(UIInterfaceOrientation to, double duration) {
    (void)to;
    (void)duration;
  }
  virtual void didRotateFromInterfaceOrientation(UIInterfaceOrientation from) { (void)from; }
  UIInterfaceOrientation interfaceOrientation() const;
  // Turns the interface to the device's orientation when the controller that
  // decides (the top-most presented one) allows it. Runs on every device
  // orientation change.
  static void attemptRotationToDeviceOrientation();
  // The controller asked about orientation in `window`: the top-most one
  // presented over its root.
  static Ptr orientationDecider(const std::shared_ptr<UIWindow>& window);

  // ---- Memory ----
  // The default does nothing more than children's warnings (views stay).
  virtual void didReceiveMemoryWarning();

  // ---- Identity and items ----
  const std::string& title() const { return title_; }
  virtual void setTitle(const std::string& title);
  // Made on first use (nullptr before the bar item class exists).
  std::shared_ptr<UINavigationItem> navigationItem();
  bool hidesBottomBarWhenPushed() const { return hidesBottomBarWhenPushed_; }
  void setHidesBottomBarWhenPushed(bool on) { hidesBottomBarWhenPushed_ = on; }
  bool wantsFullScreenLayout() const { return wantsFullScreenLayout_; }
  void setWantsFullScreenLayout(bool on) { wantsFullScreenLayout_ = on; }
  bool isEditing() const { return editing_; }
  virtual void setEditing(bool editing, bool animated) { (void)animated; editing_ = editing; }

  // ---- Containment ----
  Ptr parentViewController() const { return parent_.lock(); }
  // The navigation controller this one (or a parent) is in.
  std::shared_ptr<UINavigationController> navigationController() const;
  const std::vector<Ptr>& childViewControllers() const { return children_; }
  void addChildViewController(const Ptr& child);
  void removeFromParentViewController();
  virtual void willMoveToParentViewController(const Ptr& parent) { (void)parent; }
  virtual void didMoveToParentViewController(const Ptr& parent) { (void)parent; }

  // ---- Modal presentation ----
  // The controller presented by this one (or by its container).
  Ptr presentedViewController() const;
  Ptr modalViewController() const { return presentedViewController(); }
  // The controller that presented this one (or its container).
  Ptr presentingViewController() const;
  virtual void presentViewController(const Ptr& controller, bool animated, Completion completion = nullptr);
  virtual void presentModalViewController(const Ptr& controller, bool animated);
  // Dismisses what this controller presented; a presented controller with
  // nothing above it asks its presenter to dismiss it.
  virtual void dismissViewControllerAnimated(bool animated, Completion completion = nullptr);
  virtual void dismissModalViewControllerAnimated(bool animated);
  bool isBeingPresented() const { return beingPresented_; }
  bool isBeingDismissed() const { return beingDismissed_; }

  // ---- Responder chain ----
  // The view's superview (the controller sits between its view and that).
  std::shared_ptr<UIResponder> nextResponder() const override;

  // ---- Layout file ----
  std::map<std::string, OutletSetter> outletBindings() override;

  // The frame a full-screen controller's view takes in `window`.
  static CGRect fullScreenFrame(const std::shared_ptr<UIWindow>& window, bool wantsFullScreenLayout);

 protected:
  // Children whose appearance follows this controller's (containers override).
  virtual std::vector<Ptr> appearanceChildren() const { return {}; }
  void setNavigationControllerRef(std::weak_ptr<UINavigationController> nav) { navigationController_ = std::move(nav); }
  friend class UINavigationController;

 private:
  enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
  Ptr presentationHost();
  void presentCore(const Ptr& controller, bool animated, Completion completion);
  void dismissCore(bool animated, Completion completion);
  static void installWindowHook();

  std::string nibName_;
  std::string title_;
  UIView::Ptr view_;
  std::shared_ptr<UINavigationItem> navigationItem_;
  std::weak_ptr<UIViewController> parent_;
  std::weak_ptr<UINavigationController> navigationController_;
  std::vector<Ptr> children_;
  Ptr presented_;
  std::weak_ptr<UIViewController> presenting_;
  Appearance appearance_ = Appearance::Disappeared;
  bool lastAppearanceAnimated_ = false;
  bool hidesBottomBarWhenPushed_ = false;
  bool wantsFullScreenLayout_ = false;
  bool editing_ = false;
  bool beingPresented_ = false;
  bool beingDismissed_ = false;
};
