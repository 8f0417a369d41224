#include "dxf/RgbACI.h"
