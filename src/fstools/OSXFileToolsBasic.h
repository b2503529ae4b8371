#pragma once

#include "core/FolderItem.h"
#include "core/MemoryBlock.h"

#include <QString>

// POSIX paths of folder items, and the File Manager's records of them (FSSpec, FSRef) for
// callers that want the records; a path is the one the item holds, with no record made.
namespace OSXFileToolsBasic {

// The item's own name as its colon path writes it (a ":" of the name shows as "/").
QString carbonName(const framework::FolderItem& item);

// The item's FSSpec in a 350-byte block, or nil.
framework::MemoryBlock fsspec(const framework::FolderItem& item);

// The item's FSRef in a 100-byte block, or nil.
framework::MemoryBlock fsref(const framework::FolderItem& item);

// The item's POSIX path as the item holds it, also for an entry that does not exist yet
// (through its parents); the empty string when it cannot be formed or would not fit the
// File Manager's 8192-byte buffer. Never raises NilObjectException.
QString unixPath(const framework::FolderItem& item);

} // namespace OSXFileToolsBasic
