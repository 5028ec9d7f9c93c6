// dp_pack_template DIR OUT: packs the workbook parts below DIR (every *.xml
// and *.rels file) into the zip package OUT. Comments and the indentation
// between elements are dropped, every part is checked to be well-formed, and
// the package is the same bytes for the same parts ("[Content_Types].xml"
// first, the rest by name, one fixed time stamp).
#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

const std::time_t kTimeStamp = 1577836800; // 2020-01-01 00:00 UTC

bool IsPart(const fs::path &p)
{
    // A file named just ".rels" has an empty extension, because a leading dot belongs to the stem,
    // so it needs the test by whole name.
    const std::string ext = p.extension().string();
    return ext == ".xml" || ext == ".rels" || p.filename() == ".rels";
}

int Fail(const std::string &message)
{
    std::fprintf(stderr, "dp_pack_template: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
        return Fail("usage: dp_pack_template DIR OUT");
    const fs::path dir = argv[1];
    std::vector<std::string> names;
    // generic_string gives forward slashes on every platform, as names inside a zip package need.
    for (const fs::directory_entry &e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file() && IsPart(e.path()))
            names.push_back(fs::relative(e.path(), dir).generic_string());
    // Directory iteration has no fixed order, so sorting is what makes the result repeatable. When
    // exactly one of the two names is the content types part it goes first; otherwise plain string
    // order decides.
    std::sort(names.begin(), names.end(), [](const std::string &a, const std::string &b) {
        const bool aFirst = a == "[Content_Types].xml", bFirst = b == "[Content_Types].xml";
        return aFirst != bFirst ? aFirst : a < b;
    });
    if (names.empty() || names.front() != "[Content_Types].xml")
        return Fail("no [Content_Types].xml in " + dir.string());

    // Filled completely before the archive is opened, so a malformed part ends the run while an
    // earlier OUT is still untouched. The archive later points into these strings, so they must
    // neither move nor change until zip_close.
    std::vector<std::string> contents;
    for (const std::string &name : names) {
        pugi::xml_document doc;
        // The default drops comments and blank text between elements. The other flags keep the XML
        // declaration and blank text that is an element's only content, so a text of one space
        // survives.
        const unsigned flags = pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata_single;
        const pugi::xml_parse_result result = doc.load_file((dir / name).c_str(), flags);
        if (!result)
            return Fail(name + ": " + result.description() + " at offset " + std::to_string(result.offset));
        std::ostringstream out;
        doc.save(out, "", pugi::format_raw);
        contents.push_back(out.str());
    }

    const std::string outPath = argv[2];
    std::remove(outPath.c_str());
    int error = 0;
    zip_t *archive = zip_open(outPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return Fail("cannot create " + outPath);
    for (std::size_t i = 0; i < names.size(); ++i) {
        zip_source_t *source = zip_source_buffer(archive, contents[i].data(), contents[i].size(), 0);
        const zip_int64_t index =
            source ? zip_file_add(archive, names[i].c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        // A successful add hands the source over to the archive; after a failed one it still
        // belongs to this code and is freed here.
        if (index < 0) {
            if (source)
                zip_source_free(source);
            zip_discard(archive);
            return Fail("cannot add " + names[i]);
        }
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 9);
        // Without a set time, libzip would use the time of packing and two runs would differ.
        zip_file_set_mtime(archive, zip_uint64_t(index), kTimeStamp, 0);
    }
    // The package is written only now. A failed close leaves the archive open, and its message is
    // copied before zip_discard frees it.
    if (zip_close(archive) != 0) {
        const std::string message = zip_strerror(archive);
        zip_discard(archive);
        return Fail("cannot write " + outPath + ": " + message);
    }
    return 0;
}
