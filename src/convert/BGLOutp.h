// The output steps of a run: each writes (or patches) the file of one command.
#pragma once

namespace zarc {

void OBJECT_MDD_Output();  // the model's DICT records into the side file
void OBJECT_BGL_Output();  // a scenery file around the model's BGL code
void OBJECT_BGX_Output();  // one raw file per library object, and their list file
void OBJECT_BGK_Output();  // a scenery library packed from a list file
void OBJECT_MD8_Output();  // FS2004 model converted to FS2002
void OBJECT_MD2_Output();  // FS2002 model converted to CFS2
void OBJECT_MDT_Output();  // animation tables repaired
void OBJECT_MDR_Output();  // reflective texture added
void OBJECT_MDS_Output();  // material shine set
void OBJECT_MDZ_Output();  // size radius set
void OBJECT_MDM_Output();  // SCA source compiled by the Scenery Assembler
void OBJECT_MDK_Output();  // scenery file linked into an FS2002 model

}  // namespace zarc
