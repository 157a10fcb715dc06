// JPEG decoding over libjpeg. libjpeg reports errors through a callback that must not return; it jumps
// back with longjmp. Each step that calls into libjpeg therefore sits in a function of its own that arms
// the jump and holds no object with a destructor, and the pixel buffer is made between the steps, never
// across a jump.
//
// Warnings that mean pixels were lost or invented (the stream ended early, a marker or a bad code in the
// entropy data) make the image damaged. Harmless ones (stray bytes before a marker, an unknown JFIF
// version) are ignored, as every viewer does.
#include "jpeg_decoder.h"
#include "large_image.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace imaging::detail {

namespace {

struct ErrorManager {
    jpeg_error_mgr pub; // first: libjpeg sees only this part
    std::jmp_buf jump;
    bool outOfMemory;
};

[[noreturn]] void onError(j_common_ptr info) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    errors->outOfMemory = info->err->msg_code == JERR_OUT_OF_MEMORY;
    std::longjmp(errors->jump, 1);
}

bool losesData(int code) {
    return code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_HUFF_BAD_CODE ||
           code == JWRN_MUST_RESYNC || code == JWRN_NOT_SEQUENTIAL;
}

void onMessage(j_common_ptr info, int level) {
    if (level < 0 && losesData(info->err->msg_code)) onError(info);
}

struct Session {
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    bool created = false;

    Session() {
        info.err = jpeg_std_error(&errors.pub);
        errors.pub.error_exit = onError;
        errors.pub.emit_message = onMessage;
    }
    ~Session() {
        if (created) jpeg_destroy_decompress(&info);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
};

// Reads the header and settles the output: grey stays grey, CMYK and YCCK come out as CMYK (converted
// here), everything else as blue, green, red, or as red, green, blue, alpha when `rgba`.
bool readHeader(Session& s, const unsigned char* data, std::size_t size, bool rgba, int reduction) {
    if (setjmp(s.errors.jump)) return false;
    jpeg_create_decompress(&s.info);
    s.created = true;
    jpeg_mem_src(&s.info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&s.info, TRUE) != JPEG_HEADER_OK) return false;
    switch (s.info.jpeg_color_space) {
    case JCS_GRAYSCALE:
        s.info.out_color_space = JCS_GRAYSCALE;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        s.info.out_color_space = JCS_CMYK;
        break;
    default:
        s.info.out_color_space = rgba ? JCS_EXT_RGBA : JCS_EXT_BGR;
        break;
    }
    s.info.scale_num = 1;
    s.info.scale_denom = static_cast<unsigned>(reduction);
    jpeg_calc_output_dimensions(&s.info);
    return true;
}

// Adobe's CMYK as libjpeg hands it over is stored inverted: a channel of 255 means no ink.
void cmykRowToBgr(const unsigned char* cmyk, unsigned char* bgr, unsigned width) {
    for (unsigned x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
        const unsigned k = cmyk[3];
        bgr[0] = static_cast<unsigned char>((cmyk[2] * k + 127) / 255);
        bgr[1] = static_cast<unsigned char>((cmyk[1] * k + 127) / 255);
        bgr[2] = static_cast<unsigned char>((cmyk[0] * k + 127) / 255);
    }
}

// Decodes every row into `image` (allocated by the caller at the output size) and reads on to the end of
// the stream, where a missing end is noticed. `cmykRow` holds one row when the output is CMYK.
bool readRows(Session& s, cv::Mat& image, unsigned char* cmykRow) {
    if (setjmp(s.errors.jump)) return false;
    jpeg_start_decompress(&s.info);
    while (s.info.output_scanline < s.info.output_height) {
        unsigned char* row = image.ptr<unsigned char>(static_cast<int>(s.info.output_scanline));
        JSAMPROW target = cmykRow != nullptr ? cmykRow : row;
        if (jpeg_read_scanlines(&s.info, &target, 1) != 1) return false;
        if (cmykRow != nullptr) cmykRowToBgr(cmykRow, row, s.info.output_width);
    }
    jpeg_finish_decompress(&s.info);
    return true;
}

} // namespace

cv::Mat decodeJpeg(const unsigned char* data, std::size_t size, JpegResult& result, JpegLayout layout,
                   int reduction) {
    result = JpegResult::Damaged;
    Session session;
    if (!readHeader(session, data, size, layout == JpegLayout::Rgba, reduction)) {
        if (session.errors.outOfMemory) result = JpegResult::OutOfMemory;
        return {};
    }
    const bool grey = session.info.out_color_space == JCS_GRAYSCALE;
    const bool cmyk = session.info.out_color_space == JCS_CMYK;
    cv::Mat image;
    std::vector<unsigned char> cmykRow;
    try {
        image.allocator = largeImageAllocator();
        image.create(static_cast<int>(session.info.output_height),
                     static_cast<int>(session.info.output_width),
                     grey                                           ? CV_8UC1
                     : session.info.out_color_space == JCS_EXT_RGBA ? CV_8UC4
                                                                    : CV_8UC3);
        if (cmyk) cmykRow.resize(std::size_t(session.info.output_width) * 4);
    } catch (const std::exception&) {
        result = JpegResult::OutOfMemory;
        return {};
    }
    if (!readRows(session, image, cmyk ? cmykRow.data() : nullptr)) {
        if (session.errors.outOfMemory) result = JpegResult::OutOfMemory;
        return {};
    }
    result = JpegResult::Decoded;
    return image;
}

} // namespace imaging::detail
