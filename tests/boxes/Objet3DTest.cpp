// The 3D object box: the LWO2 reader (its chunk walk, its refusals and exit statuses),
// the normals, the view matrix, the three drawing modes with the depth sort and the
// screen window, the radial smear and the viewing direction shared by all object boxes.
#include "boxes/ZEB_BoxObjet3D.h"

#include "base/ZEB_Workers.h"
#include "support/ExpectFatal.h"
#include "support/FixedFunction.h"
#include "support/PixelCompare.h"
#include "support/SurfacePixels.h"
#include "support/TestFiles.h"
#include "tools/assets/ZEB_Lwo2Writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Vec3 = ZEB_Vec3;
using Face = std::array<int, 3>;
constexpr int W = 512, H = 256;

// ---- LWO2 files written byte by byte ----

void PutU32(std::vector<unsigned char>& out, uint32_t v)
{
    // LWO2 stores its numbers high byte first whatever the host does, hence the shifts from 24
    // down: 68 is written 00 00 00 44.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(v >> shift));
}
void PutU16(std::vector<unsigned char>& out, uint32_t v)
{
    out.push_back(static_cast<unsigned char>(v >> 8));
    out.push_back(static_cast<unsigned char>(v));
}
void PutFloat(std::vector<unsigned char>& out, float f)
{
    uint32_t v;
    std::memcpy(&v, &f, 4);
    PutU32(out, v);
}

