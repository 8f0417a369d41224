/*
 * Reserves a scratch file at construction, which Replace copies over its target and deletes.
 */
#include "convert/WorkFile.h"

#include <unistd.h>

#include <cstdio>

#include "base/BGLCode.h"
#include "base/OS.h"
#include "base/Systems.h"

namespace zarc {

namespace {

void Remove(const std::string& path) {
  ForgetFile(path);
  const std::string host = HostPath(path);
  // The result is ignored, so the destructor may repeat the removal after Replace.
  if (!host.empty()) std::remove(host.c_str());
}

}  // namespace

WorkFile::WorkFile(std::string_view beside) {
  static unsigned serial = 0;
  // Process id separates runs, serial separates files within one: process 812's second gets
  // ~ZARC812_2.TMP.
  path_ = FDir(beside) + "~ZARC" + std::to_string(::getpid()) + "_" + std::to_string(++serial) +
          ".TMP";
  CreateEmpty(path_);
}

WorkFile::~WorkFile() { Remove(path_); }

void WorkFile::Replace(std::string_view target) {
  FileCopy(path_, target);
  Remove(path_);
}

}  // namespace zarc
