#pragma once
// What the search bar tells its host (the plaza channel): a keyword that
// passed the check, whether the host's navigation bar should hide (the
// cancel button is in), and that a kept search is being edited again (the
// host lays its dark overlay). removeBlackBgView belongs to the host.

#include <string>

class UITextField;

class PlazaSearchBarDelegate {
 public:
  virtual ~PlazaSearchBarDelegate() = default;
  // The keyword as typed (untrimmed) and the bar's text field.
  virtual void notifySearchWithKeyword(const std::string& keyword, UITextField& textField) = 0;
  virtual void setNavBarIsHidden(bool hidden) = 0;
  virtual void addBlackBgView() = 0;
  virtual void removeBlackBgView() = 0;
};
