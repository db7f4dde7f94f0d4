// Which file a save replaces and under which names it works: a symbolic link
// (or a chain of them) keeps pointing at the file that now holds the new
// bytes; a name close to the file system's limit saves although the
// temporary name beside it is longer; eight writers into one target at once
// each get a temporary name of their own, the target ends whole, and no
// writer's save is lost to another's.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "file/AtomicTestSupport.h"
#include "support/TestFiles.h"
#include "file/AtomicFile.h"
#include "file/SiblingFiles.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace cobranth {
namespace {

namespace fs = std::filesystem;
using testing::failureName;
using testing::leftovers;
using testing::TempDir;

// ---- Links ------------------------------------------------------------------

bool makeLink(const fs::path& link, const fs::path& to) {
#ifdef _WIN32
    return testing::makeSymbolicLink(link, to.native());
#else
    std::error_code ec;
    fs::create_symlink(to, link, ec);
    return !ec;
#endif
}

TEST(SaveThroughLinks, TheFileAtTheEndOfTheLinksIsReplacedAndTheLinksStay) {
    TempDir dir;
    fs::create_directory(dir.file("a"));
    fs::create_directory(dir.file("b"));
    const fs::path real = dir.write("b/real.xml", "<old/>");
    const fs::path direct = dir.file("b/link.xml");
    const fs::path chain = dir.file("a/chain.xml");
    if (!makeLink(direct, "real.xml") || !makeLink(chain, fs::u8path("../b/link.xml")))
        GTEST_SKIP() << "cannot make symbolic links here";
#ifndef _WIN32
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    const fs::path absolute = dir.file("absolute.xml");
    ASSERT_TRUE(makeLink(absolute, real));
    const fs::path links[] = {direct, chain, absolute};
#else
    const fs::path links[] = {direct, chain};
#endif
    int round = 0;
    for (const fs::path& link : links) {
        SCOPED_TRACE(link.u8string());
        const std::string bytes = "<new " + std::to_string(++round) + "/>";
        FileError error;
        ASSERT_TRUE(writeFileAtomically(link, bytes, &error)) << error.reason;
        EXPECT_EQ(testing::readBytes(real), bytes);
        EXPECT_EQ(testing::readBytes(chain), bytes);
        for (const char* folder : {"", "a", "b"})
            EXPECT_EQ(leftovers(dir.file(folder)), std::vector<std::string>{}) << folder;
    }
#ifndef _WIN32
    EXPECT_EQ(fs::read_symlink(direct), "real.xml");
    EXPECT_EQ(fs::read_symlink(chain), "../b/link.xml");
    EXPECT_TRUE(fs::is_symlink(absolute));
    struct stat info {};
    ASSERT_EQ(stat(real.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
#endif

    // The stamp read through the links is the real file's: it saves, and
    // refuses once another program replaced the real file.
    std::string content;
    FileStamp stamp;
    ASSERT_TRUE(readWholeFile(chain, content, nullptr, &stamp));
    FileError error;
    EXPECT_TRUE(writeFileAtomically(chain, "<stamped/>", &error, &stamp)) << error.reason;
    ASSERT_TRUE(readWholeFile(chain, content, nullptr, &stamp));
    ASSERT_TRUE(writeFileAtomically(real, "<theirs/>"));
    EXPECT_FALSE(writeFileAtomically(chain, "<mine/>", &error, &stamp));
    EXPECT_STREQ(failureName(error.failure), "Changed");
    EXPECT_EQ(testing::readBytes(real), "<theirs/>");
}

// A loop of links is no file to replace, on every platform alike.
TEST(SaveThroughLinks, ALoopOfLinksIsNoFile) {
    TempDir dir;
    const fs::path loop = dir.file("loop.xml");
    if (!makeLink(loop, "loop2.xml") || !makeLink(dir.file("loop2.xml"), "loop.xml"))
        GTEST_SKIP() << "cannot make symbolic links here";
    FileError error;
    EXPECT_FALSE(writeFileAtomically(loop, "<new/>", &error));
    EXPECT_STREQ(failureName(error.failure), "NotAFile") << error.reason;
    EXPECT_EQ(leftovers(dir.path()), std::vector<std::string>{});
}

// ---- Names close to the limit -----------------------------------------------

// A name of `bytes` UTF-8 bytes: `lead` ASCII letters, then 状 (three bytes)
// as often as fits, then ASCII again to the exact length, then ".xml".
std::string nameOf(std::size_t bytes, std::size_t lead, bool chinese) {
    std::string name(lead, 'p');
    while (chinese && name.size() + 3 + 4 <= bytes) name += "\xE7\x8A\xB6";
    name.append(bytes - 4 - name.size(), 'q');
    return name + ".xml";
}

TEST(LongNames, ANameNearTheFileSystemsLimitSaves) {
    const struct {
        const char* what;
        std::string name;
    } cases[] = {
        {"255 bytes", nameOf(255, 0, false)},
        {"247 bytes", nameOf(247, 0, false)},
        {"236 bytes", nameOf(236, 0, false)},
#ifndef _WIN32  // Wine keeps Unix names within 255 UTF-8 bytes, not units
        {"Chinese, cut inside a character", nameOf(251, 1, true)},
        {"Chinese, 255 bytes", nameOf(255, 2, true)},
#endif
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path target = dir.file(c.name);
        FileError error;
        ASSERT_TRUE(writeFileAtomically(target, "<created/>", &error)) << error.reason;
        EXPECT_EQ(testing::readBytes(target), "<created/>");
        ASSERT_TRUE(writeFileAtomically(target, "<replaced/>", &error)) << error.reason;
        EXPECT_EQ(testing::readBytes(target), "<replaced/>");
        EXPECT_EQ(leftovers(dir.path()), std::vector<std::string>{});
    }
}

// Whole UTF-8 characters only.
bool isWholeUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (lead >= 0x80 && lead < 0xC0) return false;
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

bool isWholeUtf16(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] >= 0xDC00 && text[i] <= 0xDFFF) return false;
        if (text[i] >= 0xD800 && text[i] <= 0xDBFF) {
            if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
            ++i;
        }
    }
    return true;
}

