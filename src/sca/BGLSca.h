// The Scenery Assembler source writer: the document frame, the scenery headers and one
// statement writer per record. The scan calls them while it walks, only when source output
// is on, with the record it has read and, for statements with a branch target, its position.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/OS.h"
#include "bgl/BGLFS60.h"
#include "bgl/BGLFS70.h"
#include "bgl/BGLFS80.h"
#include "bgl/BGLFS90.h"
#include "bgl/BGLType.h"

namespace zarc {

TextFile& ScaF();  // the source file of the running scan
// The scan hands its walk's source file to the writers for the length of the walk (nullptr
// after it); outside a walk ScaF is a closed file that takes no text.
void Bind_ScaF(TextFile* file);

// ---- Document frame ---------------------------------------------------------------------------
void Put_SCA_Header(TextFile& F);
uint16_t SCA_FSVer(uint16_t FSVer);  // the FSVERS value of a simulator version code
void Put_SCA_PSEUDO_COMMAND(TextFile& F, uint16_t fsvers);
void Put_SCA_AREA_HEADER(TextFile& F);
void Put_SCA_ENDA(TextFile& F);
void Put_SCA_ENDOBJ(TextFile& F);
std::string SCA_Label(int32_t base, int32_t offset);
std::string SCA_Indent();
void Remark_SCA_PART(TextFile& F, uint16_t model, uint16_t part);
void Remark_SCA_X_uOffset(TextFile& F, uint16_t& uOffset);
void Put_DICT_SECTION(TextFile& F, uint16_t DICT_length, const std::vector<DICT_SECTION>& DICT);

// ---- Scenery-file headers -------------------------------------------------------------------
void Put_FILE_HEADER(TextFile& F, const FILE_HEADER& rec);
void Put_FE_LATBAND_REL(TextFile& F, const FE_LATBAND_REL& rec);
void Put_FE_LARGE_HEADER(TextFile& F, const FE_LARGE_HEADER& rec);
void Put_FE_LIBRARY_HEADER(TextFile& F, const FE_LIBRARY_HEADER& rec);
void Put_INNER_MARKER(TextFile& F, const INNER_MARKER& rec);
void Put_MIDDLE_MARKER(TextFile& F, const MIDDLE_MARKER& rec);
void Put_OUTER_MARKER(TextFile& F, const OUTER_MARKER& rec);

// ---- Classic opcodes --------------------------------------------------------------------------
void Put_SCA_NOOP(TextFile& F, const BGL_NOOP& rec);
void Put_SCA_SPNT(TextFile& F, const BGL_SPNT& rec);
void Put_SCA_CPNT(TextFile& F, const BGL_CPNT& rec);
void Put_SCA_JUMP(TextFile& F, const BGL_JUMP& rec, int32_t pos);
void Put_SCA_STRRES(TextFile& F, const BGL_STRRES& rec);
void Put_SCA_CNTRES(TextFile& F, const BGL_CNTRES& rec);
void Put_SCA_TEXTURE(TextFile& F, const BGL_TEXTURE& rec);
void Put_SCA_RESLIST(TextFile& F, const BGL_RESLIST& rec);
void Put_SCA_HAZE(TextFile& F, const BGL_HAZE& rec);
void Put_SCA_FACET_TMAP(TextFile& F, const BGL_FACET_TMAP& rec);
void Put_SCA_RETURN(TextFile& F, const BGL_RETURN& rec);
void Put_SCA_CALL(TextFile& F, const BGL_CALL& rec, int32_t pos);
void Put_SCA_IFIN1(TextFile& F, const BGL_IFIN1& rec, int32_t pos);
void Put_SCA_SEPARATION_PLANE(TextFile& F, const BGL_SEPARATION_PLANE& rec, int32_t pos);
void Put_SCA_SETWRD(TextFile& F, const BGL_SETWRD& rec);
void Put_SCA_GRESLIST(TextFile& F, const BGL_GRESLIST& rec);
void Put_SCA_GFACET(TextFile& F, const BGL_GFACET& rec);
void Put_SCA_SCOLOR24(TextFile& F, const BGL_SCOLOR24& rec);
void Put_SCA_LCOLOR24(TextFile& F, const BGL_LCOLOR24& rec);
void Put_SCA_ADDOBJ(TextFile& F, const BGL_ADDOBJ& rec, int32_t pos);
void Put_SCA_SUPER_SCALE(TextFile& F, const BGL_SUPER_SCALE& rec, int32_t pos);
void Put_SCA_POINT(TextFile& F, const BGL_POINT& rec);
void Put_SCA_CONCAVE(TextFile& F, const BGL_CONCAVE& rec);
void Put_SCA_IFMSK(TextFile& F, const BGL_IFMSK& rec, int32_t pos);
void Put_SCA_VPOSITION(TextFile& F, const BGL_VPOSITION& rec, int32_t pos);
void Put_SCA_VINSTANCE(TextFile& F, const BGL_VINSTANCE& rec, int32_t pos);
void Put_SCA_FACET(TextFile& F, const BGL_FACET& rec);
void Put_SCA_SHADOW_CALL(TextFile& F, const BGL_SHADOW_CALL& rec, int32_t pos);
void Put_SCA_SHADOW_VPOSITION(TextFile& F, const BGL_SHADOW_VPOSITION& rec);
void Put_SCA_SHADOW_VICALL(TextFile& F, const BGL_SHADOW_VICALL& rec, int32_t pos);
void Put_SCA_TEXTURE2(TextFile& F, const BGL_TEXTURE2& rec);
void Remark_SCA_POINT_VICALL(TextFile& F, const BGL_POINT_VICALL& rec);
void Put_SCA_POINT_VICALL(TextFile& F, const BGL_POINT_VICALL& rec, int32_t pos);
void Put_SCA_LANDING_LIGHTS_VICALL(TextFile& F, const BGL_LANDING_LIGHTS_VICALL& rec, int32_t pos);
void Put_SCA_MOVE_L2G(TextFile& F, const BGL_MOVE_L2G& rec);
void Put_SCA_MOVE_G2L(TextFile& F, const BGL_MOVE_G2L& rec);
void Put_SCA_GCOLOR(TextFile& F, const BGL_GCOLOR& rec);
void Put_SCA_NEW_LCOLOR(TextFile& F, const BGL_NEW_LCOLOR& rec);
void Put_SCA_NEW_SCOLOR(TextFile& F, const BGL_NEW_SCOLOR& rec);
void Put_SCA_SURFACE_TYPE(TextFile& F, const BGL_SURFACE_TYPE& rec);
void Put_SCA_IFSIZEV(TextFile& F, const BGL_IFSIZEV& rec, int32_t pos);
void Put_SCA_LIBRARY_CALL(TextFile& F, const BGL_LIBRARY_CALL& rec);
void Put_SCA_IFINBOXP(TextFile& F, const BGL_IFINBOXP& rec, int32_t pos);
void Put_SCA_ADDCAT(TextFile& F, const BGL_ADDCAT& rec, int32_t pos);
void Put_SCA_BGL(TextFile& F, const BGL_BGL& rec);
void Put_SCA_SCALE_AGL(TextFile& F, const BGL_SCALE_AGL& rec, int32_t pos);
void Put_SCA_GFACET_TMAP(TextFile& F, const BGL_GFACET_TMAP& rec);
void Put_SCA_PERSPECTIVE(TextFile& F, const BGL_PERSPECTIVE& rec);
void Put_SCA_SETWRD_GLOBAL(TextFile& F, const BGL_SETWRD_GLOBAL& rec);
void Put_SCA_OBSL0x81(TextFile& F, OBSOLETE_0x81 rec);
void Put_SCA_JUMP32(TextFile& F, const BGL_JUMP32& rec, int32_t pos);

// ---- FS2000 to FS2004 opcodes and the animation tables ---------------------------------------
void Put_SCA_VAR_BASE32(TextFile& F, const BGL_VAR_BASE32& rec, int32_t pos);
void Put_SCA_CALL32(TextFile& F, const BGL_CALL32& rec, int32_t pos);
void Put_SCA_VFILE_MARKER(TextFile& F, const BGL_VFILE_MARKER& rec);
void Put_SCA_ALPHA(TextFile& F, const BGL_ALPHA& rec);
void Put_SCA_RESV0x93(TextFile& F, const RESERVED_0x93& rec);
void Put_SCA_CRASH_START(TextFile& F, const BGL_CRASH_START& rec, int32_t pos);
void Put_SCA_CRASH_SPHERE(TextFile& F, const BGL_CRASH_SPHERE& rec, int32_t pos);
void Put_SCA_CRASH_BOX(TextFile& F, const BGL_CRASH_BOX& rec, int32_t pos);
void Put_SCA_SET_CRASH(TextFile& F, const BGL_SET_CRASH& rec, int32_t pos);
void Put_SCA_INTERPOLATE(TextFile& F, const BGL_INTERPOLATE& rec, int32_t pos);
void Put_SCA_OVERRIDE(TextFile& F, const BGL_OVERRIDE& rec);
void Put_SCA_SPRITE_VICALL(TextFile& F, const BGL_SPRITE_VICALL& rec, int32_t pos);
void Put_SCA_IFIN_INSTANCED_BOX_PLANE(TextFile& F, const BGL_IFIN_INSTANCED_BOX_PLANE& rec,
                                      int32_t pos);
void Put_SCA_ZBIAS(TextFile& F, const BGL_ZBIAS& rec);
void Remark_SCA_ANIMATE(TextFile& F, const BGL_ANIMATE& rec);
void Put_SCA_ANIMATE(TextFile& F, const BGL_ANIMATE& rec, int32_t pos);
void Put_SCA_TRANSFORM_END(TextFile& F, const BGL_TRANSFORM_END& rec);
void Put_SCA_TRANSFORM_MATRIX(TextFile& F, const BGL_TRANSFORM_MATRIX& rec);
void Put_SCA_LIGHT(TextFile& F, const BGL_LIGHT& rec);
void Put_SCA_IFINF1(TextFile& F, const BGL_IFINF1& rec, int32_t pos);
void Put_SCA_Translation_Table(TextFile& F, const Translation_Table& table, int32_t pos);
void Put_SCA_Rotation_Table(TextFile& F, const Rotation_Table& table, int32_t pos);
void Put_SCA_Interpolation_Table(TextFile& F, const Interpolation_Table& table);
void Put_SCA_TEXTURE_SIZE(TextFile& F, const BGL_TEXTURE_SIZE& rec);
void Put_SCA_VERTEX_LIST(TextFile& F, const BGL_VERTEX_LIST& list);
void Put_SCA_MATERIAL_LIST(TextFile& F, const BGL_MATERIAL_LIST& list);
void Put_SCA_TEXTURE_LIST(TextFile& F, const BGL_TEXTURE_LIST& list);
void Put_SCA_SET_MATERIAL(TextFile& F, const BGL_SET_MATERIAL& rec);
void Put_SCA_DRAW_TRIANGLE_LIST(TextFile& F, const BGL_DRAW_TRIANGLE_LIST& list,
                                const BGL_VERTEX_LIST& vertices);
void Put_SCA_DRAW_LINE_LIST(TextFile& F, const BGL_DRAW_LINE_LIST& list);
void Put_SCA_BEGIN(TextFile& F, const BGL_BEGIN& rec);
void Put_SCA_END(TextFile& F, const BGL_END& rec);
void Put_SCA_0xB1(TextFile& F, const BGL_0xB1& rec);
void Put_SCA_0xBF(TextFile& F);
void Put_SCA_0xC0(TextFile& F, const BGL_0xC0& rec);
void Put_SCA_0xC1(TextFile& F, const BGL_0xC1& rec);
void Put_SCA_0xC2(TextFile& F, const BGL_0xC2& rec);

void Reset_BGLSca();

}  // namespace zarc