// sizeChange alters only the size written in the header; the data stays whole, so a positive value
// declares a chunk longer than its contents. An odd length gets no padding byte.
std::vector<unsigned char> Chunk(const char* id, const std::vector<unsigned char>& data, int sizeChange = 0)
{
    std::vector<unsigned char> out(id, id + 4);
    PutU32(out, static_cast<uint32_t>(static_cast<int>(data.size()) + sizeChange));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

std::vector<unsigned char> Points(const std::vector<Vec3>& points)
{
    std::vector<unsigned char> data;
    for (const Vec3& p : points) {
        PutFloat(data, p.x);
        PutFloat(data, p.y);
        PutFloat(data, p.z);
    }
    return Chunk("PNTS", data);
}

// cornerCount goes into the file as given, but three indices follow it regardless, so another
// value builds a header that the reader must refuse. One triangle makes 8 + 4 + 8 = 20 bytes: the
// chunk header, FACE, then the count and three indices of two bytes each.
std::vector<unsigned char> Polygons(const std::vector<Face>& faces, int cornerCount = 3)
{
    std::vector<unsigned char> data{'F', 'A', 'C', 'E'};
    for (const Face& f : faces) {
        PutU16(data, cornerCount);
        for (int index : f) PutU16(data, index);
    }
    return Chunk("POLS", data);
}

// FORM header over the chunks; formChange alters the declared form size.
std::vector<unsigned char> Form(const std::vector<std::vector<unsigned char>>& chunks, int formChange = 0)
{
    std::vector<unsigned char> body{'L', 'W', 'O', '2'};
    for (const auto& c : chunks) body.insert(body.end(), c.begin(), c.end());
    std::vector<unsigned char> out{'F', 'O', 'R', 'M'};
    // The declared size covers LWO2 and the chunks but not FORM and the size field themselves.
    // Three points (8 + 36 = 44 bytes) and one triangle (20 bytes) give 68 in a file of 76 bytes.
    PutU32(out, static_cast<uint32_t>(static_cast<int>(body.size()) + formChange));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::vector<unsigned char> Object(const std::vector<Vec3>& points, const std::vector<Face>& faces)
{
    return Form({Points(points), Polygons(faces), Chunk("PTAG", {'S', 'U', 'R', 'F', 0, 0, 0, 0})});
}

std::string WriteFile(const std::string& name, const std::vector<unsigned char>& bytes)
{
    const std::string folder = std::string(ZEB_BINARY_DIR) + "/objet3d-test";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/" + name;
    EXPECT_TRUE(WriteBytes(path, bytes)) << path;
    return path;
}

// ---- objects ----

// The point seen at screen (sx, sy) from an eye at the origin looking along +x, at depth d.
Vec3 AtScreen(float sx, float sy, float d)
{
    // Inverse of the projection sx = 256 - 256 z / x, sy = 128 - 256 y / x; screen right is -z for
    // this camera. Example: (384, 128) at depth 0.5 gives (0.5, 0, -0.25). Another d keeps the
    // place on the screen and changes only the depth.
    return {d, (128.0f - sy) / 256.0f * d, -(sx - 256.0f) / 256.0f * d};
}

Vec3 Sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float DotOf(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The triangle wound so that its normal points toward (or away from) the point `toward`.
Face Wound(const std::vector<Vec3>& p, Face f, Vec3 toward, bool facing = true)
{
    const Vec3 n = Cross(Sub(p[f[1]], p[f[0]]), Sub(p[f[2]], p[f[0]]));
    const bool faces = DotOf(n, Sub(toward, p[f[0]])) > 0;
    // Exchanging the last two corners reverses the normal and keeps corner 0 first. A degenerate
    // or edge-on triangle has a dot product of 0 and counts as facing away.
    if (faces != facing) std::swap(f[1], f[2]);
    return f;
}

// Cube of half-size `half` centred on the origin: point i has bit 0 for x, 1 for y,
// 2 for z; each square split along one diagonal, triangles wound outward.
void Cube(float half, std::vector<Vec3>& points, std::vector<Face>& faces)
{
    points.clear();
    faces.clear();
    for (int i = 0; i < 8; ++i)
        points.push_back({i & 1 ? half : -half, i & 2 ? half : -half, i & 4 ? half : -half});
    // Corners follow the outline of each square, so entries 0 and 2 are the ends of a diagonal and
    // the two triangles cover the square without overlap. The rows are the squares at -x, +x, -y,
    // +y, -z and +z; the first, for instance, holds the points whose bit 0 is clear.
    const int squares[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
    for (const auto& q : squares) {
        for (const Face f : {Face{q[0], q[1], q[2]}, Face{q[0], q[2], q[3]}}) {
            // Outward: away from the centre.
            faces.push_back(Wound(points, f, Vec3{0, 0, 0}, false));
        }
    }
}

std::unique_ptr<ZEB_BoxObjet3D> LoadBox(const std::string& name, const std::vector<unsigned char>& file,
                                        const char* modeText = "")
{
    auto box = std::make_unique<ZEB_BoxObjet3D>();
    // An empty modeText leaves just the path and a space, which reads as mode 0, the wireframe,
    // without the radial smear.
    const std::string text = WriteFile(name, file) + " " + modeText;
    box->ReadParameters(text.c_str());
    return box;
}

// Camera functions: eye, target, then the two gates.
WiredFunctions Camera(Vec3 eye, Vec3 target, float gate6 = 1.0f, float gate7 = 1.0f)
{
    return WiredFunctions{eye.x, eye.y, eye.z, target.x, target.y, target.z, gate6, gate7};
}

// The camera of AtScreen: eye at the origin looking along +x.
WiredFunctions AlongX() { return Camera({0, 0, 0}, {1, 0, 0}); }

} // namespace

// ---------------------------------------------------------------------------
// Reader

TEST(Objet3DLoader, ReadsPointsAndTrianglesInFileOrder)
{
    std::vector<Vec3> points;
    std::vector<Face> faces;
    Cube(1.0f, points, faces);
    auto box = LoadBox("cube.lwo", Object(points, faces));
    ASSERT_EQ(box->VertexCount(), 8);
    ASSERT_EQ(box->FaceCount(), 12);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(box->Vertices()[i].x, points[i].x);
        EXPECT_EQ(box->Vertices()[i].y, points[i].y);
        EXPECT_EQ(box->Vertices()[i].z, points[i].z);
    }
    for (int i = 0; i < 12; ++i)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(box->Faces()[3 * i + k], faces[i][k]);
    // 12 cube edges and 6 face diagonals, however many faces share each.
    EXPECT_EQ(box->EdgeCount(), 18);
}

TEST(Objet3DLoader, ParameterTextGivesFileModeAndRadialFlag)
{
    const auto file = Object({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    const struct { const char* rest; int mode, radial; } cases[] = {
        {"", 0, 0}, {"1", 1, 0}, {"5 1", 5, 1}, {"2 0", 2, 0}, {"x 1", 0, 0},
    };
    // The words are read in turn: once x fails as a number, the 1 after it is not taken as the
    // radial flag either, and both stay 0.
    for (const auto& c : cases) {
        auto box = LoadBox("params.lwo", file, c.rest);
        EXPECT_EQ(box->Mode(), c.mode) << c.rest;
        EXPECT_EQ(box->Radial(), c.radial) << c.rest;
        EXPECT_EQ(box->FaceCount(), 1) << c.rest;
    }
}

TEST(Objet3DLoader, ChunkWalkKeepsItsByteCountQuirks)
{
    const auto points3 = Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    // One point more than points3, so that a point chunk read where it should be passed over would
    // turn 3 vertices into 4.
    const auto points4 = Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    const auto tri = Polygons({{0, 1, 2}});
    const auto tags = Chunk("TAGS", {'D', 'e', 'f', 0});
    const struct { const char* what; std::vector<unsigned char> file; int vertices, faces; } cases[] = {
        {"chunks before the points are passed over", Form({tags, points3, tri}), 3, 1},
        {"the chunk right after the polygons is passed over unread", Form({points3, tri, points4}), 3, 1},
        // The polygons count 4 bytes more than they hold, so a form that ends 4 bytes
        // short of their end is complete.
        {"form ending inside the polygon count slack", Form({points3, tri}, -4), 3, 1},
        {"bytes beyond the form size are not read", [&] {
             // The size is already written as 68 when eight more bytes are added. Taken for a
             // chunk, they would declare 0xFFFFFFFF bytes and run past the end, so the object
             // loads only if the walk stops at the form size.
             auto f = Form({points3, tri});
             f.insert(f.end(), {'j', 'u', 'n', 'k', 0xFF, 0xFF, 0xFF, 0xFF});
             return f;
         }(), 3, 1},
        {"no points and no polygons: an empty object", Form({tags}), 0, 0},
        {"points only", Form({points4}), 4, 0},
        {"a polygon list holding no polygon", Form({points3, Polygons({})}), 3, 0},
    };
    for (const auto& c : cases) {
        auto box = LoadBox("walk.lwo", c.file);
        EXPECT_EQ(box->VertexCount(), c.vertices) << c.what;
        EXPECT_EQ(box->FaceCount(), c.faces) << c.what;
    }
}

TEST(Objet3DLoader, MalformedFilesEndWithStatus1)
{
    const auto points3 = Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    const auto tri = Polygons({{0, 1, 2}});
    // Overwrites four bytes in place: offset 0 holds the FORM mark and offset 8 the LWO2 mark.
    // Both helpers work on a copy, so good stays intact for the next case.
    auto renamed = [](std::vector<unsigned char> f, size_t at, const char* id) {
        std::copy(id, id + 4, f.begin() + at);
        return f;
    };
    // The sizes inside the file keep their old values. Of the 76 bytes of good, 10 do not fill the
    // 12-byte header, and 30 end 10 bytes into the 36 bytes of points. In the last case 12 + 44 +
    // 20 + 4 bytes keep the name of the PTAG chunk but not its size.
    auto cut = [](std::vector<unsigned char> f, size_t keep) {
        f.resize(keep);
        return f;
    };
    const auto good = Form({points3, tri});
    // Nothing on standard output; the file and the reason on standard error.
    const struct { const char* what; std::vector<unsigned char> file; const char* reason; } cases[] = {
        {"empty file", {}, "no \"FORM\""},
        {"shorter than the header", cut(good, 10), "no \"FORM\""},
        {"not FORM", renamed(good, 0, "RIFF"), "no \"FORM\""},
        {"not LWO2", renamed(good, 8, "LWOB"), "only LightWave LWO2 objects"},
        {"a quadrangle", Form({Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}), [] {
             std::vector<unsigned char> data{'F', 'A', 'C', 'E'};
             PutU16(data, 4);
             for (int i : {0, 1, 3, 2}) PutU16(data, i);
             return Chunk("POLS", data);
         }()}), "polygon 0 has 4 vertices; only triangles are read: triangulate the object"},
        {"flag bits in the vertex count", Form({points3, Polygons({{0, 1, 2}}, 0x8003)}), "polygon 0 has 3 vertices and flag bits"},
        {"vertex index past the points", Form({points3, Polygons({{0, 1, 3}})}), "names a point that the point list lacks"},
        {"polygons before any point", Form({tri, points3}), "names a point that the point list lacks"},
        {"four-byte vertex index", Form({points3, Polygons({{0, 1, 0xFF00}})}), "four-byte vertex indices"},
        {"point list of 13 bytes", Form({Chunk("PNTS", std::vector<unsigned char>(13, 0)), tri}), "not a whole number of points"},
        {"point chunk running past the end", Form({Chunk("PNTS", std::vector<unsigned char>(36, 0), 100), tri}), "a chunk runs past the end"},
        {"polygon chunk running past the end", Form({points3, Chunk("POLS", {'F', 'A', 'C', 'E'}, 8)}), "a chunk runs past the end"},
        {"polygon chunk too short for its polygons", Form({points3, Chunk("POLS", {0, 0, 0, 3, 0, 0, 0, 1})}), "the polygons run past the end"},
        {"other chunk running past the end", Form({Chunk("TAGS", {0, 0, 0, 0}, 100), points3, tri}), "a chunk runs past the end"},
        {"form size beyond the file", Form({points3, tri}, 64), "a chunk header runs past the end"},
        {"truncated inside the points", cut(good, 30), "a chunk runs past the end"},
        {"truncated inside a chunk header", cut(Form({points3, tri, Chunk("PTAG", {0, 0, 0, 0})}, 4), 12 + 44 + 20 + 4), "a chunk header runs past the end"},
    };
    for (const auto& c : cases) {
        const std::string path = WriteFile("bad.lwo", c.file);
        ZEB_BoxObjet3D box;
        // The pattern is anchored at both ends and lets no line break in between, so the message
        // must be one line that names the file and then the reason. The reasons are used as
        // regular expression text: one added later must escape its special characters.
        EXPECT_EXIT_DIAGNOSED(box.LoadObject(path.c_str()), 1,
                              "^[^\n]*/bad.lwo: not an object this program reads: [^\n]*" + std::string(c.reason) +
                                  "[^\n]*\n$")
            << c.what;
    }
}

// Status 2 means that the file cannot be opened and 3 that it opens but cannot be read in full,
// against 1 for contents the reader refuses. LoadFile ends the process, so each call runs in a
// death-test child.
TEST(Objet3DLoader, UnreadableFilesEndWithTheirMessageAndStatus)
{
    // The messages go to standard output; the child sends it to standard error,
    // where the death test reads.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            ZEB_BoxObjet3D::LoadFile("no-such-object.lwo");
        },
        ::testing::ExitedWithCode(2), "ca chie! -> impossible d'ouvrir le fichier: no-such-object.lwo \n");
    // A folder opens, and seeking to its end answers LONG_MAX: it cannot be read,
    // whatever memory there is.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            ZEB_BoxObjet3D::LoadFile(ZEB_BINARY_DIR);
        },
        ::testing::ExitedWithCode(3), ": cannot read: not a regular file\nread error: ca chie a la lecture de :");
    // A kernel attribute file reports a whole page but reads only a few bytes.
    const char* shortFile = "/sys/devices/system/cpu/online";
    // The file exists only on Linux with sysfs mounted; elsewhere this part is left out rather
    // than failed.
    if (std::FILE* probe = std::fopen(shortFile, "rb")) {
        std::fclose(probe);
        EXPECT_EXIT(
            {
                dup2(2, 1);
                ZEB_BoxObjet3D::LoadFile(shortFile);
            },
            ::testing::ExitedWithCode(3), "read error: ca chie a la lecture de :/sys/devices/system/cpu/online");
    }
}

