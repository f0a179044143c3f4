/*
 * Defines the program-wide device registry pointer, which starts out null.
 */
#include "ui/shell/globals.h"

CHOIDevMgr *g_pDevMgr = nullptr;
