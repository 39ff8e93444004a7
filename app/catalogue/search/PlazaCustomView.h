#pragma once
// A cloud of word buttons on a stretchable background: the hot words (type
// 0, in list order) or the search history (type 1, laid out from the last
// entry of its list to the first). Buttons fill lines of a 260-point column
// centred in the background image, 26 points apart, lines 8 points apart; a
// word wider than the column is cut to it and stands alone on its line.
//
// Each button carries its entry as strong ref tag (a SearchHotKeyItem for
// type 0, a SearchHistoryKeyItem for type 1) and the type as view tag; a tap
// posts "PlazaCustomViewSearch" with the button as the notification's
// object (the "btn" of its user info).

#include <memory>
#include <string>
#include <vector>

#include "catalogue/search/SearchHistoryKeyItem.h"
#include "catalogue/search/SearchHotKeyItem.h"
#include "common/ThemeImageView.h"
#include "foundation/NSNotificationCenter.h"
#include "ui/UIButton.h"

inline constexpr char PlazaCustomViewSearch[] = "PlazaCustomViewSearch";
inline constexpr char PlazaCustomViewClearAll[] = "PlazaCustomViewClearAll";

class PlazaCustomView : public UIView {
 public:
  using Ptr = std::shared_ptr<PlazaCustomView>;
  static constexpr double kColumnWidth = 260;
  static constexpr double kMargin = 16;
  static constexpr double kButtonGap = 26;
  static constexpr double kLineGap = 8;
  static constexpr double kFontSize = 15;
  static constexpr char kBackgroundImage[] = "plaza_search_custom_bg";

  static Ptr create(CGRect frame = CGRectZero) { return makeView<PlazaCustomView>(frame); }
  explicit PlazaCustomView(CGRect frame = CGRectZero) : UIView(frame) {}

  void loadSelfViewByArray(const std::vector<SearchHotKeyItem>& entries);
  void loadSelfViewByArray(const std::vector<SearchHistoryKeyItem>& entries);
  void buttonEvent(const UIButton::Ptr& sender);
  void setThemeInfo();

  const std::vector<UIButton::Ptr>& buttonArray() const { return buttonArray_; }
  const ThemeImageView::Ptr& background() const { return background_; }

 private:
  struct Word {
    std::string text;
    std::shared_ptr<void> entry;
  };
  void layOut(const std::vector<Word>& words, int type);

  std::vector<UIButton::Ptr> buttonArray_;
  ThemeImageView::Ptr background_;
  ObserverToken themeObserver_;
};
