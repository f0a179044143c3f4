#include "core/registry/locationindex.h"

// Placeholder until the index lands on this branch's base.
CLocationIndex::CLocationIndex(QObject *parent) : QObject(parent) {}
CLocationIndex::~CLocationIndex() = default;
