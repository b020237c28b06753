// The pixel buffer of the whole system: width x height words 0x00RRGGBB, row-major,
// row stride = width. Fields are public because boxes index the pixels directly.
// Black (0) is the transparent colour of every blit.
#pragma once

#include <cstdint>

class ZEB_Surface {
public:
    int32_t width = 0;
    int32_t height = 0;
    uint32_t* pixels = nullptr; // owned; null until set up

    // Limits on what a script or a file can ask for. A declared surface has sides of
    // 1 to MaxSide. A picture file may hold at most MaxPicturePixels (64 MB of
    // pixels, about 112 MB at the peak of its load) with sides up to MaxPictureSide;
    // a larger or impossible picture is refused before anything is allocated for it.
    static constexpr int MaxSide = 2048;
    static constexpr int MaxPictureSide = 8192;
    static constexpr long long MaxPicturePixels = 4096LL * 4096;

    ZEB_Surface() = default;
    ZEB_Surface(int width, int height); // pixels not cleared
    virtual ~ZEB_Surface();
    ZEB_Surface(const ZEB_Surface&) = delete;
    ZEB_Surface& operator=(const ZEB_Surface&) = delete;

    // Whether this surface's pixels and other's overlap (a window onto another
    // surface's rows shares them), so that drawing one into the other reads what it
    // writes.
    bool SharesPixelsWith(const ZEB_Surface* other) const;

    // Set-up from a surface declaration: "W H" (1..2048 each) or "\"file\"".
    // The text is modified in place (its last character becomes the terminator).
    void InitFromText(char* text);

    // Whole-surface operations. Channel amounts beyond 0..255 act as the nearest
    // meaningful value; ScaleBrightness is (c x factor) >> 8 saturating at 255.
    void Clear();
    // Copies this surface's pixel count from the start of source; a source holding
    // fewer pixels (or none) leaves this surface unchanged.
    void CopyFrom(const ZEB_Surface* source);
    void Brighten(int amount);
    void Darken(int amount);
    void ScaleBrightness(unsigned factor);
    void Invert();

    // Picture files. LoadPicture ends the program on failure; the others return codes.
    // LoadBmp: 0 ok, 1 cannot open, 2 no "BM", 3 not 24 bits, 4 width not a multiple
    // of 4, 5 compressed, 6 truncated or impossible sizes; on failure the surface
    // keeps what it had. LoadJpeg: 0 ok, 1 failure, which leaves the surface empty.
    int LoadPicture(const char* fileName);
    int LoadBmp(const char* fileName);
    int LoadJpeg(const char* fileName);

    // Stretched blits: source rectangle (sx0,sy0)-(sx1,sy1) inclusive, destination
    // columns dx0..dx1-1 and rows dy0..dy1-1; 16.16 steps that advance before use.
    // The destination is clipped; samples falling outside the source are skipped.
    void StretchPut(const ZEB_Surface* source, int sx0, int sy0, int sx1, int sy1, int dx0, int dy0, int dx1, int dy1);
    void StretchPutScaled(const ZEB_Surface* source, int sx0, int sy0, int sx1, int sy1, int dx0, int dy0, int dx1, int dy1, unsigned alpha);
    void StretchAdd(const ZEB_Surface* source, int sx0, int sy0, int sx1, int sy1, int dx0, int dy0, int dx1, int dy1);
    void StretchAddScaled(const ZEB_Surface* source, int sx0, int sy0, int sx1, int sy1, int dx0, int dy0, int dx1, int dy1, unsigned alpha);
    void StretchSubScaled(const ZEB_Surface* source, int sx0, int sy0, int sx1, int sy1, int dx0, int dy0, int dx1, int dy1, unsigned alpha);
    void StretchMaxScaled(const ZEB_Surface* source, int sx0, int sy0, int sx1, int sy1, int dx0, int dy0, int dx1, int dy1, unsigned alpha);

    // Zoomed blits around (cx, cy); only the low 8 bits of alpha are used.
    void ZoomPut(const ZEB_Surface* source, int cx, int cy, float zoom);
    void ZoomAdd(const ZEB_Surface* source, int cx, int cy, float zoom);
    void ZoomPutScaled(const ZEB_Surface* source, int cx, int cy, unsigned alpha, float zoom);
    void ZoomAddScaled(const ZEB_Surface* source, int cx, int cy, unsigned alpha, float zoom);
    // ZoomAddScaled writing only rows firstRow to endRow - 1, with the values the
    // whole blit gives them: a picture can be drawn band by band on several threads.
    void ZoomAddScaledRows(const ZEB_Surface* source, int cx, int cy, unsigned alpha, float zoom, int firstRow,
                           int endRow);
    void ZoomSubScaled(const ZEB_Surface* source, int cx, int cy, unsigned alpha, float zoom);
    void ZoomMaxScaled(const ZEB_Surface* source, int cx, int cy, unsigned alpha, float zoom);

    // Top-left blits.
    void BlitPut(const ZEB_Surface* source, int x, int y);
    void BlitAdd(const ZEB_Surface* source, int x, int y);
    void BlitPutScaled(const ZEB_Surface* source, int x, int y, unsigned alpha);
    void BlitAddScaled(const ZEB_Surface* source, int x, int y, unsigned alpha);
    void BlitMaxScaled(const ZEB_Surface* source, int x, int y, unsigned alpha);

    // Centred blits.
    void CenterPut(const ZEB_Surface* source, int cx, int cy);
    void CenterAdd(const ZEB_Surface* source, int cx, int cy);
    void CenterPutScaled(const ZEB_Surface* source, int cx, int cy, int alpha);
    void CenterAddScaled(const ZEB_Surface* source, int cx, int cy, int alpha);
    void CenterMaxScaled(const ZEB_Surface* source, int cx, int cy, int alpha);

    // Drawing and distortion operations; the glow line, the wobble and the radial
    // smear work on 512 x 256 surfaces only and do nothing on other sizes (the
    // wobble's source must be 512 wide with at least 256 rows; given this surface
    // as its source it reads back pixels it has already written). DisplaceByMap
    // needs a source and map of this width and at least
    // this height; the source may be this surface.
    void DrawGlowLine(int intensity, float x0, float y0, float x1, float y1);
    void ShiftRowsWave(float amount);
    void DisplaceByMap(const ZEB_Surface* source, const ZEB_Surface* map, float strength);
    void RotoWobble(const ZEB_Surface* source, float angle, float wobble);
    void RadialSmear(int cx, int cy);
};

// Decodes a JPEG file into width x height x 3 bytes (R, G, B, rows top to bottom),
// allocated with new[]; null on failure (pictures that do not decode to one or
// three components included), with width and height left at 0. A libjpeg fatal
// error prints "JPEG Fatal Error" on standard output.
unsigned char* DecodeJpegFile(const char* fileName, int* width, int* height);

// Little-endian readers over unsigned bytes.
uint16_t ReadU16LE(const unsigned char* bytes);
uint32_t ReadU32LE(const unsigned char* bytes);
