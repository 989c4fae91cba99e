#pragma once
// Text replacement with a work buffer that lives as long as the program, so repeated
// replacements do not allocate a new buffer each time.

#include <cstddef>
#include <string>

namespace Replace1 {

// Replaces up to count occurrences of find, searching from the 1-based character
// position start (text before it is kept). compare 0 compares exactly, any other
// value ignores letter case (A-Z and the Latin-1 letters; the replacement is
// inserted as given). Occurrences do not overlap and an inserted replacement is never
// searched again. An empty find, or one that does not occur, gives the text back.
// A negative count means all, as in Visual Basic.
std::string ReplaceText(const std::string& text, const std::string& find, const std::string& replacement,
                        long start = 1, long count = 2147483647, int compare = 0);

// The size the work buffer has grown to (it never shrinks).
std::size_t workBufferSize();

}  // namespace Replace1
