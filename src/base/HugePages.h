// An allocator for large tables and contents: a block of 2 MB or more is held in whole huge
// pages where the system gives them. A fresh page costs about as much to map as its bytes to
// read or fill, and a huge page maps 512 at once; smaller blocks come from the heap as usual.
//
//   std::vector<uint32_t, HugePageAllocator<uint32_t>> per_record(records);
#pragma once
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace zarc {

template <class T>
struct HugePageAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = HugePageAllocator<U>;
  };
  HugePageAllocator() = default;
  template <class U>
  HugePageAllocator(const HugePageAllocator<U>&) noexcept {}

  T* allocate(size_t n) {
    if (!Huge(n)) return std::allocator<T>::allocate(n);
    const size_t bytes = Rounded(n);
    void* p = ::operator new(bytes, std::align_val_t(kHuge));
    ::madvise(p, bytes, MADV_HUGEPAGE);  // a hint: without it the pages are plain ones
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t n) noexcept {
    if (!Huge(n)) return std::allocator<T>::deallocate(p, n);
    ::operator delete(p, std::align_val_t(kHuge));
  }

 private:
  static constexpr size_t kHuge = size_t(2) << 20;
  // Counts too large to round are left to the heap, which refuses them.
  static bool Huge(size_t n) { return n >= kHuge / sizeof(T) && n <= SIZE_MAX / 2 / sizeof(T); }
  static size_t Rounded(size_t n) { return (n * sizeof(T) + kHuge - 1) / kHuge * kHuge; }
};

}  // namespace zarc
