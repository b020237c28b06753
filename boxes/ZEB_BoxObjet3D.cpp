// ZEB_BoxObjet3D: the LWO2 reader, the object's normals and the per-frame pipeline
// (view matrix, projection, depth sort, one draw per face). Parameters 0-5 eye and
// target, 6 and 7 gates; input 0 is the reflection picture of the textured mode.
#include "boxes/ZEB_BoxObjet3D.h"

#include "base/ZEB_FatalError.h"
#include "base/ZEB_Files.h"
#include "base/ZEB_Math.h"
#include "base/ZEB_Screen.h"
#include "base/ZEB_Workers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>
#include <utility>

namespace {

// A malformed object file is a loading error of status 1 with nothing on standard
// output; standard error says which file and why. False, for the loader to return.
bool RejectObject(const char* fileName, const char* reason)
{
    ReportReason("%s: not an object this program reads: %s", fileName, reason);
    LoadFailedWith(1, "");
    return false;
}

// A file that cannot be loaded: its message on standard output, and its status.
void FailLoad(const char* fileName, const char* message, const char* reason, int status)
{
    ReportReason("%s: %s", fileName, reason);
    char text[4096];
    std::snprintf(text, sizeof text, message, fileName);
    LoadFailedWith(status, text);
}

// Only triangles are read: each polygon is a count of 3 and three two-byte indices.
// The top six bits of the count are LWO2's polygon flags.
bool RejectPolygon(const char* fileName, int polygon, unsigned countField)
{
    char reason[200];
    std::snprintf(reason, sizeof reason, "polygon %d has %u vertices%s; only triangles are read: triangulate the object",
                  polygon, countField & 0x3FFu, countField >> 10 != 0 ? " and flag bits" : "");
    return RejectObject(fileName, reason);
}

uint32_t ReadU32BE(const unsigned char* bytes)
{
    // The bytes are widened to unsigned before the shift; a byte of 0x80 or more moved up 24
    // places would not fit a signed int.
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]);
}

uint16_t ReadU16BE(const unsigned char* bytes)
{
    return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
}

float ReadFloatBE(const unsigned char* bytes)
{
    // The word is put together by value and its bits are copied into the float, so the result does
    // not depend on the machine's byte order: 3F 80 00 00 reads as 1.0.
    const uint32_t word = ReadU32BE(bytes);
    float value;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

bool HasId(const unsigned char* bytes, const char* id)
{
    // Reads four bytes without a length check; callers first make sure that they lie inside the
    // file.
    return std::memcmp(bytes, id, 4) == 0;
}

// Vertex indices from 0xFF00 up announce LWO2's four-byte index form.
constexpr uint16_t LongIndexMark = 0xFF00;

} // namespace

int ZEB_BoxObjet3D::ReadParameters(const char* text)
{
    char fileName[2561] = "";
    std::sscanf(text, "%2560s %d %d", fileName, &mode, &radial);
    if (!LoadObject(fileName)) return 0;
    ComputeFaceNormals();
    ComputeVertexNormals();
    return 0;
}

// Read as ReadParameters reads the text; a missing mode is the wireframe.
const ZEB_BoxNeeds& ZEB_BoxObjet3D::NeedsFor(const char* text)
{
    char fileName[2561] = "";
    int textMode = 0;
    // A null text is read as an empty one and gives mode 0. Each mode other than 0 and 1 gets the
    // needs with the picture, matching the test in Trace.
    std::sscanf(text != nullptr ? text : "", "%2560s %d", fileName, &textMode);
    return textMode == 0 || textMode == 1 ? Needs : MappedNeeds;
}