TEST(Objet3DLoader, LargeObjectNeedsNoSquareOfItsPointCount)
{
    // 100,000 points would need 10^10 bytes of n x n edge marks.
    std::vector<Vec3> points(100000, Vec3{0, 0, 0});
    points[99999] = {1, 0, 0};
    points[99998] = {0, 1, 0};
    auto box = LoadBox("large.lwo", Object(points, {{0, 99999, 99998}, {99998, 99999, 5}}));
    EXPECT_EQ(box->VertexCount(), 100000);
    EXPECT_EQ(box->FaceCount(), 2);
    // Two triangles have six sides. The two faces name the one they share in opposite directions,
    // so 5 shows that an edge counts once whichever way round it is given.
    EXPECT_EQ(box->EdgeCount(), 5);
}

// ---------------------------------------------------------------------------
// Normals and camera

TEST(Objet3DNormals, FaceAndVertexNormalsAreUnitSums)
{
    // Two right triangles folded along the edge 0-1: one in the z = 0 plane, one in y = 0.
    const std::vector<Vec3> points{{0, 0, 0}, {2, 0, 0}, {0, 3, 0}, {0, 0, 5}, {9, 9, 9}, {1, 1, 1}};
    // (2,0,0) x (0,3,0) = (0,0,6) and (0,0,5) x (2,0,0) = (0,10,0), made unit before they are
    // added: vertex 0 gets (0,1,1) / sqrt(2). Adding the raw products would give (0,10,6) and lean
    // toward the larger face. Face {5, 5, 0} has no area; its normal must be 0 rather than not a
    // number, and it adds nothing to vertex 0.
    auto box = LoadBox("normals.lwo", Object(points, {{0, 1, 2}, {0, 3, 1}, {5, 5, 0}}));
    const float r = 1.0f / std::sqrt(2.0f);
    const struct { const char* what; Vec3 got, want; } cases[] = {
        {"face 0", box->FaceNormals()[0], {0, 0, 1}},
        {"face 1", box->FaceNormals()[1], {0, 1, 0}},
        {"degenerate face", box->FaceNormals()[2], {0, 0, 0}},
        {"shared vertex 0", box->VertexNormals()[0], {0, r, r}},
        {"shared vertex 1", box->VertexNormals()[1], {0, r, r}},
        {"vertex of face 0 only", box->VertexNormals()[2], {0, 0, 1}},
        {"unused vertex", box->VertexNormals()[4], {0, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(c.got.x, c.want.x) << c.what;
        EXPECT_FLOAT_EQ(c.got.y, c.want.y) << c.what;
        EXPECT_FLOAT_EQ(c.got.z, c.want.z) << c.what;
    }
}

TEST(Objet3DCamera, ViewMatrixAndTheDirectionAlongZ)
{
    // One box goes through the whole test because it keeps the matrix of its last usable
    // direction; the order of the calls below is part of what is tested.
    ZEB_BoxObjet3D box;
    auto expectRows = [](const ZEB_BoxObjet3D::Matrix& m, Vec3 r0, Vec3 r1, Vec3 r2, const char* what) {
        const Vec3 got[3] = {m.r0, m.r1, m.r2}, want[3] = {r0, r1, r2};
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(got[k].x, want[k].x, 1e-7) << what << " row " << k;
            EXPECT_NEAR(got[k].y, want[k].y, 1e-7) << what << " row " << k;
            EXPECT_NEAR(got[k].z, want[k].z, 1e-7) << what << " row " << k;
        }
    };
    // Along z before any other direction: the identity.
    expectRows(box.BuildViewMatrix({0, 0, 1}, 0.0), {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, "first along z");
    // Looking along +x, screen right is -z and screen up +y.
    const auto alongX = box.BuildViewMatrix({1, 0, 0}, 0.0);
    expectRows(alongX, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}, "along x");
    // Along -z afterwards: the previous matrix again, no division by zero.
    expectRows(box.BuildViewMatrix({0, 0, -1}, 0.0), {0, 0, -1}, {0, 1, 0}, {1, 0, 0}, "along z later");

    // Any other direction: orthonormal rows, r2 the direction itself.
    const float k = 1.0f / std::sqrt(3.0f);
    // 1 / sqrt(3) gives the direction unit length. It is taken over unchanged as r2, hence the
    // exact comparison there, while the other two rows are computed and need a tolerance.
    const auto m = box.BuildViewMatrix({k, -k, k}, 0.0);
    EXPECT_EQ(m.r2.x, k);
    EXPECT_EQ(m.r2.y, -k);
    EXPECT_NEAR(DotOf(m.r0, m.r1), 0.0f, 1e-6);
    EXPECT_NEAR(DotOf(m.r0, m.r2), 0.0f, 1e-6);
    EXPECT_NEAR(DotOf(m.r0, m.r0), 1.0f, 1e-6);
    EXPECT_NEAR(DotOf(m.r1, m.r1), 1.0f, 1e-6);
}

TEST(Objet3DCamera, OriginOnScreen)
{
    auto box = LoadBox("origin.lwo", Object({{5, 0, 0}, {5, 1, 0}, {5, 0, 1}}, {{0, 1, 2}}));
    // For a camera along +x with the origin at depth d, the expected point is x = 256 + 256 *
    // eye.z / d and y = 128 + 256 * eye.y / d. With d = 2, 0.5 gives 256 + 64 = 320 and 0.25 gives
    // 128 + 32 = 160. Behind the eye d is -2 and the same division mirrors the result: 256 - 64 =
    // 192.
    const struct { Vec3 eye, target; int x, y; } cases[] = {
        {{-2, 0, 0}, {0, 0, 0}, 256, 128},
        {{-2, 0, 0.5f}, {0, 0, 0.5f}, 320, 128},
        {{-2, 0.25f, 0}, {0, 0.25f, 0}, 256, 160},
        {{0, 0, 0}, {1, 0, 0}, 256, -128}, // the origin at the eye: depth 0
        {{2, 0, 0.5f}, {3, 0, 0.5f}, 192, 128}, // behind the camera
    };
    for (const auto& c : cases) {
        ZEB_Surface out(W, H);
        out.Clear();
        auto f = Camera(c.eye, c.target);
        box->Trace(&out, f.get(), nullptr);
        EXPECT_EQ(box->OriginX(), c.x) << c.eye.x << " " << c.eye.z;
        EXPECT_EQ(box->OriginY(), c.y) << c.eye.x << " " << c.eye.z;
    }
}

TEST(Objet3DCamera, EyeOnTargetReusesTheDirectionLastSetByAnyObjectBox)
{
    std::vector<Vec3> points;
    std::vector<Face> faces;
    Cube(0.5f, points, faces);
    const auto file = Object(points, faces);
    auto first = LoadBox("shared1.lwo", file, "1");
    auto second = LoadBox("shared2.lwo", file, "1");
    // A known start for the direction that the object boxes share, since a test run earlier may
    // have left another. It is put back at the end for the same reason.
    LooseBoxState().lastDirection = {1, 0, 0};

    ZEB_Surface want(W, H), got(W, H), scratch(W, H);
    Fill(want, 0x123456);
    Fill(got, 0x123456);
    const Vec3 eye{0.3f, -2.0f, 0.4f};
    auto looking = Camera(eye, {0, 0, 0});
    // The second box looks along a direction of its own first. If it kept that direction for
    // itself, the standing camera would repeat this picture instead of following the first box.
    second->Trace(&want, looking.get(), nullptr);

    // The first box sets the direction; the second, eye on target, takes it.
    auto fromAbove = Camera({0.3f, -3.0f, 0.4f}, {0.3f, -1.0f, 0.4f});
    // Only the side effect counts: (0.3, -1, 0.4) - (0.3, -3, 0.4) = (0, 2, 0), stored as the unit
    // vector (0, 1, 0). The scratch picture is not looked at.
    first->Trace(&scratch, fromAbove.get(), nullptr);
    const Vec3 last = LooseBoxState().lastDirection;
    EXPECT_EQ(last.x, 0.0f);
    EXPECT_EQ(last.y, 1.0f);
    EXPECT_EQ(last.z, 0.0f);
    auto standing = Camera(eye, eye);
    second->Trace(&got, standing.get(), nullptr);

    ZEB_Surface direct(W, H);
    Fill(direct, 0x123456);
    auto straightUp = Camera(eye, {0.3f, 0.0f, 0.4f});
    second->Trace(&direct, straightUp.get(), nullptr);
    EXPECT_TRUE(SurfaceEquals("objet3d-shared-direction", got, PixelsOf(direct)));
    EXPECT_FALSE(PixelsOf(got) == PixelsOf(want)) << "the fixture must tell the two directions apart";
    LooseBoxState().lastDirection = {1, 0, 0};
}

// ---------------------------------------------------------------------------
// Drawing

TEST(Objet3DDraw, GatesAndSurfacesThatDrawNothing)
{
    const std::vector<Vec3> points{AtScreen(100, 50, 1), AtScreen(400, 60, 1), AtScreen(200, 200, 1)};
    const Vec3 eye{0, 0, 0};
    const auto file = Object(points, {Wound(points, {0, 1, 2}, eye)});
    ZEB_Surface texture(W, H), small(256, 256), tooSmallTexture(128, 128);
    Fill(texture, 0xFFFFFF);
    Fill(tooSmallTexture, 0xFFFFFF);
    const struct { const char* what; const char* mode; float gate6, gate7; ZEB_Surface* input; bool smallOutput; bool draws; } cases[] = {
        {"open", "2", 1, 1, &texture, false, true},
        {"gate 6 closed", "2", 0, 1, &texture, false, false},
        {"gate 7 closed", "2", 1, 0, &texture, false, false},
        {"gate 6 negative", "1", -1, 1, nullptr, false, false},
        {"gate 7 not a number", "1", 1, NaN, nullptr, false, false},
        {"output too small", "1", 1, 1, nullptr, true, false},
        {"textured without a picture", "2", 1, 1, nullptr, false, false},
        {"textured with a picture under 256 x 256", "2", 1, 1, &tooSmallTexture, false, false},
        {"flat needs no picture", "1", 1, 1, nullptr, false, true},
    };
    for (const auto& c : cases) {
        auto box = LoadBox("gates.lwo", file, c.mode);
        ZEB_Surface big(W, H);
        ZEB_Surface& out = c.smallOutput ? small : big;
        // The background differs from both possible results, white from the texture and black for
        // flat face 0, so a drawn face shows. The small surface is shared by the cases and needs
        // the refill too.
        Fill(out, 0x123456);
        const auto before = PixelsOf(out);
        auto f = Camera(eye, {1, 0, 0}, c.gate6, c.gate7);
        ZEB_Surface* inputs[ZEB_FX_Generator::MaxWired] = {c.input};
        box->Trace(&out, f.get(), inputs);
        EXPECT_EQ(PixelsOf(out) != before, c.draws) << c.what;
    }
}

TEST(Objet3DDraw, FacesOutsideTheStrictWindowOrBehindTheEyeAreSkipped)
{
    // A white-textured triangle with two corners well inside the screen and the third
    // at the given place (screen position at depth 0.5, or a point of its own).
    ZEB_Surface texture(256, 256);
    Fill(texture, 0xFFFFFF);
    // The window is the 512 x 256 screen widened by 150 on each side, limits excluded: -150 < x <
    // 662 and -150 < y < 406. Each limit is tried on the limit itself and one pixel inside it.
    const struct { const char* what; Vec3 corner; bool drawn; } cases[] = {
        {"x = 662", AtScreen(662, 100, 0.5f), false},
        {"x = 661", AtScreen(661, 100, 0.5f), true},
        {"x = -150", AtScreen(-150, 100, 0.5f), false},
        {"x = -149", AtScreen(-149, 100, 0.5f), true},
        {"y = -150", AtScreen(300, -150, 0.5f), false},
        {"y = -149", AtScreen(300, -149, 0.5f), true},
        {"y = 406", AtScreen(300, 406, 0.5f), false},
        {"y = 405", AtScreen(300, 405, 0.5f), true},
        {"behind the eye", {-0.5f, 0.1f, 0.1f}, false},
        {"at the eye's depth", {0.0f, 0.1f, 0.1f}, false},
    };
    for (const auto& c : cases) {
        // Scaling by 1/256 and by 0.5 is exact in float for these values, so AtScreen does not
        // push a corner meant for 662 to one side of the limit. Two corners are in view, so the
        // third alone decides.
        const std::vector<Vec3> points{AtScreen(256, 128, 0.5f), AtScreen(384, 128, 0.5f), c.corner};
        auto box = LoadBox("window.lwo", Object(points, {Wound(points, {0, 1, 2}, {0, 0, 0})}), "2");
        ZEB_Surface out(W, H);
        out.Clear();
        auto f = AlongX();
        ZEB_Surface* inputs[ZEB_FX_Generator::MaxWired] = {&texture};
        box->Trace(&out, f.get(), inputs);
        const auto pixels = PixelsOf(out);
        EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0xFFFFFFu) > 0, c.drawn) << c.what;
    }
}