// The cut itself, at every limit around a character: what the file system
// would take silently (Linux takes any bytes) but no program could show.
TEST(LongNames, TheTemporaryNameKeepsWholeCharactersAndItsMarker) {
    const std::string token(atomic::kTokenLength, 'x');
    const std::size_t fixed = atomic::kNameMarker.size() + token.size() + 4;
    const std::string utf8 = nameOf(251, 1, true) + "\xF0\x9F\x93\x88";  // and a 4-byte one
    const std::u16string utf16 = u"a\u72B6\U0001F4C8\u72B6\U0001F4C8\U0001F4C8b.xml";
    for (std::size_t limit = fixed; limit < fixed + 12; ++limit) {
        SCOPED_TRACE(limit);
        for (std::size_t cut : {std::size_t{0}, std::size_t{220}}) {
            std::string name =
                atomic::siblingName<char>(std::string_view(utf8), token, ".tmp", limit + cut);
            const std::size_t kept = name.size() - fixed;
            EXPECT_LE(name.size(), limit + cut);
            EXPECT_GE(name.size() + 3, limit + cut);  // a character shorter at most
            EXPECT_TRUE(isWholeUtf8(name)) << name;
            EXPECT_EQ(name.compare(0, kept, utf8, 0, kept), 0);
            EXPECT_EQ(name.substr(kept), ".cobranth-" + token + ".tmp");
        }
        std::u16string wide =
            atomic::siblingName<char16_t>(std::u16string_view(utf16), token, ".bak", limit);
        EXPECT_LE(wide.size(), limit);
        EXPECT_TRUE(isWholeUtf16(wide));
        EXPECT_EQ(wide.compare(0, wide.size() - fixed, utf16, 0, wide.size() - fixed), 0);
    }
}

TEST(LongNames, TokensDifferBetweenThreadsAndCalls) {
    std::vector<std::string> tokens(8 * 50);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 8; ++t)
        threads.emplace_back([&tokens, t] {
            for (unsigned i = 0; i < 50; ++i) tokens[t * 50 + i] = atomic::uniqueToken(42, 0);
        });
    for (std::thread& thread : threads) thread.join();
    std::sort(tokens.begin(), tokens.end());
    EXPECT_EQ(std::adjacent_find(tokens.begin(), tokens.end()), tokens.end());
    for (const std::string& token : tokens) {
        EXPECT_EQ(token.size(), atomic::kTokenLength);
        EXPECT_EQ(token.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz"),
                  std::string::npos);
    }
}

// ---- Many writers -------------------------------------------------------------

// Eight writers each add a line to one file, as eight merges into one target
// would: read with a stamp, save with it, on Changed read again. A writer
// whose save succeeded must find its line at the end; with a check and a
// replace that are two steps, the later of two writers that both passed the
// check would drop the other's line.
TEST(ConcurrentSaves, EachSaveThatSucceededKeepsItsChange) {
    constexpr int kWriters = 8;
    TempDir dir;
    const fs::path target = dir.write("pool.xml", "start\n");
    std::vector<int> saved(kWriters, 0);
    std::vector<std::string> failures(kWriters);
    std::vector<std::thread> writers;
    for (int i = 0; i < kWriters; ++i)
        writers.emplace_back([&, i] {
            for (int attempt = 0; attempt < 500 && !saved[i]; ++attempt) {
                std::string content;
                FileStamp stamp;
                FileError error;
                if (!readWholeFile(target, content, &error, &stamp)) continue;
                content += "writer " + std::to_string(i) + "\n";
                if (writeFileAtomically(target, content, &error, &stamp))
                    saved[i] = 1;
                else if (error.failure != FileFailure::Changed)
                    failures[i] = std::string(failureName(error.failure)) + ": " + error.reason;
            }
        });
    for (std::thread& writer : writers) writer.join();
    const std::string now = testing::readBytes(target);
    for (int i = 0; i < kWriters; ++i) {
        SCOPED_TRACE("writer " + std::to_string(i) + " " + failures[i]);
        EXPECT_TRUE(saved[i]);
        EXPECT_NE(now.find("writer " + std::to_string(i) + "\n"), std::string::npos) << now;
    }
    EXPECT_EQ(leftovers(dir.path()), std::vector<std::string>{});
}

TEST(ConcurrentSaves, EightWritersIntoOneTargetLeaveOneWholeContent) {
    TempDir dir;
    const fs::path target = dir.write("pool.xml", "<old/>");
    std::vector<std::string> contents;
    for (int i = 0; i < 8; ++i) contents.push_back(testing::patterned(40000 + 977 * i, 'A' + i));
    std::vector<std::string> failures(contents.size());
    std::vector<std::thread> writers;
    for (std::size_t i = 0; i < contents.size(); ++i)
        writers.emplace_back([&, i] {
            for (int round = 0; round < 10; ++round) {
                FileError error;
                if (!writeFileAtomically(target, contents[i], &error))
                    failures[i] += std::string(failureName(error.failure)) + ": " + error.reason;
            }
        });
    for (std::thread& writer : writers) writer.join();
    for (const std::string& failure : failures) EXPECT_EQ(failure, "");
    const std::string now = testing::readBytes(target);
    EXPECT_NE(std::find(contents.begin(), contents.end(), now), contents.end())
        << now.size() << " bytes of no writer's content";
    EXPECT_EQ(leftovers(dir.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace cobranth