ZEB_BoxObjet3D::FileBlock ZEB_BoxObjet3D::LoadFile(const char* fileName)
{
    FileBlock block;
    ZEB_OpenFailure failure;
    std::FILE* file = OpenDemoFile(fileName, &failure);
    if (file == nullptr) {
        if (failure.kind == ZEB_Unopened::NotRegular)
            FailLoad(fileName, "read error: ca chie a la lecture de :%s", "cannot read: not a regular file", 3);
        else
            FailLoad(fileName, "ca chie! -> impossible d'ouvrir le fichier: %s \n", "cannot open the object file", 2);
        return block;
    }
    const long long length = RegularFileSize(file);
    if (length > MaxFileBytes) {
        std::fclose(file);
        LoadError("ZEB_BoxObjet3D: %s: %lld bytes, over the limit of %lld for an object file", fileName, length,
                  MaxFileBytes);
        return block;
    }
    block.length = static_cast<size_t>(length);
    block.bytes.reset(new (std::nothrow) unsigned char[block.length + 1]);
    if (!block.bytes)
        FailLoad(fileName, "no enough memory!! for loading: %s", "no memory for the whole file", 1);
    else if (std::fread(block.bytes.get(), 1, block.length, file) < block.length)
        FailLoad(fileName, "read error: ca chie a la lecture de :%s", "cannot read the whole file", 3);
    std::fclose(file);
    if (LoadFailing()) return FileBlock();
    return block;
}

bool ZEB_BoxObjet3D::LoadObject(const char* fileName)
{
    FileBlock block = LoadFile(fileName);
    if (LoadFailing()) return false;
    const unsigned char* bytes = block.bytes.get();
    const uint64_t length = block.length;
    if (length < 12 || !HasId(bytes, "FORM") || !HasId(bytes + 8, "LWO2"))
        return RejectObject(fileName, "no \"FORM\" ... \"LWO2\" header (only LightWave LWO2 objects are read)");

    const uint64_t formSize = ReadU32BE(bytes + 4);
    uint64_t byteCount = 4; // the "LWO2" identifier
    uint64_t position = 12;

    // A chunk header and its data must lie inside the file; returns the data size.
    // On a malformed one, rejected is set and the loader returns.
    bool rejected = false;
    auto chunkSize = [&](uint64_t at) -> uint64_t {
        if (at + 8 > length) {
            rejected = !RejectObject(fileName, "a chunk header runs past the end of the file");
            return 0;
        }
        const uint64_t size = ReadU32BE(bytes + at + 4);
        if (at + 8 + size > length) {
            rejected = !RejectObject(fileName, "a chunk runs past the end of the file");
            return 0;
        }
        return size;
    };
    auto chunkIs = [&](uint64_t at, const char* id) { return at + 8 <= length && HasId(bytes + at, id); };

    for (;;) {
        if (chunkIs(position, "PNTS")) {
            const uint64_t size = chunkSize(position);
            if (rejected) return false;
            if (size % 12 != 0) return RejectObject(fileName, "a \"PNTS\" chunk that is not a whole number of points");
            if (size / 12 > MaxPoints) {
                LoadError("ZEB_BoxObjet3D: %s: %llu points, over the limit of %d", fileName,
                          static_cast<unsigned long long>(size / 12), MaxPoints);
                return false;
            }
            vertexCount = static_cast<int>(size / 12);
            vertices.resize(vertexCount);
            const unsigned char* point = bytes + position + 8;
            for (int i = 0; i < vertexCount; ++i, point += 12)
                vertices[i] = {ReadFloatBE(point), ReadFloatBE(point + 4), ReadFloatBE(point + 8)};
            byteCount += size + 8;
            position += size + 8;
        }
        if (byteCount >= formSize) break;
        if (chunkIs(position, "POLS")) {
            const uint64_t size = chunkSize(position);
            if (rejected) return false;
            const uint64_t count = size / 8;
            // The polygons start after the 4-byte polygon type.
            if (position + 12 + count * 8 > length)
                return RejectObject(fileName, "the polygons run past the end of the file");
            if (count > MaxFaces) {
                LoadError("ZEB_BoxObjet3D: %s: %llu triangles, over the limit of %d", fileName,
                          static_cast<unsigned long long>(count), MaxFaces);
                return false;
            }
            faceCount = static_cast<int>(count);
            faces.resize(static_cast<size_t>(faceCount) * 3);
            const unsigned char* polygon = bytes + position + 12;
            for (int i = 0; i < faceCount; ++i, polygon += 8) {
                if (ReadU16BE(polygon) != 3) return RejectPolygon(fileName, i, ReadU16BE(polygon));
                for (int k = 0; k < 3; ++k) {
                    const uint16_t index = ReadU16BE(polygon + 2 + 2 * k);
                    if (index >= LongIndexMark)
                        return RejectObject(fileName, "four-byte vertex indices (objects of more than 65280 points)");
                    faces[3 * i + k] = index;
                }
            }
            // The count runs 4 bytes ahead of the chunk, and the chunk after the
            // polygons is passed over unread just below.
            byteCount += size + 12;
            position += 12 + count * 8;
            if (byteCount >= formSize) break;
        }
        const uint64_t size = chunkSize(position);
        if (rejected) return false;
        byteCount += size + 8;
        position += size + 8;
    }

    for (int index : faces)
        if (index >= vertexCount) return RejectObject(fileName, "a triangle names a point that the point list lacks");

    cameraVertices.assign(vertexCount, ZEB_Vec3{});
    screenX.assign(vertexCount, 0.0f);
    screenY.assign(vertexCount, 0.0f);
    envU.assign(vertexCount, 0.0f);
    envV.assign(vertexCount, 0.0f);
    vertexNormals.assign(vertexCount, ZEB_Vec3{});
    faceOrder.assign(faceCount, 0);
    faceDepth.assign(faceCount, 0.0f);
    faceNormals.assign(faceCount, ZEB_Vec3{});
    faceShown.assign(faceCount, 0);
    shownFaces.reserve(faceCount);
    rowWork.assign(ScreenHeight + 1, 0.0);
    depthSorter.Reserve(faceCount);
    BuildEdges();
    return true;
}

