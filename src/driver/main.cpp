#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "base/OS.h"
#include "driver/Zarc.h"

namespace {

// A failure no routine can handle ends the run with one line naming it, no work file left.
int Fatal(const char* what) {
  zarc::RemoveWorkFiles();
  std::fflush(stdout);
  std::fprintf(stdout, "ZARC stopped: %s.\n", what);
  std::fflush(stdout);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  zarc::InstallSignalCleanup();
  try {
    std::vector<std::string> params;
    for (int i = 1; i < argc; ++i) params.emplace_back(argv[i]);
    return zarc::ZarcRun(params);
  } catch (const std::bad_alloc&) {
    return Fatal("out of memory");
  } catch (const std::exception& e) {
    return Fatal(e.what());
  } catch (...) {
    return Fatal("unexpected failure");
  }
}
