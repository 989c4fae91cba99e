/*
 * Checks ReplaceText, a find-and-replace with a one-based start, a replacement count and a compare
 * mode, and its work buffer shared between calls. The table pins down that inserted text is never
 * searched again, that matches do not overlap, and that the start counts characters rather than
 * bytes. Compare mode 1 matches without regard to case, Latin-1 letters included, while the rest
 * of the text keeps its own case.
 */
#include "common/replace1.h"

#include <gtest/gtest.h>

using Replace1::ReplaceText;

TEST(Replace1, ReplacesAsTheSuiteExpects) {
    struct Case {
        const char* name;
        std::string text, find, replacement;
        // start is one-based: 3 in "aaaa" keeps "aa" and replaces the last two letters. A count of
        // 2147483647 exceeds every match count here, so it replaces all.
        long start, count;
        int compare;
        std::string expected;
    } cases[] = {
        {"empty find", "abc", "", "x", 1, -1, 0, "abc"},
        {"find absent", "abc", "z", "x", 1, -1, 0, "abc"},
        {"same length, all", "(a)(b)", "(", "[", 1, 2147483647, 0, "[a)[b)"},
        {"doubling does not rescan", "aXa", "a", "aa", 1, 2147483647, 0, "aaXaa"},
        {"shorter", "a--b--c", "--", "-", 1, 2147483647, 0, "a-b-c"},
        {"longer", "x.y.z", ".", "...", 1, 2147483647, 0, "x...y...z"},
        {"removal", "Morvane &Handbuch", "&", "", 1, 2147483647, 0, "Morvane Handbuch"},
        {"exact compare keeps case apart", "ABCabc", "b", "x", 1, 2147483647, 0, "ABCaxc"},
        {"compare 1 ignores case, rest keeps it", "Hello WORLD", "world", "There", 1, 2147483647, 1,
         "Hello There"},
        {"compare 1 upper letters in the text", "ABCabc", "b", "x", 1, 2147483647, 1, "AxCaxc"},
        {"compare 1 with Latin-1 letters", "ÄRGER ärger", "ä", "ae", 1, 2147483647, 1, "aeRGER aerger"},
        {"no overlaps", "aaa", "aa", "b", 1, 2147483647, 0, "ba"},
        {"start keeps what is before", "aaaa", "a", "b", 3, 2147483647, 0, "aabb"},
        {"start counts characters", "ääxx", "x", "y", 4, 2147483647, 0, "ääxy"},
        {"start beyond the end", "aaaa", "a", "b", 9, 2147483647, 0, "aaaa"},
        {"count limits", "aaaa", "a", "b", 1, 2, 0, "bbaa"},
        {"count 0", "aaaa", "a", "b", 1, 0, 0, "aaaa"},
        {"whole text", "abc", "abc", "", 1, 2147483647, 0, ""},
    };
    for (auto& c : cases)
        EXPECT_EQ(ReplaceText(c.text, c.find, c.replacement, c.start, c.count, c.compare), c.expected)
            << c.name;
}

TEST(Replace1, ReusedBufferGivesOnlyTheNewResult) {
    // Doubling 10000 letters into 20000 grows the buffer first. The later short calls are then the
    // real check, because each result must be cut to its own length out of a buffer much larger
    // than it.
    std::string longText(10000, 'a');
    EXPECT_EQ(ReplaceText(longText, "a", "bb").size(), 20000u);
    std::size_t grown = Replace1::workBufferSize();
    EXPECT_GE(grown, 20000u);
    EXPECT_EQ(ReplaceText("x(1)", "(", "[["), "x[[1)");  // nothing of the earlier text comes along
    EXPECT_EQ(ReplaceText("a--b", "--", "-"), "a-b");
    EXPECT_EQ(Replace1::workBufferSize(), grown);  // never shrinks
}
