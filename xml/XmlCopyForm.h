#pragma once
// The save form of copied attributes, shared by XmlDocument::copyAttributes
// and XmlCopies: what a copy of element attributes carries and in which
// bytes. Not for use outside xml/.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "xml/XmlTree.h"

namespace cobranth::xml {

// The attributes `names` of element `from` of `source` into `found` (empty
// values where it has none); the size of their save form when every value is
// plain, else 0.
std::size_t findCopies(const Tree& source, std::uint32_t from,
                       const std::vector<std::string>& names,
                       std::vector<AttributeCursor::Found>& found);

// Appends the copies of `found` in save form to `out`, each value as
// copyAttribute would give it.
void appendCopies(std::string& out, const std::vector<std::string>& names,
                  const std::vector<AttributeCursor::Found>& found, std::size_t plainSize);

// `names`, then the name of every other attribute of element `from` of
// `source` in the element's order: its saved run, then those it holds one by
// one.
void listedThenOthers(const Tree& source, std::uint32_t from,
                      const std::vector<std::string>& names, std::vector<std::string>& all);

}  // namespace cobranth::xml
