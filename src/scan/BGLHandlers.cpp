// The opcode handlers: one description per opcode of the four groups (classic, FS2000,
// FS2002, FS2004), and the few steps each opcode adds to the common ones: the classic objects
// and parts, the FS2000 lights and animation positions, the FS2002 objects and draw-list
// parts, and the FS2004 records.
#include <algorithm>
#include <array>

#include "base/BGLCode.h"
#include "bgl/BGLFS90.h"
#include "bgl/BGLStr.h"
#include "config/BGLINI.h"
#include "config/RgbACI.h"
#include "ident/BGLVers.h"
#include "sca/BGLAnim.h"
#include "sca/BGLRaw.h"
#include "sca/BGLSca.h"
#include "scan/BGLHook.h"
#include "scan/BGLLog.h"
#include "scan/BGLPartLists.h"
#include "scan/BGLScan.h"

namespace zarc {

namespace {

using C = BGL_count_regs;

// ---- Source statements ------------------------------------------------------------------------

int32_t NEW_RUNWAY_Length(Scan& s);

// A statement of the opcode list: the record read and written from its fields.
template <class Rec>
void Src(Scan& s) {
  Rec rec{};
  GetRecord(s.path, rec, s.record);
  Put_SCA_Record(ScaF(), s.opcode, rec, s.record);
}

// A variable record read whole by its reader.
template <class Rec, void (*Read)(std::string_view, Rec&, int32_t),
          void (*Write)(TextFile&, const Rec&)>
void SrcList(Scan& s) {
  Rec rec{};
  Read(s.path, rec, s.record);
  Write(ScaF(), rec);
}

// Statements that test a simulator variable: its remark, the statement, and the variable
// into the key list.
template <class Rec, auto Variable>
void SrcVariable(Scan& s) {
  Rec rec{};
  GetRecord(s.path, rec, s.record);
  uint16_t variable = uint16_t(rec.*Variable);
  Remark_SCA_X_uOffset(ScaF(), variable);
  Put_SCA_Record(ScaF(), s.opcode, rec, s.record);
  Ins_Animate_key_list(AKL(), int32_t(uint16_t(rec.*Variable)));
}

void SrcPointVicall(Scan& s) {
  BGL_POINT_VICALL rec{};
  GetRecord(s.path, rec, s.record);
  Remark_SCA_POINT_VICALL(ScaF(), rec);
  Put_SCA_Record(ScaF(), s.opcode, rec, s.record);
  for (int16_t v : {rec.vpitch, rec.vbank, rec.vheading}) Ins_Animate_key_list(AKL(), v);
}

void SrcAnimate(Scan& s) {
  BGL_ANIMATE rec{};
  GetRecord(s.path, rec, s.record);
  Remark_SCA_ANIMATE(ScaF(), rec);
  Put_SCA_Record(ScaF(), s.opcode, rec, s.record);
}

void SrcIfin3(Scan& s) {
  BGL_IFIN3 rec{};
  GetRecord(s.path, rec, s.record);
  Remark_SCA_IFIN3(ScaF(), rec);
  Put_SCA_Record(ScaF(), s.opcode, rec, s.record);
}

void SrcScaleAGL(Scan& s) {
  BGL_SCALE_AGL rec{};
  GetRecord(s.path, rec, s.record);
  Put_SCA_SCALE_AGL(ScaF(), rec, s.record);
}

void SrcTransformMatrix(Scan& s) {
  BGL_TRANSFORM_MATRIX rec{};
  GetRecord(s.path, rec, s.record);
  Put_SCA_TRANSFORM_MATRIX(ScaF(), rec);
}

// The runway record as its statement; a record the statement cannot give back is kept as
// data by the walk.
void SrcRunway(Scan& s) {
  const int32_t length = NEW_RUNWAY_Length(s);
  std::vector<uint8_t> rec(size_t(std::clamp<int64_t>(int64_t(s.file_size) - s.record, 0, length)));
  ReadAt(s.path, s.record, rec.data(), int32_t(rec.size()));
  Put_SCA_NEW_RUNWAY(ScaF(), rec);
}
// A fixed record of `bytes` without a statement of its own, as data words.
template <int32_t bytes>
void SrcData(Scan& s) {
  std::array<uint8_t, bytes> data{};
  ReadAt(s.path, s.record, data.data(), bytes);
  const opcode_info* info = Get_opcode_info(s.opcode);
  Put_SCA_Data_Record(ScaF(), info != nullptr ? info->name : std::string_view(), s.record, data);
}

// The statement of every opcode whose line in the opcode list gives its fields.
template <class Rec>
constexpr ScanStep kFields = Src<Rec>;
constexpr ScanStep kNoSource = nullptr;

// ---- Classic drawing records ------------------------------------------------------------------

// A drawing record of a classic part records its position once some vertex list was seen:
// an earlier part's (the maxima hold it) or the current part's own. A shaded vertex list that
// opens the code is not in the maxima yet, and its part would lose its drawing records.
void Record_Drawing(Scan& s, uint8_t type) {
  if (s.bof->max_xRL_count == 0 && s.xRL_count == 0) return;
  if (BGL_PART_FPos* p = Current_Part(s)) {
    p->DrawType = type;
    Append_Position(p->xFAxFPos, s.record);
    s.xFAx_index = uint16_t(p->xFAxFPos.size());
  }
}

void Point(Scan& s) {
  Record_Drawing(s, obj_point);
  Count(s.xFAx_count);
}

void Line(Scan& s) {
  Record_Drawing(s, obj_line);
  Count(s.xRES_count);
}

BGL_FACET_HEAD Facet_Head(const Scan& s) {
  BGL_FACET_HEAD head;
  Get_BGL_FACET_TMAP_Header(s.path, head, s.record);
  return head;
}

template <bool (*HeadValid)(const BGL_FACET_HEAD&), class Rec,
          void (*Read)(std::string_view, Rec&, int32_t), bool (*VerticesValid)(const Rec&),
          const std::string_view* Suffix>
Verdict Check_Facet(Scan& s) {
  if (!HeadValid(Facet_Head(s))) return {false, {}};
  Rec rec;
  Read(s.path, rec, s.record);
  if (!VerticesValid(rec)) return {false, *Suffix};
  return {};
}

constexpr std::string_view kVerticSuffix = "/ vertic";
constexpr std::string_view kVSuffix = "/ V";

Verdict Check_FACET_TMAP(Scan& s) {
  return Check_Facet<BGL_FACET_TMAP_Valid, BGL_FACET_TMAP, Get_BGL_FACET_TMAP,
                     BGL_FACET_TMAP_Vertices_Valid, &kVerticSuffix>(s);
}
Verdict Check_GFACET(Scan& s) {
  return Check_Facet<BGL_GFACET_Valid, BGL_GFACET, Get_BGL_GFACET, BGL_GFACET_Vertices_Valid,
                     &kVerticSuffix>(s);
}
Verdict Check_GFACET_TMAP(Scan& s) {
  return Check_Facet<BGL_GFACET_TMAP_Valid, BGL_GFACET_TMAP, Get_BGL_GFACET_TMAP,
                     BGL_FACET_TMAP_Vertices_Valid, &kVSuffix>(s);
}
// 0x3E before any part of the object is taken without its test.
Verdict Check_FACET(Scan& s) { return {s.part_index == 0 || BGL_FACET_Valid(Facet_Head(s)), {}}; }

void Facet(Scan& s) {
  uint16_t count = Facet_Head(s).count;
  if (count != 0) Record_Drawing(s, obj_triangle);
  CountAdd(s.xFAx_count, count);
}

void Plain_Facet(Scan& s) {  // 0x3E belongs to a part only once one is open
  uint16_t count = Facet_Head(s).count;
  if (s.part_index != 0 && count != 0) Record_Drawing(s, obj_triangle);
  CountAdd(s.xFAx_count, count);
}

int32_t Facet_Length(Scan& s) { return BGL_GFACET_Length(Facet_Head(s)); }
int32_t Facet_TMAP_Length(Scan& s) { return BGL_FACET_TMAP_Length(Facet_Head(s)); }

void Part_Color_From_Record(Scan& s) {
  Get_BGL_OBJECT_CFPos(*s.bof, s.path, s.record, s.object_index, s.part_index);
}

// ---- Classic vertex lists: objects and parts -------------------------------------------------

void Close_Classic_Object(Scan& s) {
  s.object_open = false;
  Update_Maxima(s);
  if (BGL_MODEL_FPos* object = Current_Object(s)) {
    object->part_count = std::min(s.part_index, MaxPartCount);
    if (object->PART.size() < object->part_count) object->PART.resize(object->part_count);
  }
  s.xRL_index = s.xFAx_index = 0;
  s.xRL_count = s.xFAx_count = s.xRES_count = 0;
}

void Open_Level(Scan&) {
  uint16_t& depth = Run().nest_index;
  if (depth == 0) depth = 1;
}

// 0x1A and 0x29: a vertex list opens an object when none is open, and a part when it starts
// at index 0 or 1; a 0x1A that ends the code of an object closes it.
void Handle_Vertex_Pool(Scan& s) {
  const bool reslist = s.opcode == 0x1A;
  BGL_RESLIST_HEAD head;
  Get_BGL_RESLIST_Header(s.path, head, s.record);
  if (!(reslist ? BGL_RESLIST_Valid(head) : BGL_GRESLIST_Valid(head))) {
    Invalid_Opcode(s, {});
    return;
  }
  if (!s.object_open) {
    Open_Object(s);
    s.object_open = true;
    if (reslist) s.xRL_count = head.count;
  }
  BGL_RESLIST points;
  BGL_GRESLIST vectors;
  if (reslist) {
    Get_BGL_RESLIST(s.path, points, s.record);
  } else {
    Get_BGL_GRESLIST(s.path, vectors, s.record);
  }
  Update_Maxima(s);
  const std::string_view name = reslist ? bgl_0x1A_str.name : bgl_0x29_str.name;
  const bool end_of_object = reslist && ((BGL_count().FLH_count == 0 && s.record >= s.jump_end) ||
                                         BGL_RESLIST_EOBGL(points));
  if (end_of_object) {
    Put_Opcode_Line(name, s.record);
    Open_Level(s);
    Close_Classic_Object(s);
  } else {
    if (head.starting_index <= 1) {
      if (s.part_index < 0xFFFF) ++s.part_index;
      s.xRL_count = head.count;
      s.xFAx_count = s.xRL_index = s.xFAx_index = 0;
      if (s.first_scan) Put_Part_Announcement(s.object_index, s.part_index, name, s.record);
      Put_Part_Line(LogF(), s.object_index, s.part_index, false);
    } else {
      CountAdd(s.xRL_count, head.count);
    }
    if (s.part_index == 0) s.part_index = 1;
    BGL_PART_FPos* part = Ensure_Part(s);
    Put_Opcode_Line(name, s.record);
    Open_Level(s);
    if (part != nullptr) {
      Append_Position(part->xRLFPos, s.record);
      s.xRL_index = uint16_t(part->xRLFPos.size());
    }
  }
  if (s.source) {
    Put_Part_Line(ScaF(), s.object_index, s.part_index, true);
    if (reslist) {
      Put_SCA_RESLIST(ScaF(), points);
    } else {
      Put_SCA_GRESLIST(ScaF(), vectors);
    }
  }
  Count(reslist ? BGL_count().RL_count : BGL_count().GRL_count);
  Advance(s, reslist ? BGL_RESLIST_Length(head) : BGL_GRESLIST_Length(head));
}

// ---- Other classic records ---------------------------------------------------------------------

void Handle_EOF(Scan& s) {
  if (int64_t(s.record) + 4 >= s.end) {
    Run().nest_index = 0;
    Put_Opcode_Line(bgl_0x00_str.name, s.record);
    s.stop = true;
    Count(BGL_count().EOF_count);
    Advance(s, 2);
  } else {
    Not_An_Opcode(s);
  }
}

Verdict Check_TEXTURE(Scan& s) {
  BGL_TEXTURE rec;
  Get_BGL_TEXTURE(s.path, rec, s.record);
  return {BGL_TEXTURE_Valid(rec), {}};
}

Verdict Check_TEXTURE2(Scan& s) {
  BGL_TEXTURE2 rec;
  Get_BGL_TEXTURE2(s.path, rec, s.record);
  return {BGL_TEXTURE2_Valid(rec), {}};
}

int32_t TEXTURE2_Length(Scan& s) {
  BGL_TEXTURE2 rec;
  Get_BGL_TEXTURE2(s.path, rec, s.record);
  return BGL_TEXTURE2_Length(rec);
}

Verdict Check_SUPER_SCALE(Scan& s) {
  BGL_SUPER_SCALE rec;
  Get_BGL_SUPER_SCALE(s.path, rec, s.record);
  return {BGL_SUPER_SCALE_Valid(rec), {}};
}

void Super_Scale(Scan& s) { Get_BGL_SUPER_SCALE(s.path, BGL_SCALE(), s.record); }

void Scale_AGL(Scan& s) {
  BGL_SCALE().super_scale = BGL_SCALE_SUPER_SCALE(Get_VAR32(s.path, s.record + 10));
}

// A shadow position is no record of code that begins with BGL_BEGIN.
Verdict Check_SHADOW_VPOSITION(Scan& s) { return {!s.begin_seen, {}}; }

// The walk goes on where fail points; a zero or backward fail would hold it in place or send
// it back, and the record's own 12 bytes are taken instead.
int32_t SHADOW_VPOSITION_Length(Scan& s) {
  int16_t fail = int16_t(Read_Word(s, int64_t(s.record) + 2));
  return fail > 0 ? fail : 12;
}

void Landing_Lights(Scan&) {
  if (Run().BglFileExtend) mdl_regs().FSVer = fs_CBFS;
}

// ---- FS2000 records -----------------------------------------------------------------------------

Translation_Table Translation_Header(const Scan& s) {
  Translation_Table t;
  Get_Translation_Table_Header(s.path, t, s.record);
  return t;
}

Rotation_Table Rotation_Header(const Scan& s) {
  Rotation_Table t;
  Get_Rotation_Table_Header(s.path, t, s.record);
  return t;
}

Verdict Check_Translation(Scan& s) { return {Translation_Table_Valid(Translation_Header(s)), {}}; }
Verdict Check_Rotation(Scan& s) { return {Rotation_Table_Valid(Rotation_Header(s)), {}}; }
int32_t Translation_Length(Scan& s) { return Translation_Table_Length(Translation_Header(s)); }
int32_t Rotation_Length(Scan& s) { return Rotation_Table_Length(Rotation_Header(s)); }

void Translation(Scan& s) {
  s.part_template.TTFPos = s.record;
  Hook_Translation_Table(s, Translation_Header(s));
}

void Rotation(Scan& s) {
  s.part_template.RTFPos = s.record;
  Hook_Rotation_Table(s, Rotation_Header(s));
}

// A table writes the label line of its own position, unless the walk has written it as the
// line of a branch target: the assembler takes one definition of a label.
bool Label_Written(const Scan& s) {
  return LABEL_exist(s.call_labels, s.record) || LABEL_exist(s.jump_labels, s.record);
}

void SrcTranslation(Scan& s) {
  Translation_Table t;
  Get_Translation_Table(s.path, t, s.record);
  Put_SCA_Translation_Table(ScaF(), t, s.record, !Label_Written(s));
  Free_Translation_Table(t);
}

void SrcRotation(Scan& s) {
  Rotation_Table t;
  Get_Rotation_Table(s.path, t, s.record);
  Put_SCA_Rotation_Table(ScaF(), t, s.record, !Label_Written(s));
  Free_Rotation_Table(t);
}

void Call32(Scan& s) {
  int32_t target = int32_t(uint32_t(s.record) + uint32_t(Get_VAR32(s.path, s.record + 2)));
  if (s.object_index == 0 || s.part_index == 0) return;
  if (BGL_PART_FPos* p = Current_Part(s)) {
    Append_Position(p->CALL32Child, target);
    p->CALL32Child_count = uint16_t(p->CALL32Child.size());
  }
}

// A runway record without a length is taken as its own 4 bytes.
int32_t NEW_RUNWAY_Length(Scan& s) {
  uint16_t total = Read_Word(s, int64_t(s.record) + 2);
  return total > 0 ? total : 4;
}

void Animate(Scan& s) {
  BGL_PART_FPos& t = s.part_template;
  if (t.ATTFPos == 0 && t.TTFPos > 0) {
    t.ATTFPos = s.record;
  } else if (t.ARTFPos == 0 && t.RTFPos > 0) {
    t.ARTFPos = s.record;
  }
  Hook_ANIMATE(s);
}

void Transform_End(Scan& s) { s.part_template.TEFPos = s.record; }

void Transform_Matrix(Scan& s) {
  s.part_template.TMFPos = s.record;
  if (Run().BglFileExtend) mdl_regs().FSVer = fs_FS2J;
}

// A run of consecutive lights is one part.
void Light(Scan& s) {
  if (s.prev_opcode != 0xB2) {
    if (s.part_index < 0xFFFF) ++s.part_index;
    if (BGL_PART_FPos* p = Ensure_Part(s)) *p = {};
  }
  Record_Drawing(s, obj_point);
  BGL_LIGHT rec;
  Get_BGL_LIGHT(s.path, rec, s.record);
  Get_BGL_OBJECT_Color(*s.bof, rec.color, s.object_index, s.part_index);
}

// ---- FS2002 records -----------------------------------------------------------------------------

void Vertex_List(Scan& s) {
  BGL_VERTEX_LIST& list = Current_VERTEX_LIST();
  if (s.source) {
    Get_BGL_VERTEX_LIST(s.path, list, s.record);
  } else {
    list = {};
    Get_BGL_VERTEX_LIST_Header(s.path, list, s.record);
  }
  if (s.first_scan) Put_Entries_Line(bgl_0xB5_str.name, list.count, s.record);
}

void Vertex_List_Position(Scan& s) {
  if (BGL_MODEL_FPos* o = Current_Object(s)) o->VLFPos = s.record;
}

int32_t Vertex_List_Length(Scan&) { return BGL_VERTEX_LIST_Length(Current_VERTEX_LIST()); }

void SrcVertexList(Scan&) { Put_SCA_VERTEX_LIST(ScaF(), Current_VERTEX_LIST()); }

void Material_List(Scan& s) {
  BGL_MATERIAL_LIST& list = Current_MATERIAL_LIST();
  Get_BGL_MATERIAL_LIST(s.path, list, s.record);
  if (s.first_scan) Put_Entries_Line(bgl_0xB6_str.name, list.count, s.record);
}

void Material_List_Position(Scan& s) {
  if (BGL_MODEL_FPos* o = Current_Object(s)) o->MLFPos = s.record;
  Hook_MATERIAL_LIST(s);
}

int32_t Material_List_Length(Scan&) { return BGL_MATERIAL_LIST_Length(Current_MATERIAL_LIST()); }

void SrcMaterialList(Scan&) { Put_SCA_MATERIAL_LIST(ScaF(), Current_MATERIAL_LIST()); }

BGL_LIST_HEAD Texture_Header(const Scan& s) {
  BGL_LIST_HEAD list;
  Get_BGL_TEXTURE_LIST_Header(s.path, list, s.record);
  return list;
}

// In a model that begins with a texture list (no BGL_BEGIN), every texture list opens an
// object.
void Texture_List(Scan& s) {
  if (s.object_index == 0 || s.texture_objects) {
    Open_Object(s);
    s.texture_objects = true;
  }
  if (s.first_scan) Put_Entries_Line(bgl_0xB7_str.name, Texture_Header(s).count, s.record);
}

void Texture_List_Position(Scan& s) {
  if (BGL_MODEL_FPos* o = Current_Object(s)) o->TLFPos = s.record;
  Hook_TEXTURE_LIST(s);
}

int32_t Texture_List_Length(Scan& s) { return BGL_TEXTURE_LIST_Length(Texture_Header(s)); }

void Set_Material(Scan& s) {
  s.part_template.SMFPos = s.record;
  s.material_in_force = s.record;
  Hook_SET_MATERIAL(s);
}

// The colour of an FS2002 part: the diffuse colour of its material, that of the material in
// force when no BGL_SET_MATERIAL came since the previous part, and the warning colour when no
// material is known at all.
uint8_t Draw_List_Color(const Scan& s, const BGL_PART_FPos& part) {
  const BGL_MATERIAL_LIST& materials = Current_MATERIAL_LIST();
  int32_t at = part.SMFPos > 0 ? part.SMFPos : s.material_in_force;
  size_t held = std::min<size_t>(materials.count, materials.material_list.size());
  if (at <= 0 || held == 0) return uint8_t(mdl_ini().ACI_Warning & 0xFF);
  BGL_SET_MATERIAL set;
  Get_BGL_SET_MATERIAL(s.path, set, at);
  const material_rec& m = materials.material_list[std::min<size_t>(set.material_index, held - 1)];
  return ACIColor_Material(m.diffuse_r, m.diffuse_g, m.diffuse_b, m.diffuse_a);
}

void Draw_List_Part(Scan& s) {
  if (s.part_index < 0xFFFF) ++s.part_index;
  Put_Part_Line(LogF(), s.object_index, s.part_index, false);
}

template <int32_t BGL_PART_FPos::*Position>
void Draw_List_Position(Scan& s) {
  s.part_template.*Position = s.record;
}

// Once the draw list is read, its part is made from the positions collected since the
// previous part.
void Make_Draw_List_Part(Scan& s) {
  if (BGL_PART_FPos* p = Ensure_Part(s)) {
    *p = s.part_template;
    p->Color = Draw_List_Color(s, *p);
  }
  if (BGL_MODEL_FPos* o = Current_Object(s)) o->part_count = std::min(s.part_index, MaxPartCount);
  BGL_PART_FPos& t = s.part_template;
  t.SMFPos = t.DTLFPos = t.DLLFPos = t.DPLFPos = 0;
}

template <void (*Read)(std::string_view, BGL_DRAW_LIST_HEAD&, int32_t),
          int32_t (*Length)(const BGL_DRAW_LIST_HEAD&)>
int32_t Draw_List_Length(Scan& s) {
  BGL_DRAW_LIST_HEAD head;
  Read(s.path, head, s.record);
  return Length(head);
}
int32_t Triangle_List_Length(Scan& s) {
  return Draw_List_Length<Get_BGL_DRAW_TRIANGLE_LIST_Header, BGL_DRAW_TRIANGLE_LIST_Length>(s);
}
int32_t Line_List_Length(Scan& s) {
  return Draw_List_Length<Get_BGL_DRAW_LINE_LIST_Header, BGL_DRAW_LINE_LIST_Length>(s);
}
int32_t Point_List_Length(Scan& s) {
  return Draw_List_Length<Get_BGL_DRAW_POINT_LIST_Header, BGL_DRAW_POINT_LIST_Length>(s);
}

void SrcTriangles(Scan& s) {
  Remark_SCA_PART(ScaF(), s.object_index, s.part_index);
  BGL_DRAW_TRIANGLE_LIST list;
  Get_BGL_DRAW_TRIANGLE_LIST(s.path, list, s.record);
  Put_SCA_DRAW_TRIANGLE_LIST(ScaF(), list, Current_VERTEX_LIST());
}

void SrcLines(Scan& s) {
  Remark_SCA_PART(ScaF(), s.object_index, s.part_index);
  BGL_DRAW_LINE_LIST list;
  Get_BGL_DRAW_LINE_LIST(s.path, list, s.record);
  Put_SCA_DRAW_LINE_LIST(ScaF(), list);
}

void SrcPoints(Scan& s) {
  Remark_SCA_PART(ScaF(), s.object_index, s.part_index);
  BGL_DRAW_POINT_LIST head;
  Get_BGL_DRAW_POINT_LIST_Header(s.path, head, s.record);
  // The indices follow the fixed part; only what the file holds of them.
  const int64_t left = std::max<int64_t>(int64_t(s.file_size) - s.record - 8, 0);
  std::vector<uint16_t> points(size_t(std::min<int64_t>(head.index_count, left / 2)));
  for (size_t i = 0; i < points.size(); ++i)
    points[i] = Read_Word(s, int64_t(s.record) + 8 + 2 * int64_t(i));
  Put_SCA_DRAW_POINT_LIST(ScaF(), head, points);
}

void Begin(Scan& s) {
  Current_MATERIAL_LIST() = {};
  s.material_in_force = 0;
  Open_Object(s);
  if (s.first_scan) Put_Model_Line(s.object_index);
  s.begin_seen = true;
}

// ---- FS2004 records -----------------------------------------------------------------------------

void FS9_Record(Scan& s) {
  s.fs9_start = s.record;
  Hook_FS9_Record(s);
}

void SrcBF(Scan& s) { Src<BGL_0xBF>(s); }

// 0xBF: its data runs up to the next word 0xB5, where the walk goes on with the vertex list.
// Without such a word the record has no end and counts as an unknown opcode.
void Handle_0xBF(Scan& s) {
  static constexpr opcode_set vertex_list{0xB5};
  int32_t next = s.record;
  s.vertex_list_search.Find(s.path, vertex_list, next);
  if (next == s.record) {
    Unknown_Opcode(s, s.record);
    return;
  }
  Put_Opcode_Line(bgl_0xBF_str.name, s.record);
  if (s.source) SrcBF(s);
  Count(BGL_count().BGLxBF_count);
  s.pos = next;
  s.opcode = Read_Word(s, next);
  FS9_Record(s);
}

// ---- The tables ---------------------------------------------------------------------------------

struct Tables {
  std::array<OpcodeHandler, 256> by_opcode{};
  OpcodeHandler obsolete_0x4A{};
};

// clang-format off
Tables Build_Tables() {
  Tables tables;
  auto& t = tables.by_opcode;
  constexpr auto s16 = Field::s16, u16 = Field::u16, s32 = Field::s32;
  constexpr auto jump = Label::jump, call = Label::call;

  // Classic group.
  t[0x00] = {.handle = Handle_EOF};
  // Surface and light-shade records have no statement: the source keeps their bytes.
  t[0x05] = {.source = SrcData<2>};
  t[0x68] = {.source = SrcData<8>};
  t[0x06] = {.effect = Point};
  t[0x07] = {.effect = Point};
  t[0x0D] = {.field = s16, .label = jump, .relocated = true,
             .blank_line = true};
  t[0x0F] = {.effect = Line};
  t[0x10] = {.effect = Line};
  t[0x18] = {.check = Check_TEXTURE};
  t[0x1A] = {.handle = Handle_Vertex_Pool};
  t[0x20] = {.check = Check_FACET_TMAP, .effect = Facet,
             .source = SrcList<BGL_FACET_TMAP, Get_BGL_FACET_TMAP, Put_SCA_FACET_TMAP>,
             .length = Facet_TMAP_Length};
  t[0x21] = {.field = s16, .label = jump, .relocated = true, .source = SrcIfin3};
  t[0x33] = {.field = s16, .label = jump};
  t[0x22] = {.nesting = Nesting::close_condition, .blank_line = true};
  t[0x23] = {.field = s16, .label = jump, .relocated = true};
  t[0x24] = {.field = s16, .label = jump, .relocated = true,
             .nesting = Nesting::open_condition,
             .source = SrcVariable<BGL_IFIN1, &BGL_IFIN1::locvar>};
  // Every record whose offset names a target moves with the code, the separation planes, box
  // tests and crash volumes as much as the jumps: the converters cut and grow code between
  // them and their targets all the same.
  t[0x25] = {.field = s16, .label = jump, .relocated = true};
  t[0x29] = {.handle = Handle_Vertex_Pool};
  t[0x2A] = {.check = Check_GFACET, .effect = Facet,
             .source = SrcList<BGL_GFACET, Get_BGL_GFACET, Put_SCA_GFACET>, .length = Facet_Length};
  t[0x2D] = {.before = Part_Color_From_Record};
  t[0x2E] = {.before = Part_Color_From_Record};
  t[0x32] = {.field = s16, .label = jump, .relocated = true};
  t[0x34] = {.field = s16, .label = jump, .relocated = true,
             .check = Check_SUPER_SCALE, .effect = Super_Scale};
  t[0x37] = {.effect = Point};
  t[0x39] = {.field = s16, .label = jump, .relocated = true,
             .nesting = Nesting::open_condition,
             .source = SrcVariable<BGL_IFMSK, &BGL_IFMSK::locvar>};
  t[0x3A] = {.field = s16, .label = jump, .relocated = true};
  t[0x3B] = {.field = s16, .label = jump, .relocated = true};
  t[0x3E] = {.check = Check_FACET, .effect = Plain_Facet,
             .source = SrcList<BGL_FACET, Get_BGL_FACET, Put_SCA_FACET>, .length = Facet_Length};
  t[0x3F] = {.field = s16, .label = jump, .relocated = true};
  t[0x40] = {.field = s16, .label = jump, .relocated = true,
             .check = Check_SHADOW_VPOSITION,
             .length = SHADOW_VPOSITION_Length};
  t[0x41] = {.field = s16, .label = jump, .relocated = true};
  t[0x43] = {.check = Check_TEXTURE2, .length = TEXTURE2_Length};
  t[0x46] = {.field = s16, .label = jump, .relocated = true,
             .source = SrcPointVicall};
  t[0x4A] = {.field = u16, .label = jump, .effect = Landing_Lights};
  t[0x5F] = {.field = s16, .label = jump, .relocated = true};
  t[0x73] = {.field = s16, .label = jump, .relocated = true};
  // A layer call leaves its target behind like every other call.
  t[0x74] = {.field = s16, .label = jump, .relocated = true};
  t[0x76] = {.nesting = Nesting::open};
  t[0x77] = {.field = s16, .label = jump, .relocated = true,
             .effect = Scale_AGL, .source = SrcScaleAGL};
  t[0x7A] = {.check = Check_GFACET_TMAP, .effect = Facet,
             .source = SrcList<BGL_GFACET_TMAP, Get_BGL_GFACET_TMAP, Put_SCA_GFACET_TMAP>,
             .length = Facet_TMAP_Length};
  t[0x88] = {.field = s32, .label = jump, .relocated = true};

  // FS2000 group.
  t[0x01] = {.check = Check_Translation, .effect = Translation,
             .source = SrcTranslation, .length = Translation_Length};
  t[0x03] = {.check = Check_Rotation, .effect = Rotation,
             .source = SrcRotation, .length = Rotation_Length};
  t[0x89] = {.field = s32, .label = Label::jump_if_positive,
             .relocated = true, .effect = Hook_VAR_BASE32};
  t[0x8A] = {.field = s32, .label = call, .relocated = true,
             .effect = Call32};
  t[0x8E] = {.field = s16, .relocated = true};
  t[0x96] = {.field = u16, .label = jump, .relocated = true};
  t[0x97] = {.field = s16, .label = jump, .relocated = true};
  t[0x98] = {.field = s16, .label = jump, .relocated = true};
  t[0x9E] = {.field = s32, .label = jump, .relocated = true,
             .source = SrcVariable<BGL_INTERPOLATE, &BGL_INTERPOLATE::vinput>};
  t[0xA7] = {.field = s16, .label = jump, .relocated = true};
  t[0xA9] = {.field = s16, .label = jump, .relocated = true};
  t[0xAA] = {.source = SrcRunway, .length = NEW_RUNWAY_Length};
  // A positive input base names a place in the code, which the statement writes as a label.
  t[0xAD] = {.field = s32, .label = Label::jump_if_positive, .nesting = Nesting::open,
             .effect = Animate,
             .source = SrcAnimate};
  t[0xAE] = {.nesting = Nesting::close_transform, .effect = Transform_End};
  t[0xAF] = {.nesting = Nesting::open, .effect = Transform_Matrix,
             .source = SrcTransformMatrix};
  t[0xB2] = {.effect = Light};
  t[0xB3] = {.field = s32, .label = jump, .relocated = true,
             .source = SrcVariable<BGL_IFINF1, &BGL_IFINF1::varsID>};

  // FS2002 group.
  t[0xB5] = {.before = Vertex_List, .effect = Vertex_List_Position,
             .source = SrcVertexList, .length = Vertex_List_Length};
  t[0xB6] = {.before = Material_List, .effect = Material_List_Position,
             .source = SrcMaterialList, .length = Material_List_Length};
  t[0xB7] = {.before = Texture_List, .effect = Texture_List_Position,
             .source = SrcList<BGL_TEXTURE_LIST, Get_BGL_TEXTURE_LIST, Put_SCA_TEXTURE_LIST>,
             .length = Texture_List_Length};
  t[0xB8] = {.effect = Set_Material};
  t[0xB9] = {.before = Draw_List_Part,
             .effect = Draw_List_Position<&BGL_PART_FPos::DTLFPos>, .source = SrcTriangles,
             .length = Triangle_List_Length, .after = Make_Draw_List_Part};
  t[0xBA] = {.before = Draw_List_Part,
             .effect = Draw_List_Position<&BGL_PART_FPos::DLLFPos>, .source = SrcLines,
             .length = Line_List_Length, .after = Make_Draw_List_Part};
  t[0xBB] = {.before = Draw_List_Part,
             .effect = Draw_List_Position<&BGL_PART_FPos::DPLFPos>, .source = SrcPoints,
             .length = Point_List_Length, .after = Make_Draw_List_Part};
  t[0xBC] = {.nesting = Nesting::reset, .before = Begin,
             .effect = Hook_BEGIN};

  // FS2004 group: each record is a range the MD8 conversion removes.
  t[0xB1] = {.after = FS9_Record};
  t[0xBF] = {.handle = Handle_0xBF};
  t[0xC0] = {.after = FS9_Record};
  t[0xC1] = {.after = FS9_Record};
  t[0xC2] = {.after = FS9_Record};
  t[0xC4] = {};  // the drawings take its matrix from the flow of the code
  // Every opcode of the list counts in its own counter, and writes the statement its line
  // gives unless a step of its own writes it.
#define NONE kNoSource
#define OWN kNoSource
#define S(Rec, ...) kFields<Rec>
#define SK(Rec, keyword, ...) kFields<Rec>
#define REM(Rec, ...) kFields<Rec>
#define BGL_OPCODE(o, n, name, keyword, cls, layout, rule, bytes, statement) \
  t[o].counter = &C::n;                                                    \
  if (t[o].source == nullptr) t[o].source = statement;
#define BGL_UNLISTED BGL_OPCODE
#define BGL_BARE(o, n, name, cls, layout, bytes, statement) \
  t[o].counter = &C::n;                                   \
  if (t[o].source == nullptr) t[o].source = statement;
#define BGL_TABLE(id, o, n, ...) t[o].counter = &C::n;
#include "bgl/BGLOpcodes.def"
#undef NONE
#undef OWN
#undef S
#undef SK
#undef REM
  tables.obsolete_0x4A.counter = &C::OBSL4A_count;
  return tables;
}
// clang-format on

const Tables& Handler_Tables() {
  static const Tables tables = Build_Tables();
  return tables;
}

}  // namespace

const OpcodeHandler* Get_Opcode_Handler(uint16_t opcode, uint16_t FSVer) {
  if (opcode > 0xFF) return nullptr;
  const Tables& tables = Handler_Tables();
  if (opcode == 0x4A && FSVer >= fs_FS2J) return &tables.obsolete_0x4A;
  const OpcodeHandler& h = tables.by_opcode[opcode];
  return h.counter != nullptr || h.handle != nullptr ? &h : nullptr;
}

int Flow_Offset_Kind(uint16_t opcode, uint16_t FSVer) {
  const OpcodeHandler* h = Get_Opcode_Handler(opcode, FSVer);
  if (h == nullptr) return 0;
  switch (h->field) {
    case Field::s16: return 16;
    case Field::u16: return 17;
    case Field::s32: return 32;
    default: return 0;
  }
}

}  // namespace zarc
