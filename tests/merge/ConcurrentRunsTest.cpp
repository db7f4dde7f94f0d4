// Runs at the same time on one target, each through mergePools in its own
// thread, as several windows or tools would: a run that reports success has
// all its members in the file at the end, whichever runs lost the race. Its
// own program, so that a failure here (the save's last check and its replace
// are two steps) is not taken for one of the merge engine's.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "RequestRows.h"
#include "merge/mergePools.h"
#include "support/PoolFiles.h"
#include "support/TestFiles.h"
#include "xml/XmlDocument.h"

namespace cobranth {
namespace {

namespace fs = std::filesystem;
using testing::children;
using testing::requestRow;
using testing::TempDir;

constexpr PoolFormat Dzh = PoolFormat::DzhStatePool;

// Labels of the members of pool 1 of a DzhStatePool file, in order.
std::vector<std::string> labels(const fs::path& file) {
    XmlDocument document;
    std::vector<std::string> out;
    if (!document.open(file)) return out;
    const XmlNode pool = document.find(testing::poolPath(Dzh, 1));
    for (int i = 1; i <= document.childCount(pool); ++i) {
        std::string label;
        document.getAttribute(document.child(pool, i), "label", label);
        out.push_back(label);
    }
    return out;
}

// Eight appends from different sources into one target at once: whichever
// runs report success, each has all its members in the file at the end.
// A run that lost the race is tried again.
TEST(ConcurrentRuns, AppendsLoseNoRunThatSucceeded) {
    constexpr int kRuns = 8;
    constexpr int kMembers = 5;
    TempDir dir;
    const fs::path target = dir.write("target.xml", testing::poolFile(Dzh, children(Dzh, "a")));
    std::vector<fs::path> sources;
    for (int k = 0; k < kRuns; ++k) {
        std::string pool;
        for (int m = 0; m < kMembers; ++m) {
            if (m > 0) pool += "|";
            pool +=
                testing::member(Dzh, "", "S" + std::to_string(k) + "." + std::to_string(m), "x");
        }
        sources.push_back(dir.write("source" + std::to_string(k) + ".xml",
                                    testing::poolFile(Dzh, children(Dzh, pool))));
    }
    // The pool's own texts do not change, so its row is made once.
    const PoolRow targetRow = requestRow(target, Dzh);
    std::vector<int> succeeded(kRuns, 0);
    std::vector<std::set<MergeFailure>> failures(kRuns);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int k = 0; k < kRuns; ++k) {
        threads.emplace_back([&, k] {
            while (!go) std::this_thread::yield();
            for (int attempt = 0; attempt < 200 && !succeeded[k]; ++attempt) {
                MergeOutcome report;
                if (mergeRows(Dzh, targetRow, requestRow(sources[k], Dzh), MergeOperation::Append,
                               &report)) {
                    succeeded[k] = 1;
                } else {
                    failures[k].insert(report.failure);
                }
            }
        });
    }
    go = true;
    for (std::thread& t : threads) t.join();

    const std::vector<std::string> final = labels(target);
    const std::set<std::string> present(final.begin(), final.end());
    EXPECT_EQ(present.size(), final.size()) << "no member twice";
    for (int k = 0; k < kRuns; ++k) {
        // A run fails because another one saved first (TargetChanged), or,
        // where a replace is two renames (Wine), because it looked while the
        // target was away; none of them writes.
        std::string seen;
        for (MergeFailure f : failures[k]) seen += " " + std::to_string(static_cast<int>(f));
        SCOPED_TRACE("run " + std::to_string(k) + ", failures seen:" + seen);
        EXPECT_TRUE(succeeded[k]);
        if (!succeeded[k]) continue;
        for (int m = 0; m < kMembers; ++m) {
            EXPECT_EQ(present.count("S" + std::to_string(k) + "." + std::to_string(m)), 1u)
                << "member " << m;
        }
    }
}

}  // namespace
}  // namespace cobranth
