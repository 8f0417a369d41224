/*
 * Passes the command-line arguments to ZarcMain and returns its status.
 */
#include <string>
#include <vector>

#include "base/OS.h"
#include "driver/Zarc.h"

int main(int argc, char** argv) {
  // Installed first so that it covers the whole run.
  zarc::InstallSignalCleanup();
  std::vector<std::string> params;
  for (int i = 1; i < argc; ++i) params.emplace_back(argv[i]);
  return zarc::ZarcMain(params);
}
