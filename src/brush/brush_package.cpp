// The brush package reader over libzip.
//
// Entries are looked up by an ASCII case fold of our own rather than the library's, whose fold follows
// the user's locale. An entry is trusted only after it was read to its end: that is when the library
// checks the CRC-32, which is what catches a wrong password that slipped past the one-byte check of the
// encryption header (1 in 256) and a damaged entry.
#include "brush_file.h"

#include "brush_package_password.h"

#include <zip.h>

#include <cstring>
#include <utility>

namespace brush {
namespace {

// Setting files are a few hundred bytes; a declared size beyond this is a damaged or foreign archive.
constexpr zip_uint64_t kMaxEntrySize = 4u << 20;

zip_int64_t find_entry(zip_t* archive, const char* name, std::size_t length) {
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; i++) {
        const char* stored = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (stored != nullptr && ascii_iequal(name, length, stored)) return i;
    }
    return -1;
}

} // namespace

void* OpenBrushPackage(const char* path) {
    int error = 0;
    return zip_open(path, ZIP_RDONLY, &error);
}

int CloseBrushPackage(void* package) {
    zip_t* archive = static_cast<zip_t*>(package);
    if (zip_close(archive) == 0) return 0;
    zip_discard(archive);
    return -1;
}

int ReadPackageEntry(void* package, const char* entryName, const char* password, std::vector<char>* text,
                     char* storedName) {
    zip_t* archive = static_cast<zip_t*>(package);
    if (archive == nullptr || entryName == nullptr) return -1;
    const std::size_t length = strnlen(entryName, kMaxEntryNameLength + 1);
    if (length > kMaxEntryNameLength) return -1;
    const zip_int64_t index = find_entry(archive, entryName, length);
    if (index < 0) return -1;

    zip_stat_t info;
    zip_stat_init(&info);
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_RAW, &info) != 0) return -1;
    if ((info.valid & ZIP_STAT_SIZE) == 0 || (info.valid & ZIP_STAT_ENCRYPTION_METHOD) == 0) return -1;
    if (info.encryption_method != ZIP_EM_TRAD_PKWARE || info.size > kMaxEntrySize) return -1;

    zip_file_t* entry = zip_fopen_index_encrypted(archive, static_cast<zip_uint64_t>(index), 0, password);
    if (entry == nullptr) return -1;
    const std::size_t size = static_cast<std::size_t>(info.size);
    std::vector<char> data(size + 1);
    // Read past the declared size: the end of the data is where the CRC-32 is checked, and a longer
    // entry than declared is damaged.
    std::size_t got = 0;
    bool failed = false;
    for (;;) {
        const zip_int64_t n = zip_fread(entry, data.data() + got, data.size() - got);
        if (n < 0) failed = true;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
        if (got > size) {
            failed = true;
            break;
        }
    }
    if (zip_fclose(entry) != 0) failed = true;
    if (failed || got != size) return -1;

    data[size] = '\0';
    if (storedName != nullptr) {
        const char* stored = zip_get_name(archive, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_RAW);
        std::strncpy(storedName, stored != nullptr ? stored : "", kMaxEntryNameLength);
        storedName[kMaxEntryNameLength] = '\0';
    }
    *text = std::move(data);
    return 0;
}

int LoadBrushSettingFromPackage(void* package, const char* entryName, Brush* brush, char* storedName) {
    std::vector<char> text;
    if (ReadPackageEntry(package, entryName, kBrushPackagePassword, &text, storedName) != 0) return -1;
    ApplyBrushSettingText(text.data(), brush);
    return 0;
}

} // namespace brush
