// XmlDocument on real files: open failures, save into folders, Chinese names.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "file/Sha256.h"
#include "fuzz/XmlFuzzCheck.h"
#include "support/TestFiles.h"
#include "xml/ByteSink.h"
#include "xml/XmlDocument.h"
#include "xml/XmlTestSupport.h"

namespace cobranth {
namespace {

namespace fs = std::filesystem;
using testing::fixturePath;
using testing::readBytes;
using testing::TempDir;

const std::string kDecl = "<?xml version=\"1.0\" encoding=\"gb18030\"?>";
const std::string kPool =
    "<root><cells><pool id=\"1\" text=\"\xD7\xB4\xCC\xAC\xB3\xD8\"><stk code=\"000001\"/>"
    "</pool></cells></root>";
const std::string kPoolSaved = kDecl +
                               "\r\n<root>\r\n\t<cells>\r\n\t\t<pool id=\"1\" "
                               "text=\"\xD7\xB4\xCC\xAC\xB3\xD8\">\r\n\t\t\t<stk "
                               "code=\"000001\"/>\r\n\t\t</pool>\r\n\t</cells>\r\n</root>";

void expectEmpty(XmlDocument& doc) {
    EXPECT_FALSE(doc.isOpen());
    EXPECT_EQ(doc.childCount("@1"), 0);
    EXPECT_EQ(doc.elementNameAt("@1"), "");
    std::string value = "kept";
    EXPECT_FALSE(doc.getAttribute("@1", "id", value));
    EXPECT_EQ(value, "kept");
}

TEST(XmlFileTest, OpenFailuresLeaveTheDocumentEmpty) {
    TempDir dir;
    fs::create_directory(dir.file("folder.xml"));
    struct Case {
        const char* what;
        fs::path file;
        XmlStatus status;
    };
    const Case cases[] = {
        {"missing", dir.file("none.xml"), XmlStatus::FileNotFound},
        {"missing folder", dir.file("none/x.xml"), XmlStatus::FileNotFound},
        {"empty", dir.write("empty.xml", ""), XmlStatus::NoRoot},
        {"directory", dir.file("folder.xml"), XmlStatus::NotAFile},
        {"truncated", dir.write("cut.xml", kPool.substr(0, kPool.size() / 2)),
         XmlStatus::Unterminated},
        {"binary",
         dir.write("bin.xml", std::string("\x7F"
                                          "ELF\x02\x01\x01\0\0\0",
                                          10)),
         XmlStatus::BadMarkup},
    };
    for (const Case& c : cases) {
        XmlDocument doc;
        ASSERT_TRUE(doc.openBytes(kPool));
        EXPECT_FALSE(doc.open(c.file)) << c.what;
        EXPECT_EQ(doc.lastError().status, c.status) << c.what << ": " << doc.lastError().reason;
        EXPECT_FALSE(doc.lastError().reason.empty()) << c.what;
        expectEmpty(doc);

        const fs::path target = dir.file("never.xml");
        EXPECT_FALSE(doc.save(target)) << c.what;
        EXPECT_EQ(doc.lastError().status, XmlStatus::NothingToSave);
        EXPECT_FALSE(fs::exists(target)) << c.what;
    }
}

// A sparse file one byte over the limit: refused from its size, before any of
// it is read, so the test costs no disk and no memory.
TEST(XmlFileTest, FileOverTheSizeLimitIsRefusedBeforeItIsRead) {
    TempDir dir;
    const fs::path file = dir.write("huge.xml", "<r>");
    fs::resize_file(file, static_cast<std::uintmax_t>(kMaxFileBytes) + 1);
    XmlDocument doc;
    ASSERT_TRUE(doc.openBytes(kPool));
    EXPECT_FALSE(doc.open(file));
    EXPECT_EQ(doc.lastError().status, XmlStatus::TooLarge) << doc.lastError().reason;
    EXPECT_FALSE(doc.lastError().reason.empty());
    EXPECT_EQ(doc.lastError().line, 0u);
    expectEmpty(doc);
}

TEST(XmlFileTest, OpenSaveReopenUnderAChineseName) {
    TempDir dir;
    // 状态池.xml, named in UTF-8 for the path.
    const fs::path file = dir.write("\xE7\x8A\xB6\xE6\x80\x81\xE6\xB1\xA0.xml", kPool);
    XmlDocument doc;
    ASSERT_TRUE(doc.open(file)) << doc.lastError().reason;
    ASSERT_TRUE(doc.setAttribute("@1/@1/@1/@1", "setcode", "0"));
    ASSERT_TRUE(doc.save(file)) << doc.lastError().reason;
    EXPECT_EQ(doc.lastError().status, XmlStatus::Ok);

    const std::string expected = kDecl +
                                 "\r\n<root>\r\n\t<cells>\r\n\t\t<pool id=\"1\" "
                                 "text=\"\xD7\xB4\xCC\xAC\xB3\xD8\">\r\n\t\t\t<stk "
                                 "code=\"000001\" setcode=\"0\"/>\r\n\t\t</pool>\r\n\t</cells>"
                                 "\r\n</root>";
    EXPECT_EQ(readBytes(file), expected);
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1) << "no temporary file left beside the target";

