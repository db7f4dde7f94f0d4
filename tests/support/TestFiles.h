#pragma once
// Small helpers shared by the test programs: fixture paths, throw-away
// folders and whole-file reads and writes, the same natively and under Wine.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

namespace cobranth::testing {

namespace fs = std::filesystem;

// A file under tests/fixtures. Under Wine the Unix path is reached through Z:.
inline fs::path fixturePath(std::string_view relative) {
    std::string root = COBRANTH_FIXTURES;
#ifdef _WIN32
    if (!root.empty() && root[0] == '/') root = "Z:" + root;
#endif
    return fs::path(root) / fs::u8path(std::string(relative));
}

inline std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void writeBytes(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A fresh folder under the system's temporary folder, removed with its content.
class TempDir {
public:
    // A folder that cannot be made (no temporary folder, no room, no
    // permission) aborts the test program with the reason instead of
    // retrying for ever.
    TempDir() {
        static std::atomic<unsigned> counter{0};
        auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        std::error_code ec;
        const fs::path root = fs::temp_directory_path(ec);
        for (int attempt = 0; !ec && attempt < 100; ++attempt) {
            path_ = root / ("cobranth-test-" + std::to_string(stamp) + "-" +
                            std::to_string(counter++));
            if (fs::create_directory(path_, ec)) return;
            if (ec) break;  // a real error, not a name already taken
        }
        std::fprintf(stderr, "TempDir: cannot create a folder under %s: %s\n",
                     root.u8string().c_str(), ec ? ec.message().c_str() : "all names taken");
        std::abort();
    }
    ~TempDir() {
        std::error_code ec;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& path() const { return path_; }
    // A path inside the folder; `name` is UTF-8.
    fs::path file(std::string_view name) const { return path_ / fs::u8path(std::string(name)); }
    // Writes `bytes` to a new file in the folder and returns its path.
    fs::path write(std::string_view name, std::string_view bytes) const {
        fs::path p = file(name);
        writeBytes(p, bytes);
        return p;
    }

private:
    fs::path path_;
};

}  // namespace cobranth::testing
