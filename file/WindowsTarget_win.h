#pragma once
// Windows: the file a save replaces, whether it may be replaced, and whether
// it is still the file that was read. Private to file/.
#include <windows.h>

#include <filesystem>

#include "file/AtomicFile.h"

namespace cobranth::atomic {

// The file a save replaces, by the name the system resolves it to: through a
// symbolic link to the file it points to, so that the link stays a link; the
// long form of the name also lifts MAX_PATH for the names made beside it.
struct Destination {
    std::filesystem::path file;
    bool exists = false;
    DWORD attributes = 0;  // of the file itself, not of a link to it
    DWORD links = 1;       // its hard links
};

// A device rather than a file: a reserved name in any folder and with any
// extension (NUL, CON, COM1, NUL.xml: the system's own test of the name), a
// path into the device namespace (\\.\NUL), or a name that opens as no disk file.
bool isDevice(const std::filesystem::path& target);

bool findDestination(const std::filesystem::path& target, Destination& found, FileError* error);

// Refuses a folder, a read-only file, a file with other hard links, and a
// missing file of which a backup of ours remains.
bool checkWritable(const Destination& found, const std::filesystem::path& target, FileError* error);

enum class Look { Same, Changed, Failed };

// Whether `file` is still the file of `stamp`; with `readContent`, where only
// its bytes can tell, they are read and compared too (without, such a file
// counts as the same). Failed leaves the error in `code` (a holder without
// read sharing is worth a retry).
Look lookAgain(const std::filesystem::path& file, const FileStamp& stamp, bool readContent,
               DWORD& code);

bool failChanged(FileError* error, const std::filesystem::path& target);

}  // namespace cobranth::atomic