    XmlDocument again;
    ASSERT_TRUE(again.open(file));
    std::string value;
    EXPECT_TRUE(again.getAttribute("root/cells/pool/stk", "setcode", value));
    EXPECT_EQ(value, "0");
    const fs::path copy = dir.file("\xE5\x89\xAF\xE6\x9C\xAC.xml");  // 副本.xml
    ASSERT_TRUE(again.save(copy));
    EXPECT_EQ(readBytes(copy), expected);
}

TEST(XmlFileTest, SaveIntoAMissingFolderFailsWithAReason) {
    TempDir dir;
    XmlDocument doc;
    ASSERT_TRUE(doc.open(dir.write("p.xml", kPool)));
    EXPECT_FALSE(doc.save(dir.file("no/such/folder/p.xml")));
    EXPECT_EQ(doc.lastError().status, XmlStatus::WriteFailed);
    EXPECT_FALSE(doc.lastError().reason.empty());
    EXPECT_FALSE(fs::exists(dir.file("no")));
    // The document is still held and saves elsewhere.
    ASSERT_TRUE(doc.save(dir.file("q.xml")));
    EXPECT_EQ(readBytes(dir.file("q.xml")), kPoolSaved);
}

// The save is made into the temporary file piece by piece: many elements,
// and one text longer than any piece, come out as serialise makes them, and
// the digest and the copy handed back are those of the bytes on disk.
TEST(XmlFileTest, SaveWritesWhatSerialiseMakesWithItsDigest) {
    std::string input = "<root><cells><pool id=\"1\"><note>" + std::string(400000, 'n') + "</note>";
    for (int k = 0; k < 20000; ++k)
        input += "<stk setcode=\"1\" code=\"" + std::to_string(100000 + k) + "\" n='&amp;'/>";
    input += "</pool></cells></root>";
    XmlDocument doc;
    ASSERT_TRUE(doc.openBytes(input));
    StringSink expected;
    ASSERT_TRUE(doc.serialise(expected));
    TempDir dir;
    const fs::path file = dir.file("p.xml");
    std::string written;
    Sha256Digest digest{};
    SaveOptions options;
    options.written = &written;
    options.writtenSha256 = &digest;
    ASSERT_TRUE(doc.save(file, options)) << doc.lastError().reason;
    const std::string saved = readBytes(file);
    EXPECT_TRUE(saved == expected.bytes);
    EXPECT_TRUE(written == saved);
    EXPECT_EQ(toHex(digest), toHex(sha256(saved)));

    // Without the copy, the digest alone.
    Sha256Digest alone{};
    SaveOptions digestOnly;
    digestOnly.writtenSha256 = &alone;
    ASSERT_TRUE(doc.save(file, digestOnly));
    EXPECT_EQ(toHex(alone), toHex(digest));
}

TEST(XmlFileTest, FailedOpenDropsTheEarlierTree) {
    TempDir dir;
    XmlDocument doc;
    ASSERT_TRUE(doc.open(dir.write("good.xml", kPool)));
    EXPECT_FALSE(doc.open(dir.file("missing.xml")));
    expectEmpty(doc);
    EXPECT_FALSE(doc.close());
}

// One document reading one file after another, as a merge reads its source
// and then its target, reuses the memory the last read took. What it then
// holds is the new file alone, whichever of the two is longer, with room
// asked for in between or not; the bytes it hands back for an undo are the
// new file's, in memory of their own size; a failed open after them still
// leaves it empty.
TEST(XmlFileTest, AnOpenAfterAnOpenHoldsOnlyTheNewFile) {
    TempDir dir;
    std::string members;
    for (int i = 0; i < 3000; ++i)
        members += "<stk setcode=\"1\" code=\"" + std::to_string(600000 + i) + "\"/>";
    const std::string longer =
        testing::savedForm("<root><pool id=\"1\">" + members + "</pool></root>");
    const std::string shorter = kPoolSaved;
    const fs::path longFile = dir.write("long.xml", longer);
    const fs::path shortFile = dir.write("short.xml", shorter);
    struct Case {
        const fs::path* first;
        const fs::path* second;
        const std::string* secondBytes;
        std::size_t room;
    };
    const Case cases[] = {
        {&longFile, &shortFile, &shorter, 0},
        {&shortFile, &longFile, &longer, 0},
        {&longFile, &longFile, &longer, 4000},
        {&longFile, &shortFile, &shorter, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first->filename().string() + " then " + c.second->filename().string());
        XmlDocument doc;
        ASSERT_TRUE(doc.open(*c.first));
        doc.roomForElements(c.room);
        ASSERT_TRUE(doc.open(*c.second));
        EXPECT_EQ(testing::serialised(doc), *c.secondBytes);
        EXPECT_EQ(doc.fileStamp().size, c.secondBytes->size());
        ASSERT_TRUE(doc.openKeepingBytes(*c.second));
        std::string asRead;
        ASSERT_TRUE(doc.takeBytesAsRead(asRead));
        EXPECT_EQ(asRead, *c.secondBytes);
        EXPECT_LE(asRead.capacity(), 2 * c.secondBytes->size()) << "an undo keeps them";
        ASSERT_TRUE(doc.open(*c.first));
        EXPECT_FALSE(doc.open(dir.file("missing.xml")));
        expectEmpty(doc);
    }
}

TEST(XmlFileTest, Utf16FileSavesAsGb18030) {
    TempDir dir;
    std::string bytes = "\xFF\xFE";
    for (char16_t u : std::u16string(u"<a>\u72B6\u6001\u6C60</a>")) {
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
    }
    const fs::path file = dir.write("u16.xml", bytes);
    XmlDocument doc;
    ASSERT_TRUE(doc.open(file));
    ASSERT_TRUE(doc.save(file));
    EXPECT_EQ(readBytes(file), kDecl + "\r\n<a>\xD7\xB4\xCC\xAC\xB3\xD8</a>");
}

// What an undo puts back is the file as it was, not the converted form the
// tree holds, whatever was edited in between; a failed open, or an open
// that did not keep them, hands back nothing.
TEST(XmlFileTest, OpenHandsBackTheBytesAsRead) {
    TempDir dir;
    const std::string utf8 =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a t=\"\xE7\x8A\xB6\">x</a>\n";
    const std::string gbk =
        "<?xml version=\"1.0\" encoding=\"gbk\"?>\n<a t=\"\xD7\xB4\"><b/></a>\n";
    for (const std::string* bytes : {&utf8, &gbk}) {
        SCOPED_TRACE(*bytes);
        const fs::path file = dir.write("file.xml", *bytes);
        XmlDocument doc;
        ASSERT_TRUE(doc.openKeepingBytes(file));
        std::string value;
        ASSERT_TRUE(doc.getAttribute("@1", "t", value));
        EXPECT_EQ(value, "\xD7\xB4");  // the tree holds GB18030
        EXPECT_TRUE(doc.fileStamp().valid);
        ASSERT_TRUE(doc.setAttribute("@1", "u", "edited"));
        ASSERT_TRUE(doc.insertChild("@1", "c", "new text"));
        ASSERT_TRUE(doc.deleteElement("@1/@1"));
        std::string asRead;
        ASSERT_TRUE(doc.takeBytesAsRead(asRead));
        EXPECT_EQ(asRead, *bytes);
        EXPECT_FALSE(doc.isOpen()) << "the tree held them";
        EXPECT_FALSE(doc.takeBytesAsRead(asRead)) << "handed back once";
    }

    std::string untouched = "untouched";
    XmlDocument doc;
    EXPECT_FALSE(doc.openKeepingBytes(dir.write("bad.xml", "<a>")));
    EXPECT_FALSE(doc.takeBytesAsRead(untouched));
    ASSERT_TRUE(doc.open(dir.file("file.xml")));
    EXPECT_FALSE(doc.takeBytesAsRead(untouched));
    ASSERT_TRUE(doc.openKeepingBytes(dir.file("file.xml")));
    ASSERT_TRUE(doc.openBytes(gbk));
    EXPECT_FALSE(doc.takeBytesAsRead(untouched)) << "a later open keeps nothing";
    EXPECT_EQ(untouched, "untouched");
}

// Inputs the fuzzer once tripped over (notes in tests/fixtures/xml/fuzz/NOTES.md),
// run through the fuzz target's own checks.
TEST(XmlFileTest, FuzzFindingsStayFixed) {
    const fs::path folder = fixturePath("xml/fuzz");
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    int seen = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".xml") continue;
        ++seen;
        EXPECT_EQ(fuzz::checkXmlInput(readBytes(entry.path())), "") << entry.path();
    }
    EXPECT_GT(seen, 0);
}

}  // namespace
}  // namespace cobranth
