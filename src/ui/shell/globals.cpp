#include "globals.h"

CHOIDevMgr *g_pDevMgr = nullptr;
