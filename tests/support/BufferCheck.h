// Helpers for tests of the text engine: building a buffer from a string
// and checking every invariant the store promises.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "text/EditBuffer.h"
#include "text/TextStore.h"

namespace tev::test {

// Loads text the way the file loader does, in reads of kChunkSize bytes.
void LoadText(EditBuffer& b, const std::string& text);

// Chain shape, lengths, per-chunk line feed counts and line count.
::testing::AssertionResult ChainIsSound(const EditBuffer& b);

// Line and line start of the cursor, top of window, block corners and the
// column anchor against a model of the text.
::testing::AssertionResult PositionsAreSound(EditBuffer& b, const std::string& model);
// The column anchor, when there is one, names the true column of its place.
::testing::AssertionResult ColumnAnchorIsSound(const EditBuffer& b, const std::string& model);

// Lengths of the chained chunks in order, e.g. "10000/10000/5000".
std::string ChunkLayout(const EditBuffer& b);

}  // namespace tev::test
