#include "interpreter/gcodeparser.h"
#include "segments/codeword.h"
#include "segments/pathsegment.h"
#include "segments/pathsegmentdata.h"
#include "segments/recordslab.h"

#include <QSharedPointer>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define KESTRIN_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTRIN_TEST_ASAN 1
#endif
#endif
#ifdef KESTRIN_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

struct Block
{
    char *p;
    std::size_t size;
    unsigned char fill;
};

} // namespace

// Records of many sizes and both alignments, mixed with records too large for a slab: each is
// aligned, writable in full and overlaps no other; giving them back in another order than they
// came (and null) is fine.
TEST(RecordSlab, RecordsAreAlignedAndApart)
{
    std::vector<Block> blocks;
    for (int i = 0; i < 6000; ++i) {
        const std::size_t size = i % 97 == 0 ? 20000 + std::size_t(i) : std::size_t(1 + (i * 37) % 700);
        const std::size_t align = i % 2 == 0 ? 8 : 16;
        char *p = static_cast<char *>(recordslab::allocate(size, align));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % align, 0u) << "size " << size;
        const auto fill = static_cast<unsigned char>(i);
        std::memset(p, fill, size);
        blocks.push_back({p, size, fill});
    }
    std::vector<Block> sorted = blocks;
    std::sort(sorted.begin(), sorted.end(), [](const Block &a, const Block &b) { return a.p < b.p; });
    for (std::size_t i = 1; i < sorted.size(); ++i)
        EXPECT_LE(sorted[i - 1].p + sorted[i - 1].size, sorted[i].p);
    for (const Block &b : blocks) {
        EXPECT_TRUE(std::all_of(b.p, b.p + b.size, [&](char c) { return static_cast<unsigned char>(c) == b.fill; }));
    }
    for (std::size_t i = 0; i < blocks.size(); i += 2)
        recordslab::release(blocks[i].p);
    recordslab::release(nullptr);
    for (std::size_t i = blocks.size(); i-- > 1;) {
        if (i % 2 == 1)
            recordslab::release(blocks[i].p);
    }
}

// Words and segments outlive the thread that parsed and built them, are read and freed in another
// one, and threads that allocate and free at the same time keep each other's records intact.
TEST(RecordSlab, RecordsOutliveTheirThreadAndCrossThreads)
{
    constexpr int kThreads = 4;
    constexpr int kLines = 3000;
    std::vector<std::vector<GCodeWords>> words(kThreads);
    std::vector<std::vector<QSharedPointer<PathSegment>>> segments(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &words, &segments] {
            GCodeParser parser;
            for (int i = 0; i < kLines; ++i) {
                GCodeWords line;
                if (!parser.parse(QStringLiteral("G1 X%1 Y%2 Z-1.5").arg(i).arg(t), line))
                    return;
                segments[t].push_back(QSharedPointer<PathSegment>::create(line, false, 0));
                words[t].push_back(line);
            }
        });
    }
    for (std::thread &th : threads)
        th.join();
    threads.clear();
    // The lists of thread t are freed by thread t + 1 while the others parse new words.
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &words, &segments] {
            auto &mine = words[(t + 1) % kThreads];
            auto &theirs = segments[(t + 1) % kThreads];
            GCodeParser parser;
            for (int i = 0; i < kLines; ++i) {
                GCodeWords line;
                parser.parse(QStringLiteral("G0 X%1").arg(i), line);
                if (i % 2 == 0) {
                    mine[std::size_t(i)] = GCodeWords();
                    theirs[std::size_t(i)].reset();
                }
            }
        });
    }
    for (std::thread &th : threads)
        th.join();
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(words[t].size(), std::size_t(kLines));
        for (int i = 1; i < kLines; i += 2) {
            const GCodeWords &line = words[t][std::size_t(i)];
            ASSERT_EQ(line.size(), 4);
            EXPECT_EQ(line.at(1).getCodeId(), int(CodeWord::X));
            EXPECT_DOUBLE_EQ(line.at(1).getExpression().value(), double(i));
            EXPECT_DOUBLE_EQ(line.at(2).getExpression().value(), double(t));
            EXPECT_EQ(segments[t][std::size_t(i)]->getType(), int(TP_STRAIGHT_FEED));
            EXPECT_EQ(segments[t][std::size_t(i)]->getWords().size(), 4);
        }
    }
}

#ifdef KESTRIN_TEST_ASAN

namespace {

bool wholePoisoned(const void *p, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        if (!__asan_address_is_poisoned(static_cast<const char *>(p) + i))
            return false;
    }
    return true;
}

} // namespace

// Under AddressSanitizer a slab record is addressable exactly while it lives: its header, the
// bytes after it and a record given back are poisoned, so a use of a word or segment record after
// it was freed, or an overrun, is reported as the heap's own would be.
TEST(RecordSlabDeathTest, FreedRecordsArePoisonedForTheSanitizer)
{
    char *a = static_cast<char *>(recordslab::allocate(13, 8));
    char *b = static_cast<char *>(recordslab::allocate(24, 16));
    EXPECT_EQ(__asan_region_is_poisoned(a, 13), nullptr);
    EXPECT_EQ(__asan_region_is_poisoned(b, 24), nullptr);
    EXPECT_TRUE(__asan_address_is_poisoned(a - 1)); // the header
    EXPECT_TRUE(__asan_address_is_poisoned(a + 13));
    EXPECT_TRUE(__asan_address_is_poisoned(b + 24));
    recordslab::release(a);
    EXPECT_TRUE(wholePoisoned(a, 13));
    EXPECT_EQ(__asan_region_is_poisoned(b, 24), nullptr); // the neighbour lives on
    recordslab::release(b);
    EXPECT_TRUE(wholePoisoned(b, 24));

    // A parsed word and a segment's data record, freed with their list and segment.
    GCodeParser parser;
    GCodeWords words;
    ASSERT_TRUE(parser.parse(QStringLiteral("G1 X1 Y2"), words));
    const CodeAndExpression *word = &words.at(1);
    QSharedPointer<PathSegment> segment = QSharedPointer<PathSegment>::create(words, false, 0);
    const PathSegmentData *data = segment->data();
    ASSERT_NE(data, nullptr);
    EXPECT_FALSE(__asan_address_is_poisoned(word));
    EXPECT_FALSE(__asan_address_is_poisoned(data));
    segment.reset();
    words = GCodeWords();
    EXPECT_TRUE(wholePoisoned(word, sizeof(CodeAndExpression)));
    EXPECT_TRUE(__asan_address_is_poisoned(data));

    // And the sanitizer reports the use, and a second release.
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_DEATH((void)*static_cast<volatile const char *>(static_cast<const void *>(word)), "use-after-poison");
    EXPECT_DEATH(
            {
                void *twice = recordslab::allocate(40, 8);
                recordslab::release(twice);
                recordslab::release(twice);
            },
            "use-after-poison");
}

#endif