TEST(Objet3DDraw, FlatFacesTakeTheirColourFromTheirFileIndexAndHideBackFaces)
{
    // Three triangles side by side facing the eye, then one turned away.
    std::vector<Vec3> points;
    std::vector<Face> faces;
    for (int k = 0; k < 4; ++k) {
        // Left edges are 20, 140, 260 and 380. At row 100 each triangle is about 62 pixels wide
        // around column left + 50, which is where the check below samples: 70 + 120 * face.
        const float left = 20.0f + 120.0f * k;
        const int base = static_cast<int>(points.size());
        points.push_back(AtScreen(left, 40, 1));
        points.push_back(AtScreen(left + 100, 40, 1));
        points.push_back(AtScreen(left + 50, 200, 1));
        faces.push_back(Wound(points, {base, base + 1, base + 2}, {0, 0, 0}, k < 3));
    }
    auto box = LoadBox("flat.lwo", Object(points, faces), "1");
    ZEB_Surface out(W, H);
    Fill(out, 0x123456);
    auto f = AlongX();
    box->Trace(&out, f.get(), nullptr);
    // The colours grow by 7000 (0x1B58) per face: 0, 7000, 14000 (0x36B0). The fourth triangle is
    // turned away and leaves the background.
    const struct { int face; uint32_t colour; } cases[] = {
        {0, 0x000000}, {1, 0x001B58}, {2, 0x0036B0}, {3, 0x123456},
    };
    for (const auto& c : cases) EXPECT_EQ(At(out, 70 + 120 * c.face, 100), c.colour) << "face " << c.face;
}

