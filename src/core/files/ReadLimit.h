#pragma once

#include <QtGlobal>

// How large a notebook this process can take into memory. Opening holds the file's bytes, a decoded
// copy and the parsed document at once, so a file may use a third of the memory left. The local reader
// and the downloads share this limit.
namespace ReadLimit {

// The memory the system can still give us (MemAvailable), or -1 when it does not say.
qint64 AvailableMemory();
// The largest file that can be opened with `available` bytes of memory left (-1: unknown, then only
// the size of a byte array limits it).
qint64 LargestFile(qint64 available);

} // namespace ReadLimit