// Gives each distinct edge a number, and each side of each face the number of its edge, so that
// the wireframe can tell which edges it has already drawn.
void ZEB_BoxObjet3D::BuildEdges()
{
    std::unordered_map<uint64_t, int> edgeIds;
    edgeIds.reserve(static_cast<size_t>(faceCount) * 3);
    faceEdges.assign(static_cast<size_t>(faceCount) * 3, 0);
    for (int i = 0; i < faceCount; ++i) {
        for (int k = 0; k < 3; ++k) {
            const uint32_t a = static_cast<uint32_t>(faces[3 * i + k]);
            const uint32_t b = static_cast<uint32_t>(faces[3 * i + (k + 1) % 3]);
            // The smaller index goes into the upper half, so the side 3 to 7 of one triangle and 7
            // to 3 of its neighbour give the same key.
            const uint64_t key = (uint64_t(std::min(a, b)) << 32) | std::max(a, b);
            // The candidate number is the map's size before the insertion, so new edges are
            // numbered 0, 1, 2 and so on. For a known key emplace changes nothing and returns the
            // entry with its first number.
            const auto found = edgeIds.emplace(key, static_cast<int>(edgeIds.size()));
            faceEdges[3 * i + k] = found.first->second;
        }
    }
    // One flag per distinct edge: a closed cube of 12 triangles has 36 sides but 18 edges.
    edgeDrawn.assign(edgeIds.size(), 0);
}

