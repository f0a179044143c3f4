#pragma once

#include <QByteArray>
#include <QStringList>

// Translates a settings profile (the JSON document a unit answers to "sync pfs", or a profile
// file holding such a document) into the command lines that give another unit the same
// settings, in a fixed order: device-wide settings, then inputs, then outputs. Pure: it sends
// nothing and touches no device. listCommands is emptied first; an empty result means there
// is nothing to apply (not JSON, not an object, or nothing the translation knows).
//
// The profile is taken as the unit's bytes (UTF-8): callers never convert it, so a room name
// in any script reaches the target as the source unit wrote it. Every text value passes
// through CommandLineValue: a control character in a profile cannot end a line early or
// smuggle in a command of its own (it is dropped, and the drop is logged). Network settings
// are never translated.
void ParserRspSyncPFS(const QByteArray &strProfile, QStringList &listCommands);
