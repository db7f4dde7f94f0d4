#pragma once
// Windows: the new content under a temporary name beside the target, what it
// carries over from the file it replaces, and the one rename that puts it in
// place. Private to file/.
#include <windows.h>

#include <filesystem>
#include <string_view>

#include "file/AtomicFile.h"
#include "file/WindowsTarget_win.h"

namespace cobranth::atomic {

// The new content under a temporary name; removed on every way out unless
// it was renamed into place.
struct Temporary {
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::filesystem::path path;
    bool installed = false;

    ~Temporary();
    bool closeFile();
};

// Creates the temporary file beside `file` (CREATE_NEW, so never someone
// else's), its name cut to what the folder takes. False with the error as
// GetLastError.
bool createTemporary(const std::filesystem::path& file, Temporary& temp);

// Every byte, or false with the error as GetLastError.
bool writeAll(HANDLE file, std::string_view bytes);

// Whether a file's access list is one a user set on the file itself, which a
// new file would not have: protected from inheritance, or holding entries of
// its own. One only inherited from the folder comes to the new file anyway.
bool daclWorthCarrying(PSECURITY_DESCRIPTOR security);

// What the replaced file had and a user would miss, given to the temporary
// file before the rename: the attributes hidden, system, archive and not
// content-indexed, the creation time and an access list set on the file
// (the owner is not: the new file is the user's own). Best effort: a file
// system without them saves all the same.
void carryOver(const Destination& destination, const Temporary& temp);

// Renames the temporary file over the destination in one MoveFileExW, so
// the target's name never goes missing. A rename refused because another
// program holds the target (a scanner, the indexer) is tried again for
// about two seconds, then fails as Busy; a refusal that is no sharing
// violation fails at once. With `expected`, the file must still be the one
// of that stamp before each try, checked in our writers' turn.
bool install(Destination& destination, Temporary& temp, const std::filesystem::path& target,
             const FileStamp* expected, FileError* error);

}  // namespace cobranth::atomic
