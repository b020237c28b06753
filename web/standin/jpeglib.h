// The web build's stand-in for libjpeg. A demo packed for the web (zebwebpack)
// holds its JPEG pictures already decoded by the native libjpeg, as binary PPM
// files ("P6", width, height, 255, then red, green, blue per pixel) under their
// own names, so the module needs no JPEG decoder and its surfaces are the native
// ones bit for bit. This is the subset of the version 62 interface the picture
// reader calls; a file that is not a packed picture is a fatal error, reported
// through the error manager's error_exit as libjpeg would.
#pragma once

#include <cstddef>
#include <cstdio>

typedef int boolean;
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

typedef unsigned char JSAMPLE;
typedef JSAMPLE* JSAMPROW;
typedef JSAMPROW* JSAMPARRAY;
typedef unsigned int JDIMENSION;

#define JMSG_LENGTH_MAX 200
#define JPOOL_IMAGE 1

struct jpeg_common_struct;
typedef jpeg_common_struct* j_common_ptr;

struct jpeg_error_mgr {
    void (*error_exit)(j_common_ptr info);
    void (*format_message)(j_common_ptr info, char* buffer);
    const char* message; // why the packed picture was refused
    int msg_code;        // always 0: no libjpeg message codes here
};

struct jpeg_memory_mgr {
    JSAMPARRAY (*alloc_sarray)(j_common_ptr info, int pool, JDIMENSION samplesPerRow, JDIMENSION rows);
};

struct jpeg_common_struct {
    jpeg_error_mgr* err;
    jpeg_memory_mgr* mem;
};

struct jpeg_decompress_struct {
    jpeg_error_mgr* err;
    jpeg_memory_mgr* mem;
    JDIMENSION image_width; // as declared by the header, before decoding
    JDIMENSION image_height;
    boolean arith_code;     // never: a packed picture is raw samples
    JDIMENSION output_width;
    JDIMENSION output_height;
    int output_components;
    int out_color_components;
    JDIMENSION output_scanline;
    // The stand-in's own state.
    std::FILE* source;
    JSAMPLE* rows; // the sample rows handed out by alloc_sarray
    JSAMPROW rowPointer;
};
typedef jpeg_decompress_struct* j_decompress_ptr;

jpeg_error_mgr* jpeg_std_error(jpeg_error_mgr* errors);
void jpeg_CreateDecompress(j_decompress_ptr info, int version, std::size_t structSize);
#define jpeg_create_decompress(info) jpeg_CreateDecompress((info), 62, sizeof(jpeg_decompress_struct))
void jpeg_stdio_src(j_decompress_ptr info, std::FILE* file);
int jpeg_read_header(j_decompress_ptr info, boolean requireImage);
boolean jpeg_start_decompress(j_decompress_ptr info);
JDIMENSION jpeg_read_scanlines(j_decompress_ptr info, JSAMPARRAY rows, JDIMENSION maxLines);
boolean jpeg_finish_decompress(j_decompress_ptr info);
void jpeg_destroy_decompress(j_decompress_ptr info);
