#include "file_writers.h"

#include <algorithm>

namespace data {

// Built on first use: registrations run during static initialisation, in no fixed order.
static std::vector<NamedWriter>& registry() {
    static std::vector<NamedWriter> writers;
    return writers;
}

WriterRegistration::WriterRegistration(std::string files, FileWriter write) {
    registry().push_back({std::move(files), write});
}

std::vector<NamedWriter> registered_writers() {
    std::vector<NamedWriter> writers = registry();
    std::sort(writers.begin(), writers.end(), [](const NamedWriter& a, const NamedWriter& b) { return a.files < b.files; });
    return writers;
}

}  // namespace data
