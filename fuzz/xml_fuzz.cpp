// libFuzzer entry for XmlDocument: any failed check is a crash, so libFuzzer
// keeps the input (then copied to tests/fixtures/xml/fuzz with a note).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/XmlFuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string why =
        cobranth::fuzz::checkXmlInput(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!why.empty()) {
        std::fprintf(stderr, "xml_fuzz: %s\n", why.c_str());
        std::abort();
    }
    return 0;
}
