// Reading and changing a document's text. Every change goes through
// InsertText and DeleteText, which journal it, keep the line count and
// shift every stored position so that each keeps pointing at its text.
#pragma once

#include "text/EditBuffer.h"

namespace tev {

// The byte at pos through the main thread's point; 0 outside the text (the
// point then rests at the nearer end).
unsigned char CharAt(EditBuffer& b, Pos pos);

// Inserts count bytes before pos (on line `line`). Returns 1; 0 when the
// text would grow past kMaxTextLength, which is refused with a message (for
// the window, and for the dispatcher, which reports the command as failed).
int InsertText(EditBuffer& b, Pos pos, const void* bytes, Pos count, LineNo line, unsigned flags = kEditNormal);
// Deletes count bytes from pos, cut at the end of the text; 0 when nothing goes.
int DeleteText(EditBuffer& b, Pos pos, Pos count, LineNo line, unsigned flags = kEditNormal);
// Replaces oldCount bytes at pos by newCount bytes, moving only the difference.
int OverwriteText(EditBuffer& b, Pos pos, const void* bytes, Pos oldCount, Pos newCount, LineNo line);
// Inserts the document's line end (EditBuffer::lineEnd).
int InsertLineBreak(EditBuffer& b, Pos pos, LineNo line);
// Writes `count` bytes over as many of chunk c from `offset` on (all within
// the chunk; neither side holds a line feed or tab), keeping the chunk's
// counts. No journal, no watchers: the caller's own.
void WriteOverInChunk(ChunkChain& ch, std::int32_t c, std::int32_t offset, const unsigned char* bytes,
                      std::int32_t count);
// Whether the text may grow by `count` bytes; when it may not, the change
// is refused as by InsertText. For callers that would build a large
// insertion before making it.
bool RoomToGrow(EditBuffer& b, std::int64_t count);
// The memory a text of `bytes` bytes takes in the store once loaded: the
// bytes, a record and the allocator's overhead per full chunk, and a margin
// for the program around it.
std::int64_t MemoryToHold(std::int64_t bytes);

// Builds the chain of a freshly loaded text: drops the current chain and
// takes the given chunks (each at most kChunkSize bytes) in order. The
// finished text decides the document's line end from its first line; a
// text without a line feed keeps the lineEnd the buffer had.
void BeginLoading(EditBuffer& b);
// Adds one read of at most kChunkSize bytes; the buffer is adopted (it must
// come from malloc with `capacity` bytes).
void AppendLoadedChunk(EditBuffer& b, unsigned char* bytes, std::int32_t count, std::int32_t capacity);
void FinishLoading(EditBuffer& b);

// The whole text as a string (tests, small documents).
std::string TextOf(const EditBuffer& b);

}  // namespace tev
