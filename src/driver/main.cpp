#include <string>
#include <vector>

#include "driver/Zarc.h"

int main(int argc, char** argv) {
  std::vector<std::string> params;
  for (int i = 1; i < argc; ++i) params.emplace_back(argv[i]);
  return zarc::ZarcRun(params);
}