TEST(Objet3DDraw, NearerFacesCoverFartherOnesWhateverTheirFileOrder)
{
    for (const bool nearFirst : {true, false}) {
        std::vector<Vec3> points;
        // Both triangles project to the same three screen points, so one hides the other and a
        // single pixel tells which was drawn last. The farther one is three times as large in
        // space.
        for (const float depth : nearFirst ? std::array<float, 2>{1.0f, 3.0f} : std::array<float, 2>{3.0f, 1.0f}) {
            points.push_back(AtScreen(100, 40, depth));
            points.push_back(AtScreen(400, 40, depth));
            points.push_back(AtScreen(250, 220, depth));
        }
        const std::vector<Face> faces{Wound(points, {0, 1, 2}, {0, 0, 0}), Wound(points, {3, 4, 5}, {0, 0, 0})};
        auto box = LoadBox("depth.lwo", Object(points, faces), "1");
        ZEB_Surface out(W, H);
        Fill(out, 0x123456);
        auto f = AlongX();
        box->Trace(&out, f.get(), nullptr);
        // Face 0 is black, face 1 0x001B58: the near one shows.
        EXPECT_EQ(At(out, 250, 100), nearFirst ? 0x000000u : 0x001B58u) << "near face first: " << nearFirst;
    }
}

