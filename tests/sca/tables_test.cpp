// Data tables in the code, written whole however long they are.
#include <gtest/gtest.h>

#include "builder/Classic.h"
#include "builder/Fs2000.h"
#include "builder/Models.h"
#include "sca/ScaFixture.h"

namespace zarc::test {
namespace {

class SourceTables : public ScaFixture {};

// The reader holds the first 1024 values of an interpolation table; the source has them all,
// so that the assembled code keeps its length.
TEST_F(SourceTables, ALongInterpolationTableIsWrittenWhole) {
  Bytes code = StartCode();
  const size_t words = 1100;
  jump(code, int16_t(4 + 2 * words));
  std::vector<int16_t> values;
  for (size_t i = 0; i < words; ++i) values.push_back(int16_t(0x100 + i));
  interpolation_table(code, values);
  bgl_return(code);
  eof(code);
  ModelFile file = Cfs1Model(code);
  std::vector<std::string> sca = SourceIdentified("LONG.MDL", file.bytes);
  std::vector<std::string> table = Between(sca, ";Interpolation Table", "Return");
  ASSERT_GE(table.size(), 2u);
  // The table, then the label of the jump's target before the return.
  EXPECT_EQ(table.size(), 1 + words / 2 + 1);
  EXPECT_EQ(table[1], "Dwd( 256 257 )");
  EXPECT_EQ(table[words / 2], "Dwd( " + std::to_string(0x100 + words - 2) + " " +
                                  std::to_string(0x100 + words - 1) + " )");
}

}  // namespace
}  // namespace zarc::test
