#pragma once

class CHOIDevMgr;

// The one device registry of the running program. main() sets it right after the registry
// is constructed (after the login) and clears it before the registry goes; it is null
// before that, so nothing shown before the login may use it.
extern CHOIDevMgr *g_pDevMgr;