TEST(Objet3DDraw, DepthSortOrdersEveryFaceAscending)
{
    std::minstd_rand random(7);
    std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
    std::vector<Vec3> points(600);
    for (Vec3& p : points) p = {coordinate(random), coordinate(random), coordinate(random)};
    std::vector<Face> faces(3000);
    std::uniform_int_distribution<int> index(0, 599);
    for (Face& face : faces) face = {index(random), index(random), index(random)};
    // Many equal depths too: faces repeated.
    for (int i = 0; i < 500; ++i) faces[2500 + i] = faces[i % 7];
    auto box = LoadBox("sort.lwo", Object(points, faces), "1");
    ZEB_Surface out(W, H);
    out.Clear();
    auto f = Camera({-4, 0.5f, 0.25f}, {0, 0, 0});
    box->Trace(&out, f.get(), nullptr);

    const auto& order = box->FaceOrder();
    const auto& depth = box->FaceDepth();
    // Once sorted, the order must read 0 to 2999 without a gap: no face lost by the depth sort and
    // none listed twice, even among equal depths.
    std::vector<int> sorted(order.begin(), order.end());
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(sorted[i], i);
    for (int i = 0; i < 3000; ++i) {
        if (i > 0) {
            ASSERT_LE(depth[i - 1], depth[i]) << i;
        }
        const Face& face = faces[order[i]];
        const auto& z = box->CameraVertices();
        // depth[i] belongs to the face at place i in the drawing order, not to face i of the file.
        // The mean is compared exactly, so the sum has to be taken in corner order and multiplied
        // by 0.33333334f; dividing by 3 could differ in the last bit.
        ASSERT_EQ(depth[i], (z[face[0]].z + z[face[1]].z + z[face[2]].z) * 0.33333334f) << i;
    }
}

