// Statement writers of the source file. The document frame is in place; the statements
// of the records follow with the source writer itself.
#include "sca/BGLSca.h"

#include <algorithm>

#include "base/BGLCode.h"
#include "base/Systems.h"

namespace zarc {

namespace {
TextFile*& Bound_ScaF() {
  static TextFile* file = nullptr;
  return file;
}
}  // namespace

TextFile& ScaF() {
  static TextFile idle;
  TextFile* file = Bound_ScaF();
  return file != nullptr ? *file : idle;
}

void Bind_ScaF(TextFile* file) { Bound_ScaF() = file; }

uint16_t SCA_FSVer(uint16_t FSVer) {
  static constexpr uint16_t values[8] = {0x800, 0x610, 0x50, 0x650, 0x700, 0x732, 0x800, 0x800};
  return FSVer < 8 ? values[FSVer] : 0x800;
}

std::string SCA_Label(int32_t base, int32_t offset) {
  if (offset > 0) return bgl_Label(int32_t(uint32_t(base) + uint32_t(offset)));
  return ":[ " + IntStr(offset) + " ]";
}

std::string SCA_Indent() {
  return std::string(std::min<size_t>(size_t(Run().nest_index) * 6, 255), ' ');
}

void Put_SCA_Header(TextFile&) {}
void Put_SCA_PSEUDO_COMMAND(TextFile&, uint16_t) {}
void Put_SCA_AREA_HEADER(TextFile&) {}
void Put_SCA_ENDA(TextFile&) {}
void Put_SCA_ENDOBJ(TextFile&) {}
void Remark_SCA_PART(TextFile&, uint16_t, uint16_t) {}
void Remark_SCA_X_uOffset(TextFile&, uint16_t&) {}
void Put_DICT_SECTION(TextFile&, uint16_t, const std::vector<DICT_SECTION>&) {}
void Put_FILE_HEADER(TextFile&, const FILE_HEADER&) {}
void Put_FE_LATBAND_REL(TextFile&, const FE_LATBAND_REL&) {}
void Put_FE_LARGE_HEADER(TextFile&, const FE_LARGE_HEADER&) {}
void Put_FE_LIBRARY_HEADER(TextFile&, const FE_LIBRARY_HEADER&) {}
void Put_INNER_MARKER(TextFile&, const INNER_MARKER&) {}
void Put_MIDDLE_MARKER(TextFile&, const MIDDLE_MARKER&) {}
void Put_OUTER_MARKER(TextFile&, const OUTER_MARKER&) {}
void Put_SCA_NOOP(TextFile&, const BGL_NOOP&) {}
void Put_SCA_SPNT(TextFile&, const BGL_SPNT&) {}
void Put_SCA_CPNT(TextFile&, const BGL_CPNT&) {}
void Put_SCA_JUMP(TextFile&, const BGL_JUMP&, int32_t) {}
void Put_SCA_STRRES(TextFile&, const BGL_STRRES&) {}
void Put_SCA_CNTRES(TextFile&, const BGL_CNTRES&) {}
void Put_SCA_TEXTURE(TextFile&, const BGL_TEXTURE&) {}
void Put_SCA_RESLIST(TextFile&, const BGL_RESLIST&) {}
void Put_SCA_HAZE(TextFile&, const BGL_HAZE&) {}
void Put_SCA_FACET_TMAP(TextFile&, const BGL_FACET_TMAP&) {}
void Put_SCA_RETURN(TextFile&, const BGL_RETURN&) {}
void Put_SCA_CALL(TextFile&, const BGL_CALL&, int32_t) {}
void Put_SCA_IFIN1(TextFile&, const BGL_IFIN1&, int32_t) {}
void Put_SCA_SEPARATION_PLANE(TextFile&, const BGL_SEPARATION_PLANE&, int32_t) {}
void Put_SCA_SETWRD(TextFile&, const BGL_SETWRD&) {}
void Put_SCA_GRESLIST(TextFile&, const BGL_GRESLIST&) {}
void Put_SCA_GFACET(TextFile&, const BGL_GFACET&) {}
void Put_SCA_SCOLOR24(TextFile&, const BGL_SCOLOR24&) {}
void Put_SCA_LCOLOR24(TextFile&, const BGL_LCOLOR24&) {}
void Put_SCA_ADDOBJ(TextFile&, const BGL_ADDOBJ&, int32_t) {}
void Put_SCA_SUPER_SCALE(TextFile&, const BGL_SUPER_SCALE&, int32_t) {}
void Put_SCA_POINT(TextFile&, const BGL_POINT&) {}
void Put_SCA_CONCAVE(TextFile&, const BGL_CONCAVE&) {}
void Put_SCA_IFMSK(TextFile&, const BGL_IFMSK&, int32_t) {}
void Put_SCA_VPOSITION(TextFile&, const BGL_VPOSITION&, int32_t) {}
void Put_SCA_VINSTANCE(TextFile&, const BGL_VINSTANCE&, int32_t) {}
void Put_SCA_FACET(TextFile&, const BGL_FACET&) {}
void Put_SCA_SHADOW_CALL(TextFile&, const BGL_SHADOW_CALL&, int32_t) {}
void Put_SCA_SHADOW_VPOSITION(TextFile&, const BGL_SHADOW_VPOSITION&) {}
void Put_SCA_SHADOW_VICALL(TextFile&, const BGL_SHADOW_VICALL&, int32_t) {}
void Put_SCA_TEXTURE2(TextFile&, const BGL_TEXTURE2&) {}
void Remark_SCA_POINT_VICALL(TextFile&, const BGL_POINT_VICALL&) {}
void Put_SCA_POINT_VICALL(TextFile&, const BGL_POINT_VICALL&, int32_t) {}
void Put_SCA_LANDING_LIGHTS_VICALL(TextFile&, const BGL_LANDING_LIGHTS_VICALL&, int32_t) {}
void Put_SCA_MOVE_L2G(TextFile&, const BGL_MOVE_L2G&) {}
void Put_SCA_MOVE_G2L(TextFile&, const BGL_MOVE_G2L&) {}
void Put_SCA_GCOLOR(TextFile&, const BGL_GCOLOR&) {}
void Put_SCA_NEW_LCOLOR(TextFile&, const BGL_NEW_LCOLOR&) {}
void Put_SCA_NEW_SCOLOR(TextFile&, const BGL_NEW_SCOLOR&) {}
void Put_SCA_SURFACE_TYPE(TextFile&, const BGL_SURFACE_TYPE&) {}
void Put_SCA_IFSIZEV(TextFile&, const BGL_IFSIZEV&, int32_t) {}
void Put_SCA_LIBRARY_CALL(TextFile&, const BGL_LIBRARY_CALL&) {}
void Put_SCA_IFINBOXP(TextFile&, const BGL_IFINBOXP&, int32_t) {}
void Put_SCA_ADDCAT(TextFile&, const BGL_ADDCAT&, int32_t) {}
void Put_SCA_BGL(TextFile&, const BGL_BGL&) {}
void Put_SCA_SCALE_AGL(TextFile&, const BGL_SCALE_AGL&, int32_t) {}
void Put_SCA_GFACET_TMAP(TextFile&, const BGL_GFACET_TMAP&) {}
void Put_SCA_PERSPECTIVE(TextFile&, const BGL_PERSPECTIVE&) {}
void Put_SCA_SETWRD_GLOBAL(TextFile&, const BGL_SETWRD_GLOBAL&) {}
void Put_SCA_OBSL0x81(TextFile&, OBSOLETE_0x81) {}
void Put_SCA_JUMP32(TextFile&, const BGL_JUMP32&, int32_t) {}
void Put_SCA_VAR_BASE32(TextFile&, const BGL_VAR_BASE32&, int32_t) {}
void Put_SCA_CALL32(TextFile&, const BGL_CALL32&, int32_t) {}
void Put_SCA_VFILE_MARKER(TextFile&, const BGL_VFILE_MARKER&) {}
void Put_SCA_ALPHA(TextFile&, const BGL_ALPHA&) {}
void Put_SCA_RESV0x93(TextFile&, const RESERVED_0x93&) {}
void Put_SCA_CRASH_START(TextFile&, const BGL_CRASH_START&, int32_t) {}
void Put_SCA_CRASH_SPHERE(TextFile&, const BGL_CRASH_SPHERE&, int32_t) {}
void Put_SCA_CRASH_BOX(TextFile&, const BGL_CRASH_BOX&, int32_t) {}
void Put_SCA_SET_CRASH(TextFile&, const BGL_SET_CRASH&, int32_t) {}
void Put_SCA_INTERPOLATE(TextFile&, const BGL_INTERPOLATE&, int32_t) {}
void Put_SCA_OVERRIDE(TextFile&, const BGL_OVERRIDE&) {}
void Put_SCA_SPRITE_VICALL(TextFile&, const BGL_SPRITE_VICALL&, int32_t) {}
void Put_SCA_IFIN_INSTANCED_BOX_PLANE(TextFile&, const BGL_IFIN_INSTANCED_BOX_PLANE&, int32_t) {}
void Put_SCA_ZBIAS(TextFile&, const BGL_ZBIAS&) {}
void Remark_SCA_ANIMATE(TextFile&, const BGL_ANIMATE&) {}
void Put_SCA_ANIMATE(TextFile&, const BGL_ANIMATE&, int32_t) {}
void Put_SCA_TRANSFORM_END(TextFile&, const BGL_TRANSFORM_END&) {}
void Put_SCA_TRANSFORM_MATRIX(TextFile&, const BGL_TRANSFORM_MATRIX&) {}
void Put_SCA_LIGHT(TextFile&, const BGL_LIGHT&) {}
void Put_SCA_IFINF1(TextFile&, const BGL_IFINF1&, int32_t) {}
void Put_SCA_Translation_Table(TextFile&, const Translation_Table&, int32_t) {}
void Put_SCA_Rotation_Table(TextFile&, const Rotation_Table&, int32_t) {}
void Put_SCA_Interpolation_Table(TextFile&, const Interpolation_Table&) {}
void Put_SCA_TEXTURE_SIZE(TextFile&, const BGL_TEXTURE_SIZE&) {}
void Put_SCA_VERTEX_LIST(TextFile&, const BGL_VERTEX_LIST&) {}
void Put_SCA_MATERIAL_LIST(TextFile&, const BGL_MATERIAL_LIST&) {}
void Put_SCA_TEXTURE_LIST(TextFile&, const BGL_TEXTURE_LIST&) {}
void Put_SCA_SET_MATERIAL(TextFile&, const BGL_SET_MATERIAL&) {}
void Put_SCA_DRAW_TRIANGLE_LIST(TextFile&, const BGL_DRAW_TRIANGLE_LIST&, const BGL_VERTEX_LIST&) {}
void Put_SCA_DRAW_LINE_LIST(TextFile&, const BGL_DRAW_LINE_LIST&) {}
void Put_SCA_BEGIN(TextFile&, const BGL_BEGIN&) {}
void Put_SCA_END(TextFile&, const BGL_END&) {}
void Put_SCA_0xB1(TextFile&, const BGL_0xB1&) {}
void Put_SCA_0xBF(TextFile&) {}
void Put_SCA_0xC0(TextFile&, const BGL_0xC0&) {}
void Put_SCA_0xC1(TextFile&, const BGL_0xC1&) {}
void Put_SCA_0xC2(TextFile&, const BGL_0xC2&) {}

void Reset_BGLSca() {
  ScaF().Close();
  Bind_ScaF(nullptr);
}

}  // namespace zarc
