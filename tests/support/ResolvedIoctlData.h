// A piece of an ioctl client's memory that a mocked device node reads or writes, resolved through
// umockdev; the reference umockdev hands out is this object's to drop.
#pragma once

#include <umockdev.h>

#include <cstddef>
#include <cstdint>
#include <utility>

namespace testing_support {

class ResolvedIoctlData {
 public:
  // `length` bytes at `offset` of what `parent` points to; false when the client's memory could
  // not be read.
  ResolvedIoctlData(UMockdevIoctlData* parent, size_t offset, size_t length) {
    GError* error = nullptr;
    data_ = umockdev_ioctl_data_resolve(parent, offset, length, &error);
    if (error != nullptr) g_error_free(error);
  }
  ResolvedIoctlData(UMockdevIoctlData* parent, size_t length)
      : ResolvedIoctlData(parent, 0, length) {}
  ~ResolvedIoctlData() {
    if (data_ != nullptr) g_object_unref(data_);
  }
  ResolvedIoctlData(const ResolvedIoctlData&) = delete;
  ResolvedIoctlData& operator=(const ResolvedIoctlData&) = delete;

  explicit operator bool() const { return data_ != nullptr; }
  UMockdevIoctlData* get() const { return data_; }
  UMockdevIoctlData* release() { return std::exchange(data_, nullptr); }
  uint8_t* bytes() const { return data_->data; }
  template <typename T>
  T* as() const {
    return reinterpret_cast<T*>(data_->data);
  }

 private:
  UMockdevIoctlData* data_ = nullptr;
};

}  // namespace testing_support
