#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Whole-file reads and writes of the user's data, each reporting the system's reason when it fails.
namespace WholeFile {

// Makes a write past the file-size limit (ulimit -f, a quota-like limit) fail with the system's reason
// (EFBIG, "File too large") instead of ending the program with SIGXFSZ, so such a save fails like any
// other and nothing unsaved is lost. Called once at start-up.
void IgnoreFileSizeLimitSignal();

// The memory the system can still give us (MemAvailable), or -1 when it does not say.
qint64 AvailableMemory();
// Why a file of `fileSize` bytes cannot be read when `available` bytes of memory are left (opening
// holds the file and the parsed document, about three times its size), or empty when it can be (or the
// available memory is unknown, -1).
QString TooLargeReason(qint64 fileSize, qint64 available);

// Reads the whole file into `bytes`. On failure `bytes` is empty and `reason` holds the system's text.
// A file too large for the memory left is refused before anything is read, with TooLargeReason.
bool Read(const QString& fileName, QByteArray& bytes, QString* reason);

// Makes `bytes` the whole new content of `fileName`, or changes nothing. The bytes go into a new file
// beside the target, every write is checked for all of its bytes and the new file's size is checked
// before it is renamed over the target, so a full disk, a file-size limit or a read-only folder leave the
// old file byte for byte as it was. On failure `reason` holds the system's text. With `ownerOnlyIfNew`
// a file that does not exist yet is created readable by its owner only.
bool WriteAtomically(const QString& fileName, const QByteArray& bytes, QString* reason,
                     bool ownerOnlyIfNew = false);

// Asked on the writing thread right before a new file replaces the old one; false keeps the old file as
// it was, and the write fails with an empty reason (it was called off, not refused by the system).
using CommitGate = std::function<bool()>;
// Sets the gate for writes on the calling thread (empty: every write goes through).
void SetCommitGate(CommitGate gate);

// Writes one piece of the new content; false when the write failed (WriteAtomically then reports why).
using PieceWriter = std::function<bool(const char* data, qint64 size)>;

// The same for content made piece by piece, so a large file never has to be held whole in memory:
// `produce` hands every piece to the writer, in order, and returns false as soon as a write fails.
bool WriteAtomically(const QString& fileName, const std::function<bool(const PieceWriter&)>& produce,
                     QString* reason, bool ownerOnlyIfNew = false);

} // namespace WholeFile
