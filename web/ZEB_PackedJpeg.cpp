// Packed pictures behind the libjpeg stand-in (standin/jpeglib.h).
#include <jpeglib.h>

#include <cstdlib>
#include <cstring>

namespace {

// The largest side of a packed picture, checked before its rows are read.
constexpr unsigned MaxSide = 16384;

// Stores the reason first, because format_message reads it back from the error manager. The cast
// works because jpeg_decompress_struct begins with the same err and mem fields as
// jpeg_common_struct.
void Fail(j_decompress_ptr info, const char* why)
{
    info->err->message = why;
    info->err->error_exit(reinterpret_cast<j_common_ptr>(info));
    std::abort(); // error_exit does not return
}

void FormatMessage(j_common_ptr info, char* buffer)
{
    std::snprintf(buffer, JMSG_LENGTH_MAX, "%s", info->err->message != nullptr ? info->err->message : "");
}

// The default handler that jpeg_std_error installs; it formats through the function pointer, so a
// replaced format_message is honoured here too.
void ExitOnError(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX];
    info->err->format_message(info, text);
    std::fprintf(stderr, "packed picture: %s\n", text);
    std::exit(1);
}

JSAMPARRAY AllocRows(j_common_ptr common, int, JDIMENSION samplesPerRow, JDIMENSION rows)
{
    j_decompress_ptr info = reinterpret_cast<j_decompress_ptr>(common);
    if (rows != 1) Fail(info, "only one row at a time");
    // One row buffer per decompressor: a second call frees the first one, and rows handed out
    // before are then dangling. On the first call the pointer is null from jpeg_CreateDecompress,
    // which free ignores.
    std::free(info->rows);
    info->rows = static_cast<JSAMPLE*>(std::malloc(samplesPerRow));
    if (info->rows == nullptr) Fail(info, "out of memory");
    info->rowPointer = info->rows;
    // The result points into info itself, so it is valid only as long as info stays where it is.
    return &info->rowPointer;
}

jpeg_memory_mgr Memory = {AllocRows};

// A whole number of the PPM header after white space; false at anything else.
bool ReadHeaderNumber(std::FILE* file, unsigned* value)
{
    int c = std::fgetc(file);
    while (c == ' ' || c == '\n' || c == '\r' || c == '\t') c = std::fgetc(file);
    // End of file lands here as well, being negative, and so does a "#" comment, which this reader
    // does not accept.
    if (c < '0' || c > '9') return false;
    unsigned number = 0;
    for (; c >= '0' && c <= '9'; c = std::fgetc(file)) {
        number = number * 10 + static_cast<unsigned>(c - '0');
        // Tested after each digit, so the next step reaches at most 10000009 and cannot overflow.
        if (number > 1000000) return false;
    }
    *value = number;
    return c == ' ' || c == '\n' || c == '\r' || c == '\t'; // one white space ends the header's last number
}

} // namespace

jpeg_error_mgr* jpeg_std_error(jpeg_error_mgr* errors)
{
    errors->error_exit = ExitOnError;
    errors->format_message = FormatMessage;
    errors->message = nullptr;
    errors->msg_code = 0;
    return errors;
}

void jpeg_CreateDecompress(j_decompress_ptr info, int, std::size_t)
{
    jpeg_error_mgr* errors = info->err;
    // Clears everything but the error manager, which the caller has to set before this call.
    std::memset(info, 0, sizeof *info);
    info->err = errors;
    info->mem = &Memory;
}

void jpeg_stdio_src(j_decompress_ptr info, std::FILE* file)
{
    info->source = file;
}

int jpeg_read_header(j_decompress_ptr info, boolean)
{
    unsigned width = 0, height = 0, maxValue = 0;
    if (std::fgetc(info->source) != 'P' || std::fgetc(info->source) != '6')
        Fail(info, "not a packed picture (a JPEG file must be packed by zebwebpack)");
    // The white space after 255 has been consumed with the number, so the file now stands at the
    // first red sample.
    if (!ReadHeaderNumber(info->source, &width) || !ReadHeaderNumber(info->source, &height) ||
        !ReadHeaderNumber(info->source, &maxValue) || maxValue != 255)
        Fail(info, "bad packed picture header");
    if (width == 0 || height == 0 || width > MaxSide || height > MaxSide) Fail(info, "packed picture size out of range");
    info->image_width = info->output_width = width;
    info->image_height = info->output_height = height;
    info->arith_code = FALSE;
    info->output_components = 3;
    info->out_color_components = 3;
    return 1;
}

boolean jpeg_start_decompress(j_decompress_ptr info)
{
    info->output_scanline = 0;
    return TRUE;
}

JDIMENSION jpeg_read_scanlines(j_decompress_ptr info, JSAMPARRAY rows, JDIMENSION maxLines)
{
    // Hands out one row per call, however many lines are asked for, and 0 once the last row has
    // been read; callers loop on output_scanline.
    if (maxLines == 0 || info->output_scanline >= info->output_height) return 0;
    const std::size_t bytes = static_cast<std::size_t>(info->output_width) * 3;
    if (std::fread(rows[0], 1, bytes, info->source) != bytes) Fail(info, "packed picture is cut short");
    ++info->output_scanline;
    return 1;
}

boolean jpeg_finish_decompress(j_decompress_ptr)
{
    return TRUE;
}

void jpeg_destroy_decompress(j_decompress_ptr info)
{
    // Frees only the row buffer; the file from jpeg_stdio_src stays the caller's to close.
    std::free(info->rows);
    info->rows = nullptr;
    info->rowPointer = nullptr;
}
