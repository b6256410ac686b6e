/*
 * Keeps untyped pointers in the order they are added; an index outside the list, negative ones
 * included, reads as null.
 */
#include "platform/desktop/List.h"

#include <cstddef>

BList::BList(int32 count) {
  if (count > 0) items_.reserve(static_cast<size_t>(count));
}

BList::~BList() = default;

bool BList::AddItem(void* item) {
  items_.push_back(item);
  return true;
}

void* BList::ItemAt(int32 index) const {
  if (index < 0 || static_cast<size_t>(index) >= items_.size()) return nullptr;
  return items_[static_cast<size_t>(index)];
}
