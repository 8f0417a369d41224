// The real scenery files and models: the source written for each scenery file holds the
// statements of the source it was assembled from, in the same order, with the same
// positions; every source names only labels it defines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>

#include "sca/ScaFixture.h"
#include "sca/SourceCheck.h"

namespace zarc::test {
namespace {

class RealSource : public ScaFixture {
 protected:
  // The statements of a source, one entry per statement: its keyword in lower case, "label"
  // for a label line. Comments, empty lines and the lines inside a multi-line statement (the
  // pairs of the runway) are left out.
  static std::vector<std::string> Keywords(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    bool open = false;
    for (std::string line : lines) {
      line = line.substr(0, line.find(';'));
      line.erase(0, line.find_first_not_of(" \t"));
      line.erase(line.find_last_not_of(" \t") + 1);
      if (line.empty()) continue;
      if (open) {
        if (line.find(')') != std::string::npos) open = false;
        continue;
      }
      if (line[0] == ':') {
        out.push_back("label");
        continue;
      }
      std::string keyword = line.substr(0, line.find_first_of("( "));
      for (char& c : keyword) c = char(std::tolower(uint8_t(c)));
      if (keyword != "set") out.push_back(keyword);  // pseudo commands, no code
      if (line.find('(') != std::string::npos && line.find(')') == std::string::npos) open = true;
    }
    return out;
  }
  // The arguments of the first statement with this keyword.
  static std::vector<std::string> Arguments(const std::vector<std::string>& lines,
                                            std::string_view keyword) {
    for (const std::string& line : lines) {
      if (line.rfind(std::string(keyword) + "(", 0) != 0 &&
          line.rfind(std::string(keyword) + " (", 0) != 0)
        continue;
      std::string inside = line.substr(line.find('(') + 1);
      inside = inside.substr(0, inside.find(')'));
      std::istringstream in(inside);
      std::vector<std::string> args;
      for (std::string a; in >> a;) args.push_back(a);
      return args;
    }
    return {};
  }
  // Degrees of a coordinate: "N43:40:37.9685" or "-79.630555362".
  static double Degrees(const std::string& text) {
    if (text.empty()) return NAN;
    double sign = 1;
    std::string t = text;
    if (t[0] == 'S' || t[0] == 'W' || t[0] == '-') sign = -1;
    if (std::isalpha(uint8_t(t[0])) || t[0] == '-' || t[0] == '+') t.erase(0, 1);
    double value = 0, unit = 1;
    std::istringstream in(t);
    for (std::string part; std::getline(in, part, ':'); unit /= 60) value += std::stod(part) * unit;
    return sign * value;
  }
};

TEST_F(RealSource, SceneryFilesHoldTheStatementsOfTheirOriginals) {
  for (std::string name : {"YYZ05", "YYZ06L"}) {
    SCOPED_TRACE(name);
    const std::string bgl = RealData("scenery/" + name + ".BGL");
    const std::string original = RealData("sources/" + name + ".sca");
    if (bgl.empty() || original.empty()) GTEST_SKIP() << "no real data";
    std::vector<std::string> sca = SourceIdentified(name + ".BGL", Bytes().append(ReadFileBytes(bgl)));
    std::vector<std::string> source = SplitLines(ReadFileText(original));
    ASSERT_FALSE(sca.empty());
    EXPECT_TRUE(EveryLabelDefinedOnce(sca));
    // The original ends its code with "Jump32( : )", a jump to the end of the block; ours
    // names a label there, defined before EndA.
    std::vector<std::string> ours = Keywords(sca), theirs = Keywords(source);
    ASSERT_GE(ours.size(), 2u);
    EXPECT_EQ(ours[ours.size() - 2], "label");
    ours.erase(ours.end() - 2);
    EXPECT_EQ(ours, theirs);
    // The same positions: latitudes within one unit of the band (512 m), the rest closer.
    const auto near = [](const std::vector<std::string>& a, const std::vector<std::string>& b,
                         size_t from, double tolerance) {
      ASSERT_EQ(a.size(), b.size());
      for (size_t i = from; i < a.size(); ++i)
        EXPECT_NEAR(Degrees(a[i]), Degrees(b[i]), tolerance) << a[i] << " " << b[i];
    };
    std::vector<std::string> header = Arguments(sca, "Header");
    std::vector<std::string> their_header = Arguments(source, "Header");
    ASSERT_EQ(header.size(), 5u);
    // The assembler puts the two longitudes in order itself.
    std::sort(header.begin() + 3, header.end(),
              [](const std::string& a, const std::string& b) { return Degrees(a) < Degrees(b); });
    near(header, their_header, 1, 1e-4);
    near(Arguments(sca, "LatRange"), Arguments(source, "LatRange"), 0, 0.005);
    std::vector<std::string> area = Arguments(sca, "Area"), their_area = Arguments(source, "Area");
    ASSERT_EQ(area.size(), 4u);
    ASSERT_EQ(their_area.size(), 4u);
    EXPECT_EQ(std::stoi(area[0], nullptr, 16), std::stoi(their_area[0], nullptr, 16));
    EXPECT_NEAR(Degrees(area[1]), Degrees(their_area[1]), 1e-5);
    EXPECT_NEAR(Degrees(area[2]), Degrees(their_area[2]), 1e-5);
    EXPECT_EQ(area[3], their_area[3]);
    EXPECT_EQ(Arguments(sca, "LayerCall")[1], Arguments(source, "LayerCall")[1]);
  }
}

TEST_F(RealSource, EveryRealFileGetsAWholeSource) {
  for (std::string name : {"scenery/YYZ05.BGL", "scenery/YYZ06L.BGL", "scenery/YYZ15L.BGL",
                           "models/SOPWITH.MDL", "models/C182S.MDL", "foreign/GMAXTEST.MDL",
                           "foreign/KTST_V5.BGL"}) {
    SCOPED_TRACE(name);
    const std::string path = RealData(name);
    if (path.empty()) GTEST_SKIP() << "no real data";
    const std::string base = name.substr(name.find('/') + 1);
    std::vector<std::string> sca = SourceIdentified(base, Bytes().append(ReadFileBytes(path)));
    if (mdl_regs().FSVer == 0 && mdl_regs().DSVer == 11 && mdl_regs().BGL_start == 0) {
      EXPECT_TRUE(sca.empty());  // no code: no source
      continue;
    }
    ASSERT_GE(sca.size(), 10u);
    EXPECT_EQ(sca[0], ";SCASM source file created by ZARC Version Beta117");
    // The stock models call into bytes the walk steps over (after opcodes it does not
    // know); the source says so for each such label.
    EXPECT_TRUE(EveryLabelDefinedOnce(sca, true));
    const bool closed = std::find(sca.begin(), sca.end(), "EndA") != sca.end() ||
                        std::find(sca.begin(), sca.end(), "EndObj") != sca.end();
    EXPECT_TRUE(closed);
  }
}

}  // namespace
}  // namespace zarc::test