void ZEB_BoxObjet3D::ComputeFaceNormals()
{
    for (int i = 0; i < faceCount; ++i) {
        const ZEB_Vec3& p0 = vertices[faces[3 * i]];
        const ZEB_Vec3& p1 = vertices[faces[3 * i + 1]];
        const ZEB_Vec3& p2 = vertices[faces[3 * i + 2]];
        const ZEB_Vec3 e1{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
        const ZEB_Vec3 e2{p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
        // Cross product of two sides, so the order of the corners decides which way the normal
        // points: (0,0,0), (1,0,0), (0,1,0) gives (0,0,1). DrawFace relies on this to tell front
        // from back.
        const ZEB_Vec3 c{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
        const float length = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
        // A triangle without area gets a zero normal instead of a division by zero. Its facing
        // test in DrawFace then yields 0, so the filled modes leave it out.
        faceNormals[i] = length != 0.0f ? ZEB_Vec3{c.x / length, c.y / length, c.z / length}
                                        : ZEB_Vec3{0.0f, 0.0f, 0.0f};
    }
}

void ZEB_BoxObjet3D::ComputeVertexNormals()
{
    // Adds up the unit normals of the faces around each point, so a small face weighs as much as a
    // large one. A point of no face, or one whose normals cancel out, keeps a zero normal.
    std::fill(vertexNormals.begin(), vertexNormals.end(), ZEB_Vec3{0.0f, 0.0f, 0.0f});
    for (int i = 0; i < faceCount; ++i) {
        for (int k = 0; k < 3; ++k) {
            ZEB_Vec3& sum = vertexNormals[faces[3 * i + k]];
            sum.x += faceNormals[i].x;
            sum.y += faceNormals[i].y;
            sum.z += faceNormals[i].z;
        }
    }
    for (ZEB_Vec3& n : vertexNormals) {
        const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        n = length != 0.0f ? ZEB_Vec3{n.x / length, n.y / length, n.z / length} : ZEB_Vec3{0.0f, 0.0f, 0.0f};
    }
}

void ZEB_BoxObjet3D::Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs)
{
    if (!GatesOpen(functions, Gates)) return;
    if (!HasScreenSize(output)) return;

    const ZEB_Vec3 eye{Param(functions, 0), Param(functions, 1), Param(functions, 2)};
    const ZEB_Vec3 target{Param(functions, 3), Param(functions, 4), Param(functions, 5)};
    const ZEB_Vec3 d{target.x - eye.x, target.y - eye.y, target.z - eye.z};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    ZEB_Vec3 direction;
    if (length != 0.0f) {
        direction = {d.x / length, d.y / length, d.z / length};
        Shared().lastDirection = direction;
    } else {
        direction = Shared().lastDirection;
    }
    const Matrix matrix = BuildViewMatrix(direction, 0.0);

    // Only the textured mode reads the picture; it needs a whole 256 x 256 one.
    const ZEB_Surface* picture = Input(inputs, 0);
    texture = HasSize(picture, 256, 256) ? picture->pixels : nullptr;
    if (mode != 0 && mode != 1 && texture == nullptr) return;

    Draw(output, matrix, eye);
}

ZEB_BoxObjet3D::Matrix ZEB_BoxObjet3D::BuildViewMatrix(ZEB_Vec3 d, double roll)
{
    // d must have length 1. a and b are then two unit vectors at right angles to d and to each
    // other: d = (1,0,0) gives a = (0,0,-1) and b = (0,1,0).
    const float h = std::sqrt(d.x * d.x + d.y * d.y);
    // Looking straight along the z axis leaves nothing to divide by, so this box's previous matrix
    // is used again.
    if (h == 0.0f) return lastMatrix;
    const ZEB_Vec3 a{d.x * d.z / h, d.y * d.z / h, -h};
    const ZEB_Vec3 b{-d.y / h, d.x / h, 0.0f};
    const float s = std::sqrt(a.y * a.y + b.y * b.y);
    const double phi = s != 0.0f ? ZebAtan2(a.y, b.y / s) : ZebAtan2(d.x, a.y);
    const double c = ZebCos(phi + roll);
    const double sn = ZebSin(phi + roll);
    Matrix m;
    // The first two rows are a and b turned in their own plane by phi + roll, so the three rows
    // stay at right angles whatever the angle is.
    m.r0 = {static_cast<float>(c * a.x - sn * b.x), static_cast<float>(c * a.y - sn * b.y),
            static_cast<float>(c * a.z - sn * b.z)};
    m.r1 = {static_cast<float>(sn * a.x + c * b.x), static_cast<float>(sn * a.y + c * b.y),
            static_cast<float>(sn * a.z + c * b.z)};
    // The view direction is the third row, which makes a point's camera z its distance from the
    // eye along that direction.
    m.r2 = d;
    lastMatrix = m;
    return m;
}

void ZEB_BoxObjet3D::Draw(ZEB_Surface* output, const Matrix& matrix, ZEB_Vec3 eye)
{
    TransformVertices(matrix, eye);
    SortFaces(eye);
    ListShownFaces();
    if (mode == 0)
        DrawEdges(output);
    else
        FillFaces(output);
    if (radial == 1) output->RadialSmear(originX, originY);
}

namespace {

// Points or faces a thread takes at a time, and their estimated cost on one core.
constexpr int ItemsPerRun = 1024;
constexpr int64_t VertexNanoseconds = 4;
constexpr int64_t FaceNanoseconds = 4;

int RunCount(int items)
{
    return (items + ItemsPerRun - 1) / ItemsPerRun;
}

template <class Body>
void ForEachRun(int items, int64_t nanosecondsPerItem, const Body& body)
{
    ForEachIndex(RunCount(items), ItemsPerRun * nanosecondsPerItem, [&](int run) {
        const int end = std::min(items, (run + 1) * ItemsPerRun);
        for (int i = run * ItemsPerRun; i < end; ++i) body(i);
    });
}

} // namespace

void ZEB_BoxObjet3D::TransformVertices(const Matrix& m, ZEB_Vec3 eye)
{
    const ZEB_Vec3 q{-eye.x, -eye.y, -eye.z};
    const float x = Dot(m.r0, q), y = Dot(m.r1, q), z = Dot(m.r2, q);
    if (z == 0.0f) {
        originX = 256;
        originY = -128;
    } else {
        originX = TruncToInt(x * 256.0f * (1.0f / z) + 256.0f);
        originY = TruncToInt(y * -256.0f * (1.0f / z) + 128.0f);
    }
    ForEachRun(vertexCount, VertexNanoseconds, [&](int i) {
        const ZEB_Vec3 p{vertices[i].x - eye.x, vertices[i].y - eye.y, vertices[i].z - eye.z};
        const ZEB_Vec3 c{Dot(m.r0, p), Dot(m.r1, p), Dot(m.r2, p)};
        cameraVertices[i] = c;
        if (c.z != 0.0f) {
            screenX[i] = c.x * 256.0f * (1.0f / c.z) + 256.0f;
            screenY[i] = -c.y * 256.0f * (1.0f / c.z) + 128.0f;
        } else {
            screenX[i] = 256.0f;
            screenY[i] = -128.0f;
        }
        // The reflection picture's texel: the normal turned with the camera, seen flat.
        const ZEB_Vec3& n = vertexNormals[i];
        envU[i] = Dot(m.r0, n) * 120.0f + 127.0f;
        envV[i] = Dot(m.r1, n) * 120.0f + 127.0f;
    });
}

void ZEB_BoxObjet3D::SortFaces(ZEB_Vec3 eye)
{
    ForEachRun(faceCount, FaceNanoseconds, [&](int i) {
        faceOrder[i] = i;
        faceDepth[i] = (cameraVertices[faces[3 * i]].z + cameraVertices[faces[3 * i + 1]].z +
                        cameraVertices[faces[3 * i + 2]].z) *
                       0.33333334f;
        faceShown[i] = FaceShown(i, eye);
    });
    depthSorter.Sort(faceDepth.data(), faceOrder.data(), faceCount);
}

// Drawn: every corner in front of the eye and inside a window somewhat larger than
// the screen, and, for filled faces, turned toward the eye.
bool ZEB_BoxObjet3D::FaceShown(int face, ZEB_Vec3 eye) const
{
    const int corner[3] = {faces[3 * face], faces[3 * face + 1], faces[3 * face + 2]};
    for (int v : corner) {
        if (!(cameraVertices[v].z > 0.0f)) return false;
        if (!(screenX[v] > -150.0f && screenX[v] < 662.0f && screenY[v] > -150.0f && screenY[v] < 406.0f)) return false;
    }
    if (mode == 0) return true;
    const ZEB_Vec3& pa = vertices[corner[0]];
    const ZEB_Vec3& pb = vertices[corner[1]];
    const ZEB_Vec3& pc = vertices[corner[2]];
    const ZEB_Vec3 toFace{(pa.x + pb.x + pc.x) * 0.33333334f - eye.x, (pa.y + pb.y + pc.y) * 0.33333334f - eye.y,
                          (pa.z + pb.z + pc.z) * 0.33333334f - eye.z};
    return Dot(toFace, faceNormals[face]) < 0.0f;
}

void ZEB_BoxObjet3D::ListShownFaces()
{
    shownFaces.clear();
    for (int i = faceCount - 1; i >= 0; --i) {
        const int face = faceOrder[i];
        if (!faceShown[face]) continue;
        const float y0 = screenY[faces[3 * face]], y1 = screenY[faces[3 * face + 1]], y2 = screenY[faces[3 * face + 2]];
        const float top = std::min({y0, y1, y2}), bottom = std::max({y0, y1, y2});
        // The fill's own rows: nothing for a face on one height or off the screen's rows.
        const int64_t firstRow = std::max<int64_t>(NearestTriangleRow(top), 0);
        const int64_t lastRow = std::min<int64_t>(NearestTriangleRow(bottom), ScreenHeight - 1);
        if (mode != 0 && (top == bottom || firstRow > lastRow)) continue;
        shownFaces.push_back({face, static_cast<int>(firstRow), static_cast<int>(lastRow)});
    }
}

void ZEB_BoxObjet3D::DrawEdges(ZEB_Surface* output)
{
    std::fill(edgeDrawn.begin(), edgeDrawn.end(), 0);
    for (const ShownFace& shown : shownFaces) {
        const int face = shown.face;
        for (int k = 0; k < 3; ++k) {
            unsigned char& drawn = edgeDrawn[faceEdges[3 * face + k]];
            if (drawn) continue;
            const int from = faces[3 * face + k], to = faces[3 * face + (k + 1) % 3];
            const int intensity = EdgeIntensity(cameraVertices[from].z, cameraVertices[to].z);
            output->DrawGlowLine(intensity, screenX[from], screenY[from], screenX[to], screenY[to]);
            drawn = 1;
        }
    }
}

namespace {

// Estimated cost of a fill on one core: each row of each face (finding its span and
// its texel steps), and each pixel, flat or textured.
constexpr double FillRowNanoseconds = 18.0;
constexpr double FlatPixelNanoseconds = 0.2;
constexpr double TexturedPixelNanoseconds = 1.0;
// What a band pays for each shown face, whether it draws a part of it or passes over it.
constexpr int64_t BandFaceNanoseconds = 8;
// Bands per thread, so that threads that finish first take over what is left.
constexpr int BandsPerThread = 3;

} // namespace

int ZEB_BoxObjet3D::CutBands(int64_t* bandNanoseconds)
{
    if (shownFaces.empty()) return 0;
    // Each face's estimate spread evenly over its rows, as differences from row to row.
    const double pixelNanoseconds = mode == 1 ? FlatPixelNanoseconds : TexturedPixelNanoseconds;
    std::fill(rowWork.begin(), rowWork.end(), 0.0);
    int firstRow = ScreenHeight, endRow = 0;
    for (const ShownFace& shown : shownFaces) {
        const int face = shown.face;
        const int a = faces[3 * face], b = faces[3 * face + 1], c = faces[3 * face + 2];
        const double area = 0.5 * std::fabs(static_cast<double>(screenX[b] - screenX[a]) * (screenY[c] - screenY[a]) -
                                            static_cast<double>(screenX[c] - screenX[a]) * (screenY[b] - screenY[a]));
        const int rows = shown.lastRow - shown.firstRow + 1;
        const double pixels = std::min(area, static_cast<double>(rows) * ScreenWidth);
        const double perRow = FillRowNanoseconds + pixels / rows * pixelNanoseconds;
        rowWork[shown.firstRow] += perRow;
        rowWork[shown.lastRow + 1] -= perRow;
        firstRow = std::min(firstRow, shown.firstRow);
        endRow = std::max(endRow, shown.lastRow + 1);
    }
    double total = 0.0, running = 0.0;
    for (int row = firstRow; row < endRow; ++row) {
        running += rowWork[row];
        rowWork[row] = running;
        total += running;
    }
    // As many bands as the threads the work pays for can share; one when it stays
    // on the caller, which then draws each face once.
    // The fill alone decides, so that the bands' own cost, added to the estimate
    // below, never makes the pool run several bands on the caller.
    const int64_t faceNanoseconds = BandFaceNanoseconds * static_cast<int64_t>(shownFaces.size());
    const int most = std::min({MaxBands, BandsPerThread * WorkerThreads(), endRow - firstRow});
    const int threads = ThreadsForWork(most, static_cast<int64_t>(total / most));
    const int bands = threads <= 1 ? 1 : std::min(most, BandsPerThread * threads);
    // Band b ends at the first row where the work so far reaches b + 1 bands' shares.
    bandFirstRow[0] = firstRow;
    int band = 0;
    double done = 0.0;
    for (int row = firstRow; row + 1 < endRow && band < bands - 1; ++row) {
        done += rowWork[row];
        if (done >= total * (band + 1) / bands) bandFirstRow[++band] = row + 1;
    }
    bandFirstRow[band + 1] = endRow;
    *bandNanoseconds = static_cast<int64_t>(total / (band + 1)) + faceNanoseconds;
    return band + 1;
}

void ZEB_BoxObjet3D::FillFaces(ZEB_Surface* output)
{
    int64_t bandNanoseconds = 0;
    const int bands = CutBands(&bandNanoseconds);
    ForEachIndex(bands, bandNanoseconds, [&](int band) {
        const ZEB_TriangleRows rows{bandFirstRow[band], bandFirstRow[band + 1] - 1};
        for (const ShownFace& shown : shownFaces)
            if (shown.firstRow <= rows.last && shown.lastRow >= rows.first) FillFace(output, shown.face, rows);
    });
}

void ZEB_BoxObjet3D::FillFace(ZEB_Surface* output, int face, ZEB_TriangleRows rows) const
{
    const int a = faces[3 * face], b = faces[3 * face + 1], c = faces[3 * face + 2];
    if (mode == 1) {
        // A fixed pseudo-random colour per face index.
        const uint32_t colour = (static_cast<uint32_t>(face) * 7000u) & 0xFFFFF8u;
        FillFlatTriangle(output->pixels, colour, screenX[a], screenY[a], screenX[b], screenY[b], screenX[c], screenY[c],
                         rows);
    } else {
        FillTexturedTriangle(texture, output->pixels, screenX[a], screenY[a], screenX[b], screenY[b], screenX[c],
                             screenY[c], envU[a], envV[a], envU[b], envV[b], envU[c], envV[c], rows);
    }
}

int ZEB_BoxObjet3D::EdgeIntensity(float za, float zb)
{
    const float depthSum = za + zb;
    // Fades with the square of the distance: two ends at z = 1 give 150 / 4.01, cut to 37, and two
    // at z = 3 give 4. The 0.01 keeps the divisor above zero.
    return TruncToInt(150.0f / (depthSum * depthSum + 0.01f));
}
