// The codecs module opened once, on first use, and its entry points looked up.
#include "codecs.h"

#include "codecs_module.h"

#include "platform/base/program_module.h"

#include <atomic>

namespace imaging::detail {

// Holds one opening of the module: the module itself, why it cannot be used, and its three entry
// points, either all set or all null.
struct LoadedCodecs {
    using Decode = decltype(&photocutout_codecs_decode);
    using Encode = decltype(&photocutout_codecs_encode);
    using EncodeTiff = decltype(&photocutout_codecs_encode_tiff);

    LoadedCodecs(const std::string& fileName, const std::vector<std::filesystem::path>& folders)
        : module(fileName, folders), decode(module.function<Decode>("photocutout_codecs_decode", &failure)),
          encode(module.function<Encode>("photocutout_codecs_encode", &failure)),
          encodeTiff(module.function<EncodeTiff>("photocutout_codecs_encode_tiff", &failure)) {
        // A module without one of them is not this program's: none is used.
        if (!decode || !encode || !encodeTiff) {
            // All three are cleared together, so each wrapper below can test just its own pointer
            // and still report Missing for every call whenever any entry point is absent.
            decode = nullptr;
            encode = nullptr;
            encodeTiff = nullptr;
        }
    }

    const platform::ProgramModule module; // never closed
    // Declared after `module` and before the pointers, so it is constructed before the
    // constructor's `function` calls write their failure text into it.
    std::string failure;
    Decode decode;
    Encode encode;
    EncodeTiff encodeTiff;
};

namespace {

// Set only while a CodecsModuleForTesting lives; the release stores in its constructor and
// destructor pair with the acquire load below, so a thread that sees the pointer also sees the
// fully built object.
std::atomic<const LoadedCodecs*> g_testingCodecs{nullptr};

const LoadedCodecs& loadedCodecs() {
    if (const LoadedCodecs* testing = g_testingCodecs.load(std::memory_order_acquire)) return *testing;
    // A function-local static, built once on the first call, even when several threads call at the
    // same time; once built it is kept, so a module that could not be opened is not looked for
    // again. It is not built at all while a testing override is set.
    static const LoadedCodecs codecs(kCodecsLibrary, platform::programModuleFolders());
    return codecs;
}

// Any value outside the two known codes, including kPhotocutoutCodecsFailed itself, becomes
// Failed.
CodecStatus codecStatusOf(int status) {
    switch (status) {
    case kPhotocutoutCodecsDone:
        return CodecStatus::Done;
    case kPhotocutoutCodecsOutOfMemory:
        return CodecStatus::OutOfMemory;
    default:
        return CodecStatus::Failed;
    }
}

} // namespace

CodecStatus decodeWithCodecs(const std::vector<unsigned char>& encoded, int flags, cv::Mat& image) {
    const LoadedCodecs& codecs = loadedCodecs();
    if (!codecs.decode) return CodecStatus::Missing;
    return codecStatusOf(codecs.decode(encoded.data(), encoded.size(), flags, &image));
}

CodecStatus encodeWithCodecs(const char* extension, const cv::Mat& image, const std::vector<int>& params,
                             std::vector<unsigned char>& out) {
    const LoadedCodecs& codecs = loadedCodecs();
    if (!codecs.encode) return CodecStatus::Missing;
    return codecStatusOf(codecs.encode(extension, &image, params.data(), params.size(), &out));
}

CodecStatus encodeTiffWithCodecs(const cv::Mat& straightRgba, std::vector<unsigned char>& out) {
    const LoadedCodecs& codecs = loadedCodecs();
    if (!codecs.encodeTiff) return CodecStatus::Missing;
    return codecStatusOf(codecs.encodeTiff(&straightRgba, &out));
}

const std::string& codecsFailure() { return loadedCodecs().failure; }

CodecsModuleForTesting::CodecsModuleForTesting(const std::string& fileName,
                                               const std::vector<std::filesystem::path>& folders)
    : m_loaded(new LoadedCodecs(fileName, folders)) {
    g_testingCodecs.store(m_loaded, std::memory_order_release);
}

CodecsModuleForTesting::~CodecsModuleForTesting() {
    // Cleared before the delete, so no later call to loadedCodecs returns the freed object; the
    // header requires that no other thread use the codecs meanwhile.
    g_testingCodecs.store(nullptr, std::memory_order_release);
    delete m_loaded;
}

} // namespace imaging::detail
