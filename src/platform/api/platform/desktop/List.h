// BList: an ordered list of untyped pointers, as the application roster fills it with team ids.
#pragma once

#include <vector>

#include "platform/SupportDefs.h"

class BList {
 public:
  // `count` is room reserved up front; the list grows past it as needed.
  explicit BList(int32 count = 20);
  ~BList();
  BList(const BList&) = default;
  BList& operator=(const BList&) = default;

  bool AddItem(void* item);
  // Null for an index outside the list.
  void* ItemAt(int32 index) const;
  int32 CountItems() const { return static_cast<int32>(items_.size()); }
  bool IsEmpty() const { return items_.empty(); }
  void MakeEmpty() { items_.clear(); }

 private:
  std::vector<void*> items_;
};
