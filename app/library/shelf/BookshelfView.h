#pragma once
// The My Shelf grid. Its cells and editing come later; the live grid
// answers whether it is in editing mode (never, for now).

#include <memory>

class BookshelfView {
 public:
  // The grid most recently made (one exists for the process).
  static std::shared_ptr<BookshelfView> fakeInstance();
  bool isEditingMode() const { return editingMode_; }

 private:
  bool editingMode_ = false;
};
