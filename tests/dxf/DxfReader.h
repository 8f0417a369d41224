// Reads DXF files back with ezdxf (tests/dxf/check_dxf.py) and hands over what it found: the
// layers with their colours, the entities per layer and type, and every audit complaint.
#pragma once
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "builder/Builder.h"

namespace zarc::test {

struct DxfReading {
  int status = -1;     // of the reader: 0 when every file loaded and audited clean
  std::string output;  // everything it printed
  std::map<std::string, int> layers;  // of the last file read
  std::map<std::pair<std::string, std::string>, int> counts;  // (layer, entity) -> n
  std::vector<std::string> errors;
  bool has_extent = false;             // the file's entities have corners
  std::array<double, 6> extent{};      // their least x, y, z, then their greatest
  int entities(const std::string& type) const {
    int n = 0;
    for (const auto& [key, c] : counts)
      if (key.second == type) n += c;
    return n;
  }
};

// Runs a reader program through the shell; status is its exit status (-1 when it could not
// be started), output what it printed on both streams.
inline void RunReader(const std::string& cmd, int& status, std::string& output) {
  status = -1;
  FILE* pipe = ::popen((cmd + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return;
  char buf[4096];
  while (std::fgets(buf, sizeof buf, pipe)) output += buf;
  const int raw = ::pclose(pipe);
  status = raw == -1 ? -1 : WEXITSTATUS(raw);
}

// Reads the files (and with png draws the first into that file).
inline DxfReading ReadWithEzdxf(const std::vector<std::string>& paths,
                                const std::string& png = {}) {
  std::string cmd = "/usr/bin/python3 '" + SourceFile("tests/dxf/check_dxf.py") + "'";
  if (!png.empty()) cmd += " --png '" + png + "'";
  for (const std::string& p : paths) cmd += " '" + p + "'";
  DxfReading r;
  RunReader(cmd, r.status, r.output);
  std::istringstream in(r.output);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "FILE") {
      r.layers.clear();
      r.counts.clear();
      r.has_extent = false;
    } else if (kind == "LAYER") {
      std::string name;
      int color = 0;
      words >> name >> color;
      r.layers[name] = color;
    } else if (kind == "COUNT") {
      std::string layer, type;
      int n = 0;
      words >> layer >> type >> n;
      r.counts[{layer, type}] = n;
    } else if (kind == "EXTENT") {
      r.has_extent = true;
      for (double& v : r.extent) words >> v;
    } else if (kind == "ERROR") {
      r.errors.push_back(line);
    }
  }
  return r;
}

}  // namespace zarc::test
