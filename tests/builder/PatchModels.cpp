/*
 * Builds an FS2002 test model with animated parts and notes, while building, which record points
 * at which. AnimatedModel appends records to a marked code buffer, leaving the jump, call and base
 * offsets at 0 and keeping each as a flow between two marks. Once the last mark is set, these
 * flows are resolved by writing the distance between their marks into the code, and the result
 * goes into a RIFF file. The DICT entries and the animate records take their variable offsets from
 * the same AnimVars list, so they agree.
 */
#include "builder/PatchModels.h"

#include <stdexcept>

#include "builder/Classic.h"
#include "builder/Fs2000.h"
#include "builder/Models.h"

namespace zarc::test {

namespace {

struct VarGuid {
  const char* name;
  const char* guid;
};
// The order fixes the variable offsets, since AnimVars counts them up through this array: an entry
// put in the middle shifts those behind it.
constexpr VarGuid kVars[] = {
    {"l_gear", "{2A09AF32-34E5-11D3-A479-00105A24D108}"},
    {"r_gear", "{BA9EBED0-34E5-11D3-A479-00105A24D108}"},
    {"c_gear", "{FC649DE0-34E5-11D3-A479-00105A24D108}"},
    {"l_wingfold", "{9462BE35-883E-4E3A-A5DA-278BCD2F7526}"},
    {"r_wingfold", "{10423E7D-2C14-419E-AC81-3AC6AD0EDA41}"},
    {"lever_stick_fore_aft", "{5DCB06D5-B974-4559-829D-1A562499CECD}"},
    {"r_spoiler", "{DC7E5F6D-33A3-4183-AC11-997A0E14575A}"},
};

std::vector<DictEntry> AnimDict() {
  std::vector<DictEntry> dict;
  for (const AnimVar& v : AnimVars()) {
    const char* guid = "";
    for (const VarGuid& g : kVars)
      if (v.name == g.name) guid = g.guid;
    dict.push_back({.uType = 1, .uOffset = v.offset, .uLen = 4, .guid = GuidBytes(guid)});
  }
  return dict;
}

int32_t Rel(const CodeMarks& c, const std::string& from, const std::string& to) {
  return c.rel(to) - c.rel(from);
}

}  // namespace

// Built once, on the first call, 4 bytes apart from 152: l_gear gets 152, r_gear 156 and
// r_spoiler, the last, 176.
const std::vector<AnimVar>& AnimVars() {
  static const std::vector<AnimVar> vars = [] {
    std::vector<AnimVar> v;
    int32_t offset = 152;
    for (const VarGuid& g : kVars) {
      v.push_back({g.name, offset});
      offset += 4;
    }
    return v;
  }();
  return vars;
}

int32_t AnimVarOffset(const std::string& name) {
  for (const AnimVar& v : AnimVars())
    if (v.name == name) return v.offset;
  throw std::logic_error("AnimVarOffset: no variable " + name);
}

// Has to match what anim_table appends, because AnimatedModel adds these lengths up into vtables.
// Three frames give 72 + 3 * 16 = 120 for a translation table and 72 + 3 * 20 = 132 for a rotation
// table.
int32_t AnimTableLength(const AnimTable& t) {
  return 72 + int32_t(t.frames.size()) * (t.rotation ? 20 : 16);
}

void anim_table(Bytes& b, const AnimTable& t) {
  if (t.rotation) {
    std::vector<rotation_row> rows;
    for (float f : t.frames) rows.push_back({.frame = f, .x = f / 200, .w = 1});
    rotation_table(b, rows);
  } else {
    std::vector<translation_row> rows;
    for (float f : t.frames) rows.push_back({.frame = f, .x = f / 200, .y = 1});
    translation_table(b, rows);
  }
}

PatchModel AnimatedModel(const PatchModelSpec& plan) {
  PatchModel pm;
  CodeMarks c;
  auto flow = [&](const std::string& from, const std::string& to, FlowKind kind,
                  const std::string& base = {}) { pm.flows.push_back({from, to, kind, base}); };

  c.mark("start").append(StartCode());
  bgl_begin(c.mark("begin"), 0x800);
  // The 0 is a placeholder: "child" has no position yet, so the offset at +2 is filled in after
  // the last mark.
  call32(c.mark("call_fwd"), 0);
  flow("call_fwd", "child", FlowKind::call32);
  texture_list(c.mark("textures"), plan.textures);
  material_list(c.mark("materials"), plan.materials);
  vertex_list(c.mark("vertices"), {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});

  for (size_t k = 0; k < plan.parts.size(); ++k) {
    const AnimPart& part = plan.parts[k];
    const std::string p = "p" + std::to_string(k);
    // A part needs at least one table, because its base flow points at this mark and the mark is
    // set only in the table loop.
    const std::string first = "table" + std::to_string(k) + "_0";
    if (part.base_ahead) {
      var_base32(c.mark(p + "_base"), 0);
      flow(p + "_base", first, FlowKind::var_base);
    }
    jump32(c.mark(p + "_jump"), 0);
    flow(p + "_jump", p + "_after", FlowKind::jump32);
    for (size_t j = 0; j < part.tables.size(); ++j) {
      const std::string name = "table" + std::to_string(k) + "_" + std::to_string(j);
      anim_table(c.mark(name), part.tables[j]);
      pm.tables.push_back({name, part.tables[j]});
      pm.table_vars.push_back(part.var);
    }
    c.mark(p + "_after");
    if (!part.base_ahead) {
      var_base32(c.mark(p + "_base"), 0);
      flow(p + "_base", first, FlowKind::var_base);
    }
    // Runs as the byte distance from the part's first table, so the tables must follow each other
    // without a gap. If the first is a translation table of three frames, the second gets vtable
    // 120.
    int32_t vtable = 0;
    for (size_t j = 0; j < part.tables.size(); ++j) {
      const std::string a = p + "_anim" + std::to_string(j);
      animate(c.mark(a), {.vinput = AnimVarOffset(part.var), .vtable = vtable, .ax = 1});
      flow(a, "table" + std::to_string(k) + "_" + std::to_string(j), FlowKind::animate,
           first);
      vtable += AnimTableLength(part.tables[j]);
    }
    set_material(c.mark(p + "_draw"), 0, part.texture);
    triangle_list(c.mark(p + "_triangles"), 0, 4, {{0, 1, 2}, {0, 2, 3}});
    for (size_t j = 0; j < part.tables.size(); ++j) transform_end(c.code);
  }
  if (!plan.second_textures.empty()) texture_list(c.mark("textures2"), plan.second_textures);
  jump32(c.mark("jump_end"), 0);
  flow("jump_end", "end", FlowKind::jump32);
  set_material(c.mark("child"), plan.child_material, plan.child_texture);
  triangle_list(c.mark("child_triangles"), 0, 4, {{0, 1, 2}});
  // The backward call needs "p0_draw", which exists only when there is a first part.
  if (!plan.parts.empty()) {
    call32(c.mark("call_back"), 0);
    flow("call_back", "p0_draw", FlowKind::call32);
  }
  bgl_return(c.mark("child_return"));
  bgl_end(c.mark("end"));
  bgl_return(c.mark("return"));
  eof(c.mark("eof"));

  // Animation records carry their vtable already; the others get their offsets now.
  for (const Flow& f : pm.flows)
    if (f.kind != FlowKind::animate) c.code.put_s32(size_t(c.rel(f.from)) + 2, Rel(c, f.from, f.to));
  // RiffModel embeds the code as it stands, so the offsets must be patched before this point.
  RiffParts parts;
  parts.tool = RiffTool::Gmax;
  parts.dict = AnimDict();
  parts.dict.insert(parts.dict.end(), plan.extra_dict.begin(), plan.extra_dict.end());
  pm.model = c.place(RiffModel(c.code, parts));
  return pm;
}

}  // namespace zarc::test
