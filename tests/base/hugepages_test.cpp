// Tables held by the huge-page allocator: the same vectors as with the heap's, small or large,
// grown across the 2 MB mark and shrunk back; large blocks start on a 2 MB boundary.
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

#include "base/HugePages.h"

namespace zarc {
namespace {

TEST(HugePages, VectorsKeepTheirValuesAcrossTheLargeMarkBothWays) {
  using Table = std::vector<uint32_t, HugePageAllocator<uint32_t>>;
  Table t;
  for (uint32_t i = 0; i < 1500000; ++i) t.push_back(i * 7u);  // 6 MB, grown from the heap
  EXPECT_EQ(reinterpret_cast<uintptr_t>(t.data()) % (uintptr_t(2) << 20), 0u);
  for (uint32_t i = 0; i < t.size(); i += 4099) ASSERT_EQ(t[i], i * 7u);

  Table zeros(600000);  // 2.4 MB, value-initialised
  EXPECT_EQ(std::accumulate(zeros.begin(), zeros.end(), uint64_t(0)), 0u);

  t.resize(1000);
  t.shrink_to_fit();  // back on the heap
  EXPECT_EQ(t.size(), 1000u);
  EXPECT_EQ(t[999], 999u * 7u);
  Table copy = t;
  EXPECT_EQ(copy, t);
}

}  // namespace
}  // namespace zarc
