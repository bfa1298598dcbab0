#include "file_writers.h"

#include <algorithm>

namespace data {

// Built on first use: registrations run during static initialisation, in no fixed order.
static std::vector<NamedWriter>& registry() {
    static std::vector<NamedWriter> writers;
    return writers;
}

WriterRegistration::WriterRegistration(std::string files, FileWriter write, WriterOutput output) {
    registry().push_back({std::move(files), write, output});
}

std::vector<NamedWriter> registered_writers(WriterOutput output) {
    std::vector<NamedWriter> writers;
    for (const NamedWriter& writer : registry()) {
        if (writer.output == output) writers.push_back(writer);
    }
    std::sort(writers.begin(), writers.end(), [](const NamedWriter& a, const NamedWriter& b) { return a.files < b.files; });
    return writers;
}

}  // namespace data