TEST(Objet3DDraw, ThreadsFillingBandsOfRowsDrawTheSamePicture)
{
    // A finely divided torus filling the screen from close by, its far faces under its
    // near ones, is enough work to be shared out by bands of rows; every thread count
    // gives the one-thread picture, flat and textured, over what was there before.
    const auto bytes = Lwo2Bytes(MakeTorusMesh(1.0, 0.45, 64, 32));
    ZEB_Surface texture(256, 256);
    for (int i = 0; i < 256 * 256; ++i) texture.pixels[i] = (static_cast<uint32_t>(i) * 2654435761u) & 0xFFFFFFu;
    ZEB_Surface* inputs[ZEB_FX_Generator::MaxWired] = {&texture};
    const int initial = WorkerThreads();
    for (const char* mode : {"1", "2"}) {
        for (const Vec3 eye : {Vec3{2.2f, 0.9f, 0.3f}, Vec3{0.4f, 1.6f, -1.1f}}) {
            std::vector<uint32_t> want;
            for (const int threads : {1, 2, 4, 7}) {
                SetWorkerThreads(threads);
                // A fresh box for each thread count, so that nothing kept from the previous run
                // can make the pictures agree.
                auto box = LoadBox("bands.lwo", {bytes.begin(), bytes.end()}, mode);
                ZEB_Surface out(W, H);
                for (int i = 0; i < W * H; ++i) out.pixels[i] = static_cast<uint32_t>(i) * 40503u & 0xFFFFFFu;
                auto f = Camera(eye, {0, 0, 0});
                box->Trace(&out, f.get(), inputs);
                // 1 has to stay first in the list of thread counts: that run supplies the picture
                // the others are held against.
                if (threads == 1)
                    want = PixelsOf(out);
                else
                    EXPECT_TRUE(SurfaceEquals("objet3d-bands", out, want)) << mode << " on " << threads << " threads";
            }
        }
    }
    SetWorkerThreads(initial);
}

TEST(Objet3DDraw, HeadOnFaceSamplesTheTextureCentreInEveryTexturedMode)
{
    ZEB_Surface texture(256, 256);
    Fill(texture, 0x00FF00);
    // One red texel at column 127, row 127 of a green picture: if a pixel sampled a neighbouring
    // texel, green would turn up in the count below.
    texture.pixels[127 * 256 + 127] = 0xFF0000;
    const std::vector<Vec3> points{AtScreen(100, 40, 0.5f), AtScreen(400, 60, 0.5f), AtScreen(250, 220, 0.5f)};
    const auto file = Object(points, {Wound(points, {0, 1, 2}, {0, 0, 0})});
    for (const char* mode : {"2", "5", "-1"}) {
        auto box = LoadBox("env.lwo", file, mode);
        ZEB_Surface out(W, H);
        out.Clear();
        auto f = AlongX();
        ZEB_Surface* inputs[ZEB_FX_Generator::MaxWired] = {&texture};
        box->Trace(&out, f.get(), inputs);
        for (int v = 0; v < 3; ++v) {
            EXPECT_EQ(box->EnvU()[v], 127.0f) << mode;
            EXPECT_EQ(box->EnvV()[v], 127.0f) << mode;
        }
        const auto pixels = PixelsOf(out);
        // The triangle covers about (300 x 180 - 20 x 150) / 2 = 25,500 pixels, so 10,000 leaves a
        // wide margin for the way its edges are filled.
        EXPECT_GT(std::count(pixels.begin(), pixels.end(), 0xFF0000u), 10000) << mode;
        EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0x00FF00u), 0) << mode;
    }
}

TEST(Objet3DWireframe, EdgeBrightnessFallsWithDepth)
{
    // The values fit 15000 / (1 + 100 s^2) with the fraction dropped, where s is the sum of the
    // two depths: s = 1 gives 148.5, s = 2 gives 37.4, s = 12 gives 1.04 and s = 12.25 falls just
    // under 1. At depth 0 the divisor is 1, so nothing is divided by zero.
    const struct { float za, zb; int want; } cases[] = {
        {0.5f, 0.5f, 148}, {0.0f, 0.0f, 15000}, {1.0f, 1.0f, 37}, {6.0f, 6.0f, 1}, {6.125f, 6.125f, 0},
        {20.0f, 30.0f, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ZEB_BoxObjet3D::EdgeIntensity(c.za, c.zb), c.want) << c.za + c.zb;
}

TEST(Objet3DWireframe, TriangleAtDepthHalfDrawsItsThreeEdgesAt148)
{
    const std::vector<Vec3> points{AtScreen(256, 128, 0.5f), AtScreen(384, 128, 0.5f), AtScreen(256, 64, 0.5f)};
    // Turned away from the eye: the wireframe has no back-face test.
    auto box = LoadBox("edges.lwo", Object(points, {Wound(points, {0, 1, 2}, {0, 0, 0}, false)}));
    ZEB_Surface got(W, H), want(W, H);
    got.Clear();
    want.Clear();
    auto f = AlongX();
    box->Trace(&got, f.get(), nullptr);
    // Taken back from the box, since Wound may have exchanged two corners. Both ends of each edge
    // are at depth 0.5, hence the one brightness, 148.
    const Face face{box->Faces()[0], box->Faces()[1], box->Faces()[2]};
    for (int k = 0; k < 3; ++k) {
        const int a = face[k], b = face[(k + 1) % 3];
        want.DrawGlowLine(148, box->ScreenX()[a], box->ScreenY()[a], box->ScreenX()[b], box->ScreenY()[b]);
    }
    // Point 1 is (0.5, 0, -0.25): 256 + 256 * 0.25 / 0.5 = 384. Point 2 is (0.5, 0.125, 0): 128 -
    // 256 * 0.125 / 0.5 = 64.
    EXPECT_EQ(box->ScreenX()[1], 384.0f);
    EXPECT_EQ(box->ScreenY()[2], 64.0f);
    EXPECT_TRUE(SurfaceEquals("objet3d-edges-148", got, PixelsOf(want)));
}

TEST(Objet3DWireframe, CubeDrawsEachOfItsEighteenEdgesOnce)
{
    std::vector<Vec3> points;
    std::vector<Face> faces;
    Cube(0.25f, points, faces);
    auto box = LoadBox("wirecube.lwo", Object(points, faces));
    ZEB_Surface got(W, H), want(W, H);
    got.Clear();
    want.Clear();
    auto f = Camera({-0.9f, 0.3f, 0.35f}, {0, 0, 0});
    // Two frames: the marks are cleared in between, so the second frame draws again.
    box->Trace(&got, f.get(), nullptr);
    box->Trace(&got, f.get(), nullptr);

    std::set<std::pair<int, int>> edges;
    // minmax puts the smaller index first, so a side shared by two faces gives the same pair and
    // enters the set once.
    for (const Face& face : faces)
        for (int k = 0; k < 3; ++k) edges.insert(std::minmax(face[k], face[(k + 1) % 3]));
    ASSERT_EQ(edges.size(), 18u);
    // The camera does not move between the frames, so the depths and screen points left by the
    // second serve for both. The picture was not cleared in between, hence two passes over the
    // edges here as well.
    const auto& z = box->CameraVertices();
    for (int frame = 0; frame < 2; ++frame)
        for (const auto& [a, b] : edges)
            want.DrawGlowLine(ZEB_BoxObjet3D::EdgeIntensity(z[a].z, z[b].z), box->ScreenX()[a], box->ScreenY()[a],
                              box->ScreenX()[b], box->ScreenY()[b]);
    EXPECT_TRUE(SurfaceEquals("objet3d-cube-edges", got, PixelsOf(want)));
}

TEST(Objet3DDraw, RadialFlagSmearsFromTheProjectedOrigin)
{
    std::vector<Vec3> points;
    std::vector<Face> faces;
    Cube(0.5f, points, faces);
    const auto file = Object(points, faces);
    // From the first eye the origin lands near (294, 179). From the second it is 0.55 behind the
    // camera and projects near column -209, off the screen, and the smear still has to start from
    // there.
    for (const Vec3 eye : {Vec3{-2.0f, 0.4f, 0.3f}, Vec3{0.55f, 0.0f, 1.0f}}) {
        auto plain = LoadBox("plain.lwo", file, "1 0");
        auto smeared = LoadBox("smeared.lwo", file, "1 1");
        ZEB_Surface want(W, H), got(W, H);
        Fill(want, 0x203040);
        Fill(got, 0x203040);
        auto f = Camera(eye, {eye.x + 1.0f, eye.y, eye.z});
        plain->Trace(&want, f.get(), nullptr);
        // Smearing the finished plain picture by hand fixes the order: the object is drawn first
        // and smeared afterwards.
        want.RadialSmear(plain->OriginX(), plain->OriginY());
        smeared->Trace(&got, f.get(), nullptr);
        EXPECT_TRUE(SurfaceEquals("objet3d-radial", got, PixelsOf(want))) << eye.x;
    }
}

TEST(Objet3DCamera, CamerasWithoutAProperDirectionStayHarmless)
{
    std::vector<Vec3> points;
    std::vector<Face> faces;
    Cube(0.5f, points, faces);
    const auto file = Object(points, faces);
    const struct { const char* what; Vec3 eye, target; bool draws; } cases[] = {
        // Along z: the identity matrix of a box that never had another direction.
        {"looking along z", {0, 0, -3}, {0, 0, 0}, true},
        {"eye not a number", {NaN, 0, 0}, {0, 0, 0}, false},
        {"target at infinity", {0, 0, 0}, {INFINITY, 0, 0}, false},
    };
    for (const auto& c : cases) {
        // A new box for each case: the identity matrix for a look along z holds only while the box
        // has not seen another direction.
        auto box = LoadBox("camera.lwo", file, "1");
        ZEB_Surface out(W, H);
        Fill(out, 0x123456);
        auto f = Camera(c.eye, c.target);
        box->Trace(&out, f.get(), nullptr);
        const auto pixels = PixelsOf(out);
        EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0x123456u) < W * H, c.draws) << c.what;
    }
    // The direction is shared by the object boxes and these cameras may have changed it; +x is put
    // back so that a later test does not start from what they left.
    LooseBoxState().lastDirection = {1, 0, 0};
}

TEST(Objet3DLoader, DemoMeshesLoadWithTheirFacesTurnedOutward)
{
    // Torus: 24 x 12 = 288 points and two triangles for each, 576. Sphere: 5 rings of 10 points
    // and 2 poles are 52; 2 caps of 10 triangles and 4 bands of 20 are 100.
    const struct { const char* name; ZEB_Mesh mesh; int points, faces; } cases[] = {
        {"cube", MakeCubeMesh(0.25), 8, 12},
        {"torus", MakeTorusMesh(0.3, 0.12, 24, 12), 288, 576},
        {"sphere", MakeFacetedSphereMesh(0.35, 6, 10), 52, 100},
    };
    for (const auto& c : cases) {
        const auto bytes = Lwo2Bytes(c.mesh);
        auto box = LoadBox(std::string("mesh-") + c.name + ".lwo", {bytes.begin(), bytes.end()});
        ASSERT_EQ(box->VertexCount(), c.points) << c.name;
        ASSERT_EQ(box->FaceCount(), c.faces) << c.name;
        for (int i = 0; i < c.faces; ++i) {
            const Vec3* p[3];
            for (int k = 0; k < 3; ++k) p[k] = &box->Vertices()[box->Faces()[3 * i + k]];
            Vec3 centre{(p[0]->x + p[1]->x + p[2]->x) / 3, (p[0]->y + p[1]->y + p[2]->y) / 3,
                        (p[0]->z + p[1]->z + p[2]->z) / 3};
            if (std::string(c.name) == "torus") {
                // Outward from the tube's centre line (the ring of radius 0.3).
                const float ring = std::sqrt(centre.x * centre.x + centre.z * centre.z);
                // The tube's centre line lies in the y = 0 plane. A face centred at (0.2, 0, 0),
                // on the inner side, becomes (-0.1, 0, 0): outward from the tube is toward the
                // axis there, and measuring from the origin would give the wrong sign.
                centre = {centre.x - centre.x / ring * 0.3f, centre.y, centre.z - centre.z / ring * 0.3f};
            }
            // The cube and the sphere surround the origin, so the centre of a face serves directly
            // as its outward direction; a positive product means that the winding is right.
            EXPECT_GT(DotOf(box->FaceNormals()[i], centre), 0.0f) << c.name << " face " << i;
        }
    }
}
